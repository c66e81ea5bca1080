#pragma once

#include "platform/uSecretStore.h"

#include <QMap>
#include <QStringList>

/// A secret store for tests: the secrets in a map, or no store at all while
/// Available is false. Records every call as "Read key", "Write key", "Delete key".
class TScriptedSecretStore final : public TSecretStore {
public:
    QMap<QString, QString> Secrets;
    bool Available = true;
    QString Error = QStringLiteral("The name org.freedesktop.secrets was not provided by any .service files");
    QStringList Calls;

    TSecretResult ReadSecret(const QString& key) override;
    TSecretResult WriteSecret(const QString& key, const QString& value) override;
    TSecretResult DeleteSecret(const QString& key) override;

private:
    [[nodiscard]] TSecretResult Answer(TSecretStatus status, const QString& value = {}) const;
};
