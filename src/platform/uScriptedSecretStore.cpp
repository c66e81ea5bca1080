/*
 * Keeps the secrets in a map and sends both the blocking and the Async calls through Read, Write
 * and Delete. Those answer through Answer, so an unavailable store gives Unavailable with Error
 * whatever the map holds. Each call is recorded in Calls as it is asked. Later queues an Async
 * call on a timer parented to FTimers, and FPending counts the calls not yet carried out.
 */
#include "platform/uScriptedSecretStore.h"

#include "platform/uErrorBoundary.h"

#include <QPointer>
#include <QTimer>

// Unavailable overrides the status given, so Write on an unavailable store returns Unavailable,
// not Ok.
TSecretResult TScriptedSecretStore::Answer(TSecretStatus status, const QString& value) const {
    if (!Available)
        return {TSecretStatus::Unavailable, {}, Error};
    return {status, value, {}};
}

TSecretResult TScriptedSecretStore::Read(const QString& key) const {
    if (Available && Secrets.contains(key))
        return Answer(TSecretStatus::Ok, Secrets.value(key));
    return Answer(TSecretStatus::NotFound);
}

TSecretResult TScriptedSecretStore::Write(const QString& key, const QString& value) {
    if (Available)
        Secrets.insert(key, value);
    return Answer(TSecretStatus::Ok);
}

TSecretResult TScriptedSecretStore::Delete(const QString& key) {
    // remove returns how many entries went, so an absent key gives NotFound.
    if (Available && Secrets.remove(key) > 0)
        return Answer(TSecretStatus::Ok);
    return Answer(TSecretStatus::NotFound);
}

TSecretResult TScriptedSecretStore::ReadSecret(const QString& key) {
    Calls << "Read " + key;
    return Read(key);
}

TSecretResult TScriptedSecretStore::WriteSecret(const QString& key, const QString& value) {
    Calls << "Write " + key;
    return Write(key, value);
}

TSecretResult TScriptedSecretStore::DeleteSecret(const QString& key) {
    Calls << "Delete " + key;
    return Delete(key);
}

void TScriptedSecretStore::Later(const QString& call, QObject* context,
                                 std::function<TSecretResult()> carryOut, TAnswer answer) {
    Calls << call;
    ++FPending;
    QTimer::singleShot(AnswerDelayMs, &FTimers,
                       Guarded([this, target = QPointer<QObject>(context), carryOut = std::move(carryOut),
                                answer = std::move(answer)] {
                           // The operation runs even when context is gone; only the answer is
                           // dropped, because the QPointer turns null once context is destroyed.
                           --FPending;
                           const TSecretResult result = carryOut();
                           if (target && answer)
                               answer(result);
                       }));
}

void TScriptedSecretStore::ReadSecretAsync(const QString& key, QObject* context, TAnswer answer) {
    Later(
        "Read " + key, context, [this, key] { return Read(key); }, std::move(answer));
}

void TScriptedSecretStore::WriteSecretAsync(const QString& key, const QString& value, QObject* context,
                                            TAnswer answer) {
    Later(
        "Write " + key, context, [this, key, value] { return Write(key, value); }, std::move(answer));
}

void TScriptedSecretStore::DeleteSecretAsync(const QString& key, QObject* context, TAnswer answer) {
    Later(
        "Delete " + key, context, [this, key] { return Delete(key); }, std::move(answer));
}
