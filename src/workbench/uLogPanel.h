#pragma once

#include <QWidget>

class QListWidget;
class QToolButton;

/// The log panel (pnlOutput): a "Log" header with an "X" button that hides the panel,
/// above the list lbReport of log lines.
class TLogPanel : public QWidget {
    Q_OBJECT
public:
    explicit TLogPanel(QWidget* parent);

    QListWidget* lbReport;
    QToolButton* SpeedButton1; // "X"

    /// Appends a line and selects it, so the list scrolls to it.
    void AppendLine(const QString& line);
    /// Every line, top to bottom.
    [[nodiscard]] QStringList Lines() const;
};
