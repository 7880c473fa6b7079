#pragma once

#include <QString>

#include "platform/runtime/numeric.h"

namespace dedurovaz {

// A whole number as the program writes it into a box or a caption: decimal
// digits, a leading "-" for a negative value, no blanks.
inline QString numberText(long long value)
{
    return QString::fromStdString(integerToText(value));
}

} // namespace dedurovaz
