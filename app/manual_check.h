#pragma once

namespace dedurovaz {

class Canvas;
class ManualTable;
class MessageService;

// The check of the manual table before a Manual run. Rows 0 to count - 1 are
// tested in order, and within a row the points, X, Y and radius in that
// order; each bad entry is reported in its own message, at once, and its box
// gets the default as text (3 points, X and Y 100, radius 50). Points above
// the 30 vertices a figure can hold are reported too and set to 30, so that
// the run draws what the table shows. X and Y must not lie beyond the
// surface's width and height, read afresh at each test. Nothing beeps,
// nothing is refused: the check always returns with a usable table. Rows
// that do not exist are not tested.
void checkManualRows(const ManualTable &table, int count, const Canvas &surface, MessageService &messages);

} // namespace dedurovaz
