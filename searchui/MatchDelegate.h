#pragma once

// Draws a result's text with its match marked in the highlight colour.

#include <QStyledItemDelegate>

namespace searchui {

class MatchDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
};

} // namespace searchui
