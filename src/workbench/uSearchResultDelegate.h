#pragma once

#include <QStyledItemDelegate>

/// Draws a search result's text with its match highlighted: the characters from
/// HighlightStartRole, HighlightLengthRole long, of the item's display text.
class TSearchResultDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int HighlightStartRole = Qt::UserRole + 10;
    static constexpr int HighlightLengthRole = Qt::UserRole + 11;

    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
};
