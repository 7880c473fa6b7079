#include "app/start_up.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <QApplication>
#include <QIcon>
#include <QRegularExpression>

#include "platform/runtime/runtime_directory.h"

#ifndef DEDUROVAZ_VERSION
#error "DEDUROVAZ_VERSION comes from the project's version in CMake"
#endif

namespace dedurovaz {

namespace {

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
// The display that -display names, which Qt opens in place of $DISPLAY's.
QString displayArgument;

QString missingPlugin();

// A fatal message while the QApplication is made is the platform plugin's
// failure: one line that names what failed, then, for a plugin Qt does not
// have, Qt's own message, which names the plugins there are. _Exit instead
// of Qt's abort, so there is no core dump; the runtime folder goes first,
// as no destructor runs. The reading process ends by itself as the exit
// closes the program's end of its socket.
[[noreturn]] void failStart(const QString &fatalText)
{
    if (const QString plugin = missingPlugin(); !plugin.isEmpty()) {
        // The name is the user's, and Qt's text repeats it as it stands.
        const QString shown = shownValue(plugin);
        print(stderr, QStringLiteral("dedurovaz: Qt has no platform plugin \"%1\" here; Qt says:").arg(shown));
        print(stderr, QString(fatalText).replace(plugin, shown));
    } else {
        const QString display =
            !displayArgument.isEmpty() ? displayArgument : DisplayEnvironment::current().display;
        print(stderr, QStringLiteral("dedurovaz: cannot open the display%1; Qt's platform plugin could not connect")
                          .arg(display.isEmpty() ? QString() : QStringLiteral(" ") + shownValue(display)));
    }
    PrivateRuntimeDirectory::removeNow();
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

void describeApplication()
{
    QCoreApplication::setApplicationName(QStringLiteral("dedurovaz"));
    QCoreApplication::setApplicationVersion(QStringLiteral(DEDUROVAZ_VERSION));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Dedurovaz"));
    QGuiApplication::setDesktopFileName(QString::fromLatin1(kApplicationId));
}

ScaleFactorChoice chooseScaleFactor(const std::optional<QByteArray> &variable)
{
    // An empty variable is one that is not set, for Qt as for the shell.
    if (!variable || variable->isEmpty())
        return {};
    // Read as Qt reads it: in the C locale, blanks around it allowed.
    bool number = false;
    const double factor = variable->toDouble(&number);
    const QString shown = shownValue(QString::fromLocal8Bit(*variable));
    if (!number || !std::isfinite(factor) || factor <= 0) {
        return {true, std::nullopt,
                QStringLiteral("dedurovaz: QT_SCALE_FACTOR is '%1', not a positive number: left out, the screens' "
                               "own scale is used")
                    .arg(shown)};
    }
    if (factor < kMinScaleFactor || factor > kMaxScaleFactor) {
        const double nearest = factor < kMinScaleFactor ? kMinScaleFactor : kMaxScaleFactor;
        return {true, QByteArray::number(nearest),
                QStringLiteral("dedurovaz: QT_SCALE_FACTOR is '%1', beyond the scales it draws at (%2 to %3): %4 "
                               "is used")
                    .arg(shown)
                    .arg(kMinScaleFactor)
                    .arg(kMaxScaleFactor)
                    .arg(nearest)};
    }
    return {};
}

std::optional<int> prepareStart(int argc, char **argv, ProgramStart &start)
{
    describeApplication();
    QStringList arguments;
    for (int index = 0; index < argc; ++index) {
        arguments.append(QString::fromLocal8Bit(argv[index]));
        if ((arguments.back() == QLatin1String("-display") || arguments.back() == QLatin1String("--display"))
            && index + 1 < argc)
            displayArgument = QString::fromLocal8Bit(argv[index + 1]);
    }
    const CommandLineAnswer answer = readCommandLine(arguments, DisplayEnvironment::current());
    print(stdout, answer.output);
    print(stderr, answer.error);
    if (answer.action == CommandLineAnswer::Action::Exit)
        return answer.status;
    start = answer.start;
    // A recording opens no display, so Qt's start-up messages are not held.
    if (start.mode == StartMode::Record)
        return std::nullopt;
    // The foreign window is an X11 window, whatever else the session offers.
    if (start.mode == StartMode::ForeignWindow)
        qputenv("QT_QPA_PLATFORM", "xcb");
    const ScaleFactorChoice scale = chooseScaleFactor(
        qEnvironmentVariableIsSet("QT_SCALE_FACTOR") ? std::optional(qgetenv("QT_SCALE_FACTOR")) : std::nullopt);
    if (scale.change) {
        print(stderr, scale.warning);
        if (scale.value)
            qputenv("QT_SCALE_FACTOR", *scale.value);
        else
            qunsetenv("QT_SCALE_FACTOR");
    }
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
