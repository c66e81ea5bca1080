#pragma once

#include <QObject>
#include <atomic>
#include <deque>
#include <exception>
#include <functional>
#include <memory>

class QThread;

enum class TJobOutcome { Done, Cancelled, Failed };

/// What a job's work is handed on its thread: whether it has been cancelled, a way to report
/// progress and a way to hand results to the runner's thread. Safe to use from the work's thread.
class TJobControl {
public:
    [[nodiscard]] bool Cancelled() const noexcept { return FCancelled->load(std::memory_order_relaxed); }
    /// The same as a flag, for work that takes one (it stays valid while the work runs).
    [[nodiscard]] const std::atomic<bool>& CancelFlag() const noexcept { return *FCancelled; }
    /// Coalesced: the runner's thread hears the latest figures, not every call.
    void Progress(qint64 done, qint64 total);
    /// Runs result on the runner's thread through the error boundary, in the order delivered,
    /// and before the job's finished handler. Results delivered while the runner's thread is
    /// busy are run together in one event, so a result per log line stays cheap.
    void Deliver(std::function<void()> result);

private:
    friend class TJobRunner;
    struct TShared;
    TJobControl(std::shared_ptr<TShared> shared, std::shared_ptr<std::atomic<bool>> cancelled)
        : FShared(std::move(shared)), FCancelled(std::move(cancelled)) {}

    std::shared_ptr<TShared> FShared;
    std::shared_ptr<std::atomic<bool>> FCancelled;
};

/// Runs long work off the window's thread, one job after another in the order started, each on a
/// thread of its own. Progress, results and the end of each job are heard on the runner's thread;
/// an exception the work threw is reported there through the error boundary after the finished
/// handler. Owners that need work side by side (a search while a validation runs) hold a runner
/// each.
class TJobRunner : public QObject {
    Q_OBJECT
public:
    using TWork = std::function<void(TJobControl&)>;
    using TFinished = std::function<void(TJobOutcome)>;

    explicit TJobRunner(QObject* parent = nullptr);
    ~TJobRunner() override; // cancels what is queued, waits for the running work; no handler runs

    /// Queues work behind the jobs already under way; finished(outcome) follows on this thread.
    void Start(TWork work, TFinished finished = {});
    /// Cancels the running job (its work sees Cancelled()) and every queued one, which ends
    /// Cancelled without running.
    void Cancel();
    /// True from Start until the last queued job's finished handler has run.
    [[nodiscard]] bool Running() const { return FThread != nullptr || !FQueue.empty(); }
    /// Blocks until the running work has returned (its handler still follows, if this lives).
    void Wait();

signals:
    void Progress(qint64 done, qint64 total);
    void Finished(TJobOutcome outcome);

private:
    friend class TJobControl;

    struct TQueued {
        TWork Work;
        TFinished Finished;
    };

    void StartNext();
    void Ended();
    void ReportProgress();
    void RunResults();

    std::deque<TQueued> FQueue;
    QThread* FThread = nullptr;
    TFinished FFinished;                           // of the running job
    std::shared_ptr<std::atomic<bool>> FCancelled; // of the running job
    std::exception_ptr FFailure;                   // written by the work's thread before it ends
    std::shared_ptr<TJobControl::TShared> FShared;
};
