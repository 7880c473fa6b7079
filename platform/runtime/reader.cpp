#include "platform/runtime/reader.h"

namespace dedurovaz {

ReadingAnswer InPlaceReader::ask(ReadingJob job, const std::string &request)
{
    // The same limit as on the way to a reading process, so that both
    // readers answer alike.
    if (request.size() + 1 > kMostReadingRequest)
        return {};
    for (const auto &[number, run] : jobs_) {
        if (number != job)
            continue;
        try {
            return {ReadingAnswer::Kind::Answered, run(request)};
        } catch (...) {
            return {};
        }
    }
    return {};
}

} // namespace dedurovaz
