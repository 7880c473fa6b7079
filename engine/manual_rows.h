#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "engine/generation.h"

// The rules of the manual table, kept apart from its widgets so that the
// window and the headless frame runner share them: what a box keeps of a
// text, the check of the rows before a Manual run, and how checked rows
// become the run's figures.
namespace dedurovaz {

class Canvas;

// Every box of the table, and the count and run-time boxes, hold at most
// this many characters, typed or assigned.
constexpr int kBoxLength = 3;

// What a box keeps of a text assigned to it: its first kBoxLength
// characters (1000 gives 100, -100 gives -10).
std::string keptByBox(std::string_view text);

// One row of the table as its four boxes hold it.
struct RowTexts {
    std::string points;
    std::string x;
    std::string y;
    std::string radius;

    bool operator==(const RowTexts &) const = default;
};

enum class Column { Points, X, Y, Radius };

// One rejected entry: the message the user is shown and the default that
// replaces the entry.
struct Correction {
    int row = 0;
    Column column = Column::Points;
    std::string message;
    std::string text;
};

// The check of the table before a Manual run. The rows are tested in order,
// and within a row the points, X, Y and radius in that order; each bad entry
// gets its correction and its default at once (3 points, X and Y 100,
// radius 50). Points above the 30 vertices a figure can hold are rejected
// too and set to 30, so that the run draws what the table shows. X and Y
// must not lie beyond the surface's width and height, read afresh at each
// test. Returns the corrections in the order the user is to see them;
// rows holds the corrected texts.
std::vector<Correction> checkManualRows(std::vector<RowTexts> &rows, const Canvas &surface);

// The figures of checked rows for a Manual run, each text read as a whole
// number. A text that is still not one (possible only for rows that did not
// go through the check) gets the check's default, so a run never fails here.
std::vector<ManualFigure> manualFigures(const std::vector<RowTexts> &rows);

} // namespace dedurovaz
