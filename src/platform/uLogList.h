#pragma once

#include <QListWidget>
#include <QMutex>
#include <QStringList>
#include <QTimer>

/// A list of log lines that stays responsive however long it grows. A list view lays out
/// all its rows whenever a row is added and then shown or selected, so a line selected as
/// it arrives makes a long log cost the square of its length. Here lines are added as they
/// come but the newest line is selected (and the list scrolled to it) once per batch, when
/// control returns to the event loop; lines written on another thread wait in a queue
/// until Flush adds them in one insertion. Every row is one line high and as wide as the
/// widest line, so a layout pass measures no text.
class TLogList : public QListWidget {
    Q_OBJECT
public:
    explicit TLogList(QWidget* parent = nullptr);
    ~TLogList() override;

    /// Appends lines (the window's thread); the newest line is selected after the batch.
    void AppendLines(const QStringList& lines);
    void AppendLine(const QString& line) { AppendLines({line}); }
    /// Queues a line for the next Flush; safe from any thread.
    void PostLine(const QString& line);
    /// Appends the queued lines in one insertion and selects the newest line at once (the
    /// window's thread). True when there were lines to append.
    bool Flush();
    /// Every line, top to bottom (queued lines not included).
    [[nodiscard]] QStringList Lines() const;

protected:
    void changeEvent(QEvent* event) override;

private:
    void AddLines(const QStringList& lines);
    void SelectNewestLine();
    void MeasureAll();

    QTimer FSelectTimer; // single shot: the newest line is selected when the batch is over
    int FWidest = 0;     // the advance of the widest line, in pixels
    mutable QMutex FQueueLock;
    QStringList FQueue; // lines posted from the run's thread, guarded by FQueueLock
};
