/*
 * Builds the command actions of one unit. Add makes each action with its icon, key and tips,
 * stores it in the shared command table through the member pointer it is given, and records it in
 * the unit's own lists. Attach stores the window's parts and then calls Attached so a subclass can
 * wire more signals. The templated Add in the header calls this Add and then connects the handler.
 */
#include "workbench/commands/uCommandUnit.h"

#include "platform/uThemeIcon.h"

#include <QIcon>
#include <QKeySequence>
#include <QRegularExpression>

TCommandUnit::TCommandUnit(const char* name, TWindowCommands& table, QObject* parent)
    : QObject(parent), FTable(table) {
    setObjectName(QString::fromLatin1(name));
}

// The parts are stored before Attached runs, because overrides reach them through Bench(); a later
// call replaces the earlier parts.
void TCommandUnit::Attach(const TWorkbench& bench) {
    FBench.emplace(bench);
    Attached();
}

QAction* TCommandUnit::Add(TWindowCommand command, const TCommandText& text) {
    const QString caption = QString::fromUtf8(text.Caption);
    const QString hint = QString::fromUtf8(text.Hint);
    auto* action = new QAction(ThemeIcon(QString::fromLatin1(text.Icon)), caption, this);
    action->setObjectName(QString::fromLatin1(text.Name));
    // An empty key sets no shortcut, so a tip made from the caption then gets no key in
    // parentheses.
    if (*text.Key != '\0')
        action->setShortcut(QKeySequence(QString::fromLatin1(text.Key), QKeySequence::PortableText));
    // Without a hint the tip is the caption as read (no mnemonic "&") with the command's key.
    QString tip = hint;
    if (tip.isEmpty()) {
        tip = QString(caption).remove(QRegularExpression(QStringLiteral("&(?!&)")));
        if (!action->shortcut().isEmpty())
            tip += QStringLiteral(" (") + action->shortcut().toString(QKeySequence::NativeText) +
                   QLatin1Char(')');
    }
    action->setToolTip(tip);
    // The status tip is the hint as given, so it stays empty when the hint is "".
    action->setStatusTip(hint);
    // Adding the same command twice leaves the later action in the table while both stay in
    // FActions.
    FTable.*command = action;
    FActions << action;
    FCommands.push_back(command);
    return action;
}
