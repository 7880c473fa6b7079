#include "app/window_run_host.h"

#include <QCoreApplication>
#include <QPushButton>

#include "app/changed_region.h"
#include "app/manual_table.h"
#include "engine/figure_set.h"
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

} // namespace dedurovaz
