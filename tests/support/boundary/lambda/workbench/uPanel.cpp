#include "workbench/uPanel.h"

#include "platform/uErrorBoundary.h"

#include <QTimer>

// Every safe form, then one lambda connected past the boundary.
TPanel::TPanel() {
    auto* timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, Guarded(this, &TPanel::Refresh));
    connect(timer, &QTimer::timeout, this, &TPanel::Changed);
    connect(this, &TPanel::Changed, timer, &QTimer::stop);
    connect(
        timer, &QTimer::timeout, this, [this] { Refresh(); }, Qt::QueuedConnection);
    // boundary: cannot throw (only starts a timer)
    connect(this, &TPanel::destroyed, timer, [timer] { timer->start(); });
}

void TPanel::Refresh() {
    emit Changed();
}
