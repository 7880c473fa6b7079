#include "app/window_run_host.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include <QCoreApplication>
#include <QPushButton>

#include "app/manual_table.h"
#include "engine/figure_set.h"
#include "platform/draw/box_region.h"
#include "platform/widgets/number_text.h"
#include "platform/screen/surface_widget.h"

namespace dedurovaz {

WindowRunHost::WindowRunHost(Window window, TimeServices time, bool &bored, const bool &closed)
    : window_(window), pacer_(time.steadyClock, time.sleeper), bored_(bored), closed_(closed)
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

void WindowRunHost::hiderows(const std::int16_t &count)
{
    window_.table.hiderows(count);
}

void WindowRunHost::setUpDone(const FigureSet &figures)
{
    figures_ = heldFigureCount(figures.figs);
    window_.surface.setAccessibleDescription(figuresText() + QStringLiteral(" turning"));
    // The set-up cleared the whole surface; the frames only present what
    // they change.
    window_.surface.update();
}

void WindowRunHost::processEvents()
{
    firstHalf_ = false;
    hold_.release();
    QCoreApplication::processEvents();
}

void WindowRunHost::showStopButton()
{
    window_.surface.keepShownOver(window_.cmdBored);
    window_.cmdBored.show();
    window_.cmdBored.setFocus();
}

void WindowRunHost::frameDone(const FigureSet &figures)
{
    if (closed_)
        return;
    pacer_.waitForSlot();
    window_.surface.present(changedRegion(figures, window_.surface.rect()));
    // Delivers the paint, resize and close events of the window system,
    // which also puts the frame on the screen; input stays held.
    if (firstHalf_)
        QCoreApplication::processEvents();
}

void WindowRunHost::endRun()
{
    window_.cmdStart.show();
    window_.cmdStart.setFocus();
    window_.cmdStart.setText(QStringLiteral("&Again! Again!"));
    window_.cmdBye.show();
    window_.cmdBored.hide();
    window_.surface.setAccessibleDescription(figuresText() + QStringLiteral(", the run is over"));
}

QString WindowRunHost::figuresText() const
{
    return numberText(figures_) + (figures_ == 1 ? QStringLiteral(" figure") : QStringLiteral(" figures"));
}

QRegion changedRegion(const FigureSet &figures, const QRect &bounds)
{
    std::vector<QRect> boxes;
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
        boxes.push_back(box.intersected(bounds));
    }
    return regionOf(std::move(boxes));
}

} // namespace dedurovaz
