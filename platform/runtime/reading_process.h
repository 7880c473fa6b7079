#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "platform/runtime/reader.h"

namespace dedurovaz {

// Reads that may block for ever, made in processes of their own.
//
// A read() on a stalled FUSE mount waits in the kernel where not even
// SIGKILL reaches it, and a process does not end while one of its threads
// waits there: a thread of the program's own would keep the program from
// ending however it exits. So the reads are made in a reading process that
// the program forks, and that process forks one child for each request:
// the child does the one job, writes its answer into a pipe of the
// caller's and exits. The caller's thread waits on the pipe, an ordinary
// wait that the program's exit ends at once. The reading process ends when
// the program's end of their socket closes, which the kernel does at any
// exit, and its children die with it; a child stuck in the kernel dies the
// moment its read returns, whatever it holds is the kernel's alone, and
// nothing of it is on disk.
//
// The first reading process is forked by the constructor, best while the
// program has one thread. When it has died (killed, or out of memory), the
// next read forks a new one and is made there; when none can be forked
// (the system refuses a new process), that read is refused and the next
// one tries again. A read is never made in the program itself.
//
// Each choice and each fallback (forked, died, forked again, refused) is
// one line to the report given, which may be called from any thread that
// reads.
class ReadingProcess final : public Reader {
public:
    using Report = std::function<void(const std::string &line)>;

    explicit ReadingProcess(ReadingJobs jobs, Report report = {});
    // Ends the reading process and waits for it (it never blocks); its
    // children die with it, and a caller still waiting gets no answer.
    ~ReadingProcess() override;
    ReadingProcess(const ReadingProcess &) = delete;
    ReadingProcess &operator=(const ReadingProcess &) = delete;

    // Runs the job on the request in a fresh child and returns its answer.
    // Blocks the calling thread meanwhile.
    ReadingAnswer ask(ReadingJob job, const std::string &request) override;

    // The process that serves reads now; -1 while none runs.
    int processId() const;

private:
    struct Connection;

    // The reading process's connection, forked anew when there is none;
    // null when none could be forked.
    std::shared_ptr<Connection> connection();
    // Forks a reading process; null, with one line saying why and what
    // follows `otherwise`, when it cannot.
    std::shared_ptr<Connection> fork(const char *otherwise);
    // True, and the connection given up, when its reading process has
    // ended: reaped, told in the report.
    bool retireIfEnded(const std::shared_ptr<Connection> &connection);

    ReadingJobs jobs_;
    Report report_;
    mutable std::mutex mutex_;
    std::shared_ptr<Connection> current_;
};

} // namespace dedurovaz
