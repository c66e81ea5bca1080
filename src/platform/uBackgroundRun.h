#pragma once

#include <QObject>
#include <exception>
#include <functional>

class QThread;

/// Work run on a thread of its own. When it has ended, the thread of this object hears of it
/// through the error boundary: the finished handler runs, Finished is emitted, and then an
/// exception the work threw is reported there.
class TBackgroundRun : public QObject {
    Q_OBJECT
public:
    explicit TBackgroundRun(QObject* parent = nullptr);
    ~TBackgroundRun() override; // waits for the work: what it uses must outlive it

    /// Starts work; finished(failed) follows on this object's thread. Only one run at a time.
    void Start(std::function<void()> work, std::function<void(bool failed)> finished = {});
    /// True from Start until the finished handler has run.
    [[nodiscard]] bool Running() const { return FThread != nullptr; }
    /// Blocks until the work has returned (its finished handler still follows, if this lives).
    void Wait();

signals:
    void Finished();

private:
    void Ended();

    QThread* FThread = nullptr;
    std::exception_ptr FFailure; // written by the work's thread before it ends
    std::function<void(bool)> FFinished;
};
