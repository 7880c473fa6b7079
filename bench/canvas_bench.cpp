// canvas_bench: the drawing of one frame, and the engine's steps around it,
// each alone. A frame's lines are taken from the real engine: the W1 load
// (30 figures of 13 points, radius 20..90: 4,680 lines) and the W3 load (30
// of 30 points, radius 300: 26,100 chords, 52,200 lines) on a 1920 x 1080
// surface, every chord erased at its old place and drawn at its new one.
// The same lines go to
// - the canvas as the program draws (the palette plane and its fast loops),
//   alone and with a repaint's composing of the whole surface;
// - the plain canvas, one pixel at a time straight into the image;
// - QPainter::drawLine on an image of the same size;
// - a minimal loop: nearest-pixel steps into the image with no clipping,
//   the floor that any exact rasteriser of these lines stands on;
// and at ratio 2 on a 3840 x 2160 image. The engine's own steps are timed
// alone: the vertex computation, dilateshrink and movecalc of a W3 frame.
//
// The width sweep ("width sweep/W3/WIDTHxHEIGHT", run alone with
// --benchmark_filter='^width sweep/') draws one W3 frame back to back on the
// canvas at the common screen sizes from 1280 to 7680 wide, the figures
// placed on each surface alike, and reports the time of a pixel write
// (seconds_per_write) besides the frame's: it should not depend on the width.

#include "engine/figure_set.h"
#include "engine/frame_loop.h"
#include "engine/generation.h"
#include "engine/motion.h"
#include "platform/runtime/canvas.h"
#include "platform/runtime/random_source.h"
#include "platform/draw/line_raster.h"
#include "platform/draw/plain_canvas.h"
#include "platform/draw/plane_canvas.h"

#include <QImage>
#include <QLineF>
#include <QPainter>
#include <QPen>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace dedurovaz;

constexpr QSize kSurface(1920, 1080);
constexpr Colour kBack = rgb(64, 0, 64);

enum class Load { W1, W3 };

struct Line {
    float x1, y1, x2, y2;
    Colour colour;
};

// Keeps the lines a frame draws, in order.
class LineRecorder final : public Canvas {
public:
    explicit LineRecorder(QSize surface = kSurface) : surface_(surface) {}

    double scaleWidth() const override { return surface_.width(); }
    double scaleHeight() const override { return surface_.height(); }
    Colour backColor() const override { return kBack; }
    void clear() override { lines.clear(); }
    void line(float x1, float y1, float x2, float y2, Colour colour) override
    {
        lines.push_back({x1, y1, x2, y2, colour});
    }

    std::vector<Line> lines;

private:
    QSize surface_;
};

// A run's figures for the load, as a Manual run makes them from the rows
// the workload files hold, after a few frames, on a surface of the given
// size.
std::unique_ptr<FigureSet> figuresOf(Load load, QSize surface = kSurface)
{
    std::mt19937 engine(5);
    auto in = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(engine); };
    std::vector<FigureNumbers> rows;
    for (int i = 0; i < kMaxFigures; ++i) {
        FigureNumbers row;
        row.radius = std::int16_t(load == Load::W1 ? in(20, 90) : 300);
        row.points = std::int16_t(load == Load::W1 ? 13 : 30);
        row.x = std::int16_t(in(row.radius, surface.width() - row.radius));
        row.y = std::int16_t(in(row.radius, surface.height() - row.radius));
        rows.push_back(row);
    }
    auto figures = std::make_unique<FigureSet>();
    fillTables(*figures);
    RunSettings settings;
    settings.figs = kMaxFigures;
    settings.manual = true;
    SeededRandom random(1);
    generateManual(*figures, settings, rows, random);
    LineRecorder recorder;
    for (int frame = 0; frame < 3; ++frame) {
        computeVertices(*figures);
        dilateshrink(figures->figs, figures->rad, figures->raddir, figures->minrad, figures->maxrad);
        movecalc(figures->figs, figures->cx, figures->cy, figures->movedir, figures->rad, recorder);
    }
    return figures;
}

std::vector<Line> frameLines(Load load, QSize surface = kSurface)
{
    const auto figures = figuresOf(load, surface);
    LineRecorder recorder(surface);
    drawChords(*figures, recorder);
    return recorder.lines;
}

void countLines(benchmark::State &state, const std::vector<Line> &lines)
{
    state.SetItemsProcessed(state.iterations() * std::int64_t(lines.size()));
    state.counters["lines"] = benchmark::Counter(double(lines.size()));
}

void canvasLines(benchmark::State &state, Load load, double ratio, bool settle)
{
    const std::vector<Line> lines = frameLines(load);
    PlaneCanvas canvas(kSurface, kBack, ratio);
    const QSize device = canvas.deviceSize();
    QImage band(device.width(), 32, QImage::Format_RGB32);
    for (auto _ : state) {
        for (const Line &l : lines)
            canvas.line(l.x1, l.y1, l.x2, l.y2, l.colour);
        // What a repaint of the whole surface does: the picture composed
        // band by band, each band copied on at once.
        for (int top = 0; settle && top < device.height(); top += 32) {
            canvas.show(QRegion(0, top, device.width(), 32), reinterpret_cast<QRgb *>(band.bits()),
                        band.bytesPerLine() / 4, QPoint(0, -top));
            benchmark::DoNotOptimize(band.constBits());
        }
        benchmark::ClobberMemory();
    }
    countLines(state, lines);
}

// The same lines drawn plainly, one pixel at a time, straight into the image.
void plainLines(benchmark::State &state, Load load)
{
    const std::vector<Line> lines = frameLines(load);
    PlainCanvas canvas(kSurface, kBack);
    for (auto _ : state) {
        for (const Line &l : lines)
            canvas.line(l.x1, l.y1, l.x2, l.y2, l.colour);
        benchmark::DoNotOptimize(canvas.image().constBits());
        benchmark::ClobberMemory();
    }
    countLines(state, lines);
}

// One painter for the frame, a cosmetic one-pixel pen without
// antialiasing, recoloured per line, as a canvas drawing through QPainter
// would do.
void painterLines(benchmark::State &state, Load load)
{
    const std::vector<Line> lines = frameLines(load);
    QImage image(kSurface, QImage::Format_RGB32);
    image.fill(pixelOf(kBack));
    QPen pen;
    pen.setWidth(0);
    pen.setCosmetic(true);
    for (auto _ : state) {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing, false);
        for (const Line &l : lines) {
            pen.setColor(QColor::fromRgb(pixelOf(l.colour)));
            painter.setPen(pen);
            painter.drawLine(QLineF(l.x1, l.y1, l.x2, l.y2));
        }
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
        benchmark::ClobberMemory();
    }
    countLines(state, lines);
}

// Nearest-pixel steps between rounded ends into the image, with no
// clipping (the lines of these loads lie on the surface), no tie rule and
// no care for the order of the ends.
void minimalLoop(benchmark::State &state, Load load)
{
    const std::vector<Line> lines = frameLines(load);
    QImage image(kSurface, QImage::Format_RGB32);
    image.fill(pixelOf(kBack));
    for (auto _ : state) {
        auto *bits = reinterpret_cast<QRgb *>(image.bits());
        const int width = image.width();
        const int height = image.height();
        for (const Line &l : lines) {
            const int x1 = int(std::lround(l.x1)), y1 = int(std::lround(l.y1));
            const int x2 = int(std::lround(l.x2)), y2 = int(std::lround(l.y2));
            const int dx = std::abs(x2 - x1), dy = std::abs(y2 - y1);
            const int sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? width : -width;
            const int length = std::max(dx, dy), rise = std::min(dx, dy);
            const int majorStep = dx >= dy ? sx : sy, minorStep = dx >= dy ? sy : sx;
            const QRgb pixel = pixelOf(l.colour);
            if (x1 < 0 || x2 < 0 || y1 < 0 || y2 < 0 || x1 >= width || x2 >= width || y1 >= height || y2 >= height)
                continue;
            int offset = y1 * width + x1;
            int error = length - 2 * length;
            for (int t = 0; t <= length; ++t) {
                bits[offset] = pixel;
                offset += majorStep;
                error += 2 * rise;
                if (error >= 0) {
                    error -= 2 * length;
                    offset += minorStep;
                }
            }
        }
        benchmark::DoNotOptimize(image.constBits());
        benchmark::ClobberMemory();
    }
    countLines(state, lines);
}

// One W3 frame on a surface of the given size, drawn whole each time as a
// frame the program shows, with the workers the canvas chooses.
void widthSweep(benchmark::State &state, QSize surface)
{
    const std::vector<Line> lines = frameLines(Load::W3, surface);
    PlaneCanvas canvas(surface, kBack);
    std::int64_t writes = 0;
    for (const Line &l : lines) {
        const LineSteps steps = lineSteps(l.x1, l.y1, l.x2, l.y2, 1.0, 1, surface.width(), surface.height());
        writes += steps.count * steps.weight;
    }
    for (auto _ : state) {
        for (const Line &l : lines)
            canvas.line(l.x1, l.y1, l.x2, l.y2, l.colour);
        canvas.drawLines();
        benchmark::ClobberMemory();
    }
    countLines(state, lines);
    state.counters["writes"] = benchmark::Counter(double(writes));
    state.counters["workers"] = benchmark::Counter(canvas.workers());
    state.counters["seconds_per_write"] = benchmark::Counter(
        double(writes), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void vertices(benchmark::State &state)
{
    const auto start = figuresOf(Load::W3);
    auto figures = std::make_unique<FigureSet>(*start);
    for (auto _ : state) {
        computeVertices(*figures);
        benchmark::DoNotOptimize(figures->vert);
    }
}

void pulsing(benchmark::State &state)
{
    auto figures = figuresOf(Load::W3);
    for (auto _ : state) {
        dilateshrink(figures->figs, figures->rad, figures->raddir, figures->minrad, figures->maxrad);
        benchmark::DoNotOptimize(figures->rad);
    }
}

void movement(benchmark::State &state)
{
    auto figures = figuresOf(Load::W3);
    const LineRecorder surface;
    for (auto _ : state) {
        movecalc(figures->figs, figures->cx, figures->cy, figures->movedir, figures->rad, surface);
        benchmark::DoNotOptimize(figures->cx);
    }
}

BENCHMARK_CAPTURE(canvasLines, W1, Load::W1, 1.0, false)->Name("canvas/W1")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(canvasLines, W1 repaint, Load::W1, 1.0, true)->Name("canvas+repaint/W1")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(plainLines, W1, Load::W1)->Name("canvas plain/W1")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(painterLines, W1, Load::W1)->Name("QPainter/W1")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(minimalLoop, W1, Load::W1)->Name("minimal loop/W1")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(canvasLines, W1 at 2, Load::W1, 2.0, false)->Name("canvas at 2/W1")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(canvasLines, W3, Load::W3, 1.0, false)->Name("canvas/W3")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(canvasLines, W3 repaint, Load::W3, 1.0, true)->Name("canvas+repaint/W3")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(plainLines, W3, Load::W3)->Name("canvas plain/W3")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(painterLines, W3, Load::W3)->Name("QPainter/W3")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(minimalLoop, W3, Load::W3)->Name("minimal loop/W3")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(canvasLines, W3 at 2, Load::W3, 2.0, false)->Name("canvas at 2/W3")->Unit(benchmark::kMicrosecond);
// The common screen sizes, 16:9 where a common one is not.
constexpr QSize kSweep[] = {{1280, 720},  {1366, 768},  {1600, 900},  {1920, 1080}, {2048, 1152}, {2560, 1440},
                            {3440, 1440}, {3840, 2160}, {4096, 2160}, {5120, 2880}, {7680, 4320}};

const bool sweepRegistered = [] {
    for (const QSize size : kSweep)
        benchmark::RegisterBenchmark(
            ("width sweep/W3/" + std::to_string(size.width()) + "x" + std::to_string(size.height())).c_str(),
            widthSweep, size)
            ->Unit(benchmark::kMicrosecond);
    return true;
}();

BENCHMARK(vertices)->Name("vertices/W3")->Unit(benchmark::kMicrosecond);
BENCHMARK(pulsing)->Name("dilateshrink/W3")->Unit(benchmark::kNanosecond);
BENCHMARK(movement)->Name("movecalc/W3")->Unit(benchmark::kNanosecond);

} // namespace

// QPainter on a QImage draws lines without any application object, so none is
// made here.
BENCHMARK_MAIN();
