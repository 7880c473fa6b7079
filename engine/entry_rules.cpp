#include "engine/entry_rules.h"

#include "platform/runtime/canvas.h"
#include "platform/runtime/numeric.h"
#include "platform/runtime/runtime_error.h"

#include <utility>

namespace dedurovaz {

namespace {

// The messages are the program's fixed texts, blanks included. The two X
// messages differ only in the blanks after the first full stop: two for an
// entry that is not all digits, one for a number beyond the surface; the Y
// messages likewise. The points message has two blanks before "Setting",
// the radius message one. They are the program's texts as they stand: the
// blanks are not to be evened out.
constexpr const char *kFiguresNotPositive = "Number of figures must be positive number!";
constexpr const char *kTimeNotPositive = "Time must be positive number!";
constexpr const char *kTooFewPoints = "Number of points must be at least 3.  Setting to 3";
constexpr const char *kXNotDigits = "X must be on screen.  Setting to 100";
constexpr const char *kXOffSurface = "X must be on screen. Setting to 100";
constexpr const char *kYNotDigits = "Y must be on screen.  Setting to 100";
constexpr const char *kYOffSurface = "Y must be on screen. Setting to 100";
constexpr const char *kRadiusNotDigits = "Radius must be nonnegative. Setting to 50";

// The value of an entry that passes the digit test; nothing for one that
// does not. A text of digits only always converts, however long it is.
std::optional<double> digitsValue(std::string_view text)
{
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

Correction boxCorrection(CorrectionKind kind, std::string message, std::int16_t fallback)
{
    return {kind, 0, Column::Points, std::move(message), integerToText(fallback)};
}

} // namespace

std::optional<Correction> checkCount(std::string_view text)
{
    const std::optional<double> value = digitsValue(text);
    if (!value)
        return boxCorrection(CorrectionKind::FiguresNotPositive, kFiguresNotPositive, kDefaultCount);
    // Joined from "No more than ", the limit and " figures", one blank on
    // each side of the number.
    if (*value > kMaxFigures)
        return boxCorrection(CorrectionKind::TooManyFigures,
                             "No more than " + integerToText(kMaxFigures) + " figures", kDefaultCount);
    if (*value < kMinFigures)
        return boxCorrection(CorrectionKind::FiguresNotPositive, kFiguresNotPositive, kDefaultCount);
    return std::nullopt;
}

std::optional<Correction> checkRunTime(std::string_view text)
{
    // No upper limit: the box's three characters are the only one.
    const std::optional<double> value = digitsValue(text);
    if (!value || *value < kMinRunTime)
        return boxCorrection(CorrectionKind::TimeNotPositive, kTimeNotPositive, kDefaultRunTime);
    return std::nullopt;
}

std::string keptByBox(std::string_view text)
{
    // Counted in characters, not bytes: a byte that continues a UTF-8
    // character belongs to the one before it.
    int characters = 0;
    std::size_t end = 0;
    while (end < text.size()) {
        const auto byte = static_cast<unsigned char>(text[end]);
        if ((byte & 0xC0U) != 0x80U && characters++ == kBoxLength)
            break;
        ++end;
    }
    return std::string(text.substr(0, end));
}

std::vector<Correction> checkManualRows(std::vector<FigureTexts> &rows, const Canvas &surface)
{
    std::vector<Correction> corrections;
    const auto reject = [&corrections](CorrectionKind kind, int row, Column column, std::string &entry,
                                       std::string message, int fallback) {
        entry = integerToText(fallback);
        corrections.push_back({kind, row, column, std::move(message), entry});
    };
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        FigureTexts &row = rows[static_cast<std::size_t>(r)];
        if (const std::optional<double> points = digitsValue(row.points); !points || *points < kMinPoints)
            reject(CorrectionKind::TooFewPoints, r, Column::Points, row.points, kTooFewPoints,
                   kRowDefaults.points);
        else if (*points > kMaxPoints)
            // Worded as the points message, two blanks before "Setting".
            reject(CorrectionKind::TooManyPoints, r, Column::Points, row.points,
                   "Number of points must be at most " + integerToText(kMaxPoints) + ".  Setting to " +
                       integerToText(kMaxPoints),
                   kMaxPoints);

        if (const std::optional<double> x = digitsValue(row.x); !x)
            reject(CorrectionKind::XNotDigits, r, Column::X, row.x, kXNotDigits, kRowDefaults.x);
        else if (*x > surface.scaleWidth())
            reject(CorrectionKind::XOffSurface, r, Column::X, row.x, kXOffSurface, kRowDefaults.x);

        if (const std::optional<double> y = digitsValue(row.y); !y)
            reject(CorrectionKind::YNotDigits, r, Column::Y, row.y, kYNotDigits, kRowDefaults.y);
        else if (*y > surface.scaleHeight())
            reject(CorrectionKind::YOffSurface, r, Column::Y, row.y, kYOffSurface, kRowDefaults.y);

        if (!digitsValue(row.radius))
            reject(CorrectionKind::RadiusNotDigits, r, Column::Radius, row.radius, kRadiusNotDigits,
                   kRowDefaults.radius);
    }
    return corrections;
}

std::vector<FigureNumbers> manualFigures(const std::vector<FigureTexts> &rows)
{
    std::vector<FigureNumbers> figures;
    figures.reserve(rows.size());
    for (const FigureTexts &row : rows)
        figures.push_back({entryValue(row.points, kRowDefaults.points), entryValue(row.x, kRowDefaults.x),
                           entryValue(row.y, kRowDefaults.y), entryValue(row.radius, kRowDefaults.radius)});
    return figures;
}

} // namespace dedurovaz
