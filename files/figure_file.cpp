/*
 * Loads figure records either directly from a path or through a reader that does the work in
 * another process. The reader's way encodes the path and the record count; figureFileJob decodes
 * them on the other side, runs the direct read and encodes outcome, error and records as its
 * answer. Run-time errors and lack of memory during a read end up as values in LoadResult, and
 * loadMessage turns the outcome into text.
 */
#include "files/figure_file.h"

#include "platform/runtime/reader.h"
#include "platform/runtime/reading_wire.h"
#include "platform/runtime/sequential_input.h"

#include <new>
#include <utility>

namespace dedurovaz {

LoadResult readFigureFile(const std::filesystem::path &path, int maxRecords)
{
    LoadResult result;
    SequentialInput file;
    file.setReadLimit(kFigureFileReadLimit);
    try {
        file.open(path);
        // The count is tested first, so with maxRecords at 0 or below a file that opens gives
        // Complete and no records.
        while (static_cast<int>(result.records.size()) < maxRecords && !file.atEnd()) {
            FigureNumbers record;
            for (const Column column : kColumns)
                record[column] = file.readInteger();
            // Kept only when all its numbers are in: a file of 10 numbers gives two records, then
            // the third one's third read throws and the outcome is TooFewRecords.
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

std::string figureFileJob(const std::string &request)
{
    FigureFileRequest asked;
    if (!decode(request, asked))
        return {};
    const LoadResult result = readFigureFile(asked.path, static_cast<int>(asked.mostRecords));
    return encode(FigureFileAnswer{static_cast<std::uint32_t>(result.outcome),
                                   static_cast<std::uint32_t>(result.error), result.records});
}

LoadResult readFigureFile(Reader &reader, const std::filesystem::path &path, int maxRecords)
{
    // The count travels unsigned, so a negative one is sent as 0.
    const ReadingAnswer answer = reader.ask(
        ReadingJob::FigureFile,
        encode(FigureFileRequest{static_cast<std::uint32_t>(maxRecords < 0 ? 0 : maxRecords), path.native()}));
    LoadResult result;
    if (answer.kind == ReadingAnswer::Kind::Refused) {
        result.outcome = LoadOutcome::Refused;
        return result;
    }
    FigureFileAnswer read;
    // The range is checked before the cast to LoadOutcome below. Refused lies above Failed, so an
    // answer claiming it counts as a device error too.
    if (answer.kind != ReadingAnswer::Kind::Answered || !decode(answer.bytes, read) ||
        read.outcome > static_cast<std::uint32_t>(LoadOutcome::Failed)) {
        result.outcome = LoadOutcome::Failed;
        result.error = ErrorNumber::DeviceIoError;
        return result;
    }
    result.outcome = static_cast<LoadOutcome>(read.outcome);
    result.error = static_cast<ErrorNumber>(read.error);
    result.records = std::move(read.records);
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
    case LoadOutcome::Refused:
        return "Files and folders cannot be read now: the system refused to start the process that reads "
               "them. Close some programs and try again.";
    }
    return {};
}

} // namespace dedurovaz
