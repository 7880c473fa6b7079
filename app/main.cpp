// Starts Dedurovaz: one window, shown maximised, until it is closed; or a
// show for as long as its host wants it; or a show recorded to a file.
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include <QApplication>

#include "app/main_window.h"
#include "app/recording.h"
#include "app/show_start.h"
#include "app/start_up.h"
#include "files/reading_jobs.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/reading_process.h"
#include "platform/runtime/resource_limits.h"
#include "platform/runtime/runtime_directory.h"
#include "platform/runtime/session_bus.h"
#include "platform/runtime/termination_signals.h"
#include "platform/screen/screen_depth.h"
#include "platform/widgets/message_service.h"
#include "platform/widgets/reading_log.h"
#include "platform/widgets/signal_closer.h"

namespace {

// The last resort's final step: what the program may have made outside
// itself, the runtime folder or a recording's temporary file.
void removeFromSignalHandler()
{
    dedurovaz::PrivateRuntimeDirectory::removeFromSignalHandler();
    dedurovaz::removeRecordingFromSignalHandler();
}

// The program's first instruction: the loader runs it before the start-up
// code of every library, so that from here on a termination signal only
// asks the program to end, and the program ends as by the close box.
// When the exit is held up where the program's code does not run (in Qt or
// xcb, blocked on a stopped server or a resource that ran out), the process
// ends 750 ms after the signal all the same, with what it made removed.
void catchSignalsFirst(int, char **, char **)
{
    using dedurovaz::TerminationSignals;
    if (TerminationSignals::catchAll())
        TerminationSignals::endWithin(std::chrono::milliseconds(750), &removeFromSignalHandler);
}
[[gnu::section(".preinit_array"), gnu::used]] void (*const catchSignalsAtStart)(int, char **, char **) =
    catchSignalsFirst;

} // namespace

int main(int argc, char **argv)
{
    using dedurovaz::TerminationSignals;
    dedurovaz::ProgramStart start;
    if (const std::optional<int> status = dedurovaz::prepareStart(argc, argv, start))
        return *status;
    if (start.mode == dedurovaz::StartMode::Record) {
        dedurovaz::SystemClock clock;
        return dedurovaz::recordShow(start.show, start.recording, clock);
    }
    const bool window = start.mode == dedurovaz::StartMode::Window;
    // Only the window reads figure files and folders, and it reads them in a
    // reading process, forked while the program has one thread, before Qt
    // starts any.
    std::shared_ptr<dedurovaz::Reader> reader;
    if (window)
        reader = std::make_shared<dedurovaz::ReadingProcess>(dedurovaz::readingJobs(), &dedurovaz::logReading);
    const dedurovaz::PrivateRuntimeDirectory runtimeDirectory;
    dedurovaz::refuseSessionBusAutolaunch();
    if (const std::optional<std::string> shortage = dedurovaz::toolkitShortage()) {
        std::fprintf(stderr, "%s\n", shortage->c_str());
        return 1;
    }
    // A signal before the window is shown and painted would find nothing
    // to close: each of these steps ends the program itself when one came.
    if (TerminationSignals::requested())
        return 0;
    QApplication application(argc, argv);
    dedurovaz::finishStart(application);
    // A foreign window's own visual is checked where it is opened.
    if (const std::optional<QString> unsupported = dedurovaz::unsupportedScreen();
        unsupported && start.mode != dedurovaz::StartMode::ForeignWindow) {
        std::fprintf(stderr, "%s\n", qPrintable(*unsupported));
        return 1;
    }
    dedurovaz::SystemClock clock;
    dedurovaz::SystemSteadyClock steadyClock;
    dedurovaz::SystemSleeper sleeper;
    if (!window)
        return dedurovaz::startShow(start, {clock, steadyClock, sleeper});
    dedurovaz::MessageBoxService messages;
    dedurovaz::MainWindow mainWindow(messages, {clock, steadyClock, sleeper}, reader);
    messages.setParent(&mainWindow);
    dedurovaz::SignalCloser closeOnSignal;
    if (TerminationSignals::requested())
        return 0;
    mainWindow.load();
    if (TerminationSignals::requested())
        return 0;
    return QApplication::exec();
}
