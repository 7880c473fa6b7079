#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/runtime/reading_wire.h"

// Where the program's reads are made: figure files and directory listings,
// each a job that turns a request into an answer, both bytes in the
// encoding of reading_wire.h. The program reads through a reading process
// of its own (reading_process.h), because a read on a stalled mount can
// block for ever; tests and tools whose files answer read in place.
namespace dedurovaz {

// A job runs on one request and returns its answer; it must not throw, and
// one that does answers nothing.
using ReadingJobFunction = std::string (*)(const std::string &request);
using ReadingJobs = std::vector<std::pair<ReadingJob, ReadingJobFunction>>;

struct ReadingAnswer {
    enum class Kind {
        Answered, // the job ran and `bytes` is its whole answer
        Lost,     // the job died, failed or is unknown: no answer
        Refused,  // no read could be made at all (no reading process could be started)
    };
    Kind kind = Kind::Lost;
    std::string bytes;
};

// What reads: one call, one job, its answer. Safe to call from any thread,
// from several at once.
class Reader {
public:
    virtual ~Reader() = default;
    virtual ReadingAnswer ask(ReadingJob job, const std::string &request) = 0;
};

// Runs each job on the calling thread: a read that blocks, blocks the
// caller.
class InPlaceReader final : public Reader {
public:
    explicit InPlaceReader(ReadingJobs jobs) : jobs_(std::move(jobs)) {}
    ReadingAnswer ask(ReadingJob job, const std::string &request) override;

private:
    ReadingJobs jobs_;
};

} // namespace dedurovaz
