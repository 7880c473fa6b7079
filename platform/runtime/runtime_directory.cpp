#include "platform/runtime/runtime_directory.h"

#include <array>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace dedurovaz {

namespace {

PrivateRuntimeDirectory *current = nullptr;

// The folder's path as the signal handlers and the watcher see it, and the
// process that made it: a child forked later (and not exec'd) shares this
// memory, and must not take the program's folder with it when it ends.
char handlerPath[PATH_MAX] = {};
volatile std::sig_atomic_t handlerPathSet = 0;
volatile pid_t owner = 0;

constexpr std::array kFatalSignals{SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGQUIT, SIGXCPU, SIGXFSZ};
std::array<struct sigaction, kFatalSignals.size()> previousFatal{};
bool hooksInstalled = false;

// Deeper than anything Qt or a library makes in a runtime folder.
constexpr int kMaxDepth = 8;

// Removes what the open folder holds, with system calls alone (no
// allocation, no stdio), so that a signal handler may call it. Entries are
// read again from the start after a pass that removed some, as removing
// while reading may skip entries.
void emptyFolder(int folder, int depth)
{
    bool removedSome = true;
    while (removedSome) {
        removedSome = false;
        if (::lseek(folder, 0, SEEK_SET) != 0)
            return;
        alignas(struct dirent64) char buffer[2048];
        ssize_t got = 0;
        while ((got = ::getdents64(folder, buffer, sizeof buffer)) > 0) {
            for (ssize_t offset = 0; offset < got;) {
                const auto *entry = reinterpret_cast<const struct dirent64 *>(buffer + offset);
                offset += entry->d_reclen;
                const char *name = entry->d_name;
                if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
                    continue;
                if (::unlinkat(folder, name, 0) == 0) {
                    removedSome = true;
                    continue;
                }
                if (errno != EISDIR || depth >= kMaxDepth)
                    continue;
                const int inner = ::openat(folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                if (inner < 0)
                    continue;
                emptyFolder(inner, depth + 1);
                ::close(inner);
                if (::unlinkat(folder, name, AT_REMOVEDIR) == 0)
                    removedSome = true;
            }
        }
    }
}

void removeTree(const char *path)
{
    const int folder = ::open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder >= 0) {
        emptyFolder(folder, 0);
        ::close(folder);
    }
    ::rmdir(path);
}

bool ownedHere()
{
    return handlerPathSet != 0 && owner == ::getpid();
}

extern "C" void onFatalSignal(int signal, siginfo_t *info, void *context)
{
    const int savedErrno = errno;
    PrivateRuntimeDirectory::removeFromSignalHandler();
    std::size_t index = 0;
    while (index < kFatalSignals.size() && kFatalSignals[index] != signal)
        ++index;
    const struct sigaction &previous = previousFatal[index];
    if ((previous.sa_flags & SA_SIGINFO) != 0 && previous.sa_sigaction != nullptr) {
        // A handler that was there first (a sanitizer's report) goes on.
        previous.sa_sigaction(signal, info, context);
    } else if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN) {
        previous.sa_handler(signal);
    } else {
        // The default acts once the handler returns: a fault happens again
        // at the same instruction, and abort() raises its signal again;
        // a signal sent by a process is sent once more.
        ::sigaction(signal, &previous, nullptr);
        if (info != nullptr && info->si_code <= 0)
            ::raise(signal);
    }
    errno = savedErrno;
}

void installFatalHooks()
{
    if (hooksInstalled)
        return;
    hooksInstalled = true;
    std::atexit(&PrivateRuntimeDirectory::removeNow);
    struct sigaction action {};
    action.sa_sigaction = onFatalSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    for (std::size_t index = 0; index < kFatalSignals.size(); ++index)
        ::sigaction(kFatalSignals[index], &action, &previousFatal[index]);
}

[[noreturn]] void watch(int readEnd)
{
    // Out of the program's process group, so that a signal sent to the
    // group (a terminal's Ctrl+C, a killpg) leaves the watcher to clean up.
    ::setpgid(0, 0);
    ::prctl(PR_SET_NAME, "dedurovaz-watch");
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    for (const int signal : {SIGTERM, SIGINT, SIGHUP, SIGPIPE, SIGUSR1, SIGUSR2, SIGALRM})
        ::sigaction(signal, &ignore, nullptr);
    for (const int signal : kFatalSignals)
        ::sigaction(signal, &standard, nullptr);
    // The folder stays open in the watcher, so that its descriptors show
    // which folder it watches.
    const int folder = ::open(handlerPath, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    // Nothing else of the program's stays open in the watcher: not its
    // terminal or the pipes a caller reads its output from, nor its
    // connections.
    const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    for (int descriptor = 0; descriptor <= 2; ++descriptor) {
        if (descriptor == readEnd || descriptor == folder || descriptor == null)
            continue;
        if (null >= 0)
            ::dup2(null, descriptor);
        else
            ::close(descriptor);
    }
    for (int descriptor = 3; descriptor < 1024; ++descriptor) {
        if (descriptor != readEnd && descriptor != folder)
            ::close(descriptor);
    }
    ::close_range(1024, ~0U, 0);
    // The program never writes: the read returns when its end closes.
    char byte = 0;
    for (;;) {
        const ssize_t got = ::read(readEnd, &byte, 1);
        if (got == 0 || (got < 0 && errno != EINTR))
            break;
    }
    if (folder >= 0)
        emptyFolder(folder, 0);
    removeTree(handlerPath);
    ::_exit(0);
}

// Forks the watcher; 0 when it could not be made.
pid_t startWatcher(int &writeEnd)
{
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return 0;
    const pid_t child = ::fork();
    if (child == 0)
        watch(ends[0]);
    ::close(ends[0]);
    if (child < 0) {
        ::close(ends[1]);
        return 0;
    }
    writeEnd = ends[1];
    return child;
}

} // namespace

bool usableRuntimeDirectory(const char *path)
{
    struct stat status {};
    // Qt puts the permissions right itself where they are wrong.
    return path != nullptr && *path != '\0' && ::stat(path, &status) == 0 && S_ISDIR(status.st_mode) &&
           status.st_uid == ::geteuid() && ::access(path, W_OK | X_OK) == 0;
}

std::string temporaryDirectory()
{
    const char *given = std::getenv("TMPDIR");
    struct stat status {};
    if (given != nullptr && given[0] == '/' && ::stat(given, &status) == 0 && S_ISDIR(status.st_mode) &&
        ::access(given, W_OK | X_OK) == 0)
        return given;
    return P_tmpdir;
}

PrivateRuntimeDirectory::PrivateRuntimeDirectory()
{
    const char *given = std::getenv("XDG_RUNTIME_DIR");
    if (usableRuntimeDirectory(given) || current != nullptr)
        return;
    std::string pattern = temporaryDirectory();
    if (pattern.back() != '/')
        pattern += '/';
    pattern += ".dedurovaz-runtime-XXXXXX";
    if (pattern.size() >= sizeof handlerPath)
        return;
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    // mkdtemp makes the folder with permissions 0700, as Qt wants of it.
    if (::mkdtemp(name.data()) == nullptr)
        return;
    path_ = name.data();
    hadVariable_ = given != nullptr;
    if (hadVariable_)
        previousVariable_ = given;
    ::setenv("XDG_RUNTIME_DIR", path_.c_str(), 1);
    current = this;
    std::memcpy(handlerPath, path_.c_str(), path_.size() + 1);
    owner = ::getpid();
    handlerPathSet = 1;
    installFatalHooks();
    watcher_ = startWatcher(watcherPipe_);
}

PrivateRuntimeDirectory::~PrivateRuntimeDirectory()
{
    remove();
}

void PrivateRuntimeDirectory::removeNow()
{
    if (current != nullptr)
        current->remove();
}

void PrivateRuntimeDirectory::removeFromSignalHandler()
{
    if (ownedHere())
        removeTree(handlerPath);
}

void PrivateRuntimeDirectory::remove()
{
    if (path_.empty() || owner != ::getpid())
        return;
    current = nullptr;
    handlerPathSet = 0;
    removeTree(path_.c_str());
    if (hadVariable_)
        ::setenv("XDG_RUNTIME_DIR", previousVariable_.c_str(), 1);
    else
        ::unsetenv("XDG_RUNTIME_DIR");
    path_.clear();
    if (watcher_ > 0) {
        // The folder is gone already: the watcher has nothing left to do.
        ::close(watcherPipe_);
        ::kill(watcher_, SIGKILL);
        while (::waitpid(watcher_, nullptr, 0) < 0 && errno == EINTR) {
        }
        watcher_ = 0;
        watcherPipe_ = -1;
    }
}

} // namespace dedurovaz
