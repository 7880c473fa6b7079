#include "platform/runtime/termination_signals.h"

#include <gtest/gtest.h>

#include <csignal>

#include <poll.h>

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

} // namespace
} // namespace dedurovaz
