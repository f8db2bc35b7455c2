#pragma once

// A scroll bar that repaints only when what it shows changes. A view whose content grows at every frame
// moves the bar's range many times a second while the slider, long at its smallest, stays put.

#include <QRect>
#include <QScrollBar>

namespace console {

class SteadyScrollBar : public QScrollBar {
public:
    explicit SteadyScrollBar(Qt::Orientation orientation, QWidget* parent = nullptr);

protected:
    void sliderChange(SliderChange change) override;
    void paintEvent(QPaintEvent* event) override;

private:
    /// Everything of the bar's state that its picture depends on.
    struct Look {
        QRect slider;
        bool atMinimum = false;
        bool atMaximum = false;
        bool empty = false;
        bool sliderDown = false;

        bool operator==(const Look&) const = default;
    };
    Look CurrentLook() const;

    Look painted_;
    bool everPainted_ = false;
};

} // namespace console
