/*
 * Paints a result row itself only when the row carries a highlight start. The style draws the
 * check box, background and selection with the text removed, and then the text is drawn in three
 * pieces, the middle one over a filled rectangle.
 */
#include "workbench/uSearchResultDelegate.h"

#include <QApplication>
#include <QPainter>

namespace {

// The fill behind the match; the match itself is drawn in black whether the row is selected or
// not.
const QColor kHighlight(255, 214, 64);

} // namespace

void TSearchResultDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const {
    const QVariant start = index.data(HighlightStartRole);
    if (!start.isValid()) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QString text = opt.text;
    opt.text.clear();
    const QWidget* widget = opt.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    // The check box, the background and the selection as usual; the text on top.
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
    const QRect textRect =
        style->subElementRect(QStyle::SE_ItemViewItemText, &opt, widget).adjusted(2, 0, -2, 0);

    // Start and length are clamped to the text. For a text of 7 characters, start 4 with length 10
    // gives from 4 and length 3, and start 10 gives from 7 and length 0, so nothing is
    // highlighted.
    const qsizetype from = std::clamp<qsizetype>(start.toLongLong(), 0, text.size());
    const qsizetype length =
        std::clamp<qsizetype>(index.data(HighlightLengthRole).toLongLong(), 0, text.size() - from);
    const QString before = text.left(from);
    const QString match = text.mid(from, length);
    const QString after = text.mid(from + length);

    painter->save();
    painter->setFont(opt.font);
    // Clipped to the text area, inset 2 pixels on each side, so long lines do not spill over.
    painter->setClipRect(textRect);
    const QFontMetrics metrics(opt.font);
    const bool selected = opt.state & QStyle::State_Selected;
    painter->setPen(opt.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    QRect rect = textRect;
    const int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;
    painter->drawText(rect, flags, before);
    rect.setLeft(rect.left() + metrics.horizontalAdvance(before));
    const QRect matchRect(rect.left(), rect.top(), metrics.horizontalAdvance(match), rect.height());
    painter->fillRect(matchRect, kHighlight);
    painter->setPen(Qt::black);
    painter->drawText(rect, flags, match);
    painter->setPen(opt.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    rect.setLeft(rect.left() + matchRect.width());
    painter->drawText(rect, flags, after);
    painter->restore();
}
