/*
 * Shapes the text once and renders its box's full width from the left edge.
 */
#include "tests/ticker/WholeText.h"

namespace tickertest {

WholeText RenderWholeText(const QString& text, const ticker::TextStyle& style)
{
    const ticker::ShapedText shaped(text, style);
    return {shaped.Box(), shaped.Render(0, shaped.Box().width())};
}

} // namespace tickertest
