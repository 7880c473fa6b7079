#pragma once

#include "platform/screen/show_surface.h"
#include "platform/screen/surface_widget.h"

namespace dedurovaz {

// A full-screen window of the program's own for a show, with no mouse
// pointer over it. The first key press or mouse click ends it, as does
// closing it; moving the mouse does not. Works wherever Qt can make a
// full-screen window (X11, Wayland).
class FullScreenSurface final : public SurfaceWidget, public ShowSurface {
    Q_OBJECT

public:
    explicit FullScreenSurface(const QColor &backColor);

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
    void closeEvent(QCloseEvent *event) override;

private:
    bool closed_ = false;
};

} // namespace dedurovaz
