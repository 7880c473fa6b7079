#pragma once

#include <cstdint>

#include <xcb/xcb.h>

namespace dedurovaz {

// Whether pixels of the given visual and depth are what a QImage of 32-bit
// RGB holds in memory: 32 bits to a pixel, 8 bits to each of red, green and
// blue in that order, and the server's byte order the machine's own.
bool takesRgb32(xcb_connection_t *connection, xcb_visualid_t visual, std::uint8_t depth);

} // namespace dedurovaz
