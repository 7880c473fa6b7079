#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/figure_set.h"
#include "platform/runtime/figure_row.h"

// The rules of the panel's entries, kept apart from the widgets so that the
// window, the headless frame runner and the tests share them: the check of
// the count box, of the run-time box and of the manual table's rows, what a
// box keeps of a text, and how checked rows become a run's figures. A check
// takes the texts and returns its corrections; showing them, beeping and
// writing the defaults back is the caller's.
namespace dedurovaz {

class Canvas;

// Every box of the panel and of the table holds at most this many
// characters, typed or assigned.
constexpr int kBoxLength = 3;

// The count box holds 1 to kMaxFigures (the figure set's limit); its
// default is kDefaultCount, beside that limit.
constexpr std::int16_t kMinFigures = 1;
// The run-time box holds 1 to 999 seconds: its three characters are its
// only upper limit.
constexpr std::int16_t kMinRunTime = 1;
constexpr std::int16_t kMaxRunTime = 999;
constexpr std::int16_t kDefaultRunTime = 5;
// What a rejected entry of the table becomes: 3 points, X and Y 100,
// radius 50.
constexpr FigureNumbers kRowDefaults{kMinPoints, 100, 100, 50};

// Which rule a correction comes from.
enum class CorrectionKind {
    FiguresNotPositive, // count: not all digits, or 0
    TooManyFigures,     // count: above kMaxFigures
    TimeNotPositive,    // run time: not all digits, or 0
    TooFewPoints,       // points: not all digits, or below kMinPoints
    TooManyPoints,      // points: above kMaxPoints, capped to it
    XNotDigits,         // centre X: not all digits
    XOffSurface,        // centre X: beyond the surface's width
    YNotDigits,         // centre Y: not all digits
    YOffSurface,        // centre Y: beyond the surface's height
    RadiusNotDigits,    // radius: not all digits
};

// One rejected entry: the message the user is shown and the default text
// that replaces the entry. row and column say which entry of the table;
// they are 0 and Points for the count and run-time boxes.
struct Correction {
    CorrectionKind kind = CorrectionKind::FiguresNotPositive;
    int row = 0;
    Column column = Column::Points;
    std::string message;
    std::string text;
};

// The check of the count box's text: nothing for 1 to kMaxFigures (leading
// zeros allowed), else the correction to "1". Not all digits is tested
// first, then above the limit, then not positive.
std::optional<Correction> checkCount(std::string_view text);

// The check of the run-time box's text: nothing for a positive whole number
// (leading zeros allowed), else the correction to "5".
std::optional<Correction> checkRunTime(std::string_view text);

// The check of the table before a Manual run. The rows are tested in order,
// and within a row the points, X, Y and radius in that order; each bad entry
// gets its correction and the default of kRowDefaults at once. Points above
// the kMaxPoints vertices a figure can hold are rejected too and set to
// kMaxPoints, so that the run draws what the table shows. X and Y must not
// lie beyond the surface's width and height, read afresh at each test.
// Returns the corrections in the order the user is to see them; rows holds
// the corrected texts.
std::vector<Correction> checkManualRows(std::vector<FigureTexts> &rows, const Canvas &surface);

// What a box keeps of a text assigned to it: its first kBoxLength
// characters (1000 gives 100, -100 gives -10).
std::string keptByBox(std::string_view text);

// The figures of checked rows for a Manual run, each text read as a whole
// number. A text that is still not one (possible only for rows that did not
// go through the check) gets the check's default, so a run never fails here.
std::vector<FigureNumbers> manualFigures(const std::vector<FigureTexts> &rows);

} // namespace dedurovaz
