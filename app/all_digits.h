#pragma once

#include <QString>

namespace dedurovaz {

// The digit test of the entry boxes: true when the text is not empty and
// every character is one of "0" to "9". A blank, a sign, a decimal point, a
// letter or a digit of another script makes it false, so a text that passes
// always spells a non-negative whole number.
inline bool alldigits(const QString &text)
{
    bool good = !text.isEmpty();
    for (const QChar character : text)
        good = good && character >= QLatin1Char('0') && character <= QLatin1Char('9');
    return good;
}

} // namespace dedurovaz
