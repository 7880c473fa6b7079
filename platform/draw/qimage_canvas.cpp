#include "platform/draw/qimage_canvas.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "platform/draw/line_raster.h"

namespace dedurovaz {

namespace {

// The lines' inner loop, for a line whose every band pixel is on the
// surface: majorStep and minorStride are the offsets of a step along the
// major axis and of a pixel across it. The loop is unrolled four times,
// counting down, and the offset it moves past the last pixel is never
// used. Always inlined, so that offsets known where it is called are
// constants in the loop.
template <int kWeight, typename Pixel>
[[gnu::always_inline]] inline void drawSteps(const LineSteps &steps, Pixel *bits, std::ptrdiff_t majorStep,
                                             std::ptrdiff_t minorStride, Pixel pixel)
{
    const std::ptrdiff_t minorStep = steps.sign > 0 ? minorStride : -minorStride;
    const int weight = kWeight > 0 ? kWeight : steps.weight;
    const std::int64_t twoRise = steps.twoRise;
    const std::int64_t twoLength = steps.twoLength;
    // The remainder less twoLength: the minor step is due when it is no
    // longer negative.
    std::int64_t error = steps.remainder - twoLength;
    std::ptrdiff_t offset = std::ptrdiff_t(steps.major) * majorStep + std::ptrdiff_t(steps.minor) * minorStride;
    auto put = [&] {
        for (int k = 0; k < weight; ++k)
            bits[offset + k * minorStride] = pixel;
    };
    auto step = [&] {
        error += twoRise;
        offset += majorStep;
        if (error >= 0) {
            error -= twoLength;
            offset += minorStep;
        }
    };
    for (std::int64_t fours = steps.count / 4; fours != 0; --fours) {
        put();
        step();
        put();
        step();
        put();
        step();
        put();
        step();
    }
    for (std::int64_t left = steps.count % 4; left != 0; --left) {
        put();
        step();
    }
}

// A one-pixel line either way round: the same loop, so the line's
// direction costs no choice between loops.
template <typename Pixel>
void drawUnitSteps(const LineSteps &steps, Pixel *bits, std::ptrdiff_t stride, Pixel pixel)
{
    drawSteps<1>(steps, bits, steps.xMajor ? 1 : stride, steps.xMajor ? stride : 1, pixel);
}

// Wider bands with the axes fixed, so that the band's pixels of a step are
// set with constant offsets.
template <bool kXMajor, typename Pixel>
void drawStepsOfWeight(const LineSteps &steps, Pixel *bits, std::ptrdiff_t stride, Pixel pixel)
{
    const std::ptrdiff_t majorStep = kXMajor ? 1 : stride;
    const std::ptrdiff_t minorStride = kXMajor ? stride : 1;
    switch (steps.weight) {
    case 2: drawSteps<2>(steps, bits, majorStep, minorStride, pixel); break;
    case 3: drawSteps<3>(steps, bits, majorStep, minorStride, pixel); break;
    default: drawSteps<0>(steps, bits, majorStep, minorStride, pixel); break;
    }
}

// Writes n >= 1 copies of a byte from p with as few stores as n allows; the
// stores may overlap, but none reaches past the n bytes.
inline void fillRun(std::uint8_t *p, std::int64_t n, std::uint64_t pattern)
{
    if (n >= 8) {
        for (std::int64_t i = 0; i + 8 <= n; i += 8)
            std::memcpy(p + i, &pattern, 8);
        std::memcpy(p + n - 8, &pattern, 8);
    } else if (n >= 4) {
        std::memcpy(p, &pattern, 4);
        std::memcpy(p + n - 4, &pattern, 4);
    } else if (n >= 2) {
        std::memcpy(p, &pattern, 2);
        std::memcpy(p + n - 2, &pattern, 2);
    } else {
        *p = std::uint8_t(pattern);
    }
}

// A shallow line a run at a time: the steps between two minor steps set
// consecutive bytes of each of the band's rows, written a word at a time.
// After the first run every run is within a step of twoLength / twoRise
// steps long, so finding where it ends takes no division.
template <int kWeight>
void drawShallowRuns(const LineSteps &steps, std::uint8_t *bits, std::ptrdiff_t stride, std::uint8_t index)
{
    const int weight = kWeight > 0 ? kWeight : steps.weight;
    const std::ptrdiff_t minorStep = steps.sign > 0 ? stride : -stride;
    const std::int64_t twoRise = steps.twoRise;
    const std::int64_t twoLength = steps.twoLength;
    const std::uint64_t pattern = 0x0101010101010101ull * index;
    // The remainder less twoLength: the minor step is due after the step
    // that makes it no longer negative.
    std::int64_t error = steps.remainder - twoLength;
    std::uint8_t *at = bits + std::ptrdiff_t(steps.minor) * stride + std::ptrdiff_t(steps.major);
    std::int64_t left = steps.count;
    const std::int64_t shortest = twoRise > 0 ? std::max<std::int64_t>(1, twoLength / twoRise - 1) : 0;
    // The first run may be shorter: counted out when runs are short, which
    // is cheaper than the division.
    std::int64_t run = 1;
    if (twoRise == 0)
        run = left;
    else if (shortest > 16)
        run = (twoRise - error - 1) / twoRise;
    else
        while (error + run * twoRise < 0)
            ++run;
    for (;;) {
        const std::int64_t n = std::min(run, left);
        for (int k = 0; k < weight; ++k)
            fillRun(at + k * stride, n, pattern);
        left -= n;
        if (left == 0)
            return;
        at += n + minorStep;
        error += n * twoRise - twoLength;
        run = shortest;
        while (error + run * twoRise < 0)
            ++run;
    }
}

void drawShallowRunsOfWeight(const LineSteps &steps, std::uint8_t *bits, std::ptrdiff_t stride, std::uint8_t index)
{
    switch (steps.weight) {
    case 1: drawShallowRuns<1>(steps, bits, stride, index); break;
    case 2: drawShallowRuns<2>(steps, bits, stride, index); break;
    default: drawShallowRuns<0>(steps, bits, stride, index); break;
    }
}

// Lines at least this many steps along to one across are drawn a run at a
// time; steeper ones a step at a time.
constexpr std::int64_t kRunSlope = 4;

// Draws steps (at least one) whose every band pixel is on the plane,
// width bytes to a row, by the loop for their slope and weight.
[[gnu::always_inline]] inline void drawWhole(const LineSteps &steps, std::uint8_t *bits, int width, std::uint8_t index)
{
    if (steps.xMajor && steps.twoLength >= kRunSlope * steps.twoRise)
        drawShallowRunsOfWeight(steps, bits, width, index);
    else if (steps.weight == 1)
        drawUnitSteps(steps, bits, width, index);
    else if (steps.xMajor)
        drawStepsOfWeight<true>(steps, bits, width, index);
    else
        drawStepsOfWeight<false>(steps, bits, width, index);
}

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

QImageCanvas::QImageCanvas(QSize size, Colour backColor, double devicePixelRatio)
    : surface_(size, backColor, devicePixelRatio), processors_(usableProcessors())
{
    rebuild();
    clear();
}

double QImageCanvas::scaleWidth() const
{
    return surface_.size().width();
}

double QImageCanvas::scaleHeight() const
{
    return surface_.size().height();
}

Colour QImageCanvas::backColor() const
{
    return surface_.backColor();
}

void QImageCanvas::setBackColor(Colour colour)
{
    surface_.setBackColor(colour);
}

void QImageCanvas::clear()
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

void QImageCanvas::resize(QSize size)
{
    drawPending();
    settle(surface_.image().rect());
    surface_.resize(size);
    rebuild();
}

void QImageCanvas::setDevicePixelRatio(double ratio)
{
    drawPending();
    settle(surface_.image().rect());
    surface_.setDevicePixelRatio(ratio);
    rebuild();
}

void QImageCanvas::setWorkers(int count)
{
    drawPending();
    forcedWorkers_ = std::clamp(count, 0, kMaxWorkers);
    workers_ = workersFor(0);
}

int QImageCanvas::workersFor(std::int64_t writes) const
{
    if (forcedWorkers_ > 0)
        return forcedWorkers_;
    const int most = std::min(kMaxWorkers, processors_);
    return int(std::clamp<std::int64_t>(writes / kWritesPerWorker, 1, most));
}

void QImageCanvas::rebuild()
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

void QImageCanvas::line(float x1, float y1, float x2, float y2, Colour colour)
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
        drawLine(steps, index, plane_.bits(), plane_.height());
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

void QImageCanvas::warmUp()
{
    // All at once, the fetches wait together, where the lines' stores
    // would wait for them one by one.
    for (const QRect &rect : warm_)
        plane_.fetch(rect);
    warm_.clear();
    warmArea_ = 0;
}

std::uint8_t QImageCanvas::indexAfterSettling(Colour colour)
{
    // Every index is taken: the plane goes into the image, and the palette
    // starts again.
    drawPending();
    settle(surface_.image().rect());
    return plane_.index(colour);
}

QRect QImageCanvas::boxOf(float x1, float y1, float x2, float y2) const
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

inline void QImageCanvas::drawLine(const LineSteps &steps, std::uint8_t index, std::uint8_t *bits, int rows)
{
    if (steps.wholeAcross)
        drawWhole(steps, bits, plane_.width(), index);
    else
        drawCutLine(steps, index, bits, rows);
}

void QImageCanvas::drawCutLine(const LineSteps &steps, std::uint8_t index, std::uint8_t *bits, int rows)
{
    // Only the steps that reach past an edge (of the surface or of a band)
    // are tested pixel by pixel.
    const int width = plane_.width();
    const CutSteps cut = cutAtEdges(steps, steps.xMajor ? rows : width);
    if (cut.before.count > 0)
        drawStepsPlainly(cut.before, bits, width, width, rows, index);
    if (cut.whole.count > 0)
        drawWhole(cut.whole, bits, width, index);
    if (cut.after.count > 0)
        drawStepsPlainly(cut.after, bits, width, width, rows, index);
}

void QImageCanvas::drawPending(const std::function<void(int top, int rows)> &job)
{
    const int height = plane_.height();
    if (pending_.empty()) {
        lastWorkers_ = 1;
        if (job && height > 0)
            job(0, height);
    } else {
        // Band edges where the running total of the writes reaches each
        // worker's share; every band at least one row.
        const int bands = std::min(workers_, height);
        std::array<int, kMaxWorkers + 1> edges{};
        edges[std::size_t(bands)] = height;
        double total = 0;
        double density = 0;
        for (int row = 0; row < height; ++row) {
            density += rowWrites_[std::size_t(row)];
            total += density;
        }
        double reached = 0;
        density = 0;
        int band = 1;
        for (int row = 0; row < height && band < bands; ++row) {
            density += rowWrites_[std::size_t(row)];
            reached += density;
            while (band < bands && reached >= total * band / bands)
                edges[std::size_t(band++)] = row + 1;
        }
        for (; band < bands; ++band)
            edges[std::size_t(band)] = height;
        for (band = 1; band < bands; ++band)
            edges[std::size_t(band)] =
                std::clamp(edges[std::size_t(band)], edges[std::size_t(band) - 1] + 1, height - (bands - band));

        const int width = plane_.width();
        bandWorkers_.run(bands, [&](int band) {
            const int top = edges[std::size_t(band)];
            const int rows = edges[std::size_t(band) + 1] - top;
            const int bottom = top + rows - 1;
            std::uint8_t *bits = plane_.bits() + std::ptrdiff_t(top) * width;
            for (const PendingLine &line : pending_) {
                if (line.bottom < top || line.top > bottom)
                    continue;
                const LineSteps steps = stepsOf(line.x1, line.y1, line.x2, line.y2);
                if (steps.count == 0)
                    continue;
                const QRect touched = touchedBy(steps, width, height);
                if (touched.top() >= top && touched.bottom() <= bottom) {
                    drawLine(movedToBand(steps, top), line.index, bits, rows);
                } else if (touched.bottom() >= top && touched.top() <= bottom) {
                    const LineSteps inBand = bandSteps(steps, top, rows, width);
                    if (inBand.count > 0)
                        drawLine(inBand, line.index, bits, rows);
                }
            }
            if (job)
                job(top, rows);
        });
        lastWorkers_ = bands;
        pending_.clear();
        std::fill(rowWrites_.begin(), rowWrites_.end(), 0.0);
    }
    if (frameWrites_ > 0) {
        workers_ = workersFor(frameWrites_);
        frameWrites_ = 0;
    }
}

void QImageCanvas::settle(const QRect &device)
{
    written_ |= plane_.settle(device, surface_.image());
}

const QImage &QImageCanvas::image()
{
    drawPending();
    settle(surface_.image().rect());
    return surface_.image();
}

QImage &QImageCanvas::imageWithin(const QRect &area)
{
    drawPending();
    const QRect device = deviceArea(area, surface_.devicePixelRatio()).intersected(surface_.image().rect());
    settle(device);
    written_ |= device;
    return surface_.image();
}

void QImageCanvas::show(const QRegion &device, QRgb *target, std::ptrdiff_t stride, QPoint at)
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
