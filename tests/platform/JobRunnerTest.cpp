#include "platform/uJobRunner.h"
#include "platform/uScriptedPlatform.h"

#include <QTest>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {
bool WaitIdle(const TJobRunner& runner) {
    return QTest::qWaitFor([&] { return !runner.Running(); }, 5000);
}
} // namespace

// Jobs run one after another; each one's results and then its end are heard on the runner's
// thread in the order they happened, and a handler may queue more work.
TEST(JobRunnerTest, ResultsAndEndsArriveInOrderOnTheRunnersThread) {
    TJobRunner runner;
    QStringList heard;
    std::atomic<QThread*> workThread = nullptr;
    const auto job = [&](const QString& name) {
        return [&, name](TJobControl& control) {
            workThread = QThread::currentThread();
            for (int i = 0; i < 3; ++i)
                control.Deliver([&, name, i] {
                    EXPECT_EQ(QThread::currentThread(), runner.thread());
                    heard << QStringLiteral("%1 %2").arg(name).arg(i);
                });
        };
    };
    runner.Start(job("a"), [&](TJobOutcome outcome) {
        heard << QStringLiteral("a ends %1").arg(int(outcome));
        runner.Start(job("c"), [&](TJobOutcome) { heard << QStringLiteral("c ends"); });
    });
    runner.Start(job("b"), [&](TJobOutcome) { heard << QStringLiteral("b ends"); });
    ASSERT_TRUE(WaitIdle(runner));
    EXPECT_NE(workThread.load(), runner.thread());
    EXPECT_EQ(heard, QStringList({"a 0", "a 1", "a 2", "a ends 0", "b 0", "b 1", "b 2", "b ends", "c 0",
                                  "c 1", "c 2", "c ends"}));
}

// Results delivered while one of them holds a nested event loop (a message box) wait for it,
// and the job's end, heard inside that loop, still comes after every one of them.
TEST(JobRunnerTest, TheEndDoesNotOvertakeResultsWaitingBehindANestedLoop) {
    TJobRunner runner;
    QStringList heard;
    std::atomic<bool> firstRuns = false;
    runner.Start(
        [&](TJobControl& control) {
            control.Deliver([&] {
                heard << QStringLiteral("first");
                firstRuns = true;
                QTest::qWait(200);
                heard << QStringLiteral("first returns");
            });
            while (!firstRuns)
                QThread::msleep(1);
            control.Deliver([&] { heard << QStringLiteral("second"); });
        },
        [&](TJobOutcome) { heard << QStringLiteral("end"); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return heard.contains("first returns"); }, 5000));
    EXPECT_EQ(heard, QStringList({"first", "second", "end", "first returns"}));
}

// Cancel reaches the running work and drops the queued jobs, which end without running.
TEST(JobRunnerTest, CancelStopsTheRunningJobAndDropsTheQueuedOnes) {
    TJobRunner runner;
    std::atomic<bool> started = false;
    std::atomic<bool> queuedRan = false;
    QList<TJobOutcome> outcomes;
    runner.Start(
        [&](TJobControl& control) {
            started = true;
            while (!control.Cancelled())
                QThread::msleep(1);
        },
        [&](TJobOutcome outcome) { outcomes << outcome; });
    runner.Start([&](TJobControl&) { queuedRan = true; }, [&](TJobOutcome outcome) { outcomes << outcome; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return started.load(); }, 5000));
    runner.Cancel();
    ASSERT_TRUE(WaitIdle(runner));
    EXPECT_FALSE(queuedRan);
    EXPECT_EQ(outcomes, QList<TJobOutcome>({TJobOutcome::Cancelled, TJobOutcome::Cancelled}));

    // The next job starts afresh, not cancelled.
    runner.Start([](TJobControl&) {}, [&](TJobOutcome outcome) { outcomes << outcome; });
    ASSERT_TRUE(WaitIdle(runner));
    EXPECT_EQ(outcomes.last(), TJobOutcome::Done);
}

// A failing job's error is reported through the boundary after its handler heard "Failed", and
// the next queued job still runs.
TEST(JobRunnerTest, AFailureIsReportedAfterTheHandlerAndTheQueueGoesOn) {
    TScriptedPlatform script;
    TScopedPlatform scoped(script);
    TJobRunner runner;
    QStringList heard;
    runner.Start([](TJobControl&) { throw std::runtime_error("disk full"); },
                 [&](TJobOutcome outcome) {
                     heard << QStringLiteral("failed=%1 messages=%2")
                                  .arg(outcome == TJobOutcome::Failed)
                                  .arg(script.Messages().size());
                 });
    runner.Start([](TJobControl&) {},
                 [&](TJobOutcome outcome) { heard << QStringLiteral("next %1").arg(int(outcome)); });
    ASSERT_TRUE(WaitIdle(runner));
    EXPECT_EQ(heard, QStringList({"failed=1 messages=0", "next 0"}));
    EXPECT_EQ(script.Messages(), QStringList({"disk full"}));
}

// Progress is coalesced but the last figures always arrive, before the job's end.
TEST(JobRunnerTest, TheLastProgressArrivesBeforeTheEnd) {
    TJobRunner runner;
    QList<qint64> done;
    bool endedAfterLast = false;
    QObject::connect(&runner, &TJobRunner::Progress, [&](qint64 d, qint64 total) {
        EXPECT_EQ(total, 1000);
        done << d;
    });
    runner.Start(
        [](TJobControl& control) {
            for (int i = 1; i <= 1000; ++i)
                control.Progress(i, 1000);
        },
        [&](TJobOutcome) { endedAfterLast = !done.isEmpty() && done.last() == 1000; });
    ASSERT_TRUE(WaitIdle(runner));
    EXPECT_TRUE(endedAfterLast);
    EXPECT_TRUE(std::is_sorted(done.begin(), done.end()));
}

// Destroyed while its work runs, it cancels and waits for the work and calls no handler.
TEST(JobRunnerTest, DestroyingItCancelsAndWaitsForTheWork) {
    std::atomic<bool> sawCancel = false;
    std::atomic<bool> started = false;
    bool handled = false;
    {
        TJobRunner runner;
        runner.Start(
            [&](TJobControl& control) {
                started = true;
                while (!control.Cancelled())
                    QThread::msleep(1);
                sawCancel = true;
                control.Deliver([&] { handled = true; });
            },
            [&](TJobOutcome) { handled = true; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return started.load(); }, 5000));
    }
    EXPECT_TRUE(sawCancel);
    QTest::qWait(20);
    EXPECT_FALSE(handled);
}
