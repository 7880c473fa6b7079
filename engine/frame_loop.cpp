#include "engine/frame_loop.h"

#include "engine/elapsed_time.h"
#include "engine/motion.h"
#include "engine/run_host.h"
#include "platform/runtime/canvas.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/numeric.h"

namespace dedurovaz {

namespace {

// The table index of a whole degree. Figures made by generation keep their
// angle within -3..483, so after the normalisation k is always 0..360; the
// wrap only keeps a hand-made figure set from reading outside the tables.
int tableIndex(int k) { return k >= 0 && k <= 360 ? k : (k % 360 + 360) % 360; }

} // namespace

void computeVertices(FigureSet &figures)
{
    const int figs = heldFigureCount(figures.figs);
    for (int i = 1; i <= figs; ++i) {
        float &ang = figures.ang[i];
        ang += figures.rotstep[i];
        const int npts = heldPointCount(figures.npts[i]);
        for (int v = 1; v <= npts; ++v) {
            // Above 360 the angle is rounded to a whole degree before the
            // remainder is taken, so the fraction is lost there; below 0 it
            // keeps its fraction.
            if (ang > 360.0F)
                ang = static_cast<float>(roundToInt32(ang) % 360);
            else if (ang < 0.0F)
                ang += 360.0F;
            figures.oldvert[i][kX][v] = figures.vert[i][kX][v];
            figures.oldvert[i][kY][v] = figures.vert[i][kY][v];
            const int k = tableIndex(roundToInt32(ang));
            const double rad = figures.rad[i];
            figures.vert[i][kX][v] = static_cast<float>(rad * figures.costab[k] + figures.cx[i]);
            figures.vert[i][kY][v] = static_cast<float>(rad * figures.sintab[k] + figures.cy[i]);
            ang += figures.angstep[i];
        }
    }
}

void drawChords(const FigureSet &figures, Canvas &canvas)
{
    const int figs = heldFigureCount(figures.figs);
    for (int i = 1; i <= figs; ++i) {
        const int npts = heldPointCount(figures.npts[i]);
        const auto &old = figures.oldvert[i];
        const auto &now = figures.vert[i];
        for (int a = 1; a <= npts - 1; ++a) {
            for (int b = a + 1; b <= npts; ++b) {
                // Old and new chords go by turns, pair by pair. An erase
                // therefore also clears the pixels of new chords it crosses,
                // and those gaps stay until the next frame: that flicker is
                // part of the look. The background colour is read for every
                // erase, so a change of it shows at once.
                canvas.line(old[kX][a], old[kY][a], old[kX][b], old[kY][b], canvas.backColor());
                canvas.line(now[kX][a], now[kY][a], now[kX][b], now[kY][b], figures.figcolor[i]);
            }
        }
    }
}

void beginFrame(FigureSet &figures, const RunSettings &settings)
{
    computeVertices(figures);
    if (settings.dilate)
        dilateshrink(figures.figs, figures.rad, figures.raddir, figures.minrad, figures.maxrad);
}

void finishFrame(FigureSet &figures, const RunSettings &settings, Canvas &canvas)
{
    if (settings.movement)
        movecalc(figures.figs, figures.cx, figures.cy, figures.movedir, figures.rad, canvas);
    drawChords(figures, canvas);
}

void drawFrame(FigureSet &figures, const RunSettings &settings, Canvas &canvas)
{
    beginFrame(figures, settings);
    finishFrame(figures, settings, canvas);
}

RunResult runFrames(FigureSet &figures, const RunSettings &settings, const std::int16_t &runTime,
                    const RunServices &services, RunHost &host, long maxFrames)
{
    host.clearStopRequest();
    ElapsedTime elapsed(services.clock.now(), services.steadyClock.now());
    int seconds = elapsed.update(services.steadyClock.now());

    const int halfWhole = runTime / 2;
    const double halfReal = runTime / 2.0;
    bool stopButtonShown = false;
    RunResult result;
    while (seconds <= runTime) {
        beginFrame(figures, settings);
        // A stall or a slow frame can step over the half-time second; the
        // second half still gets its stop button.
        if (seconds == halfWhole || (seconds > halfWhole && !stopButtonShown)) {
            host.showStopButton();
            stopButtonShown = true;
        }
        if (seconds >= halfReal) {
            host.processEvents();
            // Closing the window takes the surface and the buttons away, so
            // there is nothing left to draw on nor any end step to show.
            if (host.abandoned()) {
                result.outcome = RunOutcome::SurfaceGone;
                return result;
            }
            // Stopping here leaves the previous frame on the surface: this
            // frame's movement and drawing are not done.
            if (host.stopRequested()) {
                result.outcome = RunOutcome::Stopped;
                return result;
            }
        }
        finishFrame(figures, settings, services.canvas);
        host.frameDone(figures);
        ++result.frames;
        if (host.abandoned()) {
            result.outcome = RunOutcome::SurfaceGone;
            return result;
        }
        if (maxFrames > 0 && result.frames >= maxFrames) {
            result.outcome = RunOutcome::FrameLimit;
            return result;
        }
        seconds = elapsed.update(services.steadyClock.now());
    }
    result.outcome = RunOutcome::TimeUp;
    return result;
}

} // namespace dedurovaz
