/*
 * Two single-shot timers feed Fire: the idle one restarts on every Touch, the longest one starts
 * only when not already running; whichever expires first stops both and emits Due, so one burst
 * gives one Due.
 */
#include "editors/core/uDebounce.h"

TDebounce::TDebounce(int idleMs, int longestMs, QObject* parent) : QObject(parent) {
    FIdle.setSingleShot(true);
    FIdle.setInterval(idleMs);
    FLongest.setSingleShot(true);
    FLongest.setInterval(longestMs);
    // boundary: a core unit; Fire only stops timers and emits
    connect(&FIdle, &QTimer::timeout, this, &TDebounce::Fire);
    connect(&FLongest, &QTimer::timeout, this, &TDebounce::Fire);
}

void TDebounce::Touch() {
    FIdle.start();
    if (!FLongest.isActive())
        FLongest.start();
}

void TDebounce::Cancel() {
    FIdle.stop();
    FLongest.stop();
}

void TDebounce::Fire() {
    Cancel();
    emit Due();
}
