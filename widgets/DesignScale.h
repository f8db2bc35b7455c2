#pragma once

// Lengths and fonts of the window's design, which was drawn at 120 pixels per inch, at the screen's
// resolution.

#include <QFont>
#include <QRect>
#include <QSize>
#include <QStringList>

namespace widgets {

class DesignScale {
public:
    /// At the design's own resolution: lengths stay as drawn.
    DesignScale() = default;
    /// `pixelsPerInch` is the screen's logical resolution.
    explicit DesignScale(double pixelsPerInch);

    /// A design length at the screen's resolution.
    int Scaled(int designPixels) const;
    QSize Scaled(QSize design) const;
    /// Position and size each scaled as lengths of their own, as the design states them.
    QRect Scaled(const QRect& design) const;

    /// A font whose character height is `designPixels` at the design resolution.
    QFont Font(const QStringList& families, int designPixels, bool bold) const;

private:
    double scale_ = 1.0;
};

} // namespace widgets
