#pragma once

#include "platform/uLogList.h"

#include <QWidget>

class QToolButton;

/// The log panel (pnlOutput): a "Log" header with an "X" button that hides the panel,
/// above the list lbReport of log lines, which selects its newest line once per batch of
/// lines, so that a long run of lines does not lay the list out once per line.
class TLogPanel : public QWidget {
    Q_OBJECT
public:
    explicit TLogPanel(QWidget* parent);

    TLogList* lbReport;
    QToolButton* SpeedButton1; // "X"

    /// Appends lines; the newest is selected, so the list scrolls to it, when control
    /// returns to the event loop.
    void AppendLines(const QStringList& lines);
    void AppendLine(const QString& line) { AppendLines({line}); }
    /// Every line, top to bottom.
    [[nodiscard]] QStringList Lines() const;
};
