// Starts Dedurovaz: one window, shown maximised, until it is closed.
#include <QApplication>

#include "app/main_window.h"
#include "platform/ui/message_service.h"

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    dedurovaz::MessageBoxService messages;
    dedurovaz::MainWindow window(messages);
    messages.setParent(&window);
    window.load();
    return QApplication::exec();
}
