// The command line read before any QApplication exists: no QApplication is
// created in this test, as the program has none at that moment either.
#include "app/command_line.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace dedurovaz {
namespace {

const DisplayEnvironment kX11{{}, QStringLiteral(":0"), {}};
const DisplayEnvironment kWayland{{}, {}, QStringLiteral("wayland-0")};
const DisplayEnvironment kPlatformOnly{QStringLiteral("offscreen"), {}, {}};
const DisplayEnvironment kNone{};

using Action = CommandLineAnswer::Action;

TEST(CommandLineTest, Answers)
{
    describeApplication();
    struct Case {
        const char *name;
        QStringList arguments;
        DisplayEnvironment environment;
        Action action;
        int status;
        const char *output; // a part of standard output; nullptr for none
        const char *error;  // a part of the error line; nullptr for none
    };
    const Case cases[] = {
        {"no arguments, X11", {"dedurovaz"}, kX11, Action::Run, 0, nullptr, nullptr},
        {"no arguments, Wayland", {"dedurovaz"}, kWayland, Action::Run, 0, nullptr, nullptr},
        {"no arguments, a platform named", {"dedurovaz"}, kPlatformOnly, Action::Run, 0, nullptr, nullptr},
        {"no display at all", {"dedurovaz"}, kNone, Action::Exit, kNoDisplayStatus, nullptr, "no display"},
        {"--help without a display", {"dedurovaz", "--help"}, kNone, Action::Exit, 0, "Usage: dedurovaz [options]",
         nullptr},
        {"-h", {"dedurovaz", "-h"}, kX11, Action::Exit, 0, "--version", nullptr},
        {"--help-all", {"dedurovaz", "--help-all"}, kNone, Action::Exit, 0, "-platform", nullptr},
        {"--version without a display", {"dedurovaz", "--version"}, kNone, Action::Exit, 0, "dedurovaz 0.", nullptr},
        {"-v", {"dedurovaz", "-v"}, kX11, Action::Exit, 0, "dedurovaz 0.", nullptr},
        {"help wins over version", {"dedurovaz", "--version", "--help"}, kX11, Action::Exit, 0, "Usage:", nullptr},
        {"unknown long option", {"dedurovaz", "--bogus"}, kX11, Action::Exit, kUsageStatus, nullptr,
         "Unknown option 'bogus'"},
        {"unknown option without a display", {"dedurovaz", "--bogus"}, kNone, Action::Exit, kUsageStatus, nullptr,
         "bogus"},
        {"short options do not combine", {"dedurovaz", "-hv"}, kX11, Action::Exit, kUsageStatus, nullptr, "'hv'"},
        {"an argument", {"dedurovaz", "figures.txt"}, kX11, Action::Exit, kUsageStatus, nullptr, "'figures.txt'"},
        {"a Qt option with its value", {"dedurovaz", "-platform", "offscreen"}, kNone, Action::Run, 0, nullptr,
         nullptr},
        {"a display named on the command line", {"dedurovaz", "-display", ":1"}, kNone, Action::Run, 0, nullptr,
         nullptr},
        {"a Qt option with =", {"dedurovaz", "--style=Fusion"}, kX11, Action::Run, 0, nullptr, nullptr},
        {"a Qt flag", {"dedurovaz", "-reverse"}, kX11, Action::Run, 0, nullptr, nullptr},
        {"a Qt option without its value", {"dedurovaz", "-style"}, kX11, Action::Exit, kUsageStatus, nullptr,
         "style"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const CommandLineAnswer answer = readCommandLine(c.arguments, c.environment);
        EXPECT_EQ(answer.action, c.action);
        EXPECT_EQ(answer.status, c.status);
        if (c.output)
            EXPECT_TRUE(answer.output.contains(QString::fromLatin1(c.output))) << answer.output.toStdString();
        else
            EXPECT_TRUE(answer.output.isEmpty()) << answer.output.toStdString();
        if (c.error) {
            EXPECT_TRUE(answer.error.contains(QString::fromLatin1(c.error))) << answer.error.toStdString();
            EXPECT_TRUE(answer.error.startsWith(QStringLiteral("dedurovaz: "))) << answer.error.toStdString();
            EXPECT_FALSE(answer.error.contains(QLatin1Char('\n'))) << "one line: " << answer.error.toStdString();
        } else {
            EXPECT_TRUE(answer.error.isEmpty()) << answer.error.toStdString();
        }
    }
}

TEST(CommandLineTest, DescribesTheApplication)
{
    describeApplication();
    EXPECT_EQ(QCoreApplication::applicationName(), QStringLiteral("dedurovaz"));
    EXPECT_EQ(QCoreApplication::applicationVersion(), QStringLiteral(DEDUROVAZ_VERSION));
    const CommandLineAnswer answer = readCommandLine({QStringLiteral("dedurovaz"), QStringLiteral("--version")}, kX11);
    EXPECT_EQ(answer.output, QStringLiteral("dedurovaz " DEDUROVAZ_VERSION));
}

} // namespace
} // namespace dedurovaz
