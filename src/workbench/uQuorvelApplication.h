#pragma once

#include <QApplication>
#include <functional>

/// The editor's application object. Its notify is the program's general error report:
/// an exception that escapes an event handler is shown as a message and the program
/// carries on with the next event.
class TQuorvelApplication : public QApplication {
    Q_OBJECT
public:
    TQuorvelApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;
};

/// Runs dispatch and returns its result; an exception escaping it is shown through the
/// platform layer with its message, and false is returned.
bool NotifyReportingErrors(const std::function<bool()>& dispatch);
