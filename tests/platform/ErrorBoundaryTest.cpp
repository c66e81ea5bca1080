/*
 * Checks the error-boundary helpers. A slot wrapped by Guarded turns a thrown exception into a
 * message on the installed platform and lets the event loop go on. The wrapper passes on only the
 * signal arguments the slot declares. RunReportingErrors returns whether its function ran without
 * throwing.
 */
#include "platform/uErrorBoundary.h"
#include "platform/uScriptedPlatform.h"

#include <QObject>
#include <QSignalSpy>
#include <QTimer>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

/// Handlers that fail or record what they were given.
struct TReceiver {
    QStringList Received;

    void Fail() { throw std::runtime_error("disk full"); }
    void Take(const QString& text) { Received << text; }
};

} // namespace

TEST(ErrorBoundaryTest, AFailingTimerHandlerIsReportedAndTheEventLoopCarriesOn) {
    TScriptedPlatform script;
    TScopedPlatform scoped(script);
    TReceiver receiver;
    QTimer failing;
    failing.setSingleShot(true);
    QObject::connect(&failing, &QTimer::timeout, &failing, Guarded(&receiver, &TReceiver::Fail));
    QTimer later;
    later.setSingleShot(true);
    QSignalSpy ran(&later, &QTimer::timeout);

    // The later timer firing shows the loop went on after the failing handler threw.
    failing.start(0);
    later.start(1);
    ASSERT_TRUE(ran.wait(5000));
    EXPECT_EQ(script.Messages(), QStringList({"disk full"}));
}

TEST(ErrorBoundaryTest, GuardedSlotsTakeTheSignalsArgumentsTheyAskFor) {
    TScriptedPlatform script;
    TScopedPlatform scoped(script);
    TReceiver receiver;
    QStringList lambdaTexts;
    QObject sender;
    QObject::connect(&sender, &QObject::objectNameChanged, &sender, Guarded(&receiver, &TReceiver::Take));
    QObject::connect(&sender, &QObject::objectNameChanged, &sender,
                     Guarded([&](const QString& text) { lambdaTexts << text; }));
    // This lambda takes no arguments and throws on each of the two name changes, so its message is
    // reported twice.
    QObject::connect(&sender, &QObject::objectNameChanged, &sender,
                     Guarded([] { throw std::runtime_error("no room"); }));

    sender.setObjectName("one");
    sender.setObjectName("two");
    EXPECT_EQ(receiver.Received, QStringList({"one", "two"}));
    EXPECT_EQ(lambdaTexts, QStringList({"one", "two"}));
    EXPECT_EQ(script.Messages(), QStringList({"no room", "no room"}));
    EXPECT_TRUE(RunReportingErrors([] {}));
    EXPECT_FALSE(RunReportingErrors([] { throw std::runtime_error("late"); }));
    EXPECT_EQ(script.Messages().last(), "late");
}
