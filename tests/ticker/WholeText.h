#pragma once

// The ticker's whole text drawn at once, to compare with what the ticker shows of it.

#include "ticker/ShapedText.h"

#include <QImage>
#include <QSize>
#include <QString>

namespace tickertest {

/// The text's box in logical pixels and its picture at the style's pixel ratio.
struct WholeText {
    QSize box;
    QImage image;
};

WholeText RenderWholeText(const QString& text, const ticker::TextStyle& style);

} // namespace tickertest
