#include "platform/uScriptedSecretStore.h"

TSecretResult TScriptedSecretStore::Answer(TSecretStatus status, const QString& value) const {
    if (!Available)
        return {TSecretStatus::Unavailable, {}, Error};
    return {status, value, {}};
}

TSecretResult TScriptedSecretStore::ReadSecret(const QString& key) {
    Calls << "Read " + key;
    if (Available && Secrets.contains(key))
        return Answer(TSecretStatus::Ok, Secrets.value(key));
    return Answer(TSecretStatus::NotFound);
}

TSecretResult TScriptedSecretStore::WriteSecret(const QString& key, const QString& value) {
    Calls << "Write " + key;
    if (Available)
        Secrets.insert(key, value);
    return Answer(TSecretStatus::Ok);
}

TSecretResult TScriptedSecretStore::DeleteSecret(const QString& key) {
    Calls << "Delete " + key;
    if (Available && Secrets.remove(key) > 0)
        return Answer(TSecretStatus::Ok);
    return Answer(TSecretStatus::NotFound);
}
