#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace dedurovaz {

// Reads that may block for ever, made in processes of their own.
//
// A read() on a stalled FUSE mount waits in the kernel where not even
// SIGKILL reaches it, and a process does not end while one of its threads
// waits there: a thread of the program's own would keep the program from
// ending however it exits. So the program forks a reading process at its
// start, while it has one thread and forking is safe, and that process
// forks one child for each request: the child does the one job, writes its
// answer into a pipe of the caller's and exits. The caller's thread waits
// on the pipe, an ordinary wait that the program's exit ends at once. The
// reading process dies with the program, and its children with it; a child
// stuck in the kernel dies the moment its read returns, whatever it holds
// is the kernel's alone, and nothing of it is on disk.
//
// The jobs are plain functions from a request to an answer, both bytes,
// given by number when the reading process starts; they run in the child,
// which sees the program's memory as it was at the start.

enum class ReadingJob : std::uint8_t { FigureFile, Directory };

class ReadingProcess {
public:
    using Job = std::string (*)(const std::string &request);

    // Forks the reading process. Call while the program has one thread,
    // before anything starts another. False when it could not be started;
    // ask() then answers nothing, and callers read in place.
    static bool start(std::vector<std::pair<ReadingJob, Job>> jobs);
    static bool running();
    // Ends the reading process and waits for it (it never blocks), so that
    // nothing of the program's outlives it; its children die with it.
    // Asking afterwards answers nothing.
    static void stop();

    // Runs the job on the request in a fresh child and returns its answer;
    // nothing when no reading process runs, or the child died or failed
    // before it had answered whole. Blocks the calling thread meanwhile.
    static std::optional<std::string> ask(ReadingJob job, const std::string &request);
};

// The reading process for as long as the scope lasts.
class ReadingProcessScope {
public:
    explicit ReadingProcessScope(std::vector<std::pair<ReadingJob, ReadingProcess::Job>> jobs)
    {
        ReadingProcess::start(std::move(jobs));
    }
    ~ReadingProcessScope() { ReadingProcess::stop(); }
    ReadingProcessScope(const ReadingProcessScope &) = delete;
    ReadingProcessScope &operator=(const ReadingProcessScope &) = delete;
};

// The little encoding the jobs' requests and answers use: numbers as four
// bytes, texts as their length and then their bytes.
void appendNumber(std::string &to, std::uint32_t number);
void appendText(std::string &to, std::string_view text);
// Each takes from the front of `from`; false, leaving a short input, when
// too little is left.
bool takeNumber(std::string_view &from, std::uint32_t &number);
bool takeText(std::string_view &from, std::string &text);

} // namespace dedurovaz
