// canvas_bench: the canvas's own line rasteriser against QPainter::drawLine
// on the same kind of QImage, for the load of one frame of the busiest run:
// 30 figures of 13 points on a 1920 x 1080 surface, every one of the 78
// chords of each figure erased at its old place and drawn at its new one,
// 4680 lines of about 20 to 180 pixels at all angles. Both report lines per
// second, so their ratio is read off one run.

#include "platform/ui/qimage_canvas.h"

#include <QImage>
#include <QLineF>
#include <QPainter>
#include <QPen>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace {

using dedurovaz::Colour;
using dedurovaz::QImageCanvas;
using dedurovaz::rgb;

constexpr QSize kSurface(1920, 1080);
constexpr int kFigures = 30;
constexpr int kPoints = 13;
constexpr Colour kBack = rgb(192, 192, 192);

struct Chord {
    float x1, y1, x2, y2;
    Colour colour;
};

// The lines of one frame in the order the frame loop draws them: the old
// chord in the background colour, then the new one in the figure's colour.
std::vector<Chord> frameLines()
{
    std::mt19937 engine(1234);
    std::uniform_real_distribution<double> radius(45.0, 90.0);
    std::uniform_real_distribution<double> x(90.0, kSurface.width() - 90.0);
    std::uniform_real_distribution<double> y(90.0, kSurface.height() - 90.0);
    std::uniform_real_distribution<double> angle(0.0, 360.0);
    std::uniform_int_distribution<int> component(0, 255);
    const double degree = std::acos(-1.0) / 180.0;

    std::vector<Chord> lines;
    for (int figure = 0; figure < kFigures; ++figure) {
        const double r = radius(engine), cx = x(engine), cy = y(engine), start = angle(engine);
        const Colour colour = rgb(component(engine), component(engine), component(engine));
        auto vertex = [&](int v, double turn, float &vx, float &vy) {
            const double a = (start + turn + v * 360.0 / kPoints) * degree;
            vx = float(cx + r * std::cos(a));
            vy = float(cy + r * std::sin(a));
        };
        for (int a = 0; a < kPoints - 1; ++a)
            for (int b = a + 1; b < kPoints; ++b) {
                Chord old{}, now{};
                vertex(a, 0.0, old.x1, old.y1);
                vertex(b, 0.0, old.x2, old.y2);
                old.colour = kBack;
                vertex(a, 3.0, now.x1, now.y1);
                vertex(b, 3.0, now.x2, now.y2);
                now.colour = colour;
                lines.push_back(old);
                lines.push_back(now);
            }
    }
    return lines;
}

void canvasLines(benchmark::State &state)
{
    const std::vector<Chord> lines = frameLines();
    QImageCanvas canvas(kSurface, kBack);
    for (auto _ : state) {
        for (const Chord &c : lines)
            canvas.line(c.x1, c.y1, c.x2, c.y2, c.colour);
        benchmark::DoNotOptimize(canvas.image().constBits());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(lines.size()));
    state.counters["lines"] = benchmark::Counter(double(lines.size()));
}

// What a canvas drawing through QPainter would do: one painter for the
// frame, a cosmetic one-pixel pen without antialiasing, recoloured per line.
void painterLines(benchmark::State &state)
{
    const std::vector<Chord> lines = frameLines();
    QImage image(kSurface, QImage::Format_RGB32);
    image.fill(dedurovaz::pixelOf(kBack));
    QPen pen;
    pen.setWidth(0);
    pen.setCosmetic(true);
    for (auto _ : state) {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing, false);
        for (const Chord &c : lines) {
            pen.setColor(QColor::fromRgb(dedurovaz::pixelOf(c.colour)));
            painter.setPen(pen);
            painter.drawLine(QLineF(c.x1, c.y1, c.x2, c.y2));
        }
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(lines.size()));
    state.counters["lines"] = benchmark::Counter(double(lines.size()));
}

// The same without the recolouring, to show how much of QPainter's time is
// its line drawing itself.
void painterLinesOnePen(benchmark::State &state)
{
    const std::vector<Chord> lines = frameLines();
    QImage image(kSurface, QImage::Format_RGB32);
    image.fill(dedurovaz::pixelOf(kBack));
    QPen pen(QColor(0, 0, 128));
    pen.setWidth(0);
    pen.setCosmetic(true);
    for (auto _ : state) {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setPen(pen);
        for (const Chord &c : lines)
            painter.drawLine(QLineF(c.x1, c.y1, c.x2, c.y2));
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(lines.size()));
    state.counters["lines"] = benchmark::Counter(double(lines.size()));
}

BENCHMARK(canvasLines)->Name("QImageCanvas::line")->Unit(benchmark::kMicrosecond);
BENCHMARK(painterLines)->Name("QPainter::drawLine")->Unit(benchmark::kMicrosecond);
BENCHMARK(painterLinesOnePen)->Name("QPainter::drawLine/one pen")->Unit(benchmark::kMicrosecond);

} // namespace

// QPainter on a QImage draws lines without any application object, so none is
// made here.
BENCHMARK_MAIN();
