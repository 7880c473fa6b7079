#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QInputMethodEvent>
#include <QMimeData>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>
#include <QWidget>
#include <gtest/gtest.h>

#include <functional>

#include "platform/widgets/input_hold.h"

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
        button->setGeometry(10, 10, 80, 30);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    // A click as the window system delivers it: to the window, which
    // passes it on to the widget under the pointer.
    void clickThroughWindow() { QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, QPoint(50, 25)); }

    ClosableWindow window;
    QPushButton *button = new QPushButton("button", &window);
    QSignalSpy clicked{button, &QPushButton::clicked};
};

TEST_F(InputHoldTest, HeldClickArrivesOnRelease)
{
    InputHold hold;
    hold.engage();
    clickThroughWindow();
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

// A control that counts what reaches it of the input a hold keeps back or
// refuses.
class Target : public QLineEdit {
public:
    using QLineEdit::QLineEdit;
    int menus = 0;
    int drags = 0;

protected:
    void contextMenuEvent(QContextMenuEvent *event) override
    {
        ++menus;
        event->accept();
    }
    void dragEnterEvent(QDragEnterEvent *event) override
    {
        ++drags;
        event->acceptProposedAction();
    }
};

TEST_F(InputHoldTest, MenusWaitAndDragsAndComposedTextAreRefused)
{
    auto *target = new Target(&window);
    target->setGeometry(100, 10, 90, 30);
    target->setAcceptDrops(true);
    target->show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    target->setFocus();
    const QPoint inside(120, 20);

    InputHold hold;
    hold.engage();
    // The Menu key, as the window system reports it: to the window, for the
    // control with the focus.
    QContextMenuEvent menu(QContextMenuEvent::Keyboard, inside, window.mapToGlobal(inside));
    QCoreApplication::sendEvent(window.windowHandle(), &menu);
    QMimeData text;
    text.setText(QStringLiteral("dropped"));
    QDragEnterEvent enter(inside, Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window.windowHandle(), &enter);
    QInputMethodEvent composed;
    composed.setCommitString(QStringLiteral("typed"));
    QCoreApplication::sendEvent(target, &composed);
    EXPECT_EQ(target->menus, 0) << "no menu while the hold is engaged";
    EXPECT_EQ(target->drags, 0);
    EXPECT_FALSE(enter.isAccepted()) << "the drag may not drop";
    EXPECT_EQ(target->text(), QString());
    EXPECT_EQ(hold.droppedCount(), 2);

    hold.release();
    EXPECT_EQ(target->menus, 1) << "the menu request waited like a key";
    EXPECT_EQ(target->drags, 0);
    EXPECT_EQ(target->text(), QString()) << "the composed text was refused, not kept";
}

// What a flood sends to the window between ordinary input: events that do
// not follow one another in kind, so that no two can be merged.
void sendFloodEvent(QWindow *window, int i)
{
    const QPointF where(20 + i % 50, 20);
    if (i % 2 == 0) {
        QMouseEvent move(QEvent::MouseMove, where, where, window->mapToGlobal(where), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(window, &move);
    } else {
        QWheelEvent wheel(where, window->mapToGlobal(where), QPoint(), QPoint(0, 120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(window, &wheel);
    }
}

TEST_F(InputHoldTest, AFloodIsBoundedAndOrdinaryInputSurvivesIt)
{
    auto *box = new QLineEdit(&window);
    box->setGeometry(100, 10, 90, 30);
    box->show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    box->setFocus();

    // A long first half of a run: a hundred thousand moves and wheel turns,
    // with typing and a click among them.
    const QString typed = QStringLiteral("The quick brown fox jumps over the lazy dog 0123456789");
    InputHold hold;
    hold.engage();
    int next = 0;
    for (const QChar character : typed) {
        for (int i = 0; i < 1000; ++i)
            sendFloodEvent(window.windowHandle(), next++);
        QTest::keyClick(window.windowHandle(), character.toLatin1());
    }
    for (int i = 0; i < 45000; ++i)
        sendFloodEvent(window.windowHandle(), next++);
    clickThroughWindow();
    EXPECT_LE(hold.heldCount(), InputHold::kHeldCeiling);
    EXPECT_GT(hold.droppedCount(), 0);

    hold.release();
    EXPECT_EQ(box->text().toStdString(), typed.toStdString());
    EXPECT_EQ(clicked.count(), 1);
}

TEST_F(InputHoldTest, EvenClicksAreHeldOnlyUpToALimitAndNoButtonStaysDown)
{
    InputHold hold;
    hold.engage();
    for (int i = 0; i < InputHold::kHeldLimit; ++i)
        clickThroughWindow();
    EXPECT_LE(hold.heldCount(), InputHold::kHeldCeiling);
    EXPECT_GT(hold.droppedCount(), 0);
    hold.release();
    EXPECT_GT(clicked.count(), 0);
    // Every press let in kept its release.
    EXPECT_FALSE(button->isDown());
    // The next hold starts with nothing dropped.
    hold.engage();
    EXPECT_EQ(hold.droppedCount(), 0);
    hold.drop();
}

} // namespace
} // namespace dedurovaz
