#pragma once

#include <cstdint>

namespace dedurovaz {

// A colour packed as red + 256 x green + 65536 x blue, each 0..255.
using Colour = std::int32_t;

// Packs three components; a component above 255 counts as 255 and one below
// 0 as 0.
constexpr Colour rgb(int red, int green, int blue)
{
    auto clamp = [](int c) { return c > 255 ? 255 : (c < 0 ? 0 : c); };
    return clamp(red) + 256 * clamp(green) + 65536 * clamp(blue);
}

constexpr int redOf(Colour c) { return c & 0xFF; }
constexpr int greenOf(Colour c) { return (c >> 8) & 0xFF; }
constexpr int blueOf(Colour c) { return (c >> 16) & 0xFF; }

} // namespace dedurovaz
