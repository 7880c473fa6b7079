/*
 * Raises real signals in the test process and checks that SignalCloser acts on them only once the
 * event loop runs, by closing windows or emitting received. A closer must be active before each
 * raise, since the default action of these signals would end the test program.
 */
#include "platform/widgets/signal_closer.h"

#include <csignal>

#include <QCoreApplication>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace dedurovaz {
namespace {

TEST(SignalCloser, EachSignalClosesTheWindowsFromTheEventLoop)
{
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal);
        QWidget window;
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        {
            // A new closer for each signal also shows that destroying one lets the next become
            // active.
            SignalCloser closer;
            ASSERT_TRUE(closer.active());
            ASSERT_EQ(std::raise(signal), 0);
            EXPECT_TRUE(window.isVisible()) << "nothing happens inside the handler";
            // The limit of ten turns makes a lost signal fail the test instead of hanging it.
            for (int turn = 0; turn < 10 && window.isVisible(); ++turn)
                QCoreApplication::processEvents();
            EXPECT_FALSE(window.isVisible());
        }
    }
}

TEST(SignalCloser, TellsAProgramWithoutWindows)
{
    SignalCloser closer;
    ASSERT_TRUE(closer.active());
    int received = 0;
    QObject::connect(&closer, &SignalCloser::received, [&received] { ++received; });
    ASSERT_EQ(std::raise(SIGTERM), 0);
    EXPECT_EQ(received, 0) << "nothing happens inside the handler";
    for (int turn = 0; turn < 10 && received == 0; ++turn)
        QCoreApplication::processEvents();
    EXPECT_EQ(received, 1);
}

TEST(SignalCloser, OneAtATimeAndTheDefaultsComeBack)
{
    SignalCloser first;
    EXPECT_TRUE(first.active());
    SignalCloser second;
    EXPECT_FALSE(second.active()) << "a second closer would share the first's pipe";
    struct sigaction now {};
    ASSERT_EQ(::sigaction(SIGTERM, nullptr, &now), 0);
    EXPECT_NE(now.sa_handler, SIG_DFL);
    {
        // Built and destroyed while first is still active, so its destructor must not restore the
        // default handlers.
        SignalCloser scoped;
    }
    ASSERT_EQ(::sigaction(SIGTERM, nullptr, &now), 0);
    EXPECT_NE(now.sa_handler, SIG_DFL) << "an inactive closer leaves the handlers alone";
}

} // namespace
} // namespace dedurovaz
