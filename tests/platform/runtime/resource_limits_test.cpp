#include "platform/runtime/resource_limits.h"

#include <string>

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace dedurovaz {
namespace {

// In a child, as the limits cannot be raised again once lowered: a soft
// limit below what the toolkit needs is raised where the hard limit allows,
// and is named in the one line otherwise. The child's exit status says
// what it found: 0 as expected, 2 a wrong answer, 3 the limit not raised.
TEST(ResourceLimits, TooFewDescriptorsAreRaisedOrNamed)
{
    struct Case {
        const char *name;
        rlim_t soft;
        rlim_t hard;
        bool enough;
    };
    const Case cases[] = {
        {"soft 10 under a hard 4096", 10, 4096, true},
        {"soft and hard 8", 8, 8, false},
        {"soft and hard 11", 11, 11, false},
        {"soft and hard 1024", 1024, 1024, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        rlimit now{};
        ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &now), 0);
        // A hard limit above this process's own cannot be given.
        if (now.rlim_max != RLIM_INFINITY && c.hard > now.rlim_max)
            continue;
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const rlimit given{c.soft, c.hard};
            if (::setrlimit(RLIMIT_NOFILE, &given) != 0)
                ::_exit(4);
            const std::optional<std::string> shortage = descriptorShortage();
            if (shortage.has_value() == c.enough)
                ::_exit(2);
            if (shortage && (shortage->find("ulimit -n") == std::string::npos ||
                             shortage->find(std::to_string(c.soft)) == std::string::npos))
                ::_exit(2);
            rlimit after{};
            ::getrlimit(RLIMIT_NOFILE, &after);
            if (c.enough && after.rlim_cur < static_cast<rlim_t>(kDescriptorsNeeded))
                ::_exit(3);
            ::_exit(0);
        }
        int status = -1;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
}

TEST(ResourceLimits, ThreadsThatCanBeMadeAreNotAShortage)
{
    EXPECT_EQ(threadShortage(), std::nullopt);
    EXPECT_EQ(toolkitShortage(), std::nullopt);
}

} // namespace
} // namespace dedurovaz
