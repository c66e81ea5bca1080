/*
 * Sets the application's name and fallback icon theme, and routes every event dispatch through
 * NotifyReportingErrors, which runs it inside RunReportingErrors and returns false if it throws.
 */
#include "workbench/uQuorvelApplication.h"

#include "platform/uErrorBoundary.h"

#include <QIcon>

TQuorvelApplication::TQuorvelApplication(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName(QStringLiteral("Quorvel"));
    QIcon::setFallbackThemeName(QStringLiteral("breeze"));
}

bool TQuorvelApplication::notify(QObject* receiver, QEvent* event) {
    return NotifyReportingErrors([&] { return QApplication::notify(receiver, event); });
}

bool NotifyReportingErrors(const std::function<bool()>& dispatch) {
    bool handled = false;
    RunReportingErrors([&] { handled = dispatch(); });
    return handled;
}
