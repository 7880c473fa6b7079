/*
 * Checks that input held while a hold is engaged reaches its widget only on release, and that it
 * can be dropped instead. Tests send clicks or keys to the native window and compare the button's
 * clicked count around release() or drop(). A close is not held and arrives at once.
 */
#include <QCloseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include "platform/ui/input_hold.h"

namespace dedurovaz {
namespace {

class ClosableWindow : public QWidget {
public:
    int closes = 0;

protected:
    void closeEvent(QCloseEvent *event) override
    {
        ++closes;
        event->accept();
    }
};

class InputHoldTest : public ::testing::Test {
protected:
    InputHoldTest()
    {
        window.resize(200, 100);
        // Covers x 10 to 89 and y 10 to 39, so the click at (50, 25) lands on it.
        button->setGeometry(10, 10, 80, 30);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    // A click as the window system delivers it: to the window, which
    // passes it on to the widget under the pointer.
    void clickThroughWindow() { QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, QPoint(50, 25)); }

    ClosableWindow window;
    // The window owns the button, and the spy needs the button, so these members must stay in this
    // order.
    QPushButton *button = new QPushButton("button", &window);
    QSignalSpy clicked{button, &QPushButton::clicked};
};

TEST_F(InputHoldTest, HeldClickArrivesOnRelease)
{
    InputHold hold;
    hold.engage();
    clickThroughWindow();
    // Lets queued events run, so a zero count means held, not merely pending.
    QCoreApplication::processEvents();
    EXPECT_EQ(clicked.count(), 0);
    EXPECT_GE(hold.heldCount(), 2); // the press and the release, perhaps a move

    hold.release();
    EXPECT_EQ(clicked.count(), 1);
    EXPECT_EQ(hold.heldCount(), 0);
    EXPECT_FALSE(hold.engaged());

    clickThroughWindow();
    EXPECT_EQ(clicked.count(), 2) << "after the release input goes straight through";
}

TEST_F(InputHoldTest, KeysAreHeldInOrder)
{
    auto *box = new QWidget(&window);
    box->setFocusPolicy(Qt::StrongFocus);
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    button->setFocus();
    InputHold hold;
    hold.engage();
    // The button clicks on Space only if the press arrives before the release, which makes the
    // count a check of order.
    QTest::keyClick(window.windowHandle(), Qt::Key_Space);
    EXPECT_EQ(clicked.count(), 0);
    hold.release();
    EXPECT_EQ(clicked.count(), 1);
}

TEST_F(InputHoldTest, CloseGoesThroughAndDropForgetsInput)
{
    InputHold hold;
    hold.engage();
    clickThroughWindow();
    window.windowHandle()->close();
    EXPECT_EQ(window.closes, 1);
    hold.drop();
    hold.release();
    EXPECT_EQ(clicked.count(), 0);
}

TEST_F(InputHoldTest, ReleaseSkipsAWindowThatIsGone)
{
    InputHold hold;
    {
        // Destroyed at the end of this block with its click still held, while the hold lives on to
        // release it.
        QWidget other;
        other.resize(100, 100);
        other.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
        hold.engage();
        QTest::mouseClick(other.windowHandle(), Qt::LeftButton, {}, QPoint(5, 5));
        EXPECT_GE(hold.heldCount(), 2); // the press and the release, perhaps a move
    }
    hold.release();
    EXPECT_EQ(clicked.count(), 0);
}

} // namespace
} // namespace dedurovaz
