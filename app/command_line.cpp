/*
 * Turns the argument list and the display variables into one CommandLineAnswer: a filled
 * ProgramStart to run, or an exit status with its text. readCommandLine declares the options,
 * parses, and walks a single chain of cases in which the first that applies decides. The
 * recording's options are read before the show's, because they may set the Record mode that the
 * show's reader then looks at. Both readers write into the same ProgramStart, and a Refusal from
 * either ends the chain and discards what was written. Values given by the user pass through
 * shownText before they enter an error line.
 */
#include "app/command_line.h"

#include <limits>

#include <QCommandLineParser>
#include <QRegularExpression>

#include "engine/entry_rules.h"

#ifndef DEDUROVAZ_VERSION
#error "DEDUROVAZ_VERSION comes from the project's version in CMake"
#endif

namespace dedurovaz {

namespace {

// Qt's own options, which the QApplication takes out of the arguments
// afterwards: accepted here, left alone, and listed by --help-all. A value
// name marks an option that takes a value.
struct QtOption {
    const char *name;
    // Null makes the option a plain flag: readCommandLine then passes an empty value name, and the
    // parser expects no value after it.
    const char *valueName;
    const char *description;
};
// The parser refuses options it was not told about, so a Qt option missing here would end the
// program with a usage error before Qt saw it. The entries "platform" and "display" are also
// looked up by name further down, so they have to stay under these names.
constexpr QtOption kQtOptions[] = {
    {"platform", "name", "Qt's platform plugin, for example xcb or wayland."},
    {"platformpluginpath", "path", "Where Qt looks for platform plugins."},
    {"platformtheme", "name", "Qt's platform theme."},
    {"plugin", "name", "An extra Qt plugin to load."},
    {"display", "name", "The X display to open (xcb)."},
    {"qwindowgeometry", "geometry", "The window's first geometry, as WxH+X+Y."},
    {"geometry", "geometry", "The same (xcb)."},
    {"qwindowicon", "file", "Another window icon."},
    {"qwindowtitle", "title", "Another window title."},
    {"title", "title", "The same (xcb)."},
    {"name", "name", "The application's name for the window system."},
    {"session", "id", "The session to restore."},
    {"visual", "id", "The X visual to use (xcb)."},
    {"style", "style", "Qt's widget style, for example Fusion."},
    {"stylesheet", "file", "A Qt style sheet for the widgets."},
    {"qmljsdebugger", "options", "Qt's QML debugger."},
    {"reverse", nullptr, "Lay the controls out from right to left."},
    {"widgetcount", nullptr, "Print the number of widgets left at the end."},
    {"nograb", nullptr, "Never grab the mouse or the keyboard (xcb)."},
    {"dograb", nullptr, "Grab them even when run under a debugger (xcb)."},
    {"sync", nullptr, "Run X11 synchronously (xcb)."},
};

// qgetenv gives an empty array for a variable that is not set, so unset and set to nothing look
// the same to the callers, which test isEmpty.
QString variable(const char *name) { return QString::fromLocal8Bit(qgetenv(name)); }

// The options of the show, beside the design's window.
struct ShowOptions {
    // Wins over --root when both are given; windowIdOf reads its value.
    QCommandLineOption windowId{QStringLiteral("window-id"),
                                QStringLiteral("Draw the show into the X11 window with this ID (hex 0x... or decimal), "
                                               "as a saver's preview asks."),
                                QStringLiteral("id")};
    QCommandLineOption root{QStringLiteral("root"),
                            QStringLiteral("Draw the show into the window in XSCREENSAVER_WINDOW, or else into the "
                                           "screen's root window: how screensavers and screen lockers start it.")};
    QCommandLineOption fullScreen{QStringLiteral("fullscreen"),
                                  QStringLiteral("Show it in a full-screen window of its own, until a key is pressed "
                                                 "or the mouse clicked (X11 and Wayland).")};
    // The range shown comes from the same constants that readShowOptions checks against, so the
    // help and the refusal agree.
    QCommandLineOption seconds{QStringLiteral("seconds"),
                               QStringLiteral("How long one set of figures lasts before the next (%1 to %2, "
                                              "default %3).")
                                   .arg(kMinRunTime)
                                   .arg(kMaxRunTime)
                                   .arg(kShowSetSeconds),
                               QStringLiteral("s")};
    QCommandLineOption figures{
        QStringLiteral("figures"),
        QStringLiteral("The figures in each set (%1 to %2, default %3).")
            .arg(kMinFigures)
            .arg(kMaxFigures)
            .arg(kShowFigures),
        QStringLiteral("n")};
    // When given it sets the rotation step to 0; otherwise the step that ShowRequest starts with
    // stays.
    QCommandLineOption noRotation{QStringLiteral("no-rotation"), QStringLiteral("The figures do not turn.")};
    QCommandLineOption noMovement{QStringLiteral("no-movement"), QStringLiteral("The figures stay in their places.")};
    QCommandLineOption noDilate{QStringLiteral("no-dilate"), QStringLiteral("The figures do not pulse.")};
    // The one number here whose upper bound is the full 64-bit range. Without the option the seed
    // in ShowRequest is left as it is.
    QCommandLineOption seed{QStringLiteral("seed"),
                            QStringLiteral("Start the random figures from this number (0 or more), so that the show "
                                           "is the same every time."),
                            QStringLiteral("n")};
};

// The options of a recording.
struct RecordOptions {
    // Its presence alone selects the Record mode; the three options below are refused without it.
    QCommandLineOption record{QStringLiteral("record"),
                              QStringLiteral("Record the show to a video file, without a display: .webm (VP9), .mp4 "
                                             "(H.264), .mkv (H.264, or the --codec named), .webp or .gif."),
                              QStringLiteral("file")};
    QCommandLineOption size{QStringLiteral("size"),
                            QStringLiteral("The recording's size in pixels (default %1x%2).")
                                .arg(kRecordingWidth)
                                .arg(kRecordingHeight),
                            QStringLiteral("WxH")};
    // Takes a decimal fraction, as in 7.5, unlike --seconds, which is a whole number.
    QCommandLineOption duration{QStringLiteral("duration"),
                                QStringLiteral("The recording's length in seconds (default one set)."),
                                QStringLiteral("s")};
    // Passed on as text without a check here, and empty when the option is not given.
    QCommandLineOption codec{QStringLiteral("codec"),
                             QStringLiteral("The codec of an .mkv recording: h264, vp9 or ffv1 (lossless)."),
                             QStringLiteral("name")};
};

// The value of the digits of text in the given base (10 or 16), within
// [low, high]; nothing for any other character, a sign or a blank included,
// or for no digit at all. Leading zeros count for nothing, however many.
std::optional<std::uint64_t> digitsValue(QStringView text, int base, std::uint64_t low, std::uint64_t high)
{
    // Without this test the loop would not run and an empty text would count as 0, which is in
    // range for --seed.
    if (text.isEmpty())
        return std::nullopt;
    std::uint64_t value = 0;
    for (const QChar c : text) {
        const char16_t unit = c.toLower().unicode();
        std::uint64_t digit = 0;
        if (unit >= u'0' && unit <= u'9')
            digit = unit - u'0';
        else if (base == 16 && unit >= u'a' && unit <= u'f')
            digit = unit - u'a' + 10;
        else
            return std::nullopt;
        const auto wide = static_cast<std::uint64_t>(base);
        // Tested before the multiplication, since unsigned arithmetic would wrap silently. In base
        // 10, with value at 1844674407370955161, a next digit of 5 still fits and gives the 64-bit
        // maximum, while a 6 lowers the quotient to 1844674407370955160 and is refused.
        if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / wide)
            return std::nullopt;
        value = value * wide + digit;
    }
    // The range is tested only on the complete number, because a prefix of a valid number may
    // still be below low.
    if (value < low || value > high)
        return std::nullopt;
    return value;
}

// A whole number in decimal digits alone within [low, high].
std::optional<std::uint64_t> wholeNumber(const QString &text, std::uint64_t low, std::uint64_t high)
{
    return digitsValue(text, 10, low, high);
}

// An X11 window ID: 0x and hex digits, or decimal digits; 1 to 0xFFFFFFFF.
std::optional<std::uint32_t> windowIdOf(const QString &text)
{
    // The highest ID fits 32 bits, so the narrowing cast below keeps the value.
    constexpr std::uint64_t kHighest = std::numeric_limits<std::uint32_t>::max();
    const bool hex = text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive);
    // The prefix is cut off before the digits are read: "0x1A" leaves "1A", which gives 1, then 1
    // * 16 + 10 = 26. A bare "0x" leaves nothing and is refused. The low bound of 1 keeps out 0,
    // which in ProgramStart stands for the root window.
    const std::optional<std::uint64_t> value =
        hex ? digitsValue(QStringView(text).mid(2), 16, 1, kHighest) : digitsValue(text, 10, 1, kHighest);
    return value ? std::optional<std::uint32_t>(static_cast<std::uint32_t>(*value)) : std::nullopt;
}

// Qt's platform plugin that the arguments name, without its options
// ("xcb:nograb" names xcb); empty when they name none.
QString platformNamed(const QCommandLineParser &parser)
{
    if (!parser.isSet(QStringLiteral("platform")))
        return {};
    // Section 0 is the text before the first colon, or the whole value when there is none.
    return parser.value(QStringLiteral("platform")).section(QLatin1Char(':'), 0, 0);
}

// text on one line and readable in a terminal, cut after most characters.
QString shownText(const QString &text, qsizetype most)
{
    QString shown;
    // Counts characters of the input, not of the result: a surrogate pair is one, and so is a
    // character that becomes a six-character escape. The result can therefore be longer than most.
    qsizetype taken = 0;
    for (qsizetype index = 0; index < text.size(); ++index) {
        // Tested only while input is left, so a text of exactly most characters is shown whole.
        // With a limit of 64, a text of 65 shows 64 and the dots.
        if (taken == most) {
            shown += QStringLiteral("...");
            break;
        }
        const QChar c = text.at(index);
        ++taken;
        // The bound on index + 1 comes first, so a high half at the very end is not paired; it
        // goes on to the category test below and is escaped.
        if (c.isHighSurrogate() && index + 1 < text.size() && text.at(index + 1).isLowSurrogate()) {
            // A character beyond the first plane is printable or not as a whole.
            const char32_t code = QChar::surrogateToUcs4(c, text.at(index + 1));
            if (QChar::category(code) == QChar::Other_Format)
                shown += QStringLiteral("\\U%1").arg(static_cast<uint>(code), 8, 16, QLatin1Char('0'));
            else
                shown += QStringView(text).mid(index, 2);
            // Steps over the low half, in addition to the loop's own step.
            ++index;
            continue;
        }
        switch (c.unicode()) {
        // Doubling keeps the escapes unambiguous: a typed backslash followed by n shows as two
        // backslashes and n, while a real line end shows one.
        case u'\\':
            shown += QStringLiteral("\\\\");
            // The continue belongs to the for loop, so a character handled in the switch never
            // reaches the category test or the plain append at the end.
            continue;
        case u'\n':
            shown += QStringLiteral("\\n");
            continue;
        case u'\r':
            shown += QStringLiteral("\\r");
            continue;
        case u'\t':
            shown += QStringLiteral("\\t");
            continue;
        default:
            break;
        }
        // Control characters, the invisible ones that change how text runs
        // (direction marks and overrides, joiners), line and paragraph
        // separators, and lone halves of a surrogate pair.
        const QChar::Category category = c.category();
        if (category == QChar::Other_Control || category == QChar::Other_Format || category == QChar::Separator_Line ||
            category == QChar::Separator_Paragraph || category == QChar::Other_Surrogate) {
            if (c.unicode() < 0x100)
                shown += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
            else
                shown += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            continue;
        }
        shown += c;
    }
    return shown;
}

// A start the program refuses: its exit status and its one line.
struct Refusal {
    // The default suits a command line that is wrong in itself; a missing or unsuitable display
    // sets kNoDisplayStatus instead.
    int status = kUsageStatus;
    QString error;
};

// Expects text without the program's name and without a full stop, since both are added here.
// "--record takes a file name" becomes "dedurovaz: --record takes a file name. Try 'dedurovaz
// --help'."
Refusal usageError(const QString &text)
{
    return {kUsageStatus, QStringLiteral("dedurovaz: %1. Try 'dedurovaz --help'.").arg(text)};
}

// Reads a recording's options into start, or refuses them. The file's
// format and the size's bound are the recording's to check.
std::optional<Refusal> readRecordOptions(const QCommandLineParser &parser, const RecordOptions &options,
                                         const ShowOptions &show, ProgramStart &start)
{
    if (!parser.isSet(options.record)) {
        // Without --record these would have no effect, so the first one found, in this order, is
        // named in the refusal. With none of them, start is left untouched for the show's reader.
        for (const QCommandLineOption *option : {&options.size, &options.duration, &options.codec}) {
            if (parser.isSet(*option))
                return usageError(QStringLiteral("--%1 is for a recording: give it with --record")
                                      .arg(option->names().constFirst()));
        }
        return std::nullopt;
    }
    // A recording has no window, so an option that chooses one contradicts it. This also means
    // that readShowOptions cannot replace the Record mode with another.
    if (parser.isSet(show.fullScreen) || parser.isSet(show.windowId) || parser.isSet(show.root))
        return usageError(QStringLiteral("--record goes without --root, --window-id and --fullscreen"));
    // Filled step by step; if a later check refuses, the caller replaces the whole answer, so
    // half-read values do not survive.
    RecordingRequest &recording = start.recording;
    recording.file = parser.value(options.record).toStdString();
    // The option can be present with nothing in it, as in "--record=".
    if (recording.file.empty())
        return usageError(QStringLiteral("--record takes a file name"));
    if (parser.isSet(options.size)) {
        const QString text = parser.value(options.size);
        // Only a lower-case x separates. "1920" gives one piece and "1x2x3" three, both refused by
        // the count; "1920x" gives two, but the empty second one fails in wholeNumber.
        const QStringList sides = text.split(QLatin1Char('x'));
        // Below the largest 32-bit int, so the casts to int further down keep the value.
        constexpr std::uint64_t kLongestSide = 999999999;
        const bool two = sides.size() == 2;
        const std::optional<std::uint64_t> width = two ? wholeNumber(sides[0], 1, kLongestSide) : std::nullopt;
        const std::optional<std::uint64_t> height = two ? wholeNumber(sides[1], 1, kLongestSide) : std::nullopt;
        if (!width || !height) {
            return usageError(
                QStringLiteral("--size takes a width and a height, as 1920x1080, not '%1'").arg(shownValue(text)));
        }
        recording.width = static_cast<int>(*width);
        recording.height = static_cast<int>(*height);
    }
    if (parser.isSet(options.duration)) {
        // Leading zeros count for nothing here too.
        static const QRegularExpression number(QStringLiteral("^0*[0-9]{1,6}(\\.[0-9]{1,6}0*)?$"));
        const QString text = parser.value(options.duration);
        // A text that does not match becomes 0 and so falls into the same refusal as a true zero.
        // "007.5" matches and gives 7.5; ".5", "1e3" and "-1" do not match.
        const double seconds = number.match(text).hasMatch() ? text.toDouble() : 0;
        if (!(seconds > 0) || seconds > kMaxRecordingSeconds) {
            return usageError(QStringLiteral("--duration takes seconds above 0, at most %1, not '%2'")
                                  .arg(kMaxRecordingSeconds)
                                  .arg(shownValue(text)));
        }
        recording.seconds = seconds;
    }
    recording.codec = parser.value(options.codec).toStdString();
    // Set only after every check has passed. readShowOptions runs next and relies on it to accept
    // the show's options for a recording.
    start.mode = StartMode::Record;
    return std::nullopt;
}

// Reads the show's options into start, or refuses them.
std::optional<Refusal> readShowOptions(const QCommandLineParser &parser, const ShowOptions &options,
                                       const DisplayEnvironment &environment, ProgramStart &start)
{
    // The full-screen window is the program's own, while the other two options draw into a window
    // that already exists.
    if (parser.isSet(options.fullScreen) && (parser.isSet(options.windowId) || parser.isSet(options.root)))
        return usageError(QStringLiteral("--fullscreen goes without --window-id and --root"));
    // A saver's settings dialog adds --window-id for its preview to the
    // command the saver runs, which already holds --root: the window named
    // wins.
    if (parser.isSet(options.windowId)) {
        const QString text = parser.value(options.windowId);
        const std::optional<std::uint32_t> id = windowIdOf(text);
        if (!id) {
            return usageError(QStringLiteral("--window-id takes an X11 window ID, in hex (0x1 to 0xffffffff) or "
                                             "decimal (1 to 4294967295), not '%1'")
                                  .arg(shownValue(text)));
        }
        start.mode = StartMode::ForeignWindow;
        // windowIdOf has refused 0, so a named window cannot turn into the root window by
        // accident.
        start.windowId = *id;
    } else if (parser.isSet(options.root)) {
        start.mode = StartMode::ForeignWindow;
        // When the variable is empty, windowId keeps its 0 and the show goes to the root window. A
        // variable that is set but unreadable is refused below instead of falling back to the root
        // window.
        if (!environment.saverWindow.isEmpty()) {
            const std::optional<std::uint32_t> id = windowIdOf(environment.saverWindow);
            if (!id) {
                return usageError(QStringLiteral("--root found XSCREENSAVER_WINDOW set to '%1', which is not an "
                                                 "X11 window ID (hex 0x... or decimal)")
                                      .arg(shownValue(environment.saverWindow)));
            }
            start.windowId = *id;
        }
    } else if (parser.isSet(options.fullScreen)) {
        start.mode = StartMode::FullScreen;
    }

    // Still Window here means that no option chose a show: a recording arrives with Record already
    // set, and the branches above set the other modes. In the design's window the settings panel
    // chooses the figures, so these options are refused rather than ignored.
    if (start.mode == StartMode::Window) {
        for (const QCommandLineOption *option : {&options.seconds, &options.figures, &options.noRotation,
                                                 &options.noMovement, &options.noDilate, &options.seed}) {
            if (parser.isSet(*option)) {
                return usageError(QStringLiteral("--%1 is for the show: give it with --root, --window-id, "
                                                 "--fullscreen or --record")
                                      .arg(option->names().constFirst()));
            }
        }
    }

    struct Number {
        const QCommandLineOption &option;
        std::uint64_t low;
        std::uint64_t high;
    };
    // The order fixes the meaning of values below: index 0 is seconds, 1 is figures and 2 is the
    // seed. A new entry also needs a larger values array.
    const Number numbers[] = {
        {options.seconds, kMinRunTime, kMaxRunTime},
        {options.figures, kMinFigures, kMaxFigures},
        {options.seed, 0, std::numeric_limits<std::uint64_t>::max()},
    };
    // An option that is not given leaves a 0 here, which may lie outside its range, so each value
    // is used only behind another isSet test.
    std::uint64_t values[3] = {};
    for (std::size_t index = 0; index < std::size(numbers); ++index) {
        const Number &number = numbers[index];
        if (!parser.isSet(number.option))
            continue;
        const QString name = number.option.names().constFirst();
        const QString text = parser.value(number.option);
        const std::optional<std::uint64_t> value = wholeNumber(text, number.low, number.high);
        if (!value) {
            return usageError(
                QStringLiteral("--%1 takes a whole number from %2 to %3, not '%4'").arg(name).arg(number.low).arg(
                    number.high).arg(shownValue(text)));
        }
        values[index] = *value;
    }

    // From here on the values have passed their range checks, so the casts are applied to checked
    // numbers. Numbers that were not given leave the defaults of ShowRequest alone.
    ShowRequest &show = start.show;
    if (parser.isSet(options.seconds))
        show.setSeconds = static_cast<int>(values[0]);
    if (parser.isSet(options.figures))
        show.settings.figs = static_cast<std::int16_t>(values[1]);
    if (parser.isSet(options.seed))
        show.seed = values[2];
    if (parser.isSet(options.noRotation))
        show.settings.rotationStep = 0;
    // Unlike the numbers, these two are assigned either way, so without the options both are
    // switched on whatever ShowRequest starts with.
    show.settings.movement = !parser.isSet(options.noMovement);
    show.settings.dilate = !parser.isSet(options.noDilate);

    // Only drawing into an existing window depends on X11; the checks below would wrongly stop a
    // full-screen show on Wayland or a recording.
    if (start.mode != StartMode::ForeignWindow)
        return std::nullopt;
    // For the messages only. With both options given it names --window-id, the one that took
    // effect above.
    const QString option = parser.isSet(options.windowId) ? QStringLiteral("window-id") : QStringLiteral("root");
    // The start asks Qt for its X11 platform, but a platform named on the
    // command line would win over that.
    if (const QString platform = platformNamed(parser); !platform.isEmpty() && platform != QLatin1String("xcb")) {
        return Refusal{kNoDisplayStatus,
                       QStringLiteral("dedurovaz: --%1 draws into an X11 window and needs X11 (Qt's platform "
                                      "xcb), not the platform '%2'")
                           .arg(option, shownValue(platform))};
    }
    // Stricter than the general display check in readCommandLine, which is content with
    // WAYLAND_DISPLAY alone. The --display option names an X display itself, so it stands in for
    // the variable.
    if (environment.display.isEmpty() && !parser.isSet(QStringLiteral("display"))) {
        return Refusal{kNoDisplayStatus,
                       QStringLiteral("dedurovaz: --%1 draws into an X11 window, and DISPLAY is not set").arg(option)};
    }
    return std::nullopt;
}

} // namespace

DisplayEnvironment DisplayEnvironment::current()
{
    // The order has to match the fields of DisplayEnvironment: all four are strings, so a swap
    // would still compile.
    return {variable("QT_QPA_PLATFORM"), variable("DISPLAY"), variable("WAYLAND_DISPLAY"),
            variable("XSCREENSAVER_WINDOW")};
}

QString shownValue(const QString &value) { return shownText(value, kShownLength); }

// The parser is only asked to parse, so it neither prints nor exits by itself; each outcome is put
// into the answer for the caller to act on.
CommandLineAnswer readCommandLine(const QStringList &arguments, const DisplayEnvironment &environment)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Regular polygons drawn with all their chords, turning, pulsing and bouncing\n"
                       "around one maximised window. The settings panel chooses the figures.\n"
                       "With --root, --window-id or --fullscreen it is a show of random figures\n"
                       "instead, one set after another, for a screensaver or a full screen."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    // Lets Qt's options be written with one dash, as in "-platform xcb". By default the parser
    // would take that word as a row of one-letter options.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    // Kept until the end of the function, because the readers below ask the parser about these
    // same option objects.
    const ShowOptions showOptions;
    for (const QCommandLineOption *option :
         {&showOptions.windowId, &showOptions.root, &showOptions.fullScreen, &showOptions.seconds,
          &showOptions.figures, &showOptions.noRotation, &showOptions.noMovement, &showOptions.noDilate,
          &showOptions.seed})
        parser.addOption(*option);
    const RecordOptions recordOptions;
    for (const QCommandLineOption *option :
         {&recordOptions.record, &recordOptions.size, &recordOptions.duration, &recordOptions.codec})
        parser.addOption(*option);
    // Listed only by --help-all, which is known once the arguments are read.
    const bool listQtOptions = arguments.contains(QStringLiteral("--help-all"));
    for (const QtOption &qt : kQtOptions) {
        QCommandLineOption option(QString::fromLatin1(qt.name), QString::fromLatin1(qt.description),
                                  qt.valueName ? QString::fromLatin1(qt.valueName) : QString());
        // Hidden options are still accepted and read; they are only left out of the help text.
        if (!listQtOptions)
            option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }

    CommandLineAnswer answer;
    // The order of the cases is the order of precedence. Help and version are answered before any
    // value is checked, so "--help --seconds abc" prints the help, while an unknown option or a
    // stray argument is refused even beside --help.
    if (!parser.parse(arguments)) {
        // Qt's text quotes the option as it was given: shown as a value is,
        // with room for the words around it.
        const QString error = shownText(parser.errorText(), 4 * qsizetype{kShownLength});
        answer = {CommandLineAnswer::Action::Exit, kUsageStatus, {},
                  QStringLiteral("dedurovaz: %1 Try 'dedurovaz --help'.").arg(error), {}};
    } else if (!parser.positionalArguments().isEmpty()) {
        // Refused before anything is answered, whatever else was asked.
        answer = {CommandLineAnswer::Action::Exit, kUsageStatus, {},
                  QStringLiteral("dedurovaz: unexpected argument '%1'. Try 'dedurovaz --help'.")
                      .arg(shownValue(parser.positionalArguments().constFirst())),
                  {}};
    } else if (parser.isSet(help) || parser.isSet(QStringLiteral("help-all"))) {
        QString text = parser.helpText();
        // Without a QCoreApplication Qt cannot know the program's name.
        text.replace(QStringLiteral("<executable_name>"), QStringLiteral("dedurovaz"));
        // Help and version are the two exits with status 0 and text for standard output; the
        // others fill the error line.
        answer = {CommandLineAnswer::Action::Exit, 0, text, {}, {}};
    } else if (parser.isSet(version)) {
        answer = {CommandLineAnswer::Action::Exit, 0,
                  QStringLiteral("dedurovaz " DEDUROVAZ_VERSION), {}, {}};
    } else if (const std::optional<Refusal> refusal =
                   readRecordOptions(parser, recordOptions, showOptions, answer.start)) {
        answer = {CommandLineAnswer::Action::Exit, refusal->status, {}, refusal->error, {}};
    } else if (const std::optional<Refusal> refusal =
                   readShowOptions(parser, showOptions, environment, answer.start)) {
        answer = {CommandLineAnswer::Action::Exit, refusal->status, {}, refusal->error, {}};
    } else if (answer.start.mode != StartMode::Record && environment.platform.isEmpty() &&
               environment.display.isEmpty() && environment.waylandDisplay.isEmpty() &&
               !parser.isSet(QStringLiteral("platform")) && !parser.isSet(QStringLiteral("display"))) {
        answer = {CommandLineAnswer::Action::Exit, kNoDisplayStatus, {},
                  QStringLiteral("dedurovaz: no display (neither DISPLAY nor WAYLAND_DISPLAY is set); "
                                 "it needs a graphical session"),
                  {}};
    }
    // When no case above applied, the action is still Run with status 0, and start holds what the
    // two readers wrote.
    return answer;
}

} // namespace dedurovaz
