#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include "platform/widgets/message_service.h"

namespace dedurovaz {
namespace {

// The real service opens a real modal box; the test finds it while it is
// up, reads it and presses its button.
TEST(MessageBoxServiceTest, ShowsOneModalBoxWithTheTextTitleAndAnOkButton)
{
    MessageBoxService service;
    QString title;
    QString text;
    QStringList buttons;
    bool modal = false;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (box == nullptr)
            return;
        poll.stop();
        title = box->windowTitle();
        text = box->text();
        modal = box->isModal();
        for (QAbstractButton *button : box->buttons())
            buttons << button->text();
        box->button(QMessageBox::Ok)->click();
    });
    poll.start();
    QTimer::singleShot(5000, [] {
        if (QWidget *stuck = QApplication::activeModalWidget())
            stuck->close();
    });
    service.message("Time must be positive number!");

    EXPECT_EQ(title, "Dedurovaz");
    EXPECT_EQ(text, "Time must be positive number!");
    EXPECT_TRUE(modal);
    EXPECT_EQ(buttons.size(), 1);
}

} // namespace
} // namespace dedurovaz
