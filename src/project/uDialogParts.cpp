/*
 * Builders for dialog widgets: a bold heading label, a named line edit with placeholder text, and
 * a named tool bar button made for a new action. Each widget is created with the given parent, or
 * by the tool bar.
 */
#include "project/uDialogParts.h"

#include "platform/uErrorBoundary.h"

#include <QAction>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QToolBar>
#include <QToolButton>

QLabel* NewHeading(const QString& text, QWidget* parent, double scale) {
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setBold(true);
    // The label's own point size is scaled, so the default 1.4 turns a 10-point font into 14
    // points.
    font.setPointSizeF(font.pointSizeF() * scale);
    label->setFont(font);
    return label;
}

QLineEdit* NewHintedEdit(const char* name, const QString& hint, QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setPlaceholderText(hint);
    return edit;
}

QToolButton* AddToolBarButton(QToolBar* toolBar, const char* name, const QString& hint, const char* icon,
                              const std::function<void()>& onClick) {
    QAction* action = toolBar->addAction(QIcon::fromTheme(QLatin1String(icon)), hint);
    QObject::connect(action, &QAction::triggered, toolBar, Guarded([onClick] { onClick(); }));
    // The tool bar made this button for the action; it is looked up only to give it an object
    // name.
    auto* button = qobject_cast<QToolButton*>(toolBar->widgetForAction(action));
    button->setObjectName(QLatin1String(name));
    return button;
}
