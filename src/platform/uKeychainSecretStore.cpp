/*
 * Reads, writes and deletes secrets of one service in the system keychain. The blocking calls run
 * a job on the stack in a local event loop until it finishes or times out; the Async calls start a
 * self-deleting job and answer once, queued to a context object. Either way the job's outcome
 * becomes a TSecretResult through ResultOf, or NoAnswer after the timeout.
 */
#include "platform/uKeychainSecretStore.h"

#include "platform/uErrorBoundary.h"

#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <memory>
#include <qt6keychain/keychain.h>

namespace {

TSecretResult ResultOf(const QKeychain::Job& job) {
    TSecretResult result;
    switch (job.error()) {
    case QKeychain::NoError:
        result.Status = TSecretStatus::Ok;
        if (const auto* read = qobject_cast<const QKeychain::ReadPasswordJob*>(&job))
            result.Value = read->textData();
        break;
    case QKeychain::EntryNotFound:
        result.Status = TSecretStatus::NotFound;
        break;
    default:
        // Any other keychain error is passed on as its message.
        result.Error = job.errorString();
        break;
    }
    return result;
}

TSecretResult NoAnswer() {
    TSecretResult result;
    result.Error = QStringLiteral("The secret store gave no answer.");
    return result;
}

// Runs a job to its end; its finished signal may come during start() already.
TSecretResult RunJob(QKeychain::Job& job, int timeoutMs) {
    // The caller owns the job, so it must not delete itself when it finishes.
    job.setAutoDelete(false);
    bool finished = false;
    QEventLoop loop;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, Guarded([&] {
        finished = true;
        loop.quit();
    }));
    // If the timeout quits the loop first, finished stays false and the caller gets NoAnswer.
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    job.start();
    if (!finished)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    return finished ? ResultOf(job) : NoAnswer();
}

// Starts job, which deletes itself when it has finished, and hands its result (or, after
// timeoutMs, that none came) to answer once, queued to context.
void StartJob(QKeychain::Job* job, int timeoutMs, QObject* context, TSecretStore::TAnswer answer) {
    struct TWaiting {
        TSecretStore::TAnswer Answer;
        QPointer<QObject> Context;
        bool Answered = false;
    };
    // Shared by the finish slot and the timer, so whichever comes first answers and the other
    // finds Answered set.
    auto waiting = std::make_shared<TWaiting>(TWaiting{std::move(answer), context});
    const auto hand = [waiting](const TSecretResult& result) {
        // A context destroyed meanwhile leaves the QPointer null, and no answer is given.
        if (std::exchange(waiting->Answered, true) || !waiting->Context || !waiting->Answer)
            return;
        // Queued: the answer never runs within the call that asked, even when the job
        // finishes during start().
        QMetaObject::invokeMethod(
            waiting->Context.data(),
            [answer = std::move(waiting->Answer), result] { RunReportingErrors([&] { answer(result); }); },
            Qt::QueuedConnection);
    };
    job->setAutoDelete(true);
    QObject::connect(job, &QKeychain::Job::finished, job,
                     Guarded([hand](QKeychain::Job* finished) { hand(ResultOf(*finished)); }));
    // Tied to context, so the timeout is dropped if the context goes first.
    QTimer::singleShot(timeoutMs, context, Guarded([hand] { hand(NoAnswer()); }));
    job->start();
}

} // namespace

TKeychainSecretStore::TKeychainSecretStore(QString service) : FService(std::move(service)) {}

TSecretResult TKeychainSecretStore::ReadSecret(const QString& key) {
    QKeychain::ReadPasswordJob job(FService);
    job.setKey(key);
    return RunJob(job, TimeoutMs);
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

void TKeychainSecretStore::ReadSecretAsync(const QString& key, QObject* context, TAnswer answer) {
    auto* job = new QKeychain::ReadPasswordJob(FService);
    job->setKey(key);
    StartJob(job, TimeoutMs, context, std::move(answer));
}

void TKeychainSecretStore::WriteSecretAsync(const QString& key, const QString& value, QObject* context,
                                            TAnswer answer) {
    auto* job = new QKeychain::WritePasswordJob(FService);
    job->setKey(key);
    job->setTextData(value);
    StartJob(job, TimeoutMs, context, std::move(answer));
}

void TKeychainSecretStore::DeleteSecretAsync(const QString& key, QObject* context, TAnswer answer) {
    auto* job = new QKeychain::DeletePasswordJob(FService);
    job->setKey(key);
    StartJob(job, TimeoutMs, context, std::move(answer));
}
