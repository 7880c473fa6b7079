#pragma once

#include <optional>

#include <QPointF>

#include "platform/screen/show_surface.h"
#include "platform/screen/surface_widget.h"

namespace dedurovaz {

// A full-screen window of the program's own for a show on one screen, with
// no mouse pointer over it. It ends as a screensaver does: at the first key
// press or mouse click, when the pointer moves more than kMotionSlack pixels
// from where it was first seen over the window, or when the window is
// closed. The first position is only noted: a window that appears under the
// pointer gets a motion event for the pointer's entry (Wayland always sends
// one), and a pointer that only trembles leaves the show up. Works wherever
// Qt can make a full-screen window (X11, Wayland).
class FullScreenSurface final : public SurfaceWidget, public ShowSurface {
    Q_OBJECT

public:
    // The pointer may move this far, in logical pixels in each direction,
    // from where it was first seen.
    static constexpr int kMotionSlack = 4;

    // On the given screen, or on the primary one.
    explicit FullScreenSurface(const QColor &backColor, QScreen *screen = nullptr);
    ~FullScreenSurface() override;

    // Shows the window full screen and waits, for two seconds at most, until
    // it is on the screen at its full size.
    void showOnScreen();

    Canvas &canvas() override { return SurfaceWidget::canvas(); }
    void present(const QRegion &changed) override { SurfaceWidget::present(changed); }
    void presentAll() override;
    bool closed() const override { return closed_; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    bool closed_ = false;
    // Where the pointer was first seen over the window.
    std::optional<QPointF> pointerSeen_;
};

} // namespace dedurovaz
