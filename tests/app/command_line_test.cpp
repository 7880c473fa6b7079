// The command line read before any QApplication exists: no QApplication is
// created in this test, as the program has none at that moment either.
#include "app/command_line.h"

#include <gtest/gtest.h>

namespace dedurovaz {
namespace {

// The four fields are filled by position: the platform named for Qt, the X display, the Wayland
// display, and the window ID from XSCREENSAVER_WINDOW. All are given as strings, so swapping two
// fields in the struct would still compile and would change what every constant here means.
const DisplayEnvironment kX11{{}, QStringLiteral(":0"), {}, {}};
const DisplayEnvironment kWayland{{}, {}, QStringLiteral("wayland-0"), {}};
// A named platform is enough for a plain start, with neither display set.
const DisplayEnvironment kPlatformOnly{QStringLiteral("offscreen"), {}, {}, {}};
const DisplayEnvironment kSaver{{}, QStringLiteral(":0"), {}, QStringLiteral("0x2e00007")};
// The same window as in kSaver, since 0x2e00007 is 46 * 1048576 + 7 = 48234503.
const DisplayEnvironment kSaverInDecimal{{}, QStringLiteral(":0"), {}, QStringLiteral("48234503")};
// Only the last character is no hex digit, so a reader that stopped at the first bad character
// would wrongly accept 0x2e0000.
const DisplayEnvironment kSaverBroken{{}, QStringLiteral(":0"), {}, QStringLiteral("0x2e0000g")};
// A plain start is refused here, yet help, version, a recording, and a platform or display named
// among the arguments must still get through.
const DisplayEnvironment kNone{};

using Action = CommandLineAnswer::Action;

// Each row is one start of the program with its expected action, exit status and parts of the two
// texts. Together the rows fix which answer wins: an unknown option or a stray argument beats
// --help and --version, help beats version, and both beat a missing display. A bad argument is
// likewise reported before the missing display, so "--bogus" with kNone gives kUsageStatus and not
// kNoDisplayStatus.
TEST(CommandLineTest, Answers)
{
    struct Case {
        const char *name;
        // The first entry is the program's own name, as in argv, and is not judged as an argument.
        QStringList arguments;
        DisplayEnvironment environment;
        Action action;
        // Compared for rows that run as well; they all expect 0.
        int status;
        const char *output; // a part of standard output; nullptr for none
        const char *error;  // a part of the error line; nullptr for none
    };
    // The bad numbers sit close to their limits: 0 and 1000 for 1 to 999 seconds, 31 for 1 to 30
    // figures, 18446744073709551616 (2 to the 64th) for the seed and 0x100000000 (2 to the 32nd)
    // for the window ID. The last two come again behind zeros, so neither counting digits nor
    // skipping zeros may let them through. A single dash also starts a long name, as in -platform,
    // which is why "-hv" is one unknown option 'hv'. The "-1" after -figures must be taken as its
    // value, not as an option.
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
        // The show's options: each bad value names its option and range.
        {"--window-id without its value", {"dedurovaz", "--window-id"}, kX11, Action::Exit, kUsageStatus, nullptr,
         "window-id"},
        {"--window-id 0", {"dedurovaz", "--window-id", "0"}, kX11, Action::Exit, kUsageStatus, nullptr,
         "--window-id takes an X11 window ID, in hex (0x1 to 0xffffffff) or decimal (1 to 4294967295), not '0'"},
        {"--window-id in octal", {"dedurovaz", "-window-id", "0o17"}, kX11, Action::Exit, kUsageStatus, nullptr,
         "not '0o17'"},
        {"--window-id beyond 32 bits", {"dedurovaz", "--window-id", "0x100000000"}, kX11, Action::Exit,
         kUsageStatus, nullptr, "0xffffffff"},
        {"--window-id 0x alone", {"dedurovaz", "--window-id", "0x"}, kX11, Action::Exit, kUsageStatus, nullptr,
         "not '0x'"},
        {"--window-id in other digits", {"dedurovaz", "--window-id", "0x\u0661\u0662"}, kX11, Action::Exit,
         kUsageStatus, nullptr, "--window-id takes"},
        {"--window-id with a sign", {"dedurovaz", "--window-id", "+12"}, kX11, Action::Exit, kUsageStatus, nullptr,
         "not '+12'"},
        {"--seconds 0", {"dedurovaz", "--root", "--seconds", "0"}, kX11, Action::Exit, kUsageStatus, nullptr,
         "--seconds takes a whole number from 1 to 999, not '0'"},
        {"--seconds 1000", {"dedurovaz", "--fullscreen", "--seconds=1000"}, kWayland, Action::Exit, kUsageStatus,
         nullptr, "from 1 to 999, not '1000'"},
        {"--seconds a word", {"dedurovaz", "--fullscreen", "--seconds", "ten"}, kX11, Action::Exit, kUsageStatus,
         nullptr, "--seconds takes"},
        {"--figures 31", {"dedurovaz", "--fullscreen", "--figures", "31"}, kX11, Action::Exit, kUsageStatus,
         nullptr, "--figures takes a whole number from 1 to 30, not '31'"},
        {"--figures -1", {"dedurovaz", "-root", "-figures", "-1"}, kX11, Action::Exit, kUsageStatus, nullptr,
         "from 1 to 30, not '-1'"},
        {"--seed beyond 64 bits", {"dedurovaz", "--root", "--seed", "18446744073709551616"}, kX11, Action::Exit,
         kUsageStatus, nullptr, "--seed takes a whole number from 0 to 18446744073709551615"},
        {"a full screen and a foreign window", {"dedurovaz", "--root", "--fullscreen"}, kX11, Action::Exit,
         kUsageStatus, nullptr, "--fullscreen goes without --window-id and --root"},
        {"a full screen in a window ID", {"dedurovaz", "--fullscreen", "--window-id", "7"}, kX11, Action::Exit,
         kUsageStatus, nullptr, "--fullscreen goes without"},
        {"a show's setting without a show", {"dedurovaz", "--seconds", "5"}, kX11, Action::Exit, kUsageStatus,
         nullptr, "--seconds is for the show"},
        {"a show's flag without a show", {"dedurovaz", "--no-dilate"}, kX11, Action::Exit, kUsageStatus, nullptr,
         "--no-dilate is for the show"},
        {"--root with a broken variable", {"dedurovaz", "--root"}, kSaverBroken, Action::Exit, kUsageStatus,
         nullptr, "XSCREENSAVER_WINDOW set to '0x2e0000g'"},
        {"--root without an X display", {"dedurovaz", "--root"}, kWayland, Action::Exit, kNoDisplayStatus, nullptr,
         "--root draws into an X11 window, and DISPLAY is not set"},
        {"--fullscreen on Wayland", {"dedurovaz", "--fullscreen"}, kWayland, Action::Run, 0, nullptr, nullptr},
        {"--help lists the show", {"dedurovaz", "--help"}, kNone, Action::Exit, 0, "--no-movement", nullptr},
        // A foreign window is an X11 window, whatever platform is named.
        {"--root on the Wayland platform", {"dedurovaz", "-platform", "wayland", "--root"}, kX11, Action::Exit,
         kNoDisplayStatus, nullptr, "--root draws into an X11 window and needs X11 (Qt's platform xcb), not the "
                                    "platform 'wayland'"},
        {"--window-id on the offscreen platform", {"dedurovaz", "--window-id", "0x10", "--platform=offscreen"}, kX11,
         Action::Exit, kNoDisplayStatus, nullptr, "--window-id draws into an X11 window and needs X11"},
        {"--root on a platform with options", {"dedurovaz", "-platform", "wayland:nodecorations", "-root"}, kX11,
         Action::Exit, kNoDisplayStatus, nullptr, "not the platform 'wayland'"},
        // Values echoed in the line come out on one line and readable.
        {"a line end in a value", {"dedurovaz", "--root", "--seconds", "5\n6"}, kX11, Action::Exit, kUsageStatus,
         nullptr, "not '5\\n6'"},
        {"an escape sequence in a value", {"dedurovaz", "--window-id", "\x1b[2J\x1b]0;owned\x07"}, kX11,
         Action::Exit, kUsageStatus, nullptr, "not '\\x1b[2J\\x1b]0;owned\\x07'"},
        {"a direction override in an argument", {"dedurovaz", "abc\u202Etxt.exe"}, kX11, Action::Exit,
         kUsageStatus, nullptr, "unexpected argument 'abc\\u202etxt.exe'"},
        {"an escape sequence in an unknown option", {"dedurovaz", "--\x1b[31mred"}, kX11, Action::Exit,
         kUsageStatus, nullptr, "Unknown option '\\x1b[31mred'"},
        {"a line end in the saver's variable", {"dedurovaz", "--root"},
         DisplayEnvironment{{}, QStringLiteral(":0"), {}, QStringLiteral("0x10\nrm")}, Action::Exit, kUsageStatus,
         nullptr, "XSCREENSAVER_WINDOW set to '0x10\\nrm'"},
        {"a long value is cut", {"dedurovaz", "--root", "--figures", QString(128 * 1024, QLatin1Char('7'))}, kX11,
         Action::Exit, kUsageStatus, nullptr,
         "not '7777777777777777777777777777777777777777777777777777777777777777...'"},
        {"a long unknown option is cut", {"dedurovaz", "--" + QString(128 * 1024, QLatin1Char('x'))}, kX11,
         Action::Exit, kUsageStatus, nullptr, "xxx..."},
        {"a long argument is cut", {"dedurovaz", QString(128 * 1024, QLatin1Char('f'))}, kX11, Action::Exit,
         kUsageStatus, nullptr, "fff...'"},
        // Leading zeros count for nothing, in every option alike.
        {"--seconds 0000", {"dedurovaz", "--root", "--seconds", "0000"}, kX11, Action::Exit, kUsageStatus, nullptr,
         "from 1 to 999, not '0000'"},
        {"--seed past 64 bits behind zeros", {"dedurovaz", "--root", "--seed", "000018446744073709551616"}, kX11,
         Action::Exit, kUsageStatus, nullptr, "--seed takes a whole number"},
        {"--window-id 0 in hex behind zeros", {"dedurovaz", "--window-id", "0x00000000000"}, kX11, Action::Exit,
         kUsageStatus, nullptr, "--window-id takes"},
        {"--window-id past 32 bits behind zeros", {"dedurovaz", "--window-id", "0x000100000000"}, kX11,
         Action::Exit, kUsageStatus, nullptr, "--window-id takes"},
        // An argument that is no option is refused, whatever is asked with it.
        {"--version with an argument", {"dedurovaz", "--version", "extra"}, kNone, Action::Exit, kUsageStatus,
         nullptr, "unexpected argument 'extra'"},
        {"--help with an argument", {"dedurovaz", "--help", "extra"}, kX11, Action::Exit, kUsageStatus, nullptr,
         "unexpected argument 'extra'"},
        {"an argument before --help-all", {"dedurovaz", "extra", "--help-all"}, kX11, Action::Exit, kUsageStatus,
         nullptr, "unexpected argument 'extra'"},
        {"--help with an unknown option", {"dedurovaz", "--help", "--bogus"}, kX11, Action::Exit, kUsageStatus,
         nullptr, "Unknown option 'bogus'"},
        {"a recording's size of 0", {"dedurovaz", "--record", "a.webm", "--size", "0000x100"}, kNone, Action::Exit,
         kUsageStatus, nullptr, "--size takes a width and a height, as 1920x1080, not '0000x100'"},
        {"a line end in a recording's size", {"dedurovaz", "--record", "a.webm", "--size", "10x10\nx"}, kNone,
         Action::Exit, kUsageStatus, nullptr, "not '10x10\\nx'"},
        {"an escape in a recording's length", {"dedurovaz", "--record", "a.webm", "--duration", "\x1b[2J"}, kNone,
         Action::Exit, kUsageStatus, nullptr, "not '\\x1b[2J'"},
    };
    for (const Case &c : cases) {
        // Adds the row's name to each failure below, as the failing line is the same for all rows.
        SCOPED_TRACE(c.name);
        // The environment is passed in as a value, so a row can describe a display that the
        // machine running the test does not have.
        const CommandLineAnswer answer = readCommandLine(c.arguments, c.environment);
        EXPECT_EQ(answer.action, c.action);
        EXPECT_EQ(answer.status, c.status);
        // A null expectation is a check of its own: the text must then be empty, so help printed
        // on an error or a stray line on a normal start fails the row.
        if (c.output)
            EXPECT_TRUE(answer.output.contains(QString::fromLatin1(c.output))) << answer.output.toStdString();
        else
            EXPECT_TRUE(answer.output.isEmpty()) << answer.output.toStdString();
        // The expected part is looked for anywhere in the line, so the rows fix the telling words
        // and leave the rest of the sentence free. The checks after it hold for each error alike,
        // whatever the row is about.
        if (c.error) {
            EXPECT_TRUE(answer.error.contains(QString::fromLatin1(c.error))) << answer.error.toStdString();
            EXPECT_TRUE(answer.error.startsWith(QStringLiteral("dedurovaz: "))) << answer.error.toStdString();
            // Not even a closing line end is allowed, so whoever prints the line has to add it.
            // The rows with "5\n6" and "10x10\nx" would break this if the value were echoed as
            // given.
            EXPECT_FALSE(answer.error.contains(QLatin1Char('\n'))) << "one line: " << answer.error.toStdString();
            // The limit matters for the rows with values of 128 * 1024 = 131072 characters, which
            // have to be cut before they are put into the line.
            EXPECT_LE(answer.error.size(), 400) << "a readable line";
            // This c is a character and hides the row's c inside the loop. The category covers the
            // codes 0x00 to 0x1f and 0x7f to 0x9f. A direction override such as U+202E is a format
            // character and would pass here, so its row looks for the escaped spelling instead.
            for (const QChar c : answer.error)
                EXPECT_NE(c.category(), QChar::Other_Control) << "a control character " << int{c.unicode()};
        } else {
            // A start that succeeds must do so silently; a mere warning in the error text fails
            // the row.
            EXPECT_TRUE(answer.error.isEmpty()) << answer.error.toStdString();
        }
    }
}

// Checks what an accepted command line is turned into. The defaults are 30 seconds, 12 figures, a
// rotation step of 3, movement and dilation on, and no seed; a row departs from them only where
// its arguments say so, which shows that one option does not disturb another's value.
TEST(CommandLineTest, ParsedStarts)
{
    struct Case {
        const char *name;
        QStringList arguments;
        DisplayEnvironment environment;
        StartMode mode;
        // In a foreign window 0 stands for the root window, which is what --root gives when the
        // saver's variable is not set. This is unambiguous because "--window-id 0" is refused in
        // the test above. The window and full-screen rows expect 0 too, so the mode has to be read
        // along with it.
        std::uint32_t windowId;
        int seconds;
        int figures;
        // There is no separate switch for rotation: --no-rotation shows up as a step of 0.
        int rotationStep;
        bool movement;
        bool dilate;
        // Optional, so that "-seed 0" can be told from no seed at all. The 64-bit unsigned type is
        // needed for the largest accepted seed, 18446744073709551615.
        std::optional<std::uint64_t> seed;
    };
    // An ID given with --window-id wins over the variable, even next to --root: with kSaver
    // holding 0x2e00007, the preview row still expects 0x2c0000f. Hex and decimal spellings meet
    // in the same number, as 0x400001 is 4 * 1048576 + 1 = 4194305. A leading zero does not mean
    // octal, so "010" is 10 seconds and not 8. Only the part of a platform's name before the colon
    // counts, so "xcb:nograb" is still X11 and may go with --root.
    const Case cases[] = {
        {"the design's window", {"dedurovaz"}, kX11, StartMode::Window, 0, 30, 12, 3, true, true, {}},
        {"a window ID in hex", {"dedurovaz", "--window-id", "0x400001"}, kX11, StartMode::ForeignWindow, 0x400001,
         30, 12, 3, true, true, {}},
        {"the saver's spelling, upper-case hex", {"dedurovaz", "-window-id", "0X2E0000A"}, kX11,
         StartMode::ForeignWindow, 0x2e0000a, 30, 12, 3, true, true, {}},
        {"a window ID in decimal, with =", {"dedurovaz", "--window-id=4194305"}, kX11, StartMode::ForeignWindow,
         4194305, 30, 12, 3, true, true, {}},
        {"the largest window ID", {"dedurovaz", "--window-id", "0xffffffff"}, kX11, StartMode::ForeignWindow,
         0xffffffff, 30, 12, 3, true, true, {}},
        {"--root without the variable: the root window", {"dedurovaz", "--root"}, kX11, StartMode::ForeignWindow,
         0, 30, 12, 3, true, true, {}},
        {"-root with the variable", {"dedurovaz", "-root"}, kSaver, StartMode::ForeignWindow, 0x2e00007, 30, 12, 3,
         true, true, {}},
        {"the variable in decimal", {"dedurovaz", "--root"}, kSaverInDecimal, StartMode::ForeignWindow, 48234503,
         30, 12, 3, true, true, {}},
        {"a saver's preview: its command with --window-id added",
         {"dedurovaz", "--root", "--seconds", "5", "--window-id", "0x2c0000f"}, kSaver, StartMode::ForeignWindow,
         0x2c0000f, 5, 12, 3, true, true, {}},
        {"--window-id wins over the variable", {"dedurovaz", "--window-id", "0x10"}, kSaver,
         StartMode::ForeignWindow, 0x10, 30, 12, 3, true, true, {}},
        {"--fullscreen with every setting",
         {"dedurovaz", "--fullscreen", "--seconds", "999", "--figures", "30", "--no-rotation", "--no-movement",
          "--no-dilate", "--seed", "18446744073709551615"},
         kWayland, StartMode::FullScreen, 0, 999, 30, 0, false, false, 18446744073709551615ULL},
        {"the lowest values", {"dedurovaz", "-root", "-seconds", "1", "-figures", "1", "-seed", "0"}, kX11,
         StartMode::ForeignWindow, 0, 1, 1, 3, true, true, 0},
        {"leading zeros are decimal", {"dedurovaz", "--root", "--seconds", "010"}, kX11, StartMode::ForeignWindow,
         0, 10, 12, 3, true, true, {}},
        {"leading zeros in every number",
         {"dedurovaz", "--root", "--seconds", "0005", "--figures", "00030", "--seed", "000000000000000000001"}, kX11,
         StartMode::ForeignWindow, 0, 5, 30, 3, true, true, 1},
        {"the largest seed behind zeros", {"dedurovaz", "--fullscreen", "--seed", "0000018446744073709551615"}, kX11,
         StartMode::FullScreen, 0, 30, 12, 3, true, true, 18446744073709551615ULL},
        {"a window ID in hex behind zeros", {"dedurovaz", "--window-id", "0x0000000000400001"}, kX11,
         StartMode::ForeignWindow, 0x400001, 30, 12, 3, true, true, {}},
        {"a window ID in decimal behind zeros", {"dedurovaz", "--window-id", "000000000004194305"}, kX11,
         StartMode::ForeignWindow, 4194305, 30, 12, 3, true, true, {}},
        {"the saver's variable behind zeros", {"dedurovaz", "--root"},
         DisplayEnvironment{{}, QStringLiteral(":0"), {}, QStringLiteral("0x000000002e00007")},
         StartMode::ForeignWindow, 0x2e00007, 30, 12, 3, true, true, {}},
        {"--root on X11's platform with its options", {"dedurovaz", "-platform", "xcb:nograb", "--root"}, kX11,
         StartMode::ForeignWindow, 0, 30, 12, 3, true, true, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const CommandLineAnswer answer = readCommandLine(c.arguments, c.environment);
        // Ends the whole test when a row is refused, since there is then no start to compare; the
        // rows after it are not tried.
        ASSERT_EQ(answer.action, Action::Run) << answer.error.toStdString();
        const ProgramStart &start = answer.start;
        EXPECT_EQ(start.mode, c.mode);
        EXPECT_EQ(start.windowId, c.windowId);
        EXPECT_EQ(start.show.setSeconds, c.seconds);
        EXPECT_EQ(start.show.settings.figs, c.figures);
        EXPECT_EQ(start.show.settings.rotationStep, c.rotationStep);
        EXPECT_EQ(start.show.settings.movement, c.movement);
        EXPECT_EQ(start.show.settings.dilate, c.dilate);
        // Not a column of the table because it is the same for every row, the plain window's start
        // included.
        EXPECT_FALSE(start.show.settings.manual);
        // Two empty optionals are equal, while an empty one differs from every value, 0 included,
        // so a seed made up during parsing would be noticed here.
        EXPECT_EQ(start.show.seed, c.seed);
    }
}

// Covers the numbers of a recording, which have forms of their own: two whole numbers joined by
// "x", and a length that may have a fraction. Bad forms, such as "0000x100", are among the rows of
// the first test.
TEST(CommandLineTest, ARecordingsNumbersTakeLeadingZerosAsTheShowsDo)
{
    struct Case {
        const char *name;
        QStringList arguments;
        int width, height;
        double seconds;
    };
    // Zeros in front are dropped on each side of the "x" by itself: "00000000000640x000360" gives
    // 640 and 360, and "0000000002.50" gives 2.5. The last row leaves out --size and so checks the
    // default width and height, taken from the constants so that it follows a change to them.
    const Case cases[] = {
        {"plain", {"dedurovaz", "--record", "a.webm", "--size", "640x360", "--duration", "2.5"}, 640, 360, 2.5},
        {"leading zeros",
         {"dedurovaz", "--record", "a.webm", "--size", "00000000000640x000360", "--duration", "0000000002.50"}, 640,
         360, 2.5},
        {"a fraction below one", {"dedurovaz", "--record", "a.webm", "--duration", "0.5"}, kRecordingWidth,
         kRecordingHeight, 0.5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // No display is set, so these rows also show that a recording starts without one.
        const CommandLineAnswer answer = readCommandLine(c.arguments, kNone);
        ASSERT_EQ(answer.action, Action::Run) << answer.error.toStdString();
        EXPECT_EQ(answer.start.mode, StartMode::Record);
        EXPECT_EQ(answer.start.recording.width, c.width);
        EXPECT_EQ(answer.start.recording.height, c.height);
        // An exact comparison is sound for 2.5 and 0.5, which a double holds without rounding. A
        // new row with a length such as 0.1 would depend on how the text is rounded.
        EXPECT_EQ(answer.start.recording.seconds, c.seconds);
    }
}

// Fixes how a value from outside is made readable before it is echoed in an error line, by calling
// shownValue() directly. Ordinary text, other scripts and emoji included, must come back
// unchanged; only characters that could break, hide or reorder the line are escaped.
TEST(CommandLineTest, ValuesAreShownOnOneLineAndReadable)
{
    struct Case {
        const char *name;
        // A QString and not a plain C string, because the rows hold a NUL character and half of a
        // surrogate pair, which would end such a string early or have no valid UTF-8 form.
        QString value;
        QString shown;
    };
    // Built from the constant, so the rows at the limit move along with it. The row of sevens in
    // the first test spells its cut value out and has to be changed by hand.
    const QString sixtyFour(kShownLength, QLatin1Char('a'));
    const Case cases[] = {
        {"plain text", QStringLiteral("figures.txt"), QStringLiteral("figures.txt")},
        {"letters of other scripts", QStringLiteral("\u00e9t\u00e9 \u65e5\u672c \U0001F600"),
         QStringLiteral("\u00e9t\u00e9 \u65e5\u672c \U0001F600")},
        {"line ends and tabs", QStringLiteral("a\nb\r\tc"), QStringLiteral("a\\nb\\r\\tc")},
        {"a backslash", QStringLiteral("a\\n"), QStringLiteral("a\\\\n")},
        {"escape, bell, NUL and delete", QStringLiteral("\x1b[1m\x07") + QChar(0) + QStringLiteral("\x7f"),
         QStringLiteral("\\x1b[1m\\x07\\x00\\x7f")},
        {"a control character of the upper half", QStringLiteral("a\u0085b\u009b"),
         QStringLiteral("a\\x85b\\x9b")},
        {"direction overrides, a joiner, separators",
         QStringLiteral("\u202e\u2066\u200d\u2028\u2029\ufeff"),
         QStringLiteral("\\u202e\\u2066\\u200d\\u2028\\u2029\\ufeff")},
        {"an invisible tag beyond the first plane", QStringLiteral("a\U000E0041"), QStringLiteral("a\\U000e0041")},
        {"half of a surrogate pair", QStringLiteral("a") + QChar(0xd800) + QStringLiteral("b"),
         QStringLiteral("a\\ud800b")},
        {"exactly the length shown", sixtyFour, sixtyFour},
        {"one more is cut", sixtyFour + QStringLiteral("b"), sixtyFour + QStringLiteral("...")},
        {"the cut counts the characters given, not their escapes", QString(100, QLatin1Char('\n')),
         QString(kShownLength, QLatin1Char('\n')).replace(QStringLiteral("\n"), QStringLiteral("\\n")) +
             QStringLiteral("...")},
        {"a pair of halves is not cut apart", QString(kShownLength - 1, QLatin1Char('a')) +
                                                  QStringLiteral("\U0001F600\U0001F600"),
         QString(kShownLength - 1, QLatin1Char('a')) + QStringLiteral("\U0001F600...")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The result is also streamed as a standard string, so that a failure shows it as text.
        EXPECT_EQ(shownValue(c.value), c.shown) << shownValue(c.value).toStdString();
    }
}

// Ties the printed version to the one the build passes in as a macro, so the two cannot drift
// apart.
TEST(CommandLineTest, TheVersionIsTheProjects)
{
    const CommandLineAnswer answer = readCommandLine({QStringLiteral("dedurovaz"), QStringLiteral("--version")}, kX11);
    // The macro is a string literal that the compiler joins to the one before it. The output is
    // compared whole, so neither a line end nor further text may follow. The version rows of the
    // first test look for "dedurovaz 0." and need changing when the major version does; this line
    // does not.
    EXPECT_EQ(answer.output, QStringLiteral("dedurovaz " DEDUROVAZ_VERSION));
}

} // namespace
} // namespace dedurovaz
