#pragma once

#include "platform/uSecretStore.h"

/// The desktop's secret store through QtKeychain (the Secret Service over D-Bus on
/// Linux). A blocking call waits for the store's answer, an Async one has it handed over
/// when QtKeychain's job ends; a store that gives none within TimeoutMs counts as
/// unavailable.
class TKeychainSecretStore final : public TSecretStore {
public:
    explicit TKeychainSecretStore(QString service = QStringLiteral("Quorvel"));

    TSecretResult ReadSecret(const QString& key) override;
    TSecretResult WriteSecret(const QString& key, const QString& value) override;
    TSecretResult DeleteSecret(const QString& key) override;
    void ReadSecretAsync(const QString& key, QObject* context, TAnswer answer) override;
    void WriteSecretAsync(const QString& key, const QString& value, QObject* context,
                          TAnswer answer) override;
    void DeleteSecretAsync(const QString& key, QObject* context, TAnswer answer) override;

    // Long enough for the user to answer the keyring's unlock prompt.
    int TimeoutMs = 120000;

private:
    QString FService;
};
