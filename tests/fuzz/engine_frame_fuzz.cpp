// Runs a few engine frames over an arbitrary figure set: vertex computation,
// pulsing, movement and the drawing of every chord into the real image
// canvas. The canvas draws into an image laid over a buffer of this harness
// with a guard band of kGuard pixels on every side. The band is poisoned for
// AddressSanitizer while the frames run, so a write into it stops the fuzzer
// at the faulty store, and it is filled with a marker that must still be
// there afterwards, which holds without the sanitizer too. A write beyond
// the whole buffer is caught by AddressSanitizer as usual.
//
// The input, little-endian, missing bytes read as zero:
//   u16 width - 1 (mod 8192), u16 height - 1 (mod 8192), u8 frames - 1 (mod 4),
//   u8 flags (bit 0 pulsing, bit 1 movement), i16 figs, then per figure
//   i16 npts, cx, cy, rad, minrad, maxrad, raddir, movedir, i32 figcolor,
//   f32 ang, angstep, rotstep (raw bits: NaN and the infinities included).
// scripts/fuzz_seeds.py writes the seeds in tests/fuzz/engine_frame_corpus.

#include "engine/figure_set.h"
#include "engine/frame_loop.h"
#include "engine/generation.h"
#include "engine/motion.h"
#include "platform/runtime/runtime_error.h"
#include "platform/ui/qimage_canvas.h"

#include <sanitizer/asan_interface.h>

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <QImage>

namespace {

using namespace dedurovaz;

constexpr int kMaxSide = 8192;
constexpr int kGuard = 16;
constexpr std::uint32_t kMarker = 0x5A17C0DEu;

// Reads the input from the front; past its end every field is zero.
class InputReader {
public:
    InputReader(const std::uint8_t *data, std::size_t size) : data_(data), size_(size) {}

    template <typename T>
    T next()
    {
        std::uint8_t bytes[sizeof(T)] = {};
        for (std::size_t i = 0; i < sizeof(T) && offset_ < size_; ++i)
            bytes[i] = data_[offset_++];
        T value;
        std::memcpy(&value, bytes, sizeof value);
        return value;
    }

private:
    const std::uint8_t *data_;
    std::size_t size_;
    std::size_t offset_ = 0;
};

// A surface of width x height pixels inside a frame of guard pixels. The
// buffer is kept from one input to the next (a fresh 256 MB allocation for
// every large surface would make the fuzzer crawl); what lies beyond the
// current layout is poisoned, so it counts as outside as well.
class GuardedSurface {
public:
    QImage lay(int width, int height)
    {
        width_ = width;
        height_ = height;
        // An even stride keeps every row's first pixel on an 8-byte
        // boundary, where the sanitizer's shadow granules begin.
        stride_ = width + 2 * kGuard + (width & 1);
        pixels_ = std::size_t(stride_) * std::size_t(height + 2 * kGuard);
        if (pixels_ > capacity_) {
            buffer_.reset(new std::uint32_t[pixels_]);
            capacity_ = pixels_;
        }
        ASAN_UNPOISON_MEMORY_REGION(buffer_.get(), capacity_ * sizeof(std::uint32_t));
        forEachGuardRun([](std::uint32_t *run, std::size_t count) {
            for (std::size_t i = 0; i < count; ++i)
                run[i] = kMarker;
        });
        forEachGuardRun([](std::uint32_t *run, std::size_t count) {
            ASAN_POISON_MEMORY_REGION(run, count * sizeof(std::uint32_t));
        });
        ASAN_POISON_MEMORY_REGION(buffer_.get() + pixels_, (capacity_ - pixels_) * sizeof(std::uint32_t));
        auto *first = reinterpret_cast<uchar *>(buffer_.get() + std::size_t(kGuard) * stride_ + kGuard);
        return QImage(first, width, height, qsizetype(stride_) * 4, QImage::Format_RGB32);
    }

    // True when every guard pixel still holds the marker.
    bool guardIntact()
    {
        ASAN_UNPOISON_MEMORY_REGION(buffer_.get(), capacity_ * sizeof(std::uint32_t));
        bool intact = true;
        forEachGuardRun([&](const std::uint32_t *run, std::size_t count) {
            for (std::size_t i = 0; i < count; ++i)
                intact = intact && run[i] == kMarker;
        });
        return intact;
    }

private:
    // The guard as runs of pixels: whole rows above and below, and between
    // two rows of the surface the right band of one and the left of the next.
    template <typename Visit>
    void forEachGuardRun(Visit visit)
    {
        std::uint32_t *base = buffer_.get();
        const std::size_t stride = std::size_t(stride_);
        visit(base, stride * kGuard + kGuard);
        for (int y = 0; y < height_; ++y) {
            std::uint32_t *rightBand = base + (std::size_t(kGuard) + std::size_t(y)) * stride + kGuard + width_;
            const std::size_t count = y + 1 < height_ ? stride - std::size_t(width_) : stride * (kGuard + 1) - std::size_t(width_) - kGuard;
            visit(rightBand, count);
        }
    }

    std::unique_ptr<std::uint32_t[]> buffer_;
    std::size_t capacity_ = 0;
    std::size_t pixels_ = 0;
    int width_ = 0;
    int height_ = 0;
    int stride_ = 0;
};

void fail(const char *what)
{
    std::fprintf(stderr, "engine frame: %s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    InputReader input(data, size);
    const int width = 1 + input.next<std::uint16_t>() % kMaxSide;
    const int height = 1 + input.next<std::uint16_t>() % kMaxSide;
    const int frames = 1 + input.next<std::uint8_t>() % 4;
    const std::uint8_t flags = input.next<std::uint8_t>();

    FigureSet figures;
    fillTables(figures);
    figures.figs = input.next<std::int16_t>();
    for (int i = 1; i <= kMaxFigures; ++i) {
        figures.npts[i] = input.next<std::int16_t>();
        figures.cx[i] = input.next<std::int16_t>();
        figures.cy[i] = input.next<std::int16_t>();
        figures.rad[i] = input.next<std::int16_t>();
        figures.minrad[i] = input.next<std::int16_t>();
        figures.maxrad[i] = input.next<std::int16_t>();
        figures.raddir[i] = input.next<std::int16_t>();
        figures.movedir[i] = input.next<std::int16_t>();
        figures.figcolor[i] = input.next<std::int32_t>();
        figures.ang[i] = std::bit_cast<float>(input.next<std::uint32_t>());
        figures.angstep[i] = std::bit_cast<float>(input.next<std::uint32_t>());
        figures.rotstep[i] = std::bit_cast<float>(input.next<std::uint32_t>());
    }

    static GuardedSurface surface;
    QImageCanvas canvas(QSize(1, 1), rgb(0, 0, 0));
    canvas.image() = surface.lay(width, height);
    if (canvas.scaleWidth() != width || canvas.scaleHeight() != height)
        fail("the canvas does not have the surface's size");
    const uchar *const first = canvas.image().constBits();

    for (int frame = 0; frame < frames; ++frame) {
        try {
            computeVertices(figures);
        } catch (const RuntimeError &error) {
            // An angle beyond the 32-bit range (NaN and the infinities
            // included) cannot be rounded to a whole degree: the rounding
            // rules make that an overflow error, never a wrong vertex.
            if (error.number() != ErrorNumber::Overflow)
                fail("vertex computation raised an error other than overflow");
            break;
        }
        if (flags & 1)
            dilateshrink(figures.figs, figures.rad, figures.raddir, figures.minrad, figures.maxrad);
        if (flags & 2)
            movecalc(figures.figs, figures.cx, figures.cy, figures.movedir, figures.rad, canvas);
        drawChords(figures, canvas);
    }
    // The canvas must have drawn into the buffer laid out above, not into a
    // copy of its own, or the guard would prove nothing.
    if (canvas.image().constBits() != first)
        fail("the canvas drew into a copy of the surface");
    if (!surface.guardIntact())
        fail("a pixel outside the surface was written");
    return 0;
}
