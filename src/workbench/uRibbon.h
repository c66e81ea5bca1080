#pragma once

#include <QTabWidget>

class QAction;
class QGridLayout;
class QMenu;
class QToolButton;

/// One labelled group of buttons on a ribbon tab: large buttons side by side, small
/// buttons stacked three to a column, the caption underneath.
class TRibbonPane : public QWidget {
    Q_OBJECT
public:
    TRibbonPane(const QString& caption, QWidget* parent);

    /// A large button (32-pixel icon, caption under it) bound to action; with a menu,
    /// the button gets a drop-down arrow that opens it.
    QToolButton* AddLargeButton(QAction* action, QMenu* menu = nullptr);
    /// A small button (22-pixel icon, caption beside it) bound to action.
    QToolButton* AddSmallButton(QAction* action);

    [[nodiscard]] QString Caption() const;

private:
    QGridLayout* FButtons;
    QString FCaption;
    int FColumn = 0;
    int FSmallRow = 0;
};

/// The ribbon: tabs of panes of tool buttons that share the main window's actions.
class TRibbon : public QTabWidget {
    Q_OBJECT
public:
    explicit TRibbon(QWidget* parent);

    /// Appends a tab and returns the row that its panes go into.
    QWidget* AddTab(const QString& caption);
    /// Appends a pane to a tab made by AddTab.
    TRibbonPane* AddPane(QWidget* tab, const QString& caption);
    /// Closes the tabs: call once every pane is in.
    void Finish();
};
