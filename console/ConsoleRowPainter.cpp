#include "console/ConsoleRowPainter.h"

#include "logmodel/LogLines.h"
#include "widgets/FeedText.h"

#include <QFontMetrics>
#include <QGlyphRun>
#include <QPainter>

#include <algorithm>

namespace console {

void ConsoleRowPainter::SetFont(const QFont& font)
{
    const QFontMetrics metrics(font);
    cellWidth_ = std::max(1, metrics.horizontalAdvance(QLatin1Char('0')));
    lineHeight_ = std::max(1, metrics.lineSpacing());
    ascent_ = metrics.ascent();
    rawFont_ = QRawFont::fromFont(font);
}

void ConsoleRowPainter::Paint(QPainter& painter, std::string_view text, int left, int top, int firstColumn,
                              int lastColumn) const
{
    const int baseline = top + ascent_;
    QString shown;
    QList<QPointF> positions;
    QList<int> symbolAt;
    int column = 0;
    for (std::size_t index = 0; index < text.size() && column <= lastColumn; ++index) {
        const char byte = text[index];
        if (byte == '\t') {
            column = logmodel::NextColumn(byte, column);
            continue;
        }
        if (column >= firstColumn) {
            const QChar decoded = widgets::DecodeWindows1252Byte(static_cast<unsigned char>(byte));
            const QChar symbol = widgets::VisibleSymbol(decoded);
            shown += symbol;
            positions.append(QPointF(left + column * cellWidth_, baseline));
            if (symbol != decoded)
                symbolAt.append(int(shown.size()) - 1);
        }
        ++column;
    }
    if (shown.isEmpty())
        return;

    const QList<quint32> glyphs = rawFont_.glyphIndexesForString(shown);
    QList<QPointF> runPositions;
    QList<quint32> runGlyphs;
    for (qsizetype i = 0; i < shown.size() && i < glyphs.size(); ++i) {
        if (glyphs[i] == 0 || symbolAt.contains(int(i))) {
            painter.drawText(positions[i], QString(shown[i]));
            continue;
        }
        runGlyphs.append(glyphs[i]);
        runPositions.append(positions[i]);
    }
    if (runGlyphs.isEmpty())
        return;
    QGlyphRun run;
    run.setRawFont(rawFont_);
    run.setGlyphIndexes(runGlyphs);
    run.setPositions(runPositions);
    painter.drawGlyphRun(QPointF(), run);
}

} // namespace console
