#include "platform/uJobRunner.h"

#include "platform/uErrorBoundary.h"

#include <QMutex>
#include <QMutexLocker>
#include <QThread>
#include <deque>
#include <utility>

// The runner outlives its work (its destructor waits), so the work may always reach it.
struct TJobControl::TShared {
    TJobRunner* Runner = nullptr;
    std::atomic<qint64> Done = 0;
    std::atomic<qint64> Total = 0;
    std::atomic<bool> ProgressPosted = false;
    QMutex ResultsLock;                        // guards the two below
    std::deque<std::function<void()>> Results; // delivered, not yet run
    bool ResultsPosted = false;
};

void TJobControl::Progress(qint64 done, qint64 total) {
    FShared->Done.store(done, std::memory_order_relaxed);
    FShared->Total.store(total, std::memory_order_relaxed);
    if (FShared->ProgressPosted.exchange(true))
        return; // the posted report will read these figures
    TJobRunner* runner = FShared->Runner;
    QMetaObject::invokeMethod(
        runner, [runner] { runner->ReportProgress(); }, Qt::QueuedConnection);
}

void TJobControl::Deliver(std::function<void()> result) {
    {
        const QMutexLocker lock(&FShared->ResultsLock);
        FShared->Results.push_back(std::move(result));
        if (std::exchange(FShared->ResultsPosted, true))
            return; // the event already posted runs this one too
    }
    TJobRunner* runner = FShared->Runner;
    QMetaObject::invokeMethod(
        runner, [runner] { runner->RunResults(); }, Qt::QueuedConnection);
}

TJobRunner::TJobRunner(QObject* parent) : QObject(parent), FShared(std::make_shared<TJobControl::TShared>()) {
    FShared->Runner = this;
}

TJobRunner::~TJobRunner() {
    FQueue.clear();
    if (FCancelled)
        FCancelled->store(true);
    Wait();
    delete FThread;
}

void TJobRunner::Start(TWork work, TFinished finished) {
    FQueue.push_back({std::move(work), std::move(finished)});
    if (!FThread)
        StartNext();
}

void TJobRunner::Cancel() {
    if (FCancelled)
        FCancelled->store(true);
    std::deque<TQueued> dropped = std::exchange(FQueue, {});
    for (TQueued& job : dropped)
        RunReportingErrors([&] {
            if (job.Finished)
                job.Finished(TJobOutcome::Cancelled);
            emit Finished(TJobOutcome::Cancelled);
        });
}

void TJobRunner::Wait() {
    if (FThread)
        FThread->wait();
}

void TJobRunner::StartNext() {
    if (FThread || FQueue.empty())
        return;
    TQueued job = std::move(FQueue.front());
    FQueue.pop_front();
    FFailure = nullptr;
    FFinished = std::move(job.Finished);
    FCancelled = std::make_shared<std::atomic<bool>>(false);
    FThread = QThread::create(
        [this, work = std::move(job.Work), control = TJobControl(FShared, FCancelled)]() mutable {
            try {
                work(control);
            } catch (...) { // handed to the runner's thread, which reports it
                FFailure = std::current_exception();
            }
        });
    FThread->setParent(this); // found among the owner's children while it runs
    connect(FThread, &QThread::finished, this, Guarded(this, &TJobRunner::Ended), Qt::QueuedConnection);
    FThread->start();
}

void TJobRunner::Ended() {
    if (!FThread)
        return;
    FThread->wait();
    delete FThread;
    FThread = nullptr;
    const std::exception_ptr failure = std::exchange(FFailure, nullptr);
    const bool cancelled = std::exchange(FCancelled, nullptr)->load();
    const TFinished finished = std::exchange(FFinished, nullptr);
    RunResults(); // every result comes before the end, even one still waiting behind a nested loop
    const TJobOutcome outcome = failure     ? TJobOutcome::Failed
                                : cancelled ? TJobOutcome::Cancelled
                                            : TJobOutcome::Done;
    // The handler may start more work; its own error is reported apart from the work's.
    RunReportingErrors([&] {
        if (finished)
            finished(outcome);
        emit Finished(outcome);
    });
    StartNext();
    if (failure)
        std::rethrow_exception(failure);
}

// One at a time from the queue: a result that opens a nested event loop does not let a later
// one run before the ones already delivered.
void TJobRunner::RunResults() {
    for (;;) {
        std::function<void()> result;
        {
            const QMutexLocker lock(&FShared->ResultsLock);
            if (FShared->Results.empty()) {
                FShared->ResultsPosted = false;
                return;
            }
            result = std::move(FShared->Results.front());
            FShared->Results.pop_front();
        }
        RunReportingErrors(result);
    }
}

void TJobRunner::ReportProgress() {
    FShared->ProgressPosted.store(false);
    emit Progress(FShared->Done.load(), FShared->Total.load());
}
