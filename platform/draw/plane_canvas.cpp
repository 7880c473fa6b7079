#include "platform/draw/plane_canvas.h"

#include "platform/draw/band_plan.h"
#include "platform/draw/drawing_log.h"
#include "platform/draw/line_loops.h"
#include "platform/draw/line_raster.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace dedurovaz {

namespace {

// The device pixels a line's visible steps may set.
[[gnu::always_inline]] inline QRect touchedBy(const LineSteps &steps, int width, int height)
{
    const int majorLow = int(steps.major);
    const int majorHigh = int(steps.major + steps.count - 1);
    const int minorSize = steps.xMajor ? height : width;
    const int minorLow = int(std::max<std::int64_t>(0, std::min(steps.minor, steps.lastMinor)));
    const int minorHigh =
        int(std::min<std::int64_t>(minorSize - 1, std::max(steps.minor, steps.lastMinor) + steps.weight - 1));
    return steps.xMajor ? QRect(QPoint(majorLow, minorLow), QPoint(majorHigh, minorHigh))
                        : QRect(QPoint(minorLow, majorLow), QPoint(minorHigh, majorHigh));
}

// The most bytes of the plane fetched ahead for a frame: well within a
// processor's own cache.
constexpr std::int64_t kWarmBytes = 512 * 1024;

// A frame's pixel writes for each worker that draws it.
constexpr std::int64_t kWritesPerWorker = 8'000'000;

// The most lines kept for the workers (five of the heaviest frames): a
// host that never shows its frames keeps the memory they take bounded.
constexpr std::size_t kMaxPendingLines = 1 << 18;

// The line's steps moved to a band of rows that holds all of them.
LineSteps movedToBand(LineSteps steps, int top)
{
    if (steps.xMajor) {
        steps.minor -= top;
        steps.lastMinor -= top;
    } else {
        steps.major -= top;
    }
    return steps;
}

} // namespace

PlaneCanvas::PlaneCanvas(QSize size, Colour backColor, double devicePixelRatio)
    : surface_(size, backColor, devicePixelRatio), processors_(usableProcessors())
{
    rebuild();
    clear();
    qCInfo(drawingLog, "drawing workers: one for each %lld pixel writes of a frame, at most %d (%d processors usable)",
           static_cast<long long>(kWritesPerWorker), mostWorkers(processors_), processors_);
    // The colour lookup is chosen now, so that the log says it at start-up.
    fastestLookup();
}

double PlaneCanvas::scaleWidth() const
{
    return surface_.size().width();
}

double PlaneCanvas::scaleHeight() const
{
    return surface_.size().height();
}

Colour PlaneCanvas::backColor() const
{
    return surface_.backColor();
}

void PlaneCanvas::setBackColor(Colour colour)
{
    surface_.setBackColor(colour);
}

void PlaneCanvas::clear()
{
    if (surface_.image().isNull())
        return;
    // Lines not yet drawn would be covered anyway.
    pending_.clear();
    std::fill(rowWrites_.begin(), rowWrites_.end(), 0.0);
    surface_.fill();
    plane_.clear(pixelOf(surface_.backColor()));
    written_ = QRect();
}

void PlaneCanvas::resize(QSize size)
{
    drawPending();
    settle(surface_.image().rect());
    surface_.resize(size);
    rebuild();
}

void PlaneCanvas::setDevicePixelRatio(double ratio)
{
    drawPending();
    settle(surface_.image().rect());
    surface_.setDevicePixelRatio(ratio);
    rebuild();
}

void PlaneCanvas::setWorkers(int count)
{
    drawPending();
    forcedWorkers_ = std::clamp(count, 0, kMaxWorkers);
    workers_ = workersFor(0);
    if (forcedWorkers_ > 0)
        qCInfo(drawingLog, "drawing workers: %d for every frame, as asked", forcedWorkers_);
}

int PlaneCanvas::mostWorkers(int processors)
{
    constexpr int kAllUpTo = 8;
    constexpr int kLeftFree = 2;
    return std::clamp(std::max(std::min(processors, kAllUpTo), processors - kLeftFree), 1, kMaxWorkers);
}

int PlaneCanvas::workersFor(std::int64_t writes) const
{
    if (forcedWorkers_ > 0)
        return forcedWorkers_;
    return int(std::clamp<std::int64_t>(writes / kWritesPerWorker, 1, mostWorkers(processors_)));
}

void PlaneCanvas::rebuild()
{
    // The image holds the settled picture, so the plane starts unset; the
    // new background is known to be in the image nowhere in particular.
    const QImage &image = surface_.image();
    plane_.reset(image.width(), image.height(), pixelOf(surface_.backColor()));
    warm_.clear();
    warmArea_ = 0;
    written_ = image.rect();
    rowWrites_.assign(std::size_t(image.height()) + 1, 0.0);
}

void PlaneCanvas::line(float x1, float y1, float x2, float y2, Colour colour)
{
    if (pending_.size() == kMaxPendingLines)
        drawPending();
    // Lines are kept only while the workers are more than one, so none is
    // waiting when one is drawn at once.
    if (workers_ <= 1) {
        if (warmArea_ != 0)
            warmUp();
        const LineSteps steps = stepsOf(x1, y1, x2, y2);
        if (steps.count == 0)
            return;
        const std::uint8_t index = indexOf(colour);
        plane_.touched(touchedBy(steps, plane_.width(), plane_.height()));
        frameWrites_ += steps.count * steps.weight;
        drawLineOnPlane(steps, index, plane_.bits(), plane_.stride(), plane_.width(), plane_.height());
        return;
    }
    // The workers find the line's steps themselves, each for its band; here
    // only the box its pixels lie within, which tells the plane where they
    // may be and the workers how many there are, about.
    const QRect box = boxOf(x1, y1, x2, y2);
    if (box.isEmpty())
        return;
    const std::uint8_t index = indexOf(colour);
    plane_.touched(box);
    const std::int64_t writes = std::int64_t(std::max(box.width(), box.height())) * surface_.lineWeight();
    frameWrites_ += writes;
    pending_.push_back({x1, y1, x2, y2, box.top(), box.bottom(), index});
    // Spread evenly over the rows it reaches: close enough to share the
    // work out.
    const double perRow = double(writes) / box.height();
    rowWrites_[std::size_t(box.top())] += perRow;
    rowWrites_[std::size_t(box.bottom()) + 1] -= perRow;
}

void PlaneCanvas::warmUp()
{
    // All at once, the fetches wait together, where the lines' stores
    // would wait for them one by one.
    for (const QRect &rect : warm_)
        plane_.fetch(rect);
    warm_.clear();
    warmArea_ = 0;
}

std::uint8_t PlaneCanvas::indexAfterSettling(Colour colour)
{
    // Every index is taken: the plane goes into the image, and the palette
    // starts again.
    drawPending();
    settle(surface_.image().rect());
    return plane_.index(colour);
}

QRect PlaneCanvas::boxOf(float x1, float y1, float x2, float y2) const
{
    // Each end's band starts at the nearest device pixel to (v + 1/2) x
    // ratio - weight / 2 and reaches weight - 1 past it on both axes; the
    // line's pixels lie between. Coordinates beyond the surface are cut to
    // it before they become integers.
    const double ratio = surface_.devicePixelRatio();
    const int weight = surface_.lineWeight();
    auto span = [&](float a, float b, int size, int &low, int &high) {
        const double da = (double(a) + 0.5) * ratio - 0.5 * weight;
        const double db = (double(b) + 0.5) * ratio - 0.5 * weight;
        const double lowest = std::floor(std::min(da, db));
        const double highest = std::ceil(std::max(da, db)) + weight - 1;
        if (!(lowest < size) || !(highest >= 0))
            return false;
        low = int(std::max(0.0, lowest));
        high = int(std::min(double(size - 1), highest));
        return true;
    };
    int left = 0, right = 0, top = 0, bottom = 0;
    if (!span(x1, x2, plane_.width(), left, right) || !span(y1, y2, plane_.height(), top, bottom))
        return QRect();
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

void PlaneCanvas::drawPending(const std::function<void(int top, int rows)> &job)
{
    const int height = plane_.height();
    if (pending_.empty()) {
        lastWorkers_ = 1;
        if (job && height > 0)
            job(0, height);
    } else {
        const BandPlan plan = planBands(rowWrites_, height, workers_);
        const auto &edges = plan.edges;
        const int bands = plan.count;
        const int width = plane_.width();
        const std::ptrdiff_t stride = plane_.stride();
        bandWorkers_.run(bands, [&](int band) {
            const int top = edges[std::size_t(band)];
            const int rows = edges[std::size_t(band) + 1] - top;
            const int bottom = top + rows - 1;
            std::uint8_t *bits = plane_.bits() + std::ptrdiff_t(top) * stride;
            for (const PendingLine &line : pending_) {
                if (line.bottom < top || line.top > bottom)
                    continue;
                const LineSteps steps = stepsOf(line.x1, line.y1, line.x2, line.y2);
                if (steps.count == 0)
                    continue;
                const QRect touched = touchedBy(steps, width, height);
                if (touched.top() >= top && touched.bottom() <= bottom) {
                    drawLineOnPlane(movedToBand(steps, top), line.index, bits, stride, width, rows);
                } else if (touched.bottom() >= top && touched.top() <= bottom) {
                    const LineSteps inBand = bandSteps(steps, top, rows, width);
                    if (inBand.count > 0)
                        drawLineOnPlane(inBand, line.index, bits, stride, width, rows);
                }
            }
            if (job)
                job(top, rows);
        });
        lastWorkers_ = bands;
        if (bandWorkers_.threads() < bands - 1 && !bandWorkers_.startFailure().empty() && !saidStartFailure_) {
            qCInfo(drawingLog, "drawing workers: only %d threads could be started (%s); the calling thread draws the "
                               "other bands",
                   bandWorkers_.threads(), bandWorkers_.startFailure().c_str());
            saidStartFailure_ = true;
        }
        pending_.clear();
        std::fill(rowWrites_.begin(), rowWrites_.end(), 0.0);
    }
    if (frameWrites_ > 0) {
        workers_ = workersFor(frameWrites_);
        frameWrites_ = 0;
    }
}

void PlaneCanvas::settle(const QRect &device)
{
    written_ |= plane_.settle(device, surface_.image());
}

const QImage &PlaneCanvas::image()
{
    drawPending();
    settle(surface_.image().rect());
    return surface_.image();
}

QImage &PlaneCanvas::imageWithin(const QRect &area)
{
    drawPending();
    const QRect device = deviceArea(area, surface_.devicePixelRatio()).intersected(surface_.image().rect());
    settle(device);
    written_ |= device;
    return surface_.image();
}

void PlaneCanvas::show(const QRegion &device, QRgb *target, std::ptrdiff_t stride, QPoint at)
{
    const QRegion inside = device.intersected(surface_.image().rect());
    const std::vector<QRect> rects(inside.begin(), inside.end());
    const QImage &image = surface_.image();
    // The next frame draws where this one is shown, as a rule (a repaint
    // may show a frame in several parts).
    for (const QRect &rect : rects)
        warmArea_ += std::int64_t(rect.width()) * rect.height();
    if (warmArea_ <= kWarmBytes)
        warm_.insert(warm_.end(), rects.begin(), rects.end());
    else
        warm_.clear();
    drawPending([&](int top, int rows) {
        const QRect band(0, top, plane_.width(), rows);
        for (const QRect &rect : rects) {
            const QRect part = rect.intersected(band);
            if (!part.isEmpty())
                plane_.compose(part, image, written_,
                               target + std::ptrdiff_t(part.top() + at.y()) * stride + part.left() + at.x(), stride);
        }
    });
}

} // namespace dedurovaz
