// Starts Dedurovaz: one window, shown maximised, until it is closed.
#include <QApplication>

#include "app/command_line.h"
#include "app/main_window.h"
#include "app/runtime_directory.h"
#include "files/figure_file.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/directory_entries.h"
#include "platform/runtime/reading_process.h"
#include "platform/runtime/termination_signals.h"
#include "platform/ui/message_service.h"
#include "platform/ui/signal_closer.h"

namespace {

// The program's first instruction: the loader runs it before the start-up
// code of every library, so that from here on a termination signal only
// asks the program to end, and the program ends as by the close box.
void catchSignalsFirst(int, char **, char **)
{
    dedurovaz::TerminationSignals::catchAll();
}
[[gnu::section(".preinit_array"), gnu::used]] void (*const catchSignalsAtStart)(int, char **, char **) =
    catchSignalsFirst;

} // namespace

int main(int argc, char **argv)
{
    using dedurovaz::TerminationSignals;
    if (const std::optional<int> status = dedurovaz::prepareStart(argc, argv))
        return *status;
    // Forked while the program has one thread, before Qt starts any.
    const dedurovaz::ReadingProcessScope reading({{dedurovaz::ReadingJob::FigureFile, &dedurovaz::figureFileJob},
                                                  {dedurovaz::ReadingJob::Directory, &dedurovaz::directoryEntriesJob}});
    const dedurovaz::PrivateRuntimeDirectory runtimeDirectory;
    // A signal before the window is shown and painted would find nothing
    // to close: each of these steps ends the program itself when one came.
    if (TerminationSignals::requested())
        return 0;
    QApplication application(argc, argv);
    dedurovaz::finishStart(application);
    dedurovaz::MessageBoxService messages;
    dedurovaz::SystemClock clock;
    dedurovaz::SystemSteadyClock steadyClock;
    dedurovaz::SystemSleeper sleeper;
    dedurovaz::MainWindow window(messages, {clock, steadyClock, sleeper});
    messages.setParent(&window);
    dedurovaz::SignalCloser closeOnSignal;
    if (TerminationSignals::requested())
        return 0;
    window.load();
    if (TerminationSignals::requested())
        return 0;
    return QApplication::exec();
}
