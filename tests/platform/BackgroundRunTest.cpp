#include "platform/uBackgroundRun.h"
#include "platform/uScriptedPlatform.h"

#include <QTest>
#include <QThread>
#include <gtest/gtest.h>
#include <atomic>
#include <stdexcept>

// The work's error reaches the owner's thread: the finished handler hears that the work
// failed, and the message is reported after it; a handler may start the next run.
TEST(BackgroundRunTest, TheWorksErrorIsReportedOnTheOwnersThreadAfterTheFinishedHandler) {
    TScriptedPlatform script;
    TScopedPlatform scoped(script);
    TBackgroundRun run;
    QStringList heard;
    QThread* workThread = nullptr;
    int finishedSignals = 0;
    QObject::connect(&run, &TBackgroundRun::Finished, [&] { ++finishedSignals; });

    run.Start(
        [&] {
            workThread = QThread::currentThread();
            throw std::runtime_error("disk full");
        },
        [&](bool failed) {
            heard << QStringLiteral("first failed=%1 messages=%2").arg(failed).arg(script.Messages().size());
            EXPECT_EQ(QThread::currentThread(), run.thread());
            run.Start([] {}, [&](bool again) { heard << QStringLiteral("second failed=%1").arg(again); });
        });
    EXPECT_TRUE(run.Running());
    ASSERT_TRUE(QTest::qWaitFor([&] { return heard.size() == 2 && !run.Running(); }, 5000));
    EXPECT_NE(workThread, run.thread());
    EXPECT_EQ(heard, QStringList({"first failed=1 messages=0", "second failed=0"}));
    EXPECT_EQ(script.Messages(), QStringList({"disk full"}));
    EXPECT_EQ(finishedSignals, 2);
}

// Destroyed while its work runs, it waits for the work and never calls the handler.
TEST(BackgroundRunTest, DestroyingItWaitsForTheWork) {
    std::atomic<bool> ended = false;
    bool finished = false;
    {
        TBackgroundRun run;
        run.Start(
            [&] {
                QThread::msleep(50);
                ended = true;
            },
            [&](bool) { finished = true; });
    }
    EXPECT_TRUE(ended);
    QTest::qWait(20);
    EXPECT_FALSE(finished);
}
