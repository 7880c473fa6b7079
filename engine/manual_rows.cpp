/*
 * Turns the texts of the manual table's boxes into figures in two passes: the check rewrites bad
 * entries in place and lists what it replaced, then the conversion reads the same rows as 16-bit
 * numbers. The check compares values as doubles, so a number too large for 16 bits can still be
 * measured against a limit. Both passes take their fallbacks from a default ManualFigure, except
 * that too many points become kMaxPoints.
 */
#include "engine/manual_rows.h"

#include <optional>

#include "engine/figure_set.h"
#include "platform/runtime/canvas.h"
#include "platform/runtime/numeric.h"
#include "platform/runtime/runtime_error.h"

namespace dedurovaz {

namespace {

// The value of an entry that passes the digit test; nothing for one that
// does not. A text of digits only always converts, however long it is.
std::optional<double> digitsValue(const std::string &text)
{
    // No value is kept apart from 0, which is a valid X, Y or radius.
    if (!alldigits(text))
        return std::nullopt;
    try {
        return textToReal(text);
    } catch (const RuntimeError &) {
        return std::nullopt;
    }
}

std::int16_t entryValue(const std::string &text, std::int16_t fallback)
{
    try {
        return textToInt16(text);
    } catch (const RuntimeError &) {
        return fallback;
    }
}

} // namespace

std::string keptByBox(std::string_view text)
{
    // Counted in characters, not bytes: a byte that continues a UTF-8
    // character belongs to the one before it.
    int characters = 0;
    std::size_t end = 0;
    while (end < text.size()) {
        const auto byte = static_cast<unsigned char>(text[end]);
        // The count is tested before it is raised, so the fourth character stops the loop at its
        // first byte, while the third keeps all its continuation bytes. For abcd, end stops at 3.
        if ((byte & 0xC0U) != 0x80U && characters++ == kBoxLength)
            break;
        ++end;
    }
    return std::string(text.substr(0, end));
}

std::vector<Correction> checkManualRows(std::vector<RowTexts> &rows, const Canvas &surface)
{
    const ManualFigure defaults;
    std::vector<Correction> corrections;
    // The entry is a reference into rows, so the table's text changes here and the correction gets
    // a copy of the new text.
    const auto reject = [&corrections](int row, Column column, std::string &entry, std::string message,
                                       int fallback) {
        entry = integerToText(fallback);
        corrections.push_back({row, column, std::move(message), entry});
    };
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        RowTexts &row = rows[static_cast<std::size_t>(r)];
        // The missing value is tested first, which guards the dereferences after it. 2 becomes 3,
        // 30 stays and 31 becomes 30.
        if (const std::optional<double> points = digitsValue(row.points); !points || *points < 3)
            reject(r, Column::Points, row.points, "Number of points must be at least 3.  Setting to 3",
                   defaults.points);
        else if (*points > kMaxPoints)
            reject(r, Column::Points, row.points,
                   "Number of points must be at most " + integerToText(kMaxPoints) + ".  Setting to " +
                       integerToText(kMaxPoints),
                   kMaxPoints);

        // The limit itself passes: on a surface 640 wide, 640 stays and 641 becomes 100.
        if (const std::optional<double> x = digitsValue(row.x); !x)
            reject(r, Column::X, row.x, "X must be on screen.  Setting to 100", defaults.x);
        else if (*x > surface.scaleWidth())
            reject(r, Column::X, row.x, "X must be on screen. Setting to 100", defaults.x);

        if (const std::optional<double> y = digitsValue(row.y); !y)
            reject(r, Column::Y, row.y, "Y must be on screen.  Setting to 100", defaults.y);
        else if (*y > surface.scaleHeight())
            reject(r, Column::Y, row.y, "Y must be on screen. Setting to 100", defaults.y);

        // A radius of 0 passes and no upper bound is tested.
        if (!digitsValue(row.radius))
            reject(r, Column::Radius, row.radius, "Radius must be nonnegative. Setting to 50", defaults.radius);
    }
    return corrections;
}

std::vector<ManualFigure> manualFigures(const std::vector<RowTexts> &rows)
{
    const ManualFigure defaults;
    std::vector<ManualFigure> figures;
    figures.reserve(rows.size());
    for (const RowTexts &row : rows)
        figures.push_back({entryValue(row.points, defaults.points), entryValue(row.x, defaults.x),
                           entryValue(row.y, defaults.y), entryValue(row.radius, defaults.radius)});
    return figures;
}

} // namespace dedurovaz
