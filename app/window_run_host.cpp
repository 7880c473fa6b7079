#include "app/window_run_host.h"

#include <algorithm>
#include <cmath>
#include <thread>

#include <QCoreApplication>
#include <QPushButton>

#include "engine/figure_set.h"
#include "platform/ui/surface_widget.h"

namespace dedurovaz {

namespace {

constexpr auto kFramePeriod = std::chrono::nanoseconds(1'000'000'000 / WindowRunHost::kFramesPerSecond);

} // namespace

WindowRunHost::WindowRunHost(SurfaceWidget &surface, Buttons buttons, bool &bored, const bool &closed)
    : surface_(surface), buttons_(buttons), bored_(bored), closed_(closed)
{
    hold_.engage();
}

WindowRunHost::~WindowRunHost()
{
    // The first events the loop processes release the held input, and the
    // second half always comes; input still held here was meant for a
    // window that has been closed.
    hold_.drop();
}

void WindowRunHost::processEvents()
{
    firstHalf_ = false;
    hold_.release();
    QCoreApplication::processEvents();
}

void WindowRunHost::showStopButton()
{
    buttons_.cmdBored.show();
    buttons_.cmdBored.setFocus();
}

void WindowRunHost::frameDone(const FigureSet &figures)
{
    if (closed_)
        return;
    waitForDeadline();
    surface_.present(changedRegion(figures, surface_.rect()));
    // Delivers the paint, resize and close events of the window system,
    // which also puts the frame on the screen; input stays held.
    if (firstHalf_)
        QCoreApplication::processEvents();
}

void WindowRunHost::endRun()
{
    buttons_.cmdStart.show();
    buttons_.cmdStart.setFocus();
    buttons_.cmdStart.setText(QStringLiteral("&Again! Again!"));
    buttons_.cmdBye.show();
    buttons_.cmdBored.hide();
}

void WindowRunHost::waitForDeadline()
{
    const auto now = SteadyClock::now();
    if (paced_ && now < deadline_) {
        std::this_thread::sleep_until(deadline_);
        deadline_ += kFramePeriod;
    } else {
        deadline_ = now + kFramePeriod;
        paced_ = true;
    }
}

QRegion changedRegion(const FigureSet &figures, const QRect &bounds)
{
    QRegion region;
    const int figs = heldFigureCount(figures.figs);
    for (int i = 1; i <= figs; ++i) {
        const int npts = heldPointCount(figures.npts[i]);
        float left = 0, top = 0, right = 0, bottom = 0;
        bool first = true;
        for (const VertexArray *vertices : {&figures.vert, &figures.oldvert}) {
            for (int v = 1; v <= npts; ++v) {
                const float x = (*vertices)[i][kX][v];
                const float y = (*vertices)[i][kY][v];
                if (!std::isfinite(x) || !std::isfinite(y))
                    return QRegion(bounds);
                left = first ? x : std::min(left, x);
                right = first ? x : std::max(right, x);
                top = first ? y : std::min(top, y);
                bottom = first ? y : std::max(bottom, y);
                first = false;
            }
        }
        if (first)
            continue;
        // Clamped before the conversion, so far-off vertices cannot
        // overflow an int; one pixel of margin covers the rounding of the
        // endpoints.
        const auto toInt = [](float value) { return static_cast<int>(std::clamp(value, -1.0e6F, 1.0e6F)); };
        const QRect box(QPoint(toInt(std::floor(left)) - 1, toInt(std::floor(top)) - 1),
                        QPoint(toInt(std::ceil(right)) + 1, toInt(std::ceil(bottom)) + 1));
        region += box.intersected(bounds);
    }
    return region;
}

} // namespace dedurovaz
