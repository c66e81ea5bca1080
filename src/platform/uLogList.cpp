/*
 * Keeps a growing log cheap to lay out. AddLines tracks the advance of the widest line in FWidest,
 * which the delegate reads by reference to size every row, and a zero-interval single-shot timer
 * selects the newest line once control is back in the event loop. PostLine only queues under
 * FQueueLock; Flush, on the window's thread, swaps the queue out, adds it in one insertion and
 * selects at once. A model reset, a font change or a style change clears or remeasures the width.
 */
#include "platform/uLogList.h"

#include "platform/uErrorBoundary.h"

#include <QEvent>
#include <QFontMetrics>
#include <QMutexLocker>
#include <QStyledItemDelegate>
#include <algorithm>

namespace {

// With uniform item sizes the view asks for one row's size per layout pass; this answers
// with that row's height and the widest line's width, so long lines can be scrolled to.
class TLogLineDelegate : public QStyledItemDelegate {
public:
    // The delegate reads the list's FWidest through this reference on each size request, so a
    // wider line needs no notice to the delegate.
    TLogLineDelegate(const int& widest, QObject* parent) : QStyledItemDelegate(parent), FWidest(widest) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        // The margins are whatever the base size adds around this row's text: a base width of 120
        // for text advancing 100 gives 20, so with FWidest at 400 the row is 420 wide.
        const int margins = size.width() - option.fontMetrics.horizontalAdvance(index.data().toString());
        size.setWidth(std::max(size.width(), FWidest + margins));
        return size;
    }

private:
    const int& FWidest;
};

} // namespace

TLogList::TLogList(QWidget* parent) : QListWidget(parent) {
    setUniformItemSizes(true);
    setItemDelegate(new TLogLineDelegate(FWidest, this));
    FSelectTimer.setSingleShot(true);
    FSelectTimer.setInterval(0);
    connect(&FSelectTimer, &QTimer::timeout, this, Guarded(this, &TLogList::SelectNewestLine));
    // After a reset the old widths no longer apply, so the widest line is measured anew from zero
    // as lines are added.
    connect(model(), &QAbstractItemModel::modelReset, this, Guarded([this] { FWidest = 0; }));
}

TLogList::~TLogList() {
    // The list widget empties its model after this part of the object is gone.
    disconnect(model(), nullptr, this, nullptr);
}

void TLogList::AppendLines(const QStringList& lines) {
    // Queued lines are flushed first so they stay ahead of these lines.
    Flush(); // lines posted earlier come first
    AddLines(lines);
    if (!FSelectTimer.isActive())
        FSelectTimer.start();
}

void TLogList::PostLine(const QString& line) {
    const QMutexLocker lock(&FQueueLock);
    FQueue << line;
}

bool TLogList::Flush() {
    QStringList lines;
    {
        const QMutexLocker lock(&FQueueLock);
        lines.swap(FQueue);
    }
    if (lines.isEmpty())
        return false;
    AddLines(lines);
    FSelectTimer.stop();
    SelectNewestLine();
    return true;
}

QStringList TLogList::Lines() const {
    QStringList lines;
    lines.reserve(count());
    for (int i = 0; i < count(); ++i)
        lines << item(i)->text();
    return lines;
}

void TLogList::AddLines(const QStringList& lines) {
    if (lines.isEmpty())
        return;
    const QFontMetrics metrics(font());
    for (const QString& line : lines)
        FWidest = std::max(FWidest, metrics.horizontalAdvance(line));
    addItems(lines);
}

void TLogList::SelectNewestLine() {
    if (count() > 0)
        setCurrentRow(count() - 1);
}

void TLogList::MeasureAll() {
    const QFontMetrics metrics(font());
    FWidest = 0;
    for (int i = 0; i < count(); ++i)
        FWidest = std::max(FWidest, metrics.horizontalAdvance(item(i)->text()));
}

void TLogList::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        MeasureAll();
    QListWidget::changeEvent(event);
}
