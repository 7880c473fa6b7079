#pragma once

#include <memory>
#include <string>

#include "files/reading_jobs.h"
#include "platform/runtime/reader.h"

// The tests' stand-ins for where the window's reads are made.
namespace dedurovaz {

// The window's reading jobs, run in place: files and folders that answer.
inline std::shared_ptr<Reader> readInPlace()
{
    return std::make_shared<InPlaceReader>(readingJobs());
}

// A reader that refuses every read, as the program's does while no reading
// process can be forked; it counts what it was asked.
class RefusingReader final : public Reader {
public:
    ReadingAnswer ask(ReadingJob, const std::string &) override
    {
        ++asked;
        return {ReadingAnswer::Kind::Refused, {}};
    }
    int asked = 0;
};

} // namespace dedurovaz
