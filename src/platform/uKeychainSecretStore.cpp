#include "platform/uKeychainSecretStore.h"

#include "platform/uErrorBoundary.h"

#include <QEventLoop>
#include <QTimer>
#include <qt6keychain/keychain.h>

namespace {

// Runs a job to its end; its finished signal may come during start() already.
TSecretResult RunJob(QKeychain::Job& job, int timeoutMs) {
    job.setAutoDelete(false);
    bool finished = false;
    QEventLoop loop;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, Guarded([&] {
        finished = true;
        loop.quit();
    }));
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    job.start();
    if (!finished)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    TSecretResult result;
    if (!finished) {
        result.Error = QStringLiteral("The secret store gave no answer.");
        return result;
    }
    switch (job.error()) {
    case QKeychain::NoError:
        result.Status = TSecretStatus::Ok;
        break;
    case QKeychain::EntryNotFound:
        result.Status = TSecretStatus::NotFound;
        break;
    default:
        result.Error = job.errorString();
        break;
    }
    return result;
}

} // namespace

TKeychainSecretStore::TKeychainSecretStore(QString service) : FService(std::move(service)) {}

TSecretResult TKeychainSecretStore::ReadSecret(const QString& key) {
    QKeychain::ReadPasswordJob job(FService);
    job.setKey(key);
    TSecretResult result = RunJob(job, TimeoutMs);
    if (result.Status == TSecretStatus::Ok)
        result.Value = job.textData();
    return result;
}

TSecretResult TKeychainSecretStore::WriteSecret(const QString& key, const QString& value) {
    QKeychain::WritePasswordJob job(FService);
    job.setKey(key);
    job.setTextData(value);
    return RunJob(job, TimeoutMs);
}

TSecretResult TKeychainSecretStore::DeleteSecret(const QString& key) {
    QKeychain::DeletePasswordJob job(FService);
    job.setKey(key);
    return RunJob(job, TimeoutMs);
}
