#include "platform/runtime/termination_signals.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace dedurovaz {
namespace {

void (*handlerOf(int signal))(int)
{
    struct sigaction now {};
    ::sigaction(signal, nullptr, &now);
    return now.sa_handler;
}

bool wokenUp()
{
    pollfd wake{TerminationSignals::wakeUpDescriptor(), POLLIN, 0};
    return ::poll(&wake, 1, 0) == 1;
}

// Each signal is only noted, a signal ignored from the start stays ignored
// (as nohup leaves SIGHUP), and releasing puts the defaults back.
TEST(TerminationSignals, NotedNotFatalAndIgnoredOnesStayIgnored)
{
    std::signal(SIGHUP, SIG_IGN);
    ASSERT_TRUE(TerminationSignals::catchAll());
    EXPECT_EQ(handlerOf(SIGHUP), SIG_IGN);
    for (const int signal : {SIGTERM, SIGINT, SIGPIPE, SIGUSR1, SIGUSR2, SIGALRM}) {
        SCOPED_TRACE(signal);
        EXPECT_NE(handlerOf(signal), SIG_DFL);
        TerminationSignals::drainWakeUps();
        ASSERT_EQ(std::raise(signal), 0);
        EXPECT_TRUE(TerminationSignals::requested());
        EXPECT_TRUE(wokenUp());
        TerminationSignals::drainWakeUps();
        EXPECT_FALSE(wokenUp());
    }
    TerminationSignals::release();
    EXPECT_FALSE(TerminationSignals::caught());
    EXPECT_EQ(handlerOf(SIGTERM), SIG_DFL);
    EXPECT_EQ(handlerOf(SIGHUP), SIG_IGN);
    std::signal(SIGHUP, SIG_DFL);
}

// The handler runs between any two instructions: whatever it interrupted
// must find errno as it left it, also when the handler's own write fails
// because the pipe is full.
TEST(TerminationSignals, TheHandlerLeavesErrnoAsItWas)
{
    ASSERT_TRUE(TerminationSignals::catchAll());
    const int capacity = ::fcntl(TerminationSignals::wakeUpDescriptor(), F_GETPIPE_SZ);
    ASSERT_GT(capacity, 0);
    for (const bool full : {false, true}) {
        SCOPED_TRACE(full ? "pipe full" : "pipe empty");
        TerminationSignals::drainWakeUps();
        for (int signal = 0; full && signal <= capacity; ++signal)
            std::raise(SIGUSR1);
        errno = EDOM;
        std::raise(SIGTERM);
        EXPECT_EQ(errno, EDOM);
    }
    TerminationSignals::drainWakeUps();
    TerminationSignals::release();
}

int finalStepPipe = -1;
void writeFinalStep()
{
    const char byte = 'f';
    [[maybe_unused]] const ssize_t written = ::write(finalStepPipe, &byte, 1);
}

// A child that catches the signals with the last resort armed, receives
// one, and then never comes back to look at it: it waits in pause() for
// ever, as a program does that is blocked inside a library. The last
// resort ends it with status 0 once the limit is over, after the final
// step. A SIGALRM sent by a process is a request like the others, not the
// timer's expiry: that child goes on to end by itself, with status 7.
TEST(TerminationSignals, TheLastResortEndsAProcessThatNeverComesBack)
{
    struct Case {
        const char *name;
        int signal;
        std::chrono::nanoseconds limit;
        int status;
        bool finalStep;
    };
    const Case cases[] = {
        {"SIGTERM, then blocked for ever", SIGTERM, std::chrono::milliseconds(1), 0, true},
        {"SIGINT, then blocked for ever", SIGINT, std::chrono::milliseconds(1), 0, true},
        {"a SIGALRM from a process", SIGALRM, std::chrono::hours(1), 7, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        int ends[2];
        ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(ends[0]);
            finalStepPipe = ends[1];
            if (!TerminationSignals::catchAll() || !TerminationSignals::endWithin(c.limit, &writeFinalStep))
                ::_exit(3);
            ::kill(::getpid(), c.signal);
            if (!TerminationSignals::requested())
                ::_exit(4);
            if (c.signal == SIGALRM)
                ::_exit(7);
            for (;;)
                ::pause();
        }
        ::close(ends[1]);
        int status = -1;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), c.status);
        char byte = 0;
        EXPECT_EQ(::read(ends[0], &byte, 1) == 1, c.finalStep);
        ::close(ends[0]);
    }
}

} // namespace
} // namespace dedurovaz
