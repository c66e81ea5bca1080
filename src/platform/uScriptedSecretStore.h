#pragma once

#include "platform/uSecretStore.h"

#include <QMap>
#include <QObject>
#include <QStringList>

/// A secret store for tests: the secrets in a map, or no store at all while
/// Available is false. Records every call as "Read key", "Write key", "Delete key". An Async
/// call is recorded at once and carried out and answered from the event loop, AnswerDelayMs
/// later (a store that waits for its unlock prompt).
class TScriptedSecretStore final : public TSecretStore {
public:
    QMap<QString, QString> Secrets;
    bool Available = true;
    QString Error = QStringLiteral("The name org.freedesktop.secrets was not provided by any .service files");
    QStringList Calls;
    int AnswerDelayMs = 0;

    TSecretResult ReadSecret(const QString& key) override;
    TSecretResult WriteSecret(const QString& key, const QString& value) override;
    TSecretResult DeleteSecret(const QString& key) override;
    void ReadSecretAsync(const QString& key, QObject* context, TAnswer answer) override;
    void WriteSecretAsync(const QString& key, const QString& value, QObject* context,
                          TAnswer answer) override;
    void DeleteSecretAsync(const QString& key, QObject* context, TAnswer answer) override;

    /// Async calls asked and not yet answered.
    [[nodiscard]] int Pending() const { return FPending; }

private:
    [[nodiscard]] TSecretResult Answer(TSecretStatus status, const QString& value = {}) const;
    [[nodiscard]] TSecretResult Read(const QString& key) const;
    TSecretResult Write(const QString& key, const QString& value);
    TSecretResult Delete(const QString& key);
    void Later(const QString& call, QObject* context, std::function<TSecretResult()> carryOut,
               TAnswer answer);

    QObject FTimers; // the answers' timers end with the store
    int FPending = 0;
};
