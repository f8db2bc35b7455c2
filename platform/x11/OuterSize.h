#pragma once

// Keeps a top-level window's outer size, frame and caption bar included, centred on its screen's free
// area, from its first showing until the operator resizes it. A desktop frames a window only after it has
// been shown, and may frame it anew later, so each new frame is fitted again. On Wayland the compositor
// places the window, and the frame counted is the decoration Qt draws for it: a frame the compositor draws
// itself is one a Wayland client never learns.

#include <QAbstractNativeEventFilter>
#include <QList>
#include <QMargins>
#include <QObject>
#include <QSize>

class QWidget;

namespace x11 {

/// Gives `window`, not yet shown, the outer size centred on its screen's free area as if it had no frame:
/// a desktop that places a window only where it first appears (Weston's X window manager) puts it there,
/// and OuterSize fits it to its frame once shown.
void FitBeforeShowing(QWidget& window, QSize outer);

class OuterSize : public QObject, public QAbstractNativeEventFilter {
public:
    /// Fits `window`, which is shown, at once and keeps fitting it; a child of the window.
    OuterSize(QWidget& window, QSize outer);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    /// The frame the desktop reports now; none before it has framed the window.
    QMargins Frame() const;
    /// Fits again when the frame is not the one the last fit allowed for.
    void Refit();
    void Fit();
    /// Leaves the window to the operator for good.
    void Release();

    QWidget& window_;
    const QSize outer_;
    // The frame the last fit allowed for.
    QMargins fitted_;
    // The client sizes the window had from us: a late notice of one of them is no operator's doing.
    QList<QSize> asked_;
    // Whether the window can place itself: not on Wayland.
    const bool placeable_;
    bool released_ = false;
};

} // namespace x11
