/*
 * Walks down the manual table before a run and puts a default in place of an entry that fails its
 * test. A box's text first has to pass the digit test and convert to a number; points, X and Y are
 * then held against their limits as well. A failing entry goes through one helper, which reports
 * it and then overwrites the box, so whoever reads the table afterwards finds the corrected text.
 */
#include "app/manual_check.h"

#include <optional>

#include <QLineEdit>

#include "app/all_digits.h"
#include "platform/runtime/canvas.h"
#include "engine/figure_set.h"
#include "app/manual_table.h"
#include "platform/ui/message_service.h"
#include "platform/runtime/numeric.h"
#include "platform/runtime/runtime_error.h"

namespace dedurovaz {

namespace {

// The value of a box that passes the digit test; nothing for one that does
// not. A text of digits only always converts, however long it is.
std::optional<double> digitsValue(const QLineEdit &box)
{
    const QString text = box.text();
    if (!alldigits(text))
        return std::nullopt;
    // A conversion error counts as a failed digit test, so it leads to the default and does not
    // leave the check as an exception.
    try {
        return textToReal(text.toStdString());
    } catch (const RuntimeError &) {
        return std::nullopt;
    }
}

QString number(long long value) { return QString::fromStdString(integerToText(value)); }

} // namespace

void checkManualRows(const ManualTable &table, int count, const Canvas &surface, MessageService &messages)
{
    const auto reject = [&messages](QLineEdit &box, const QString &message, int fallback) {
        messages.message(message);
        box.setText(number(fallback));
    };
    // The loaded test ends the loop early when count is larger than the table: with count 5 and
    // three rows, rows 0 to 2 are tested.
    for (int row = 0; row < count && table.txtPts().isLoaded(row); ++row) {
        QLineEdit &points = table.txtPts().at(row);
        const std::optional<double> pointsValue = digitsValue(points);
        // The empty case is tested first, because only a box with a value may be compared. Both
        // limits are themselves allowed: 2 becomes 3, while 3 and 30 stay and 31 becomes 30.
        if (!pointsValue || *pointsValue < 3) {
            reject(points, QStringLiteral("Number of points must be at least 3.  Setting to 3"), 3);
        } else if (*pointsValue > kMaxPoints) {
            reject(points,
                   QStringLiteral("Number of points must be at most ") + number(kMaxPoints) +
                       QStringLiteral(".  Setting to ") + number(kMaxPoints),
                   kMaxPoints);
        }

        QLineEdit &x = table.txtX().at(row);
        // A value equal to the width passes; only a larger one is replaced.
        if (const std::optional<double> value = digitsValue(x); !value)
            reject(x, QStringLiteral("X must be on screen.  Setting to 100"), 100);
        else if (*value > surface.scaleWidth())
            reject(x, QStringLiteral("X must be on screen. Setting to 100"), 100);

        QLineEdit &y = table.txtY().at(row);
        if (const std::optional<double> value = digitsValue(y); !value)
            reject(y, QStringLiteral("Y must be on screen.  Setting to 100"), 100);
        else if (*value > surface.scaleHeight())
            reject(y, QStringLiteral("Y must be on screen. Setting to 100"), 100);

        QLineEdit &radius = table.txtRad().at(row);
        // The digit test is the only one here: a radius has no upper limit.
        if (!digitsValue(radius))
            reject(radius, QStringLiteral("Radius must be nonnegative. Setting to 50"), 50);
    }
}

} // namespace dedurovaz
