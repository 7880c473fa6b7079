#pragma once

#include <string>

#include <QLoggingCategory>

// "dedurovaz.reading": where the program's reads are made (its reading
// process, forked again when it has died) and each fallback, one line each
// with the reason. Off by default; QT_LOGGING_RULES="dedurovaz.reading=true"
// turns it on.
namespace dedurovaz {

Q_DECLARE_LOGGING_CATEGORY(readingLog)

// One line of the reading process's report, from any thread.
void logReading(const std::string &line);

} // namespace dedurovaz
