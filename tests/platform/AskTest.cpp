#include "platform/uAsk.h"
#include "platform/uScriptedPlatform.h"

#include <QApplication>
#include <QPushButton>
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

TEST(AskTest, ShowsTheQuestionInAFixedWindow) {
    // Markup in a question is shown as written.
    const QString longQuestion = "<b>index.html</b> " + QString("A long question that wraps. ").repeated(40);
    QString shownText;
    QSize size;
    AnswerDialog(longQuestion, [&](TfrmAsk& f) {
        shownText = f.Memo1->toPlainText();
        size = f.size();
        EXPECT_EQ(f.windowTitle(), "Question");
        EXPECT_EQ(f.BitBtn1->text(), "&Yes");
        EXPECT_EQ(f.BitBtn2->text(), "&No");
        f.BitBtn2->click();
    });
    EXPECT_EQ(shownText, longQuestion);
    EXPECT_EQ(size, QSize(457, 122));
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
