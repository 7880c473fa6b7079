/*
 * Checks that a name has one holder at a time, within a process and across two, and comes free
 * when that holder is destroyed or killed. A successful take fills the caller's optional, and the
 * claim then lives as long as that object or the one it is moved into.
 */
#include "platform/runtime/session_claim.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

namespace dedurovaz {
namespace {

using Outcome = SessionClaim::Outcome;

// A name no other run of the test uses at the same time.
std::string nameOf(const char *what) { return std::string("test-") + what + "-" + std::to_string(getpid()); }

TEST(SessionClaim, OneHolderAtATimeAndFreeAgainWhenItGoes)
{
    const std::string name = nameOf("one");
    std::optional<SessionClaim> first, second, other;
    ASSERT_EQ(SessionClaim::take(name, first), Outcome::Taken);
    EXPECT_TRUE(first.has_value());
    EXPECT_EQ(SessionClaim::take(name, second), Outcome::HeldElsewhere);
    EXPECT_FALSE(second.has_value());
    EXPECT_EQ(SessionClaim::take(name + "-other", other), Outcome::Taken) << "another name is another claim";

    // The optional still contains the moved-from object, so the reset runs its destructor, which
    // must not give up the name that moved now holds.
    SessionClaim moved = std::move(*first);
    first.reset();
    EXPECT_EQ(SessionClaim::take(name, second), Outcome::HeldElsewhere) << "a moved claim still holds";
    { SessionClaim gone = std::move(moved); }
    EXPECT_EQ(SessionClaim::take(name, second), Outcome::Taken);
}

// The claim's whole point: a process that dies without a word, by SIGKILL,
// leaves nothing that holds the name.
TEST(SessionClaim, AKilledHolderLeavesTheNameFree)
{
    const std::string name = nameOf("killed");
    int ready[2];
    // The child's byte says its take is over; without that wait the parent could claim the name
    // first.
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::optional<SessionClaim> held;
        const char answer = SessionClaim::take(name, held) == Outcome::Taken ? 'y' : 'n';
        (void)!write(ready[1], &answer, 1);
        pause();
        _exit(0);
    }
    // Were this write end left open, the read below would block for ever if the child died without
    // answering.
    close(ready[1]);
    char answer = 0;
    ASSERT_EQ(read(ready[0], &answer, 1), 1);
    close(ready[0]);
    EXPECT_EQ(answer, 'y');
    std::optional<SessionClaim> claim;
    EXPECT_EQ(SessionClaim::take(name, claim), Outcome::HeldElsewhere) << "another process holds it";
    kill(child, SIGKILL);
    int status = 0;
    // kill() may return before the child has ended, so it is reaped before the name is tried
    // again.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_EQ(SessionClaim::take(name, claim), Outcome::Taken);
}

} // namespace
} // namespace dedurovaz
