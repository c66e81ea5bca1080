/*
 * Reads the test switches from the environment at construction and acts on them in Attach, using
 * zero-delay timers on the window that run once the event loop starts. When an answer is set, a
 * scripted platform answers every question from a queue and records what was shown. The second
 * timer prints that record and the tabs, then closes the window.
 */
#include "TestHooks.h"

#include "editors/uSourceDocumentFrame.h"
#include "editors/uSourceEditor.h"
#include "platform/uAsk.h"
#include "workbench/uDocumentTabs.h"
#include "workbench/uMain.h"

#include <QTimer>
#include <cstdio>

namespace {

void PrintLine(const QString& line) {
    // Flushed at once so that a test reading the piped output sees each line as soon as it is
    // printed.
    std::fputs((line + '\n').toUtf8().constData(), stdout);
    std::fflush(stdout);
}

QString OneLine(QString text) {
    return text.replace(QStringLiteral("\n\r"), QStringLiteral(" | "));
}

// Any value other than yes or later, including no, answers No.
int AnswerFor(const QByteArray& answer) {
    if (answer == "yes")
        return mrYes;
    if (answer == "later")
        return TfrmAsk::mrClosed; // what Esc answers to a question that may wait
    return mrNo;
}

} // namespace

TTestHooks::TTestHooks() : FTypeText(qgetenv("QUORVEL_TEST_TYPE")) {
    const QByteArray answer = qgetenv("QUORVEL_TEST_ANSWER");
    if (answer.isEmpty())
        return;
    FAnswering = true;
    FScript = std::make_unique<TScriptedPlatform>();
    // Enough answers for any start; an empty queue would answer No.
    FScript->Answers.assign(64, AnswerFor(answer));
    // Built after FScript and declared after it, so it is destroyed first.
    FScoped = std::make_unique<TScopedPlatform>(*FScript);
}

TTestHooks::~TTestHooks() = default;

void TTestHooks::Attach(TfrmMain& window) {
    if (!FTypeText.isEmpty() && window.Recovery()) {
        // Only runs when recovery is on, because the printed line names the recovery file.
        QTimer::singleShot(0, &window, [this, &window] {
            auto* tabs = window.findChild<TDocumentTabs*>();
            auto* frame = qobject_cast<TSourceDocumentFrame*>(tabs->ActiveFrame());
            if (!frame)
                frame = qobject_cast<TSourceDocumentFrame*>(
                    tabs->NewFrameTab(TDocumentKind::HTML, QStringLiteral("Untitled")));
            // Connected before the text goes in, and single-shot, so only the first recovery write
            // after typing is printed.
            QObject::connect(
                &window.Recovery()->Store(), &TRecoveryStore::Written, &window,
                [](const QString& file) { PrintLine("typed " + file); }, Qt::SingleShotConnection);
            frame->InsertText(QString::fromUtf8(FTypeText));
        });
    }
    if (FAnswering) {
        QTimer::singleShot(0, &window, [this, &window] {
            for (const TScriptedPlatform::TShown& shown : FScript->Shown)
                if (shown.Kind == TScriptedPlatform::TShown::TKind::Message)
                    PrintLine("message: " + OneLine(shown.Text));
                else if (shown.Kind == TScriptedPlatform::TShown::TKind::Question)
                    PrintLine("question: " + OneLine(shown.Text));
            const auto* tabs = window.findChild<TDocumentTabs*>();
            for (int i = 0; i < tabs->count(); ++i) {
                PrintLine("tab: " + tabs->tabText(i));
                if (auto* frame = qobject_cast<TSourceDocumentFrame*>(tabs->Frame(i)))
                    PrintLine("text: " + frame->synEdit->text());
            }
            // The answers that remain (No) discard the tabs, as a user closing without saving.
            FScript->Answers.assign(64, mrNo);
            window.close();
        });
    }
}
