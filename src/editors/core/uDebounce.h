#pragma once

#include <QObject>
#include <QTimer>

/// Turns a stream of changes into few events: Due comes once the changes have paused for
/// the idle delay, and at the latest the longest delay after the first change it covers.
class TDebounce : public QObject {
    Q_OBJECT
public:
    TDebounce(int idleMs, int longestMs, QObject* parent = nullptr);

    /// A change: restarts the idle delay; starts the longest delay unless it runs already.
    void Touch();
    /// Forgets the changes since the last Due.
    void Cancel();

signals:
    void Due();

private:
    void Fire();

    QTimer FIdle;
    QTimer FLongest;
};
