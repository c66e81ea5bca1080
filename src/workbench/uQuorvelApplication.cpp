#include "workbench/uQuorvelApplication.h"

#include "platform/uPlatform.h"

#include <QIcon>

TQuorvelApplication::TQuorvelApplication(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName(QStringLiteral("Quorvel"));
    QIcon::setFallbackThemeName(QStringLiteral("breeze"));
}

bool TQuorvelApplication::notify(QObject* receiver, QEvent* event) {
    return NotifyReportingErrors([&] { return QApplication::notify(receiver, event); });
}

bool NotifyReportingErrors(const std::function<bool()>& dispatch) {
    try {
        return dispatch();
    } catch (const std::exception& error) {
        Platform().ShowMessage(QString::fromUtf8(error.what()));
    }
    return false;
}
