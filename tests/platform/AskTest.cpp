#include "platform/uAsk.h"
#include "platform/uScriptedPlatform.h"

#include <QApplication>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace {

TfrmAsk* VisibleAskDialog() {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* form = qobject_cast<TfrmAsk*>(widget); form && form->isVisible())
            return form;
    return nullptr;
}

constexpr int kUnanswered = -1;

// Runs `act` on the question dialog once it is shown and active, and returns its
// result; a dialog that `act` leaves open is ended with kUnanswered instead of hanging.
int AnswerDialog(const QString& question, std::function<void(TfrmAsk&)> act) {
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        TfrmAsk* form = VisibleAskDialog();
        if (!form)
            return;
        poll.stop();
        form->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(form));
        act(*form);
        QTimer::singleShot(3000, form, [form] { form->done(kUnanswered); });
    });
    poll.start();
    return ShowAskDialog(question);
}

struct TAnswerCase {
    const char* Name;
    std::function<void(TfrmAsk&)> Act;
    int Expected;
};

} // namespace

TEST(AskTest, KeysButtonsAndCloseBoxGiveTheirResults) {
    const std::vector<TAnswerCase> cases = {
        {"Enter", [](TfrmAsk& f) { QTest::keyClick(&f, Qt::Key_Return); }, 6},
        {"Esc", [](TfrmAsk& f) { QTest::keyClick(&f, Qt::Key_Escape); }, 7},
        {"Yes button", [](TfrmAsk& f) { f.BitBtn1->click(); }, 6},
        {"No button", [](TfrmAsk& f) { f.BitBtn2->click(); }, 7},
        {"Alt+N", [](TfrmAsk& f) { QTest::keyClick(&f, Qt::Key_N, Qt::AltModifier); }, 7},
        {"close box", [](TfrmAsk& f) { f.close(); }, TfrmAsk::mrClosed},
    };
    for (const TAnswerCase& c : cases)
        EXPECT_EQ(AnswerDialog("Save?", c.Act), c.Expected) << c.Name;
}

// The dialog keeps its width and grows in height until the whole question shows, its
// last sentence (what Yes and No answer) included; a short question keeps 457 x 122.
TEST(AskTest, ShowsTheWholeQuestionAtItsWidth) {
    QString recovery = "Quorvel ended without saving these documents:";
    for (int i = 0; i < 8; ++i)
        recovery += QStringLiteral("\n\r/home/user/site/page%1.html").arg(i);
    recovery += "\n\rRecover their unsaved text? No deletes it.";
    // Markup in a question is shown as written.
    const QString wrapping = "<b>index.html</b> " + QString("A long question that wraps. ").repeated(40);
    const std::vector<std::pair<QString, bool>> cases = {
        {"Save?", false}, {recovery, true}, {wrapping, true}};
    for (const auto& [question, grows] : cases) {
        SCOPED_TRACE(question.left(40).toStdString());
        QString shownText;
        QSize size;
        int hidden = -1;
        AnswerDialog(question, [&](TfrmAsk& f) {
            shownText = f.Memo1->toPlainText();
            size = f.size();
            hidden = f.Memo1->verticalScrollBar()->maximum();
            EXPECT_EQ(f.windowTitle(), "Question");
            EXPECT_EQ(f.BitBtn1->text(), "&Yes");
            EXPECT_EQ(f.BitBtn2->text(), "&No");
            f.BitBtn2->click();
        });
        EXPECT_TRUE(shownText.endsWith(question.right(20))) << shownText.toStdString();
        if (question != recovery) {
            EXPECT_EQ(shownText, question);
        }
        EXPECT_EQ(size.width(), 457);
        if (grows) {
            EXPECT_GT(size.height(), 122);
        } else {
            EXPECT_EQ(size.height(), 122);
        }
        EXPECT_EQ(hidden, 0); // nothing scrolled out of sight
    }
}

TEST(AskTest, AskQuestionGoesThroughThePlatform) {
    TScriptedPlatform platform;
    TScopedPlatform scoped(platform);
    platform.Answers = {mrYes, 2};
    EXPECT_EQ(AskQuestion("first?"), mrYes);
    EXPECT_EQ(AskQuestion("second?"), 2);
    EXPECT_EQ(AskQuestion("third?"), mrNo); // an empty queue answers No
    EXPECT_EQ(platform.Questions(), QStringList({"first?", "second?", "third?"}));
}
