#include "platform/draw/palette_plane.h"

#include "platform/draw/surface_image.h"

#include <QImage>
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <vector>

namespace dedurovaz {
namespace {

constexpr int kWidth = 45;
constexpr int kHeight = 23;
constexpr Colour kBack = rgb(64, 0, 64);

TEST(PalettePlane, GivesEachColourOneIndexAndFreesThemWhenSettledWhole)
{
    PalettePlane plane;
    plane.reset(kWidth, kHeight, pixelOf(kBack));
    EXPECT_EQ(plane.background(), pixelOf(kBack));
    std::vector<std::uint8_t> indices;
    for (int i = 0; i < 255; ++i)
        indices.push_back(plane.index(rgb(i, 1, 2)));
    for (int i = 0; i < 255; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(indices[std::size_t(i)], i + 1);
        // Looked up again, out of order and through the recent colours.
        EXPECT_EQ(plane.index(rgb(i, 1, 2)), i + 1);
        EXPECT_EQ(plane.index(rgb(254 - i, 1, 2)), 255 - i);
    }
    // The 256th colour finds no index while the plane holds set ones.
    plane.bits()[0] = 7;
    plane.touched(QRect(0, 0, 1, 1));
    EXPECT_EQ(plane.index(rgb(0, 0, 99)), 0);
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    image.fill(pixelOf(kBack));
    // Settling a part leaves the palette as it is; settling the rest frees it.
    EXPECT_EQ(plane.settle(QRect(5, 5, 3, 3), image), QRect());
    EXPECT_EQ(plane.index(rgb(0, 0, 99)), 0);
    EXPECT_EQ(plane.settle(image.rect(), image), QRect(0, 0, 1, 1));
    EXPECT_EQ(image.pixel(0, 0), pixelOf(rgb(6, 1, 2)));
    EXPECT_EQ(plane.unsettled(), QRect());
    EXPECT_EQ(plane.index(rgb(0, 0, 99)), 1);
    EXPECT_EQ(plane.index(rgb(0, 1, 2)), 2);
}

// A plane with indices set at random within an area, over an image that
// holds other colours within a written area and the background elsewhere.
struct Scene {
    PalettePlane plane;
    QImage image{kWidth, kHeight, QImage::Format_RGB32};
    QRect written{9, 4, 20, 13};
    std::vector<QRgb> colours;

    explicit Scene(std::uint32_t seed, int colourCount = 40)
    {
        std::mt19937 engine(seed);
        plane.reset(kWidth, kHeight, pixelOf(kBack));
        image.fill(pixelOf(kBack));
        for (int y = written.top(); y <= written.bottom(); ++y)
            for (int x = written.left(); x <= written.right(); ++x)
                image.setPixel(x, y, 0xFF000000u | engine());
        for (int i = 0; i < colourCount; ++i) {
            const Colour colour = rgb(int(engine() % 256), 200, i);
            EXPECT_EQ(plane.index(colour), i + 1);
            colours.push_back(pixelOf(colour));
        }
        const QRect set(3, 2, 35, 17);
        for (int y = set.top(); y <= set.bottom(); ++y)
            for (int x = set.left(); x <= set.right(); ++x)
                if (engine() % 3 != 0)
                    plane.bits()[y * plane.stride() + x] = std::uint8_t(1 + engine() % std::uint32_t(colourCount));
        plane.touched(set);
    }

    // The picture the plane and the image make, pixel by pixel.
    QImage picture() const
    {
        QImage expected(kWidth, kHeight, QImage::Format_RGB32);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const std::uint8_t index = plane.bits()[y * plane.stride() + x];
                expected.setPixel(x, y, index != 0 ? colours[index - 1u] : image.pixel(x, y));
            }
        return expected;
    }

    QImage composed(const QRect &device, Lookup lookup = fastestLookup()) const
    {
        QImage out(device.size(), QImage::Format_RGB32);
        out.fill(0xFF123456u);
        plane.compose(device, image, written, reinterpret_cast<QRgb *>(out.bits()), out.bytesPerLine() / 4, lookup);
        return out;
    }
};

const QRect kAreas[] = {
    {0, 0, kWidth, kHeight},  // everything
    {0, 0, kWidth, 1},        // a row above the set indices
    {3, 2, 35, 17},           // the set area exactly
    {10, 5, 1, 1},            // one pixel inside the written area
    {0, 10, 9, 6},            // left of the written area, over set indices
    {28, 3, 17, 20},          // across the written area's right edge
    {1, 18, 40, 5},           // across the bottom of both areas
};

// Every lookup loop the processor runs, with the few colours the vector
// loops take (up to 31 besides the background) and with more, which they
// leave to the plain one.
TEST(PalettePlane, ComposesThePictureOverAnyArea)
{
    for (Lookup lookup : {Lookup::Scalar, Lookup::Avx2, Lookup::Avx512}) {
        if (!lookupRuns(lookup)) {
            std::printf("lookup loop %d: not run by this processor\n", int(lookup));
            continue;
        }
        for (int colours : {1, 7, 20, 31, 32, 200}) {
            for (std::uint32_t seed : {1u, 2u}) {
                SCOPED_TRACE(testing::Message() << "lookup " << int(lookup) << ", " << colours << " colours, seed "
                                                << seed);
                const Scene scene(seed, colours);
                const QImage picture = scene.picture();
                for (const QRect &area : kAreas) {
                    SCOPED_TRACE(testing::Message() << area.x() << ", " << area.y() << " " << area.width() << " x "
                                                    << area.height());
                    EXPECT_EQ(scene.composed(area, lookup), picture.copy(area));
                }
            }
        }
    }
}

// Settling a part moves exactly the indices set there into the image and
// leaves the picture as it was, everywhere.
TEST(PalettePlane, SettlingMovesIndicesIntoTheImageAndKeepsThePicture)
{
    for (const QRect &area : kAreas) {
        SCOPED_TRACE(testing::Message() << area.x() << ", " << area.y() << " " << area.width() << " x "
                                        << area.height());
        Scene scene(4);
        const QImage picture = scene.picture();
        const QImage before = scene.image.copy();
        const QRect moved = scene.plane.settle(area, scene.image);
        EXPECT_EQ(moved, area.intersected(QRect(3, 2, 35, 17)));
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const bool inside = area.contains(x, y);
                ASSERT_EQ(scene.image.pixel(x, y), inside ? picture.pixel(x, y) : before.pixel(x, y)) << x << ", " << y;
                if (inside) {
                    ASSERT_EQ(scene.plane.bits()[y * scene.plane.stride() + x], 0) << x << ", " << y;
                }
            }
        // The image may now differ from the background where it was moved.
        scene.written |= moved;
        EXPECT_EQ(scene.picture(), picture);
        EXPECT_EQ(scene.composed(scene.image.rect()), picture);
    }
}

// Rows as long as a wide window's, which the vector loops may store
// differently from short ones, from pixels at several alignments.
TEST(PalettePlane, ComposesLongRowsAsThePlainLoop)
{
    constexpr int width = 2100;
    constexpr int height = 3;
    PalettePlane plane;
    plane.reset(width, height, pixelOf(kBack));
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(pixelOf(kBack));
    const QRect written(0, 1, width, 1);
    std::mt19937 engine(7);
    for (int x = 0; x < width; ++x)
        image.setPixel(x, 1, 0xFF000000u | engine());
    for (int i = 0; i < 20; ++i)
        plane.index(rgb(i, 100, 200));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            plane.bits()[y * plane.stride() + x] = std::uint8_t(engine() % 3 == 0 ? 0 : 1 + engine() % 20);
    plane.touched(QRect(0, 0, width, height));
    // Written from a given pixel of each row on.
    const auto composed = [&](const QRect &area, Lookup lookup, int shift) {
        QImage out(area.width() + 16, area.height(), QImage::Format_RGB32);
        out.fill(0xFF123456u);
        plane.compose(area, image, written, reinterpret_cast<QRgb *>(out.bits()) + shift, out.bytesPerLine() / 4,
                      lookup);
        return out;
    };
    for (Lookup lookup : {Lookup::Avx2, Lookup::Avx512}) {
        if (!lookupRuns(lookup))
            continue;
        for (const QRect &area : {QRect(0, 0, width, height), QRect(1, 0, 1023, 3), QRect(3, 0, 1024, 3),
                                  QRect(5, 1, 1500, 2), QRect(0, 0, 1040, 2), QRect(17, 0, 2083, 3)}) {
            SCOPED_TRACE(testing::Message() << "lookup " << int(lookup) << ", " << area.x() << ", " << area.y()
                                            << " " << area.width() << " x " << area.height());
            for (int shift : {0, 1, 5, 16})
                EXPECT_EQ(composed(area, lookup, shift), composed(area, Lookup::Scalar, shift)) << "from " << shift;
        }
    }
}

// At every width the surface may have, a row holds the width and little
// more, and the rows a steep line crosses do not crowd into a few cache
// sets: in a cache of 64-byte lines whose sets repeat every 4096 bytes
// (L1) or every 64 KiB (a 512 KiB L2 of 8 ways), 64 or 1024 consecutive
// rows all lie in different sets.
TEST(PalettePlane, RowsOfEveryWidthSpreadOverTheCacheSets)
{
    struct Cache {
        const char *name;
        std::ptrdiff_t period;
    };
    const Cache caches[] = {{"L1", 4096}, {"L2", 65536}};
    for (int width = 1; width <= kMaxDeviceSide; ++width) {
        const std::ptrdiff_t stride = PalettePlane::strideFor(width);
        ASSERT_GE(stride, width);
        ASSERT_LT(stride, width + 128) << width;
        for (const Cache &cache : caches) {
            const std::ptrdiff_t sets = cache.period / 64;
            std::vector<bool> taken(std::size_t(sets), false);
            for (std::ptrdiff_t row = 0; row < sets; ++row) {
                const auto set = std::size_t(row * stride % cache.period / 64);
                ASSERT_FALSE(taken[set]) << cache.name << ": width " << width << ", row " << row;
                taken[set] = true;
            }
        }
    }
    PalettePlane plane;
    plane.reset(2048, 3, pixelOf(kBack));
    EXPECT_EQ(plane.stride(), PalettePlane::strideFor(2048));
}

TEST(PalettePlane, ClearUnsetsEveryIndex)
{
    Scene scene(5);
    scene.plane.clear(pixelOf(rgb(1, 2, 3)));
    EXPECT_EQ(scene.plane.unsettled(), QRect());
    EXPECT_EQ(scene.plane.background(), pixelOf(rgb(1, 2, 3)));
    for (std::ptrdiff_t i = 0; i < scene.plane.stride() * kHeight; ++i)
        ASSERT_EQ(scene.plane.bits()[i], 0) << i;
    EXPECT_EQ(scene.plane.index(rgb(9, 9, 9)), 1);
}

} // namespace
} // namespace dedurovaz
