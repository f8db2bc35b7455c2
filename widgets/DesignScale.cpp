/*
 * Turns design lengths into screen pixels by one factor; sizes, rectangles and fonts all go
 * through the integer overload and share its rounding.
 */
#include "widgets/DesignScale.h"

#include <algorithm>
#include <cmath>

namespace widgets {

namespace {

constexpr double kDesignPixelsPerInch = 120.0;

} // namespace

DesignScale::DesignScale(double pixelsPerInch) : scale_(pixelsPerInch / kDesignPixelsPerInch) {}

int DesignScale::Scaled(int designPixels) const
{
    // Nearest pixel: at 96 per inch the factor is 0.8, and 7 gives 5.6, so 6.
    return int(std::lround(designPixels * scale_));
}

QSize DesignScale::Scaled(QSize design) const
{
    return {Scaled(design.width()), Scaled(design.height())};
}

QRect DesignScale::Scaled(const QRect& design) const
{
    return {Scaled(design.x()), Scaled(design.y()), Scaled(design.width()), Scaled(design.height())};
}

QFont DesignScale::Font(const QStringList& families, int designPixels, bool bold) const
{
    QFont font;
    font.setFamilies(families);
    // Qt wants a pixel size above zero.
    font.setPixelSize(std::max(1, Scaled(designPixels)));
    font.setBold(bold);
    return font;
}

} // namespace widgets
