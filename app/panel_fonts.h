#pragma once

#include <QFont>

// The fonts of the window and its controls, all of the platform's plain
// sans-serif family. The layout gives every control's place and size in
// pixels, so the fonts are sized in pixels as well: each caption stays on
// one line inside its control whatever the desktop's font resolution (a
// HiDPI screen scales both alike). The sizes are the largest at which the
// widest text of each kind of control fits with DejaVu Sans, the sans-serif
// font that Debian installs by default and one of the widest.
namespace dedurovaz {

// 16 pixels (12 points at 96 dots per inch), bold: the window's own font,
// for the title line, the frames' titles and the count and run-time boxes.
QFont windowFont();

// 15 pixels, bold: "Number of figures" and "Runtime (secs)" in their
// 161-pixel labels.
QFont entryLabelFont();

// 13 pixels (9.75 points), bold: the option buttons and the two red buttons.
QFont captionFont();

// 12 pixels, semi-condensed: the 81-pixel buttons, "I'm Bored now" and "Load
// from File".
QFont narrowButtonFont();

// 12 pixels, bold: the manual table's headings ("Radius" in 49 pixels) and
// its boxes.
QFont tableFont();

// 12 pixels: the table's row labels, "Fig 1" to "Fig 30" in 41 pixels.
QFont rowLabelFont();

} // namespace dedurovaz
