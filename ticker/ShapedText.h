#pragma once

// Measures the ticker's text and draws it into an image, as one line whatever the text holds. Uses no
// widget, so it may run on the ticker's timer thread.

#include <QColor>
#include <QFont>
#include <QImage>
#include <QSize>
#include <QString>
#include <QTextLayout>

namespace ticker {

/// How the text looks. The font should be a copy owned by the thread that renders.
struct TextStyle {
    QFont font;
    QColor text;
    QColor background;
    qreal pixelRatio = 1.0;
};

/// A copy of the font that shares no state with the original, for use on another thread.
QFont IndependentFontCopy(const QFont& font);

/// The text as drawn: control characters and line or paragraph separators become visible symbols, so
/// nothing can break the line. Tabs stay, to advance to the next tab stop.
QString VisibleText(const QString& text);

/// The text shaped once, so that any stretch of it can be drawn later without shaping it again: a long
/// text is drawn only where it shows.
///
/// Its box: the whole text on one line plus the font's average character width, half of it on either
/// side, by the font's line height. Tab stops lie every eight average character widths; nothing is
/// clipped.
class ShapedText {
public:
    ShapedText(const QString& text, const TextStyle& style);
    ShapedText(const ShapedText&) = delete;
    ShapedText& operator=(const ShapedText&) = delete;

    /// In logical pixels.
    QSize Box() const { return box_; }
    /// The box's columns from `left` on, `width` logical pixels wide, at the style's pixel ratio.
    QImage Render(int left, int width) const;

private:
    TextStyle style_;
    QTextLayout layout_;
    QSize box_;
    QPointF textAt_;
};

} // namespace ticker
