#pragma once

// Places controls the way the window was designed: positions and sizes given at 120 pixels per inch
// and scaled to the screen; aligned controls stack along their parent's edges, anchored ones keep
// their distances to the edges they are anchored to when the parent is resized.

#include <QFont>
#include <QMargins>
#include <QObject>
#include <QRect>
#include <QStringList>

#include <vector>

class QWidget;

namespace widgets {

enum class Align { None, Top, Bottom, Right, Client };

enum Anchor : unsigned {
    AnchorLeft = 1,
    AnchorTop = 2,
    AnchorRight = 4,
    AnchorBottom = 8,
};

class ControlLayout : public QObject {
    Q_OBJECT

public:
    /// `pixelsPerInch` is the screen's logical resolution.
    explicit ControlLayout(double pixelsPerInch, QObject* parent = nullptr);

    /// A design length at the screen's resolution.
    int Scaled(int designPixels) const;
    /// A font whose character height is `designPixels` at the design resolution.
    QFont Font(const QStringList& families, int designPixels, bool bold) const;

    /// Declares a parent's design client size and the inset (a bevel) that aligned children keep.
    void AddParent(QWidget* parent, QSize designSize, QMargins inset = {});
    /// Places a control of a declared parent by its design rectangle and its rule.
    void Place(QWidget* control, QRect design, Align align, unsigned anchors = AnchorLeft | AnchorTop);
    /// The width an aligned control keeps from now on (a splitter moved).
    void SetAlignedWidth(QWidget* control, int width);

    /// Lays out the children of `parent` for its current size.
    void Apply(QWidget* parent);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Parent {
        QWidget* widget;
        QSize designSize;
        QMargins inset;
    };
    struct Control {
        QWidget* widget;
        QWidget* parent;
        QRect rect;
        Align align;
        unsigned anchors;
    };

    const Parent* FindParent(const QWidget* widget) const;
    QRect Anchored(const Control& control, const Parent& parent) const;

    double scale_;
    std::vector<Parent> parents_;
    std::vector<Control> controls_;
};

} // namespace widgets
