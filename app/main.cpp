// Starts Dedurovaz: one window, shown maximised, until it is closed.
#include <QApplication>

#include "app/command_line.h"
#include "app/main_window.h"
#include "platform/ui/message_service.h"

int main(int argc, char **argv)
{
    if (const std::optional<int> status = dedurovaz::prepareStart(argc, argv))
        return *status;
    QApplication application(argc, argv);
    dedurovaz::finishStart(application);
    dedurovaz::MessageBoxService messages;
    dedurovaz::MainWindow window(messages);
    messages.setParent(&window);
    window.load();
    return QApplication::exec();
}
