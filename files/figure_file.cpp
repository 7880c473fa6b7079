/*
 * Loads a figure file either in this process or through the reading process, with the same reader
 * behind both ways. For the second way, readFigureFileAside packs the record limit and the path
 * into a string of bytes, figureFileJob unpacks them, reads and packs the result, and
 * readFigureFileAside turns the answer back into a LoadResult. Both sides must keep the same
 * order: outcome, error, then four numbers for each record. Run-time errors and a lack of memory
 * come back as an outcome, together with the records read before them.
 */
#include "files/figure_file.h"

#include "platform/runtime/reading_process.h"
#include "platform/runtime/sequential_input.h"

#include <new>
#include <string_view>

namespace dedurovaz {

LoadResult readFigureFile(const std::filesystem::path &path, int maxRecords)
{
    LoadResult result;
    SequentialInput file;
    file.setReadLimit(kFigureFileReadLimit);
    try {
        file.open(path);
        // The count is tested first, so a full result never looks at what follows: with maxRecords
        // 2, a file of three records gives two and stays Complete. A limit of 0 or less reads no
        // number, though the file is still opened.
        while (static_cast<int>(result.records.size()) < maxRecords && !file.atEnd()) {
            FigureNumbers record;
            for (const Column column : kColumns)
                record[column] = file.readInteger();
            // Added only once all four numbers are in: a file of six numbers leaves one record,
            // and the seventh read ends the load as TooFewRecords.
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
    std::string_view rest(request);
    std::uint32_t maxRecords = 0;
    std::string path;
    // The empty answer is too short to hold an outcome, so readFigureFileAside reports it as
    // DeviceIoError.
    if (!takeNumber(rest, maxRecords) || !takeText(rest, path))
        return {};
    const LoadResult result = readFigureFile(path, static_cast<int>(maxRecords));
    std::string answer;
    appendNumber(answer, static_cast<std::uint32_t>(result.outcome));
    appendNumber(answer, static_cast<std::uint32_t>(result.error));
    for (const FigureNumbers &record : result.records) {
        for (const std::int16_t value : {record.points, record.x, record.y, record.radius})
            appendNumber(answer, static_cast<std::uint16_t>(value));
    }
    return answer;
}

LoadResult readFigureFileAside(const std::filesystem::path &path, int maxRecords)
{
    if (!ReadingProcess::running())
        return readFigureFile(path, maxRecords);
    std::string request;
    // Numbers travel unsigned, so a negative limit goes as 0, which also reads no records.
    appendNumber(request, static_cast<std::uint32_t>(maxRecords < 0 ? 0 : maxRecords));
    appendText(request, path.native());
    const std::optional<std::string> answer = ReadingProcess::ask(ReadingJob::FigureFile, request);
    LoadResult result;
    std::string_view rest = answer ? std::string_view(*answer) : std::string_view();
    std::uint32_t outcome = 0;
    std::uint32_t error = 0;
    // A record takes 16 bytes, four numbers of 4 bytes. Refusing any other remainder here means
    // that takeNumber cannot fail in the loop below, which therefore always empties the view.
    if (!takeNumber(rest, outcome) || !takeNumber(rest, error) || rest.size() % 16 != 0) {
        result.outcome = LoadOutcome::Failed;
        result.error = ErrorNumber::DeviceIoError;
        return result;
    }
    result.outcome = static_cast<LoadOutcome>(outcome);
    result.error = static_cast<ErrorNumber>(error);
    while (!rest.empty()) {
        std::uint32_t values[4];
        for (std::uint32_t &value : values)
            takeNumber(rest, value);
        // The cast restores the sign: -5 was sent as 65531 and becomes -5 again.
        result.records.push_back({static_cast<std::int16_t>(values[0]), static_cast<std::int16_t>(values[1]),
                                  static_cast<std::int16_t>(values[2]), static_cast<std::int16_t>(values[3])});
    }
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
