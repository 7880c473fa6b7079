// Runs a few engine frames over an arbitrary figure set through the frame
// step (vertex computation, pulsing, movement and the drawing of every
// chord) into the real plane canvas, at one of four ratios of device to
// logical pixels. Every chord is drawn twice: by the plane canvas, which
// goes through its palette plane and its fast loops, and by the plain
// canvas, which sets one pixel at a time straight into its image and tests
// each against the surface. The plane canvas draws on one thread or in
// bands by up to 8 workers. The two images must be the same after every
// frame: a fast write outside the surface (or a band) that stays inside the
// canvas's buffers lands on a pixel the plain drawing does not set, and one
// beyond the buffers is caught by AddressSanitizer.
//
// The input, little-endian, missing bytes read as zero:
//   u16 width - 1 (mod 8192), u16 height - 1 (mod 8192), u8 frames - 1 (mod 4),
//   u8 flags (bit 0 pulsing, bit 1 movement, bits 2-3 the ratio: 1, 2, 1.5,
//   3, bits 4-7 the number of workers that draw the canvas's bands less
//   1), i16 figs, then per figure i16 npts, cx, cy, rad, minrad, maxrad,
//   raddir, movedir, i32 figcolor, f32 ang, angstep, rotstep (raw bits: NaN
//   and the infinities included).
// scripts/fuzz_seeds.py writes the seeds in tests/fuzz/engine_frame_corpus.

#include "engine/figure_set.h"
#include "engine/frame_loop.h"
#include "engine/generation.h"
#include "platform/runtime/runtime_error.h"
#include "platform/draw/plain_canvas.h"
#include "platform/draw/plane_canvas.h"
#include "tests/support/fast_and_plain.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <QImage>

namespace {

using namespace dedurovaz;

constexpr double kRatios[] = {1.0, 2.0, 1.5, 3.0};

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

void fail(const char *what)
{
    std::fprintf(stderr, "engine frame: %s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    InputReader input(data, size);
    const int width = 1 + input.next<std::uint16_t>() % kMaxDeviceSide;
    const int height = 1 + input.next<std::uint16_t>() % kMaxDeviceSide;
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

    // Kept from one input to the next: a fresh 256 MB image for every large
    // surface would make the fuzzer crawl.
    static PlaneCanvas fast(QSize(1, 1), rgb(0, 0, 0));
    static PlainCanvas plain(QSize(1, 1), rgb(0, 0, 0));
    const double ratio = kRatios[(flags >> 2) & 3];
    fast.setWorkers(1 + ((flags >> 4) & 15));
    fast.setDevicePixelRatio(ratio);
    fast.resize(QSize(width, height));
    fast.clear();
    plain.setDevicePixelRatio(ratio);
    plain.resize(QSize(width, height));
    plain.clear();
    if (fast.scaleWidth() != plain.scaleWidth() || fast.scaleHeight() != plain.scaleHeight())
        fail("the two canvases do not have the same size");

    RunSettings settings;
    settings.dilate = flags & 1;
    settings.movement = flags & 2;
    FastAndPlain both({&fast}, plain);
    for (int frame = 0; frame < frames; ++frame) {
        try {
            drawFrame(figures, settings, both);
        } catch (const RuntimeError &error) {
            // An angle beyond the 32-bit range (NaN and the infinities
            // included) cannot be rounded to a whole degree: the rounding
            // rules make that an overflow error, never a wrong vertex. It
            // comes before anything of the frame is drawn.
            if (error.number() != ErrorNumber::Overflow)
                fail("the frame raised an error other than overflow");
            break;
        }
        if (fast.image() != plain.image())
            fail("the fast drawing set other pixels than the plain one");
    }
    return 0;
}
