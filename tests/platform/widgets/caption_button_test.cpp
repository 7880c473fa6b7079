/*
 * Sends key events to a caption button and counts its clicked signals. One test runs a table of
 * keys and modifiers, the other holds Return down through several automatic repeats.
 */
#include <QApplication>
#include <QKeyEvent>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include "platform/widgets/caption_button.h"

namespace dedurovaz {
namespace {

TEST(CaptionButtonTest, ReturnEnterAndSpacePressTheFocusedButton)
{
    struct Case {
        const char *name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int clicks;
    };
    const Case cases[] = {
        {"Return", Qt::Key_Return, Qt::NoModifier, 1},
        {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier, 1},
        {"Space", Qt::Key_Space, Qt::NoModifier, 1},
        {"Ctrl+Return is another key", Qt::Key_Return, Qt::ControlModifier, 0},
        {"Alt+Enter is another key", Qt::Key_Enter, Qt::AltModifier | Qt::KeypadModifier, 0},
        {"a letter", Qt::Key_A, Qt::NoModifier, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new button for each row keeps focus and key state from carrying over. A is also the
        // letter after the ampersand, and without Alt it must not press.
        CaptionButton button(QStringLiteral("&Again! Again!"));
        button.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&button));
        // A widget has the keyboard focus only while its window is active, so activation is
        // awaited before setFocus.
        button.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&button));
        button.setFocus();
        QSignalSpy clicked(&button, &QPushButton::clicked);
        QTest::keyClick(&button, c.key, c.modifiers);
        EXPECT_EQ(clicked.count(), c.clicks);
    }
}

TEST(CaptionButtonTest, AHeldReturnPressesOnce)
{
    CaptionButton button(QStringLiteral("&Click to start"));
    button.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&button));
    QSignalSpy clicked(&button, &QPushButton::clicked);
    QTest::keyPress(&button, Qt::Key_Return);
    for (int repeat = 0; repeat < 3; ++repeat) {
        // The last argument marks the event as an automatic repeat. The events are built by hand
        // to set that flag, and come between one real press and its release.
        QKeyEvent again(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QString(), true);
        QApplication::sendEvent(&button, &again);
    }
    QTest::keyRelease(&button, Qt::Key_Return);
    EXPECT_EQ(clicked.count(), 1);
}

} // namespace
} // namespace dedurovaz
