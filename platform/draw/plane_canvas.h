#pragma once

#include "platform/runtime/canvas.h"
#include "platform/draw/band_plan.h"
#include "platform/draw/band_workers.h"
#include "platform/draw/line_raster.h"
#include "platform/draw/palette_plane.h"
#include "platform/draw/surface_image.h"

#include <QImage>
#include <QRect>
#include <QRegion>
#include <QSize>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace dedurovaz {

// The drawing surface held in memory, as the window shows it: a QImage of
// 32-bit RGB pixels at devicePixelRatio device pixels to a logical one,
// with the geometry of SurfaceImage (the bound of kMaxDeviceSide device
// pixels a side, what a resize and a new ratio keep). The engine works in
// logical pixels: the size it reads (scaleWidth, scaleHeight) is the
// bounded one, so figures bounce within what is drawn. Lines follow the
// rule of platform/draw/line_raster.h: their pixels are exactly those that
// PlainCanvas sets drawing each line one pixel at a time, and a frame's
// thousands of lines cost a fraction of that.
//
// Lines need not reach the image at once. Reading the image brings it up
// to date: image() everywhere, imageWithin() over a part (where QPainter
// may then draw, under the lines drawn before and over nothing drawn
// after). show() gives the picture over a part without bringing the image
// up to date, and reads only what a repaint must: it is what the window
// copies to the screen.
//
// A frame heavy enough is drawn by several threads: the surface is cut
// into bands of rows with an equal share of the frame's pixel writes, and
// each band's worker draws every line of the frame within its band, in the
// order given, when the frame is shown or read. There is about one worker
// for each 8 million pixel writes of a frame, at most mostWorkers() of the
// processors the program may run on; a lighter frame is drawn by the
// calling thread alone, line by line as the lines come. Either way the
// pixels are the same. All calls come from one thread.
class PlaneCanvas final : public Canvas {
public:
    // A surface of the given logical size filled with the background colour.
    // A ratio that is not a positive number counts as 1.
    PlaneCanvas(QSize size, Colour backColor, double devicePixelRatio = 1.0);

    double scaleWidth() const override;
    double scaleHeight() const override;
    Colour backColor() const override;
    void clear() override;
    void line(float x1, float y1, float x2, float y2, Colour colour) override;

    // Changes the colour that clear() and the area added by resize() use;
    // the pixels already there stay as they are.
    void setBackColor(Colour colour);

    // A new logical size (negative sides count as 0), bounded as above. The
    // old pixels stay at the top left; the area that was not there before
    // gets the background colour.
    void resize(QSize size);

    // A new ratio (the window moved to another screen): the image is made
    // again at the new resolution with the old picture scaled into it, pixel
    // by nearest pixel, so that it keeps its colours.
    void setDevicePixelRatio(double ratio);
    double devicePixelRatio() const { return surface_.devicePixelRatio(); }
    // Device pixels across a line: round(ratio), at least 1.
    int lineWeight() const { return surface_.lineWeight(); }

    // The logical size of the surface: the one asked for, within the bound.
    QSize size() const { return surface_.size(); }
    // The image's size in device pixels.
    QSize deviceSize() const { return surface_.image().size(); }

    // The whole image in device pixels, carrying the ratio, brought up to
    // date.
    const QImage &image();
    // The image brought up to date within the given logical area only, for
    // reading it there or drawing on it there with QPainter (text).
    // Elsewhere it may lag behind.
    QImage &imageWithin(const QRect &area);

    // The picture over device pixels of the image (the region is cut to
    // the image), with the lines given so far: device pixel (x, y) goes to
    // target[(y + at.y()) * stride + x + at.x()].
    void show(const QRegion &device, QRgb *target, std::ptrdiff_t stride, QPoint at = QPoint());

    // Draws the lines given so far as show() does, composing nothing: for
    // a host that shows its frames nowhere.
    void drawLines() { drawPending(); }

    // The number of workers: 0, the default, chooses it for each frame as
    // above; a benchmark or a test may fix it (1 to kMaxWorkers).
    void setWorkers(int count);
    // The number of workers that drew the last frame.
    int workers() const { return lastWorkers_; }
    static constexpr int kMaxWorkers = kMaxBands;
    // The most workers a frame gets with this many processors usable: every
    // processor up to 8; past 8, all but two, which stay free for the window
    // system and the program's other threads (a worker woken on a processor
    // that another thread holds waits for the scheduler's turn, a few
    // milliseconds, and the whole frame with it); and never more than
    // kMaxWorkers.
    static int mostWorkers(int processors);

private:
    struct PendingLine {
        float x1, y1, x2, y2;
        int top;    // the first and last device row it may set
        int bottom;
        std::uint8_t index;
    };

    void rebuild();
    void settle(const QRect &device);
    // The visible steps of a line, the short way when it lies on the
    // surface.
    LineSteps stepsOf(float x1, float y1, float x2, float y2) const
    {
        LineSteps steps;
        if (!lineStepsWithin(x1, y1, x2, y2, surface_.devicePixelRatio(), surface_.lineWeight(),
                             surface_.deviceWidth(), surface_.deviceHeight(), steps))
            steps = surface_.lineSteps(x1, y1, x2, y2);
        return steps;
    }
    std::uint8_t indexOf(Colour colour)
    {
        const std::uint8_t index = plane_.index(colour);
        return index != 0 ? index : indexAfterSettling(colour);
    }
    std::uint8_t indexAfterSettling(Colour colour);
    // The device pixels, within the surface, that a line may set.
    QRect boxOf(float x1, float y1, float x2, float y2) const;
    // Draws the lines kept for the workers; job(top, rows) is then called
    // for each band, on its worker.
    void drawPending(const std::function<void(int top, int rows)> &job = {});
    int workersFor(std::int64_t writes) const;
    // Fetches the plane's bytes within warm_ into the cache, ahead of the
    // lines that set them.
    void warmUp();

    SurfaceImage surface_;
    PalettePlane plane_;
    // Device pixels where the image may differ from the last clear's
    // background.
    QRect written_;

    int forcedWorkers_ = 0;
    int processors_ = 1;
    // The workers for the lines as they come, chosen from the last frame.
    int workers_ = 1;
    int lastWorkers_ = 1;
    // Pixel writes of the lines since the last frame was drawn.
    std::int64_t frameWrites_ = 0;
    // Lines kept for the workers, and their pixel writes by device row, as
    // differences from one row to the next.
    std::vector<PendingLine> pending_;
    std::vector<double> rowWrites_;
    BandWorkers bandWorkers_;
    bool saidStartFailure_ = false;
    // The device rectangles the last frame was shown over, when they are
    // few pixels enough, until the first line after it, and their area: a
    // frame drawn on one thread after the window system's turn finds its
    // part of the plane gone from the cache.
    std::vector<QRect> warm_;
    std::int64_t warmArea_ = 0;
};

} // namespace dedurovaz
