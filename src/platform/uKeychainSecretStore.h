#pragma once

#include "platform/uSecretStore.h"

/// The desktop's secret store through QtKeychain (the Secret Service over D-Bus on
/// Linux). Each call waits for the store's answer; a store that gives none within
/// TimeoutMs counts as unavailable.
class TKeychainSecretStore final : public TSecretStore {
public:
    explicit TKeychainSecretStore(QString service = QStringLiteral("Quorvel"));

    TSecretResult ReadSecret(const QString& key) override;
    TSecretResult WriteSecret(const QString& key, const QString& value) override;
    TSecretResult DeleteSecret(const QString& key) override;

    // Long enough for the user to answer the keyring's unlock prompt.
    int TimeoutMs = 120000;

private:
    QString FService;
};
