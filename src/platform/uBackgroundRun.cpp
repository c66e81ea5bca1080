#include "platform/uBackgroundRun.h"

#include "platform/uErrorBoundary.h"

#include <QThread>
#include <stdexcept>
#include <utility>

TBackgroundRun::TBackgroundRun(QObject* parent) : QObject(parent) {}

TBackgroundRun::~TBackgroundRun() {
    Wait();
    delete FThread;
}

void TBackgroundRun::Start(std::function<void()> work, std::function<void(bool failed)> finished) {
    if (FThread)
        throw std::logic_error("A background run is already under way.");
    FFailure = nullptr;
    FFinished = std::move(finished);
    FThread = QThread::create([this, work = std::move(work)] {
        try {
            work();
        } catch (...) { // handed to this object's thread, which reports it
            FFailure = std::current_exception();
        }
    });
    FThread->setParent(this); // found among the owner's children while it runs
    connect(FThread, &QThread::finished, this, Guarded(this, &TBackgroundRun::Ended), Qt::QueuedConnection);
    FThread->start();
}

void TBackgroundRun::Wait() {
    if (FThread)
        FThread->wait();
}

void TBackgroundRun::Ended() {
    if (!FThread)
        return;
    FThread->wait();
    delete FThread;
    FThread = nullptr;
    const std::exception_ptr failure = std::exchange(FFailure, nullptr);
    const std::function<void(bool)> finished = std::exchange(FFinished, nullptr);
    // The handler may start the next run; its own error is reported apart from the work's.
    RunReportingErrors([&] {
        if (finished)
            finished(failure != nullptr);
        emit Finished();
    });
    if (failure)
        std::rethrow_exception(failure);
}
