#include "platform/runtime/resource_limits.h"

#include <algorithm>
#include <array>
#include <cstring>

#include <dirent.h>
#include <pthread.h>
#include <sys/resource.h>

namespace dedurovaz {

namespace {

// The descriptors open now; -1 when they cannot be counted (no /proc, or
// no descriptor left to read it with).
int openDescriptors()
{
    DIR *folder = ::opendir("/proc/self/fd");
    if (folder == nullptr)
        return -1;
    int count = 0;
    while (const dirent *entry = ::readdir(folder)) {
        if (entry->d_name[0] != '.')
            ++count;
    }
    ::closedir(folder);
    // The folder's own descriptor was counted too.
    return count - 1;
}

// Each probe thread waits here until all have been started: a thread that
// has ended no longer counts against the limits.
pthread_mutex_t probesHeld = PTHREAD_MUTEX_INITIALIZER;

extern "C" void *waitForTheOthers(void *)
{
    ::pthread_mutex_lock(&probesHeld);
    ::pthread_mutex_unlock(&probesHeld);
    return nullptr;
}

} // namespace

std::optional<std::string> descriptorShortage()
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return std::nullopt;
    const int open = openDescriptors();
    // Without a descriptor to count with, none is left at all.
    const rlim_t used = open < 0 ? limit.rlim_cur : static_cast<rlim_t>(open);
    const rlim_t wanted = used + kDescriptorsNeeded;
    if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < wanted &&
        (limit.rlim_max == RLIM_INFINITY || limit.rlim_max > limit.rlim_cur)) {
        limit.rlim_cur = limit.rlim_max == RLIM_INFINITY ? wanted : std::min(wanted, limit.rlim_max);
        ::setrlimit(RLIMIT_NOFILE, &limit);
        ::getrlimit(RLIMIT_NOFILE, &limit);
    }
    if (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur >= wanted)
        return std::nullopt;
    return "dedurovaz: too few file descriptors: the limit (ulimit -n) is " + std::to_string(limit.rlim_cur) +
           ", and the program needs " + std::to_string(kDescriptorsNeeded) + " beyond the " + std::to_string(used) +
           " open at its start";
}

std::optional<std::string> threadShortage()
{
    std::array<pthread_t, kThreadsNeeded> threads{};
    int started = 0;
    int error = 0;
    ::pthread_mutex_lock(&probesHeld);
    while (started < kThreadsNeeded &&
           (error = ::pthread_create(&threads[started], nullptr, waitForTheOthers, nullptr)) == 0)
        ++started;
    ::pthread_mutex_unlock(&probesHeld);
    for (int index = 0; index < started; ++index)
        ::pthread_join(threads[index], nullptr);
    if (started == kThreadsNeeded)
        return std::nullopt;
    return std::string("dedurovaz: cannot start the threads the toolkit needs (") + std::strerror(error) +
           "): the limit on processes (ulimit -u) or on a control group's tasks is reached";
}

std::optional<std::string> toolkitShortage()
{
    if (std::optional<std::string> shortage = descriptorShortage())
        return shortage;
    return threadShortage();
}

} // namespace dedurovaz
