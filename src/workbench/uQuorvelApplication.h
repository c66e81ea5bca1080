#pragma once

#include <QApplication>
#include <functional>

/// The editor's application object. Handlers run through the error boundary where they
/// are connected; notify only reports, as a last resort, an exception that escaped one
/// anyway, and the program carries on with the next event.
class TQuorvelApplication : public QApplication {
    Q_OBJECT
public:
    TQuorvelApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;
};

/// Runs dispatch and returns its result; an exception escaping it is shown through the
/// platform layer with its message, and false is returned.
bool NotifyReportingErrors(const std::function<bool()>& dispatch);
