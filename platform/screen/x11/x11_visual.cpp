/*
 * Answers from the setup data the server sent when the connection opened, so no round trip is
 * made, testing byte order, pixel size and colour layout in turn.
 */
#include "platform/screen/x11/x11_visual.h"

#include <cstring>

namespace dedurovaz {

bool takesRgb32(xcb_connection_t *connection, xcb_visualid_t visual, std::uint8_t depth)
{
    const xcb_setup_t *setup = xcb_get_setup(connection);
    // The low byte of 1 comes first in memory only on a little-endian machine, so first reads 1
    // there and 0 on a big-endian one.
    const bool littleEndian = [] {
        const std::uint16_t probe = 1;
        std::uint8_t first = 0;
        std::memcpy(&first, &probe, 1);
        return first == 1;
    }();
    if ((setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST) != littleEndian)
        return false;
    // Depth does not settle storage: depth 24 may take 24 or 32 bits a pixel. A depth the server
    // does not list leaves this false.
    bool formatFits = false;
    for (xcb_format_iterator_t formats = xcb_setup_pixmap_formats_iterator(setup); formats.rem > 0;
         xcb_format_next(&formats)) {
        if (formats.data->depth == depth)
            formatFits = formats.data->bits_per_pixel == 32;
    }
    if (!formatFits)
        return false;
    for (xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup); screens.rem > 0;
         xcb_screen_next(&screens)) {
        for (xcb_depth_iterator_t depths = xcb_screen_allowed_depths_iterator(screens.data); depths.rem > 0;
             xcb_depth_next(&depths)) {
            for (xcb_visualtype_iterator_t visuals = xcb_depth_visuals_iterator(depths.data); visuals.rem > 0;
                 xcb_visualtype_next(&visuals)) {
                const xcb_visualtype_t &type = *visuals.data;
                if (type.visual_id != visual)
                    continue;
                return (type._class == XCB_VISUAL_CLASS_TRUE_COLOR || type._class == XCB_VISUAL_CLASS_DIRECT_COLOR) &&
                       type.red_mask == 0xFF0000 && type.green_mask == 0x00FF00 && type.blue_mask == 0x0000FF;
            }
        }
    }
    // No screen lists the visual.
    return false;
}

} // namespace dedurovaz
