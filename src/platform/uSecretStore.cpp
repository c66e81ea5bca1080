/*
 * An installed store wins; otherwise the keychain one, made on first use.
 */
#include "platform/uSecretStore.h"

#include "platform/uKeychainSecretStore.h"

TSecretStore& SecretStore() {
    static TKeychainSecretStore keychain;
    TSecretStore* installed = InstalledService<TSecretStore>();
    return installed ? *installed : keychain;
}
