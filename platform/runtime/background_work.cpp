#include "platform/runtime/background_work.h"

#include <system_error>
#include <thread>
#include <utility>

namespace dedurovaz {

void DetachedThreads::start(std::function<void()> work)
{
    try {
        std::thread(work).detach();
    } catch (const std::system_error &) {
        work();
    }
}

BackgroundWork &detachedThreads()
{
    // It holds nothing: work that is still running at the exit never needs it.
    static DetachedThreads threads;
    return threads;
}

} // namespace dedurovaz
