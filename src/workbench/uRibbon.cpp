/*
 * Builds the ribbon as a tab widget in which each tab holds a horizontal row of panes, with
 * vertical lines between them. Each pane lays out its buttons in a grid: a large button spans
 * three rows, and small buttons fill one column top to bottom before starting the next. Tabs must
 * be made with AddTab and panes added with AddPane, and Finish is called once at the end. One
 * style sheet, set on the ribbon, styles all of it by class name and object name.
 */
#include "workbench/uRibbon.h"

#include "platform/uErrorBoundary.h"

#include <QAction>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int LargeIconSize = 32;
constexpr int SmallIconSize = 22;
// The number of small buttons per column, and so the row span of a large button.
constexpr int SmallButtonsPerColumn = 3;

// Applied to the whole ribbon. The RibbonPage and RibbonSeparator rules match the object names set
// in AddTab and AddPane. popupMode="1" is MenuButtonPopup, and the extra right padding makes room
// for its 12-pixel menu-button part.
const char* const RibbonStyle = R"(
TRibbon { background: #f5f6f7; }
TRibbon::pane { background: #f5f6f7; border: none; border-bottom: 1px solid #d5d8dc; }
QWidget#RibbonPage { background: #f5f6f7; }
TRibbon > QTabBar { background: #2b579a; }
TRibbon > QTabBar::tab { background: #2b579a; color: #e8eef7; padding: 4px 16px; border: none; }
TRibbon > QTabBar::tab:selected { background: #f5f6f7; color: #2b579a; }
TRibbon > QTabBar::tab:hover:!selected { background: #3c6db8; color: white; }
TRibbonPane { background: transparent; }
TRibbonPane QToolButton { color: #262626; background: transparent; border: 1px solid transparent;
                          border-radius: 2px; padding: 1px 3px; }
TRibbonPane QToolButton:hover { background: #dce9f7; border-color: #a9c8ec; }
TRibbonPane QToolButton:pressed { background: #b9d4f2; }
TRibbonPane QToolButton[popupMode="1"] { padding-right: 12px; }
TRibbonPane QToolButton::menu-button { border: none; background: transparent; width: 12px; }
TRibbonPane QToolButton::menu-button:hover { background: #b9d4f2; }
TRibbonPane QLabel { color: #6a6a6a; }
QFrame#RibbonSeparator { color: #d5d8dc; }
)";

/// A button shows only while its action is visible, as on a tool bar.
void FollowVisibility(QToolButton* button, QAction* action) {
    // Starts from the action's current state and then follows it; the button is the connection's
    // context, so the connection ends with the button.
    button->setVisible(action->isVisible());
    QObject::connect(action, &QAction::visibleChanged, button,
                     Guarded([button, action] { button->setVisible(action->isVisible()); }));
}

} // namespace

TRibbonPane::TRibbonPane(const QString& caption, QWidget* parent) : QWidget(parent), FCaption(caption) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 1);
    layout->setSpacing(0);
    FButtons = new QGridLayout;
    FButtons->setSpacing(1);
    FButtons->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    layout->addLayout(FButtons, 1);
    auto* label = new QLabel(caption, this);
    label->setAlignment(Qt::AlignHCenter);
    layout->addWidget(label);
}

QString TRibbonPane::Caption() const {
    return FCaption;
}

QToolButton* TRibbonPane::AddLargeButton(QAction* action, QMenu* menu) {
    // A partly filled column of small buttons is closed first: after two small buttons in column 0
    // (FSmallRow 2), the large button goes to column 1, rows 0 to 2, and the next button starts
    // column 2.
    if (FSmallRow != 0) {
        FSmallRow = 0;
        ++FColumn;
    }
    auto* button = new QToolButton(this);
    button->setDefaultAction(action);
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setIconSize(QSize(LargeIconSize, LargeIconSize));
    button->setMinimumWidth(52);
    button->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    if (menu) {
        button->setMenu(menu);
        button->setPopupMode(QToolButton::MenuButtonPopup);
    }
    // At the top of its rows: stretched beside a column of small buttons, its icon and caption
    // would sit lower than those of the other panes.
    FButtons->addWidget(button, 0, FColumn++, SmallButtonsPerColumn, 1, Qt::AlignTop);
    FollowVisibility(button, action);
    return button;
}

QToolButton* TRibbonPane::AddSmallButton(QAction* action) {
    auto* button = new QToolButton(this);
    button->setDefaultAction(action);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // The icon is SmallIconSize less 6, that is 16 pixels square.
    button->setIconSize(QSize(SmallIconSize - 6, SmallIconSize - 6));
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    FButtons->addWidget(button, FSmallRow, FColumn);
    FollowVisibility(button, action);
    // After the third button in a column, the next one goes to the top of a new column.
    if (++FSmallRow == SmallButtonsPerColumn) {
        FSmallRow = 0;
        ++FColumn;
    }
    return button;
}

TRibbon::TRibbon(QWidget* parent) : QTabWidget(parent) {
    setObjectName(QStringLiteral("tbMain"));
    setDocumentMode(true);
    setStyleSheet(QString::fromLatin1(RibbonStyle));
    setFixedHeight(112);
}

QWidget* TRibbon::AddTab(const QString& caption) {
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("RibbonPage"));
    // Without this attribute a plain QWidget would not paint the RibbonPage background from the
    // style sheet.
    row->setAttribute(Qt::WA_StyledBackground);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    addTab(row, caption);
    return row;
}

TRibbonPane* TRibbon::AddPane(QWidget* tab, const QString& caption) {
    // This cast holds only for tabs made by AddTab, whose row has a QHBoxLayout.
    auto* layout = static_cast<QHBoxLayout*>(tab->layout());
    if (layout->count() > 0) {
        auto* separator = new QFrame(tab);
        separator->setObjectName(QStringLiteral("RibbonSeparator"));
        separator->setFrameShape(QFrame::VLine);
        layout->addWidget(separator);
    }
    auto* pane = new TRibbonPane(caption, tab);
    layout->addWidget(pane);
    return pane;
}

void TRibbon::Finish() {
    // The trailing stretch keeps the panes at their natural widths, packed to the left of each
    // tab.
    for (int i = 0; i < count(); ++i)
        static_cast<QHBoxLayout*>(widget(i)->layout())->addStretch(1);
}
