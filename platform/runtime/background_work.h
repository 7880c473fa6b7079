#pragma once

#include <functional>

namespace dedurovaz {

// Somewhere to run what may block for as long as a file system likes:
// reading a figure file, listing a directory. A stalled network mount can
// keep a read() waiting for ever, and a thread blocked in read() can be
// neither stopped nor joined, so the work runs on a thread nobody waits
// for. The work therefore owns everything it touches (its arguments by
// value, its results handed on through shared state), and the program's
// exit never waits for it: the process ends with the work still blocked,
// which takes the thread with it. Tests substitute work that they run, or
// hold back, by hand.
class BackgroundWork {
public:
    virtual ~BackgroundWork() = default;
    // Starts `work` away from the calling thread. The work must not throw.
    virtual void start(std::function<void()> work) = 0;
};

// One detached thread for each piece of work. When no thread can be made
// (the process is out of threads or memory), the work runs on the calling
// thread instead, which is slower to answer but still correct.
class DetachedThreads final : public BackgroundWork {
public:
    void start(std::function<void()> work) override;
};

// The program's own detached threads.
BackgroundWork &detachedThreads();

} // namespace dedurovaz
