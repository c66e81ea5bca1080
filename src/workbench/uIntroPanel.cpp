#include "workbench/uIntroPanel.h"

#include <QCursor>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMouseEvent>
#include <QToolButton>

TIntroPanel::TIntroPanel(const QString& caption, const QString& iconName, QWidget* parent) : QFrame(parent) {
    setFrameShape(QFrame::NoFrame);
    setFixedHeight(48);
    setCursor(Qt::PointingHandCursor);
    FIcon = new QToolButton(this);
    FIcon->setIcon(QIcon::fromTheme(iconName));
    FIcon->setIconSize(QSize(32, 32));
    FIcon->setAutoRaise(true);
    FLabel = new QLabel(caption, this);
    FLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    FLabel->setStyleSheet(QStringLiteral("color: white; font-weight: bold; font-size: 13pt;"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 2, 6, 2);
    layout->addWidget(FIcon);
    layout->addWidget(FLabel, 1);
    connect(FIcon, &QToolButton::clicked, this, [this] { emit Clicked(QCursor::pos()); });
}

QString TIntroPanel::Caption() const {
    return FLabel->text();
}

void TIntroPanel::enterEvent(QEnterEvent* event) {
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    QFrame::enterEvent(event);
}

void TIntroPanel::leaveEvent(QEvent* event) {
    setFrameStyle(QFrame::NoFrame);
    QFrame::leaveEvent(event);
}

void TIntroPanel::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit Clicked(event->globalPosition().toPoint());
    QFrame::mouseReleaseEvent(event);
}
