/*
 * Builds one clickable row of the intro column: a 48-pixel-high frame holding a 32-pixel icon
 * button and a right-aligned white caption. A click on the icon and a left-button release inside
 * the frame both emit Clicked with a global position. The icon is looked up from the theme only on
 * the first show and is then recoloured white. The frame shows a sunken panel while the mouse is
 * over it and no frame otherwise.
 */
#include "workbench/uIntroPanel.h"

#include "platform/uErrorBoundary.h"

#include <QCursor>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QShowEvent>
#include <QToolButton>

namespace {

/// The theme's monochrome icon painted white, to stand out on the dark column.
QIcon WhiteIcon(const QIcon& icon, int size) {
    // The theme icon is returned unchanged when it gives no pixmap at this size, for example when
    // the theme has no icon of that name.
    QPixmap pixmap = icon.pixmap(size, size);
    if (pixmap.isNull())
        return icon;
    QPainter painter(&pixmap);
    // SourceIn keeps the pixmap's alpha and replaces every colour with white, so only the shape
    // remains.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(pixmap.rect(), Qt::white);
    return QIcon(pixmap);
}

} // namespace

TIntroPanel::TIntroPanel(const QString& caption, const QString& iconName, QWidget* parent)
    : QFrame(parent), FIconName(iconName) {
    setFrameShape(QFrame::NoFrame);
    setFixedHeight(48);
    setCursor(Qt::PointingHandCursor);
    FIcon = new QToolButton(this);
    FIcon->setIconSize(QSize(32, 32));
    FIcon->setAutoRaise(true);
    FLabel = new QLabel(caption, this);
    FLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    FLabel->setStyleSheet(QStringLiteral("color: white; font-weight: bold; font-size: 13pt;"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 2, 6, 2);
    layout->addWidget(FIcon);
    layout->addWidget(FLabel, 1);
    // The button handles its own clicks, so this connection emits Clicked with the cursor position
    // for them.
    connect(FIcon, &QToolButton::clicked, this, Guarded([this] { emit Clicked(QCursor::pos()); }));
}

QString TIntroPanel::Caption() const {
    return FLabel->text();
}

void TIntroPanel::showEvent(QShowEvent* event) {
    // The intro page is rarely the first one shown: its icons wait until it is.
    if (!FIconName.isEmpty()) {
        FIcon->setIcon(WhiteIcon(QIcon::fromTheme(FIconName), 32));
        // Cleared so that later shows neither look up nor repaint the icon again.
        FIconName.clear();
    }
    QFrame::showEvent(event);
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
    // The release must fall inside the frame, so pressing here and releasing outside emits
    // nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit Clicked(event->globalPosition().toPoint());
    QFrame::mouseReleaseEvent(event);
}
