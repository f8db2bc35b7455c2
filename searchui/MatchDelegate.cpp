/*
 * Paints a cell in two passes when the model gives a match: the style draws the item without its
 * text, then the text is drawn over it in three parts, the middle one bold and marked. Cells
 * without a match are left to the base class.
 */
#include "searchui/MatchDelegate.h"

#include "searchui/ResultModel.h"

#include <QApplication>
#include <QPainter>

namespace searchui {

void MatchDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const
{
    const QVariant match = index.data(ResultModel::MatchRole);
    if (!match.isValid()) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    QStyleOptionViewItem item = option;
    initStyleOption(&item, index);
    const QString text = item.text;
    // Cleared so the style draws the background and selection but no text, which would show under
    // the parts drawn below.
    item.text.clear();
    QWidget* widget = const_cast<QWidget*>(option.widget);
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &item, painter, widget);

    const QRect area =
        style->subElementRect(QStyle::SE_ItemViewItemText, &item, widget).adjusted(2, 0, -2, 0);
    const QPoint span = match.toPoint();
    const QString before = text.left(span.x());
    const QString hit = text.mid(span.x(), span.y());
    const QString after = text.mid(span.x() + span.y());
    const bool selected = item.state & QStyle::State_Selected;
    const QPalette::ColorGroup group =
        item.state & QStyle::State_Active ? QPalette::Active : QPalette::Inactive;
    QFont bold = item.font;
    bold.setBold(true);

    // The view paints other cells with the same painter, so the clip, pen and font are put back at
    // the end.
    painter->save();
    painter->setClipRect(area);
    int x = area.left();
    const auto draw = [&](const QString& part, bool marked) {
        const QFont& font = marked ? bold : item.font;
        const QRect box(x, area.top(), QFontMetrics(font).horizontalAdvance(part), area.height());
        // A selected row already has the highlight behind it, so there the match shows by its bold
        // type alone.
        if (marked && !selected) {
            painter->fillRect(box, item.palette.color(group, QPalette::Highlight));
            painter->setPen(item.palette.color(group, QPalette::HighlightedText));
        } else {
            painter->setPen(item.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
        }
        painter->setFont(font);
        painter->drawText(box, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, part);
        // QRect::right() is left + width - 1: a part at 10, 30 wide, ends at 39 and the next
        // starts at 40.
        x = box.right() + 1;
    };
    draw(before, false);
    draw(hit, true);
    draw(after, false);
    painter->restore();
}

} // namespace searchui
