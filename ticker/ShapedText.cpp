#include "ticker/ShapedText.h"

#include "feed/ControlPicture.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>
#include <climits>
#include <cmath>

namespace ticker {

namespace {

constexpr int TabStopInAverageChars = 8;
constexpr char16_t NewlinePicture = 0x2424;
constexpr char16_t PilcrowSign = 0x00B6;
// The widest line a text layout accepts; no wrapping happens below it.
constexpr qreal UnlimitedLineWidth = INT_MAX / 256;

QChar VisibleCharacter(QChar c)
{
    const char16_t code = c.unicode();
    if (code == u'\t')
        return c;
    if (code == QChar::LineSeparator)
        return QChar(NewlinePicture);
    if (code == QChar::ParagraphSeparator)
        return QChar(PilcrowSign);
    return QChar(feed::ControlPicture(code));
}

} // namespace

QFont IndependentFontCopy(const QFont& font)
{
    // A plain copy shares the private data whose glyph cache each thread rebuilds; parsing the
    // description builds fresh data.
    QFont copy;
    copy.fromString(font.toString());
    copy.setFamilies(font.families());
    copy.setHintingPreference(font.hintingPreference());
    return copy;
}

QString VisibleText(const QString& text)
{
    QString shown = text;
    for (QChar& c : shown)
        c = VisibleCharacter(c);
    return shown;
}

ShapedText::ShapedText(const QString& text, const TextStyle& style)
    : style_(style), layout_(VisibleText(text), style.font)
{
    const QFontMetrics metrics(style.font);
    const int averageChar = metrics.averageCharWidth();

    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setTabStopDistance(TabStopInAverageChars * averageChar);
    layout_.setTextOption(option);
    layout_.setCacheEnabled(true);
    layout_.beginLayout();
    QTextLine line = layout_.createLine();
    qreal advance = 0;
    qreal lineAscent = 0;
    if (line.isValid()) {
        line.setLineWidth(UnlimitedLineWidth);
        line.setPosition(QPointF(0, 0));
        advance = line.horizontalAdvance();
        lineAscent = line.ascent();
    }
    layout_.endLayout();

    box_ = QSize(static_cast<int>(std::ceil(advance)) + averageChar, metrics.height());
    // A fallback font with a taller ascent must not push the baseline below the font's own.
    textAt_ = QPointF(averageChar / 2, QFontMetricsF(style.font).ascent() - lineAscent);
}

QImage ShapedText::Render(int left, int width) const
{
    const qreal ratio = style_.pixelRatio > 0 ? style_.pixelRatio : 1.0;
    QImage image(QSize(static_cast<int>(std::ceil(std::max(0, width) * ratio)),
                       static_cast<int>(std::ceil(box_.height() * ratio))),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(style_.background);

    QPainter painter(&image);
    painter.setPen(style_.text);
    // The clip lets the paint engine pass over the glyphs outside the stretch.
    painter.setClipRect(QRect(0, 0, width, box_.height()));
    layout_.draw(&painter, textAt_ - QPointF(left, 0));
    return image;
}

} // namespace ticker
