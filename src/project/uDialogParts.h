#pragma once

#include <QString>
#include <functional>

class QLabel;
class QLineEdit;
class QToolBar;
class QToolButton;
class QWidget;

// Pieces the settings dialogs and tool bars are built from, and the report of a failed
// file step that leaves the dialog open.

/// A bold heading, scale times the normal size.
QLabel* NewHeading(const QString& text, QWidget* parent, double scale = 1.4);
/// A line edit named name that shows hint while it is empty.
QLineEdit* NewHintedEdit(const char* name, const QString& hint, QWidget* parent);
/// A button at the end of toolBar for a new action with the hint and the theme icon,
/// running onClick.
QToolButton* AddToolBarButton(QToolBar* toolBar, const char* name, const QString& hint, const char* icon,
                              const std::function<void()>& onClick);
