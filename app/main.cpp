// Starts Dedurovaz: one window, shown maximised, until it is closed; or a
// show for as long as its host wants it.
#include <QApplication>

#include "app/command_line.h"
#include "app/main_window.h"
#include "app/runtime_directory.h"
#include "app/show_start.h"
#include "platform/runtime/clock.h"
#include "platform/ui/message_service.h"
#include "platform/ui/signal_closer.h"

int main(int argc, char **argv)
{
    dedurovaz::ProgramStart start;
    if (const std::optional<int> status = dedurovaz::prepareStart(argc, argv, start))
        return *status;
    const dedurovaz::PrivateRuntimeDirectory runtimeDirectory;
    QApplication application(argc, argv);
    dedurovaz::finishStart(application);
    dedurovaz::MessageBoxService messages;
    dedurovaz::SystemClock clock;
    dedurovaz::SystemSteadyClock steadyClock;
    dedurovaz::SystemSleeper sleeper;
    if (start.mode != dedurovaz::StartMode::Window)
        return dedurovaz::startShow(start, {clock, steadyClock, sleeper});
    dedurovaz::MainWindow window(messages, {clock, steadyClock, sleeper});
    messages.setParent(&window);
    dedurovaz::SignalCloser closeOnSignal;
    window.load();
    return QApplication::exec();
}
