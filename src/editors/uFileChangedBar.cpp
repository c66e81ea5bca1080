/*
 * Builds the bar that reports a file changed or removed outside the program: a wrapped message, a
 * theme warning icon, and Reload and Keep mine buttons in one row. Each button click is passed on
 * unchanged as the bar's own ReloadClicked or KeepMineClicked signal, so the owner decides what
 * happens. The bar starts hidden and appears only through ShowMessage.
 */
#include "editors/uFileChangedBar.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>

TFileChangedBar::TFileChangedBar(QWidget* parent)
    : QFrame(parent), lblMessage(new QLabel(this)),
      btnReload(new QPushButton(QStringLiteral("Reload"), this)),
      btnKeepMine(new QPushButton(QStringLiteral("Keep mine"), this)) {
    // The bar's object name is the one the style sheet below selects with #FileChangedBar.
    setObjectName(QStringLiteral("FileChangedBar"));
    lblMessage->setObjectName(QStringLiteral("lblMessage"));
    btnReload->setObjectName(QStringLiteral("btnReload"));
    btnKeepMine->setObjectName(QStringLiteral("btnKeepMine"));
    lblMessage->setWordWrap(true);
    btnReload->setToolTip(QStringLiteral("Replace the text here with the file on disk"));
    btnKeepMine->setToolTip(QStringLiteral("Keep the text here; the next save overwrites the file on disk"));
    // A warning colour that stays readable in light and dark themes.
    setStyleSheet(QStringLiteral("#FileChangedBar { background: #fff3c4; border-bottom: 1px solid #d9b84a; }"
                                 "#FileChangedBar QLabel { color: #3b2f00; }"));

    auto* icon = new QLabel(this);
    icon->setPixmap(QIcon::fromTheme(QStringLiteral("dialog-warning")).pixmap(22, 22));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 4, 8, 4);
    layout->addWidget(icon);
    layout->addWidget(lblMessage, 1);
    layout->addWidget(btnReload);
    layout->addWidget(btnKeepMine);

    connect(btnReload, &QPushButton::clicked, this, &TFileChangedBar::ReloadClicked);
    connect(btnKeepMine, &QPushButton::clicked, this, &TFileChangedBar::KeepMineClicked);
    // Hidden until ShowMessage; the whole layout is already built, so showing it is the only step
    // left.
    hide();
}

void TFileChangedBar::ShowMessage(const QString& message, bool canReload) {
    lblMessage->setText(message);
    // Reload is hidden rather than disabled when canReload is false, so the bar then offers Keep
    // mine alone.
    btnReload->setVisible(canReload);
    show();
}

QString TFileChangedBar::Message() const {
    return lblMessage->text();
}
