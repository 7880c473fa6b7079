#include "app/command_line.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <QApplication>
#include <QCommandLineParser>
#include <QIcon>
#include <QRegularExpression>

#include "app/runtime_directory.h"
#include "platform/runtime/reading_process.h"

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
    const char *valueName;
    const char *description;
};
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

QString variable(const char *name) { return QString::fromLocal8Bit(qgetenv(name)); }

void print(std::FILE *stream, const QString &text)
{
    if (text.isEmpty())
        return;
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stream);
    if (!text.endsWith(QLatin1Char('\n')))
        std::fputc('\n', stream);
    std::fflush(stream);
}

// Qt's messages while the QApplication is being made. They are held back
// until it stands, because a platform plugin that cannot connect first warns
// and then ends the program with a fatal message of several lines.
struct HeldMessage {
    QtMsgType type;
    std::string category;
    QString text;
};
std::vector<HeldMessage> heldMessages;
QtMessageHandler previousHandler = nullptr;

QString missingPlugin();

// A fatal message while the QApplication is made is the platform plugin's
// failure: one line that names what failed, then, for a plugin Qt does not
// have, Qt's own message, which names the plugins there are. _Exit instead
// of Qt's abort, so there is no core dump; the runtime folder and the
// reading process go first, as no destructor runs.
[[noreturn]] void failStart(const QString &fatalText)
{
    if (const QString plugin = missingPlugin(); !plugin.isEmpty()) {
        print(stderr, QStringLiteral("dedurovaz: Qt has no platform plugin \"%1\" here; Qt says:").arg(plugin));
        print(stderr, fatalText);
    } else {
        const QString display = variable("DISPLAY");
        print(stderr, QStringLiteral("dedurovaz: cannot open the display%1; Qt's platform plugin could not connect")
                          .arg(display.isEmpty() ? QString() : QStringLiteral(" ") + display));
    }
    PrivateRuntimeDirectory::removeNow();
    ReadingProcess::stop();
    std::_Exit(kNoDisplayStatus);
}

// What Qt's held messages say of the platform plugin: the name of one it
// could not find at all, if any. A plugin that was found but could not be
// loaded is one that could not connect to its display.
QString missingPlugin()
{
    static const QRegularExpression notFound(QStringLiteral("Could not find the Qt platform plugin \"([^\"]*)\""));
    for (const HeldMessage &message : heldMessages) {
        if (const QRegularExpressionMatch match = notFound.match(message.text); match.hasMatch())
            return match.captured(1);
    }
    return {};
}

void holdMessage(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (type == QtFatalMsg)
        failStart(text);
    heldMessages.push_back({type, context.category ? context.category : "", text});
}

} // namespace

DisplayEnvironment DisplayEnvironment::current()
{
    return {variable("QT_QPA_PLATFORM"), variable("DISPLAY"), variable("WAYLAND_DISPLAY")};
}

void describeApplication()
{
    QCoreApplication::setApplicationName(QStringLiteral("dedurovaz"));
    QCoreApplication::setApplicationVersion(QStringLiteral(DEDUROVAZ_VERSION));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Dedurovaz"));
    QGuiApplication::setDesktopFileName(QString::fromLatin1(kApplicationId));
}

CommandLineAnswer readCommandLine(const QStringList &arguments, const DisplayEnvironment &environment)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Regular polygons drawn with all their chords, turning, pulsing and bouncing\n"
                       "around one maximised window. The settings panel chooses the figures."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    // Listed only by --help-all, which is known once the arguments are read.
    const bool listQtOptions = arguments.contains(QStringLiteral("--help-all"));
    for (const QtOption &qt : kQtOptions) {
        QCommandLineOption option(QString::fromLatin1(qt.name), QString::fromLatin1(qt.description),
                                  qt.valueName ? QString::fromLatin1(qt.valueName) : QString());
        if (!listQtOptions)
            option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }

    CommandLineAnswer answer;
    if (!parser.parse(arguments)) {
        answer = {CommandLineAnswer::Action::Exit, kUsageStatus, {},
                  QStringLiteral("dedurovaz: %1 Try 'dedurovaz --help'.").arg(parser.errorText())};
    } else if (parser.isSet(help) || parser.isSet(QStringLiteral("help-all"))) {
        QString text = parser.helpText();
        // Without a QCoreApplication Qt cannot know the program's name.
        text.replace(QStringLiteral("<executable_name>"), QStringLiteral("dedurovaz"));
        answer = {CommandLineAnswer::Action::Exit, 0, text, {}};
    } else if (parser.isSet(version)) {
        answer = {CommandLineAnswer::Action::Exit, 0,
                  QStringLiteral("dedurovaz %1").arg(QCoreApplication::applicationVersion()), {}};
    } else if (!parser.positionalArguments().isEmpty()) {
        answer = {CommandLineAnswer::Action::Exit, kUsageStatus, {},
                  QStringLiteral("dedurovaz: unexpected argument '%1'. Try 'dedurovaz --help'.")
                      .arg(parser.positionalArguments().constFirst())};
    } else if (environment.platform.isEmpty() && environment.display.isEmpty() &&
               environment.waylandDisplay.isEmpty() && !parser.isSet(QStringLiteral("platform")) &&
               !parser.isSet(QStringLiteral("display"))) {
        answer = {CommandLineAnswer::Action::Exit, kNoDisplayStatus, {},
                  QStringLiteral("dedurovaz: no display (neither DISPLAY nor WAYLAND_DISPLAY is set); "
                                 "it needs a graphical session")};
    }
    return answer;
}

std::optional<int> prepareStart(int argc, char **argv)
{
    describeApplication();
    QStringList arguments;
    for (int index = 0; index < argc; ++index)
        arguments.append(QString::fromLocal8Bit(argv[index]));
    const CommandLineAnswer answer = readCommandLine(arguments, DisplayEnvironment::current());
    print(stdout, answer.output);
    print(stderr, answer.error);
    if (answer.action == CommandLineAnswer::Action::Exit)
        return answer.status;
    previousHandler = qInstallMessageHandler(holdMessage);
    return std::nullopt;
}

void finishStart(QApplication &application)
{
    qInstallMessageHandler(previousHandler);
    for (const HeldMessage &message : heldMessages) {
        const QMessageLogContext context(nullptr, 0, nullptr, message.category.c_str());
        qt_message_output(message.type, context, message.text);
    }
    heldMessages.clear();
    // The icon built into the program: the same picture the installed theme
    // holds, without a search through the icon themes, which costs a quarter
    // of the start-up. Desktop shells find the theme's icon through the
    // desktop file name. Qt's -qwindowicon wins.
    if (!application.windowIcon().isNull())
        return;
    application.setWindowIcon(QIcon(QStringLiteral(":/icons/dedurovaz.png")));
}

} // namespace dedurovaz
