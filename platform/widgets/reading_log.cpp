/*
 * Writes report lines at info level, below the category's default threshold of warning.
 */
#include "platform/widgets/reading_log.h"

namespace dedurovaz {

Q_LOGGING_CATEGORY(readingLog, "dedurovaz.reading", QtWarningMsg)

void logReading(const std::string &line)
{
    qCInfo(readingLog).noquote() << QString::fromStdString(line);
}

} // namespace dedurovaz
