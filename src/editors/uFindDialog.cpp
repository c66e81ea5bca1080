/*
 * Builds a modeless Find or Replace dialog. Replace mode adds a second text field and the Replace
 * and Replace All buttons, while whole word, match case and direction are shown but disabled as
 * fixed options. Each button ends in one of two signals: Find Next emits Find, and Replace and
 * Replace All both emit Replace, differing only in the FReplaceAll flag they set first, which the
 * receiver reads through ReplaceAll(). The dialog keeps only its two texts and that flag; all
 * searching is done by whoever handles the signals.
 */
#include "editors/uFindDialog.h"

#include "platform/uErrorBoundary.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TFindDialog::TFindDialog(TMode mode, QWidget* parent) : QDialog(parent), FMode(mode) {
    const bool replace = mode == TMode::Replace;
    setWindowTitle(replace ? tr("Replace") : tr("Find"));
    // Non-modal, so the user can go on editing the text while the dialog stays open.
    setModal(false);

    auto* fields = new QFormLayout;
    edtFind = new QLineEdit(this);
    fields->addRow(tr("Fi&nd what:"), edtFind);
    // In Find mode edtReplace, btnReplace and btnReplaceAll stay null; ReplaceText and
    // SetReplaceText check edtReplace for that.
    if (replace) {
        edtReplace = new QLineEdit(this);
        fields->addRow(tr("Re&place with:"), edtReplace);
    }

    // The fixed options: whole text, any letter case, downwards.
    auto* chkWholeWord = new QCheckBox(tr("Match &whole word only"), this);
    auto* chkMatchCase = new QCheckBox(tr("Match &case"), this);
    chkWholeWord->setEnabled(false);
    chkMatchCase->setEnabled(false);
    auto* grpDirection = new QGroupBox(tr("Direction"), this);
    auto* rbUp = new QRadioButton(tr("&Up"), grpDirection);
    auto* rbDown = new QRadioButton(tr("&Down"), grpDirection);
    // Down is checked to show the fixed forward direction; the group is disabled below so the
    // choice cannot change.
    rbDown->setChecked(true);
    auto* directionLayout = new QHBoxLayout(grpDirection);
    directionLayout->addWidget(rbUp);
    directionLayout->addWidget(rbDown);
    grpDirection->setEnabled(false);

    auto* options = new QHBoxLayout;
    auto* checks = new QVBoxLayout;
    checks->addWidget(chkWholeWord);
    checks->addWidget(chkMatchCase);
    options->addLayout(checks);
    options->addWidget(grpDirection);

    auto* left = new QVBoxLayout;
    left->addLayout(fields);
    left->addLayout(options);
    left->addStretch();

    auto* buttons = new QVBoxLayout;
    btnFindNext = new QPushButton(tr("&Find Next"), this);
    // The default button, so Enter in either text field runs Find Next.
    btnFindNext->setDefault(true);
    buttons->addWidget(btnFindNext);
    connect(btnFindNext, &QPushButton::clicked, this, Guarded(this, &TFindDialog::btnFindNextClick));
    if (replace) {
        btnReplace = new QPushButton(tr("&Replace"), this);
        btnReplaceAll = new QPushButton(tr("Replace &All"), this);
        buttons->addWidget(btnReplace);
        buttons->addWidget(btnReplaceAll);
        connect(btnReplace, &QPushButton::clicked, this, Guarded(this, &TFindDialog::btnReplaceClick));
        connect(btnReplaceAll, &QPushButton::clicked, this, Guarded(this, &TFindDialog::btnReplaceAllClick));
    }
    btnClose = new QPushButton(tr("Close"), this);
    buttons->addWidget(btnClose);
    buttons->addStretch();
    connect(btnClose, &QPushButton::clicked, this, &QDialog::close);

    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addLayout(buttons);
}

QString TFindDialog::FindText() const {
    return edtFind->text();
}

void TFindDialog::SetFindText(const QString& text) {
    edtFind->setText(text);
}

QString TFindDialog::ReplaceText() const {
    // A Find dialog has no replace field and answers an empty string.
    return edtReplace ? edtReplace->text() : QString();
}

void TFindDialog::SetReplaceText(const QString& text) {
    // Ignored in a Find dialog, so callers may set both texts without checking the mode.
    if (edtReplace)
        edtReplace->setText(text);
}

void TFindDialog::btnFindNextClick() {
    // Cleared so a receiver reading ReplaceAll() does not still see a Replace All pressed earlier.
    FReplaceAll = false;
    emit Find();
}

void TFindDialog::btnReplaceClick() {
    FReplaceAll = false;
    emit Replace();
}

void TFindDialog::btnReplaceAllClick() {
    // Set before emitting, so a slot that reads ReplaceAll() while handling Replace sees true.
    FReplaceAll = true;
    emit Replace();
}
