/*
 * Declares a QObject whose Refresh emits the Changed signal.
 */
#pragma once

#include <QObject>

class TPanel : public QObject {
    Q_OBJECT

public:
    TPanel();
    void Refresh();

signals:
    void Changed();
};
