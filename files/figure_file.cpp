#include "files/figure_file.h"

#include "platform/runtime/sequential_input.h"

#include <new>

namespace dedurovaz {

LoadResult readFigureFile(const std::filesystem::path &path, int maxRecords)
{
    LoadResult result;
    SequentialInput file;
    file.setReadLimit(kFigureFileReadLimit);
    try {
        file.open(path);
        while (static_cast<int>(result.records.size()) < maxRecords && !file.atEnd()) {
            FigureNumbers record;
            for (const Column column : kColumns)
                record[column] = file.readInteger();
            result.records.push_back(record);
        }
    } catch (const RuntimeError &error) {
        result.outcome = error.number() == ErrorNumber::InputPastEnd ? LoadOutcome::TooFewRecords
                                                                     : LoadOutcome::Failed;
        result.error = error.number();
    } catch (const std::bad_alloc &) {
        result.outcome = LoadOutcome::Failed;
        result.error = ErrorNumber::OutOfMemory;
    }
    // The file closes here, when `file` goes out of scope, whichever way the
    // load ended.
    return result;
}

std::string loadMessage(LoadOutcome outcome)
{
    switch (outcome) {
    case LoadOutcome::Complete:
        return {};
    // Fixed texts: one blank after "format." and two after "problem.",
    // the lower-case start and the missing full stop after "load" included.
    case LoadOutcome::TooFewRecords:
        return "file has too few records or wrong format. Aborting load";
    case LoadOutcome::Failed:
        return "Unknown problem.  Quitting.";
    }
    return {};
}

} // namespace dedurovaz
