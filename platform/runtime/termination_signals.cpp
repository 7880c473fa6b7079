#include "platform/runtime/termination_signals.h"

#include <array>
#include <csignal>

#include <fcntl.h>
#include <unistd.h>

namespace dedurovaz {

namespace {

constexpr std::array kSignals{SIGTERM, SIGINT, SIGHUP, SIGPIPE, SIGUSR1, SIGUSR2, SIGALRM};

volatile std::sig_atomic_t writeEnd = -1;
volatile std::sig_atomic_t signalled = 0;
int readEnd = -1;

extern "C" void onSignal(int)
{
    signalled = 1;
    const int fd = writeEnd;
    if (fd >= 0) {
        const char byte = 1;
        // A full pipe already holds a wake-up; nothing is lost by dropping this one.
        [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
    }
}

// A signal that whoever started the program set to be ignored (nohup does
// so with SIGHUP) stays ignored.
void setHandlers(void (*handler)(int))
{
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : kSignals) {
        struct sigaction now {};
        if (::sigaction(signal, nullptr, &now) == 0 && now.sa_handler == SIG_IGN)
            continue;
        ::sigaction(signal, &action, nullptr);
    }
}

} // namespace

bool TerminationSignals::catchAll()
{
    if (caught())
        return true;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    readEnd = fds[0];
    writeEnd = fds[1];
    signalled = 0;
    setHandlers(onSignal);
    // A signal blocked by whoever started the program would wait unseen.
    sigset_t wanted;
    sigemptyset(&wanted);
    for (const int signal : kSignals)
        sigaddset(&wanted, signal);
    ::sigprocmask(SIG_UNBLOCK, &wanted, nullptr);
    return true;
}

void TerminationSignals::release()
{
    if (!caught())
        return;
    setHandlers(SIG_DFL);
    const int fds[2] = {readEnd, static_cast<int>(writeEnd)};
    writeEnd = -1;
    readEnd = -1;
    ::close(fds[0]);
    ::close(fds[1]);
}

bool TerminationSignals::caught()
{
    return readEnd >= 0;
}

bool TerminationSignals::requested()
{
    return signalled != 0;
}

int TerminationSignals::wakeUpDescriptor()
{
    return readEnd;
}

void TerminationSignals::drainWakeUps()
{
    char bytes[64];
    while (readEnd >= 0 && ::read(readEnd, bytes, sizeof bytes) > 0) {
    }
}

} // namespace dedurovaz
