/*
 * A fixed-width, modal Yes/No dialog: a read-only, borderless text area above a boxed panel with
 * Yes and No. ShowAskDialog sets the question, centres every paragraph, lets FitQuestion size the
 * height to the text and runs it; 6 means Yes and 7 means No. A plain Esc returns EscapeResult,
 * and the close box returns mrClosed through reject. AskQuestion and AskQuestionOrLater leave the
 * asking to the platform layer.
 */
#include "platform/uAsk.h"

#include "platform/uErrorBoundary.h"
#include "platform/uPlatform.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace {

constexpr int kWidth = 457;
constexpr int kHeight = 122;
constexpr int kButtonPanelHeight = 34;
constexpr int kSlack = 2;              // rounding of the text's height, never a scroll bar for it
constexpr double kMostOfScreen = 0.75; // the tallest the dialog grows, against the screen's height

} // namespace

TfrmAsk::TfrmAsk(QWidget* parent) : QDialog(parent) {
    setObjectName("frmAsk");
    setWindowTitle("Question");
    // Title bar with only a close button, no minimise or maximise.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // The smallest size; FitQuestion only ever grows it.
    setFixedSize(kWidth, kHeight);

    auto* panel2 = new QFrame(this);
    panel2->setObjectName("Panel2");
    panel2->setAutoFillBackground(true);
    panel2->setBackgroundRole(QPalette::Base);

    Memo1 = new QTextEdit(panel2);
    Memo1->setObjectName("Memo1");
    Memo1->setReadOnly(true);
    Memo1->setFrameShape(QFrame::NoFrame);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo1->setLineWrapMode(QTextEdit::WidgetWidth);
    Memo1->setFocusPolicy(Qt::NoFocus); // Enter goes to the default button
    QFont font("Arial");
    font.setPixelSize(13);
    Memo1->setFont(font);
    Memo1->setPlainText("Question Here?\n\n");
    auto* memoLayout = new QVBoxLayout(panel2);
    memoLayout->setContentsMargins(0, 0, 0, 0);
    memoLayout->addWidget(Memo1);

    auto* panel1 = new QFrame(this);
    panel1->setObjectName("Panel1");
    panel1->setFrameShape(QFrame::Box);
    panel1->setFixedHeight(kButtonPanelHeight);

    BitBtn1 =
        new QPushButton(QApplication::style()->standardIcon(QStyle::SP_DialogYesButton), "&Yes", panel1);
    BitBtn1->setObjectName("BitBtn1");
    BitBtn1->setFixedSize(75, 30);
    // Enter answers Yes, since the text area takes no focus.
    BitBtn1->setDefault(true);
    BitBtn1->setAutoDefault(true);
    BitBtn2 = new QPushButton(QApplication::style()->standardIcon(QStyle::SP_DialogNoButton), "&No", panel1);
    BitBtn2->setObjectName("BitBtn2");
    BitBtn2->setFixedSize(75, 30);
    // Not auto-default, so giving No the focus does not take Enter away from Yes.
    BitBtn2->setAutoDefault(false);
    auto* buttons = new QHBoxLayout(panel1);
    buttons->setContentsMargins(1, 1, 1, 1);
    buttons->addWidget(BitBtn1);
    buttons->addStretch();
    buttons->addWidget(BitBtn2);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(panel2, 1);
    layout->addWidget(panel1);

    connect(BitBtn1, &QPushButton::clicked, this, Guarded([this] { done(6); }));
    connect(BitBtn2, &QPushButton::clicked, this, Guarded([this] { done(7); }));
    BitBtn1->setFocus();
}

void TfrmAsk::FitQuestion() {
    // The width stays; the height grows until the whole question shows, its last sentence
    // (what Yes and No answer) included, up to most of the screen, beyond which it scrolls.
    // Measured as if the scroll bar took its place, so that no line is left for it to show.
    QTextDocument* document = Memo1->document();
    document->setTextWidth(kWidth - Memo1->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, Memo1));
    // For example, a text 150.3 pixels high needs 151 + 34 + 2 = 187.
    const int needed = int(std::ceil(document->size().height())) + kButtonPanelHeight + kSlack;
    const QScreen* shownOn = screen();
    // With no screen yet known there is no cap, and the dialog takes what the text needs.
    const int tallest = shownOn ? int(shownOn->availableGeometry().height() * kMostOfScreen) : needed;
    // The upper bound is never below the lower, as clamp requires. On an 800-pixel screen the cap
    // is 600: 187 stays 187, 50 becomes 122 and 900 becomes 600.
    setFixedSize(kWidth, std::clamp(needed, kHeight, std::max(kHeight, tallest)));
}

void TfrmAsk::reject() {
    // The close box ends here, and so does Esc with a modifier held, through QDialog's own key
    // handling.
    done(mrClosed);
}

void TfrmAsk::keyPressEvent(QKeyEvent* event) {
    // Only a plain Esc; any other key goes on to QDialog.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        done(EscapeResult);
        return;
    }
    QDialog::keyPressEvent(event);
}

int ShowAskDialog(const QString& question, int escapeResult) {
    TfrmAsk form(QApplication::activeWindow());
    form.EscapeResult = escapeResult;
    form.Memo1->setPlainText(question);
    // setAlignment reaches only the cursor's block, so the whole document is then selected and
    // every paragraph centred.
    form.Memo1->setAlignment(Qt::AlignHCenter);
    QTextCursor cursor = form.Memo1->textCursor();
    cursor.select(QTextCursor::Document);
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    cursor.mergeBlockFormat(centred);
    // Measured after the text and its centring are in place, since both change the height.
    form.FitQuestion();
    return form.exec();
}

int AskQuestion(const QString& question) {
    return Platform().AskQuestion(question);
}

int AskQuestionOrLater(const QString& question) {
    return Platform().AskQuestionOrLater(question);
}
