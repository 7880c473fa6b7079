#include "platform/runtime/termination_signals.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <ctime>

#include <fcntl.h>
#include <unistd.h>

namespace dedurovaz {

namespace {

constexpr std::array kSignals{SIGTERM, SIGINT, SIGHUP, SIGPIPE, SIGUSR1, SIGUSR2, SIGALRM};

volatile std::sig_atomic_t writeEnd = -1;
volatile std::sig_atomic_t signalled = 0;
int readEnd = -1;

// The last resort: a timer made before anything can run out, started by
// the first signal, whose expiry ends the process from the handler.
timer_t deadlineTimer{};
volatile std::sig_atomic_t deadlineArmed = 0;
volatile std::sig_atomic_t deadlineStarted = 0;
long deadlineNanoseconds = 0;
void (*finalStep)() = nullptr;

constexpr char kLastResortLine[] =
    "dedurovaz: still running a while after the signal to end; ending at once\n";

[[noreturn]] void endAtOnce()
{
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, kLastResortLine, sizeof kLastResortLine - 1);
    if (finalStep != nullptr)
        finalStep();
    ::_exit(0);
}

extern "C" void onSignal(int, siginfo_t *info, void *)
{
    // Whatever the handler interrupted sees its own errno afterwards.
    const int savedErrno = errno;
    if (deadlineArmed != 0 && info != nullptr && info->si_code == SI_TIMER)
        endAtOnce();
    signalled = 1;
    const int fd = writeEnd;
    if (fd >= 0) {
        const char byte = 1;
        // A full pipe already holds a wake-up; nothing is lost by dropping this one.
        [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
    }
    if (deadlineArmed != 0 && deadlineStarted == 0) {
        deadlineStarted = 1;
        itimerspec expiry{};
        expiry.it_value.tv_sec = deadlineNanoseconds / 1'000'000'000;
        expiry.it_value.tv_nsec = deadlineNanoseconds % 1'000'000'000;
        ::timer_settime(deadlineTimer, 0, &expiry, nullptr);
    }
    errno = savedErrno;
}

// A signal that whoever started the program set to be ignored (nohup does
// so with SIGHUP) stays ignored.
void setHandlers(bool catching)
{
    struct sigaction action {};
    if (catching)
        action.sa_sigaction = onSignal;
    else
        action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART | (catching ? SA_SIGINFO : 0);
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
    setHandlers(true);
    // A signal blocked by whoever started the program would wait unseen.
    sigset_t wanted;
    sigemptyset(&wanted);
    for (const int signal : kSignals)
        sigaddset(&wanted, signal);
    ::sigprocmask(SIG_UNBLOCK, &wanted, nullptr);
    return true;
}

bool TerminationSignals::endWithin(std::chrono::nanoseconds limit, void (*step)())
{
    if (deadlineArmed != 0)
        return true;
    sigevent event{};
    event.sigev_notify = SIGEV_SIGNAL;
    event.sigev_signo = SIGALRM;
    if (::timer_create(CLOCK_MONOTONIC, &event, &deadlineTimer) != 0)
        return false;
    deadlineNanoseconds = static_cast<long>(limit.count());
    finalStep = step;
    deadlineArmed = 1;
    return true;
}

void TerminationSignals::release()
{
    if (!caught())
        return;
    setHandlers(false);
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
