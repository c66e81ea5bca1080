#include "platform/uSecretStore.h"

#include "platform/uKeychainSecretStore.h"

namespace {

TSecretStore*& CurrentStore() {
    static TSecretStore* current = nullptr;
    return current;
}

} // namespace

TSecretStore& SecretStore() {
    static TKeychainSecretStore keychain;
    TSecretStore* current = CurrentStore();
    return current ? *current : keychain;
}

TScopedSecretStore::TScopedSecretStore(TSecretStore& store) : FPrevious(CurrentStore()) {
    CurrentStore() = &store;
}

TScopedSecretStore::~TScopedSecretStore() {
    CurrentStore() = FPrevious;
}
