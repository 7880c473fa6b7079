/*
 * Drives a complete main window with mouse clicks, keys, accessibility calls, close requests and
 * signals, then checks its controls, picture, messages and timing. The window runs on a test
 * clock, and a click on the start button does not return until the run it started is over.
 * Whatever must happen during a run is therefore put on that clock before the click, as a callback
 * at a fixed time or as a check repeated by whileRunning. Tests on one window share the fixture,
 * while tests that close a window per case, or need a different setup first, build an OwnWindow.
 */
#include <algorithm>
#include <csignal>
#include <chrono>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include <QAccessible>
#include <QContextMenuEvent>
#include <QSignalSpy>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFrame>
#include <QStyleOptionGroupBox>
#include <QTest>
#include <gtest/gtest.h>

#include "app/main_window.h"
#include "app/manual_table.h"
#include "platform/widgets/message_service.h"
#include "platform/widgets/signal_closer.h"
#include "platform/screen/surface_widget.h"
#include "tests/support/reading_doubles.h"
#include "tests/support/pixel_count.h"
#include "tests/support/recording_messages.h"
#include "tests/support/test_time.h"

namespace dedurovaz {
namespace {

// Pixels are compared with these two colours exactly. The smallest component of kBack is its
// green, 0, so figurePixels leaves it out; the smallest of kFore is 192, so title text would count
// as figure and callers must choose areas without it.
const QColor kBack(64, 0, 64);
const QColor kFore(255, 255, 192);

using std::chrono::milliseconds;

// Compared as a whole list with the names from settingsPanel(), so the order counts, and a control
// added to the panel or taken from it has to be changed here too.
const char *const kPanel[] = {"frGeneration", "frMovement", "frRotation", "frDilate",   "lblNumFigs",
                              "lblRunTime",   "txtNumfigs", "txtRunTime", "vsNumFigs", "cmdStart"};
// Each name is looked up on its own, so the order has no meaning here, but each must exist in the
// window or control() reports a failure.
const char *const kHiddenAtStart[] = {"cmdBye", "cmdBored", "lblPts", "lblX",  "lblY",  "lblRadius",
                                      "lblFigI", "txtPts",  "txtX",   "txtY", "txtRad", "cmdFileIO"};

// Figure colours have every component from 56 up; the surface's purple has
// no green. Title pixels are kept out by the area counted.
int figurePixels(const QImage &image, const QRect &area)
{
    int count = 0;
    // Clipping keeps pixelColor inside the image when a caller's area reaches past the edge, as in
    // the load test, whose area starts below the title yet has the full window height. With no
    // overlap the rectangle is empty, the loops do not run and the count is 0.
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // The smallest component decides: (64, 0, 64) gives 0 and is left out, (255, 255, 192)
            // gives 192 and is counted.
            count += std::min({c.red(), c.green(), c.blue()}) >= 56 ? 1 : 0;
        }
    }
    return count;
}

// Loads and exposes one window per test and sets a run time of 1, so a test that needs a longer
// run must call setRunTime before it clicks. The helpers look controls up by object name, which
// makes those names part of what the tests depend on.
class MainWindowTest : public ::testing::Test {
protected:
    MainWindowTest()
    {
        window.load();
        // EXPECT and not ASSERT, because a fatal assertion returns from its function and
        // GoogleTest does not allow that in a constructor.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        window.findChild<QLineEdit *>("txtRunTime")->setText("1");
    }

    QWidget *control(const char *name)
    {
        auto *found = window.findChild<QWidget *>(name);
        // A fatal assertion cannot be used in a function that returns a value, so a wrong name is
        // reported here and null still goes back to the caller.
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    QPushButton *button(const char *name) { return window.findChild<QPushButton *>(name); }
    SurfaceWidget &surface() { return *window.findChild<SurfaceWidget *>("surface"); }
    const QImage &picture() { return surface().image(); }
    // The image holds device pixels: ratio() of them to a logical pixel.
    int ratio() { return static_cast<int>(surface().devicePixelRatioF()); }
    QSize onImage(QSize logical) { return logical * ratio(); }
    // Corner and size are both scaled. With a ratio of 2, the logical area (0, 40, 300 x 160)
    // becomes (0, 80, 600 x 320) in the image.
    QRect onImage(QRect logical) { return QRect(logical.topLeft() * ratio(), logical.size() * ratio()); }
    // Leaves out the top 40 logical pixels, where the title is printed, so that its light text is
    // not taken for figures.
    QRect belowTitle() { return onImage(QRect(0, 40, window.width(), window.height() - 40)); }

    void setRunTime(const char *seconds) { window.findChild<QLineEdit *>("txtRunTime")->setText(seconds); }

    // Clicks the start button; the click returns when what it started is
    // over. Returns the test time it took.
    SteadyTime clickStart()
    {
        // Measured on the test clock, not in real time, so the result does not depend on how fast
        // the machine draws.
        const SteadyTime start = time.now();
        QTest::mouseClick(button("cmdStart"), Qt::LeftButton);
        return time.now() - start;
    }

    void expectPanelShown(bool shown)
    {
        for (QWidget *control : window.settingsPanel()) {
            SCOPED_TRACE(control->objectName().toStdString());
            // isHidden() tells whether the control itself was hidden, whatever the state of its
            // window, so a minimised or covered window does not change the answer.
            EXPECT_EQ(!control->isHidden(), shown);
        }
    }

    // The order of these three members matters: the window is built from the other two, so it must
    // come after them, and being last it is also destroyed first.
    RecordingMessages messages;
    TestTime time;
    MainWindow window{messages, time.services(), readInPlace()};
};

// A window of a test's own, loaded, on a test time of its own.
struct OwnWindow {
    // Loads the window but does not wait for it to be exposed; a test that clicks or needs the
    // focus waits for that itself. Member order follows the same rule as in the fixture.
    OwnWindow() { window.load(); }

    RecordingMessages messages;
    TestTime time;
    MainWindow window{messages, time.services(), readInPlace()};
};

// Calls check every 5 ms of a test time while a run goes on, until it
// returns true.
void whileRunning(TestTime &time, std::function<bool()> check)
{
    // One callback is set per check, and a check that returns false sets the next one 5 ms later.
    // The function returns at once, so check is copied into the callback, while the clock is held
    // by reference and must outlive the run, as must any locals that check refers to. Call it
    // before the click that starts the run, since that click blocks.
    time.at(time.now() + milliseconds(5), [&time, check] {
        if (!check())
            whileRunning(time, check);
    });
}

TEST_F(MainWindowTest, LoadPrintsTheTitleAndShowsThePanel)
{
    EXPECT_EQ(window.windowTitle(), "Dedurovaz");
    EXPECT_TRUE(window.isMaximized() || window.size() == window.screen()->availableGeometry().size());
    EXPECT_EQ(surface().size(), window.size());
    EXPECT_EQ(picture().size(), onImage(window.size()));
    EXPECT_EQ(picture().devicePixelRatio(), window.devicePixelRatio());

    // After loading, the text position stands on the line below the title, so its y is the height
    // of the title line and splits the picture into a part with text and a part without.
    const int lineHeight = surface().textPosition().y();
    EXPECT_GT(pixelsOf(picture(), onImage(QRect(0, 0, 600, lineHeight)), kFore), 100) << "the title line";
    // The area runs past the bottom of the picture by one line height; figurePixels clips it.
    EXPECT_EQ(figurePixels(picture(), onImage(QRect(0, lineHeight, window.width(), window.height()))), 0);
    EXPECT_EQ(picture().pixelColor(picture().width() - 1, picture().height() - 1), kBack);

    QStringList panel;
    for (QWidget *control : window.settingsPanel())
        panel << control->objectName();
    // Comparing the whole list checks the order and also catches extra or missing controls, which
    // a lookup name by name would not.
    EXPECT_EQ(panel, QStringList(std::begin(kPanel), std::end(kPanel)));
    expectPanelShown(true);
    for (const char *name : kHiddenAtStart) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(control(name)->isHidden());
    }
    EXPECT_EQ(button("cmdStart")->text(), "&Click to start");
    const auto *scroll = window.findChild<QScrollBar *>("vsNumFigs");
    EXPECT_EQ(scroll->maximum(), 30);
    EXPECT_EQ(scroll->minimum(), 1);
    EXPECT_EQ(scroll->value(), 1);
    EXPECT_TRUE(window.findChild<QRadioButton *>("optGenAut")->isChecked());
    EXPECT_EQ(window.findChild<QLineEdit *>("txtNumfigs")->text(), "1");
}

TEST_F(MainWindowTest, StartButtonAlternatesBetweenRunAndPanel)
{
    // Shows that the callback really ran. If the run ended before 400 ms, the checks inside would
    // be skipped without a word.
    bool sampled = false;
    int figuresDuringRun = 0;
    // An absolute time is enough here, because the fixture gives each test a new clock and this is
    // its first run. Later runs on the same clock need time.now() plus an offset.
    time.at(milliseconds(400), [&] {
        sampled = true;
        expectPanelShown(false);
        figuresDuringRun = figurePixels(picture(), picture().rect());
    });
    const SteadyTime firstRun = clickStart();
    EXPECT_TRUE(sampled) << "the run did not reach 400 ms";
    EXPECT_GT(figuresDuringRun, 50);
    // With a run time of 1 the run must last longer than the second asked for, but may go over by
    // no more than one further second.
    EXPECT_GT(firstRun, milliseconds(1000));
    EXPECT_LE(firstRun, milliseconds(2000));
    EXPECT_EQ(button("cmdStart")->text(), "&Again! Again!");
    EXPECT_FALSE(button("cmdStart")->isHidden());
    EXPECT_EQ(window.focusWidget(), button("cmdStart"));
    EXPECT_FALSE(button("cmdBye")->isHidden());
    EXPECT_TRUE(button("cmdBored")->isHidden());
    EXPECT_GT(figurePixels(picture(), picture().rect()), 50) << "the last frame stays";

    const SteadyTime back = clickStart();
    // The second click only restores the panel, so it must use no test time at all, whereas a run
    // would.
    EXPECT_EQ(back, SteadyTime(0)) << "the panel comes back without waiting";
    EXPECT_EQ(figurePixels(picture(), belowTitle()), 0);
    EXPECT_GT(pixelsOf(picture(), onImage(QRect(0, 0, 600, 30)), kFore), 100);
    expectPanelShown(true);
    EXPECT_EQ(button("cmdStart")->text(), "&Click to start");
    EXPECT_TRUE(button("cmdBye")->isHidden());

    // The third click starts a run again, which shows that the button goes on alternating after
    // the first full round.
    clickStart();
    EXPECT_GT(window.framesOfLastRun(), 0);
    EXPECT_EQ(button("cmdStart")->text(), "&Again! Again!");
    EXPECT_EQ(pixelsOf(picture(), onImage(QRect(0, 0, 600, 30)), kFore), 0) << "a run starts on a clear surface";
}

TEST_F(MainWindowTest, BoredInTheSecondHalfStopsTheRunAtOnce)
{
    // With a run time of 2 the stop button shows in the first second of
    // the second half.
    setRunTime("2");
    // Stays empty if the stop button never shows, so the ASSERT below tells a click that never
    // happened from a late stop, and guards the dereference.
    std::optional<SteadyTime> clickedAt;
    whileRunning(time, [&] {
        if (button("cmdBored")->isHidden())
            return false;
        EXPECT_EQ(window.focusWidget(), button("cmdBored"));
        clickedAt = time.now();
        QTest::mouseClick(button("cmdBored"), Qt::LeftButton);
        return true;
    });
    const SteadyTime run = clickStart();
    ASSERT_TRUE(clickedAt);
    // At 60 frames a second a frame lasts about 16.7 ms, so 20 ms leaves room for one frame but
    // not for two, which would take about 33 ms.
    EXPECT_LE(time.now() - *clickedAt, milliseconds(20)) << "the run stops at the next frame";
    EXPECT_LT(run, milliseconds(2000));
    EXPECT_EQ(button("cmdStart")->text(), "&Again! Again!");
    EXPECT_TRUE(button("cmdBored")->isHidden());
    EXPECT_FALSE(button("cmdBye")->isHidden());
}

TEST_F(MainWindowTest, BoredClickedBeforeHalfTimeWorksAtHalfTime)
{
    // With a run time of 3 the stop button shows at second 1, but the run
    // processes input only from second 2 (1.5 and more, in whole seconds):
    // the click waits until then.
    setRunTime("3");
    std::optional<SteadyTime> clickedAt;
    whileRunning(time, [&] {
        if (button("cmdBored")->isHidden())
            return false;
        clickedAt = time.now();
        const QPoint centre = button("cmdBored")->geometry().center();
        // Sent to the window's handle at the place of the button, so it comes in as window input.
        // A click on the widget, as in the test above, would be delivered straight to the button
        // and would not have to wait for the run to take input.
        QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, centre);
        return true;
    });
    const SteadyTime run = clickStart();
    ASSERT_TRUE(clickedAt);
    // The button shows at second 1, and the limit of 1100 ms leaves the 5 ms polling some room.
    // The limits below put the end between 2000 and 2020 ms: the click took effect at second 2,
    // within about one frame.
    EXPECT_LT(*clickedAt, milliseconds(1100)) << "clicked as soon as the button showed";
    EXPECT_LT(run, milliseconds(3000)) << "the run went to its end";
    EXPECT_GE(run, milliseconds(2000)) << "the click waited for the run to take input";
    EXPECT_LT(run, milliseconds(2020)) << "and worked as soon as it did";
    EXPECT_EQ(button("cmdStart")->text(), "&Again! Again!");
}

TEST_F(MainWindowTest, ClosingTheWindowEndsTheRun)
{
    struct Case {
        const char *name;
        const char *runTime;
        bool secondHalf;
    };
    const Case cases[] = {
        {"closed in the second half", "2", true},
        {"closed in the first half", "4", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a new window, since the last one has been closed, and a new clock, so
        // that the 300 ms below count from the start of that case.
        OwnWindow own;
        MainWindow &caseWindow = own.window;
        TestTime &caseTime = own.time;
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&caseWindow));
        caseWindow.findChild<QLineEdit *>("txtRunTime")->setText(c.runTime);
        auto *bored = caseWindow.findChild<QPushButton *>("cmdBored");
        std::optional<SteadyTime> closedAt;
        whileRunning(caseTime, [&] {
            // The second-half case waits for the stop button to show. The other closes just after
            // 300 ms, far ahead of the half of its run time of 4, which is at 2 s.
            const bool due = c.secondHalf ? !bored->isHidden() : caseTime.now() > milliseconds(300);
            if (!due)
                return false;
            closedAt = caseTime.now();
            caseWindow.close();
            return true;
        });
        QTest::mouseClick(caseWindow.findChild<QPushButton *>("cmdStart"), Qt::LeftButton);
        ASSERT_TRUE(closedAt);
        EXPECT_LE(caseTime.now() - *closedAt, milliseconds(20)) << "the run ended at the next frame";
        EXPECT_FALSE(caseWindow.isVisible());
        // A run hides the start button and its end steps show it again, so a button that is still
        // hidden proves that those steps were left out.
        EXPECT_TRUE(caseWindow.findChild<QPushButton *>("cmdStart")->isHidden())
            << "the end steps are not run for a closed window";
    }
}

TEST_F(MainWindowTest, SurfaceFollowsTheWindowResizedDuringARun)
{
    setRunTime("1");
    time.at(milliseconds(200), [&] {
        // The window may have been loaded maximised, so it goes back to the normal state before it
        // gets a size of its own.
        window.setWindowState(Qt::WindowNoState);
        window.resize(300, 200);
    });
    time.at(milliseconds(500), [&] { window.resize(900, 650); });
    clickStart();
    EXPECT_EQ(window.size(), QSize(900, 650));
    EXPECT_EQ(picture().size(), onImage(QSize(900, 650)));
    // The canvas is measured in logical pixels and stays at 900 on any screen, while the image
    // size above is multiplied by the ratio.
    EXPECT_EQ(surface().canvas().scaleWidth(), 900);
    EXPECT_EQ(button("cmdStart")->text(), "&Again! Again!");
}

TEST_F(MainWindowTest, RunsArePacedToSixtyFramesASecond)
{
    // Drawing takes no test time, so every frame is early and waits for its
    // slot: a run shows exactly one frame per slot.
    setRunTime("3");
    const SteadyTime run = clickStart();
    const double seconds = std::chrono::duration<double>(run).count();
    EXPECT_GT(seconds, 3.0);
    // A run of 3.05 s, for example, must show 60 x 3.05 = 183 frames, give or take one.
    EXPECT_NEAR(static_cast<double>(window.framesOfLastRun()), 60 * seconds, 1.0);
    // Each frame after the first waits once for its slot, so 183 frames mean 182 sleeps. A frame
    // that came late and did not wait would break the equality.
    EXPECT_EQ(time.sleeps(), window.framesOfLastRun() - 1) << "only the first frame is shown unpaced";
}

TEST_F(MainWindowTest, FocusOrderAndAccessKeys)
{
    // The focus chain of the controls that can take the focus, in the
    // window's focus order.
    const char *const order[] = {"optGenMan", "optGenAut", "optRotNo", "optRotYes", "optMovNo",
                                 "optMovYes", "optDilNo",  "optDilYes", "txtNumfigs", "txtRunTime",
                                 "cmdBye",    "txtPts",    "txtX",     "txtY",       "txtRad",
                                 "cmdStart",  "cmdFileIO", "vsNumFigs", "cmdBored"};
    QStringList expected;
    for (const char *name : order)
        expected << name;
    QStringList chain;
    // The chain is a ring that leads back to the window, which ends the loop. Widgets that are not
    // in the list, such as labels and frames, are passed over, so only the relative order of the
    // listed ones is tested.
    for (QWidget *w = window.nextInFocusChain(); w != &window; w = w->nextInFocusChain())
        if (expected.contains(w->objectName()))
            chain << w->objectName();
    // Compared as standard strings because GoogleTest prints those readably when they differ.
    EXPECT_EQ(chain.join(' ').toStdString(), expected.join(' ').toStdString());

    window.activateWindow();
    // Qt matches access keys only in the active window, so going on without activation would fail
    // for the wrong reason.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QTest::keyClick(&window, Qt::Key_F, Qt::AltModifier);
    EXPECT_EQ(QApplication::focusWidget(), control("txtNumfigs"));
    QTest::keyClick(&window, Qt::Key_R, Qt::AltModifier);
    EXPECT_EQ(QApplication::focusWidget(), control("txtRunTime"));
}

// The name of the control that holds the focus: the lists hand the focus on
// to the list inside them, which is named by the list it belongs to.
QString focusedControl()
{
    for (QWidget *w = QApplication::focusWidget(); w != nullptr; w = w->parentWidget())
        if (!w->objectName().isEmpty())
            return w->objectName();
    // Reached with no focus at all, or when neither the focused widget nor any of its parents has
    // a name. The text makes a failed comparison readable.
    return QStringLiteral("(none)");
}

// Presses a key on whatever holds the focus, as often as the turn is long,
// and returns where the focus went each time.
QStringList focusTurn(int key, int presses, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QStringList visited;
    for (int i = 0; i < presses; ++i) {
        // Asked for again before each key, because the key before it has moved the focus. If the
        // focus is lost the loop ends early, and the shorter list then fails the caller's
        // comparison.
        QWidget *focused = QApplication::focusWidget();
        if (focused == nullptr)
            break;
        QTest::keyClick(focused, static_cast<Qt::Key>(key), modifiers);
        visited << focusedControl();
    }
    return visited;
}

TEST_F(MainWindowTest, TabGoesRoundTheControlsInTheLayoutOrder)
{
    // The cases build on each other in one window: the second switches to manual and the third
    // keeps that and also opens the lists, so they cannot be reordered freely. Each order begins
    // with the stop after vsNumFigs and ends with vsNumFigs, where the turn starts.
    struct Case {
        const char *name;
        bool manual;
        bool lists;
        QStringList order;
    };
    // Tab stops once in each option frame, on the option that is chosen, so only the chosen one of
    // each pair is listed.
    const QStringList options = {"optRotYes", "optMovYes", "optDilYes", "txtNumfigs", "txtRunTime"};
    const Case cases[] = {
        {"automatic", false, false, QStringList{"optGenAut"} + options + QStringList{"cmdStart", "vsNumFigs"}},
        {"manual, lists hidden", true, false,
         QStringList{"optGenMan"} + options +
             QStringList{"txtPts", "txtX", "txtY", "txtRad", "txtPts", "txtX", "txtY", "txtRad", "cmdStart",
                         "cmdFileIO", "vsNumFigs"}},
        {"manual, lists shown", true, true,
         QStringList{"optGenMan"} + options +
             QStringList{"txtPts", "txtX", "txtY", "txtRad", "txtPts", "txtX", "txtY", "txtRad", "cmdStart",
                         "fFiles", "cmdFileIO", "dirDir", "vsNumFigs"}},
    };
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.manual) {
            QTest::mouseClick(window.findChild<QRadioButton *>("optGenMan"), Qt::LeftButton);
            // Two figures give two table rows, which is why the four box names come twice in the
            // expected order.
            window.findChild<QScrollBar *>("vsNumFigs")->setValue(2);
        }
        if (c.lists)
            QTest::mouseClick(button("cmdFileIO"), Qt::LeftButton);
        control("vsNumFigs")->setFocus();
        ASSERT_EQ(focusedControl(), "vsNumFigs");
        const int turn = static_cast<int>(c.order.size());
        EXPECT_EQ(focusTurn(Qt::Key_Tab, turn).join(' ').toStdString(), c.order.join(' ').toStdString());
        QStringList backwards;
        // Going back from the last stop, the first one reached is the last but one. In the
        // automatic case with 8 stops the indexes run from 6 (cmdStart) down to 0 (optGenAut), and
        // the eighth press comes round to vsNumFigs.
        for (int i = turn - 2; i >= 0; --i)
            backwards << c.order[i];
        backwards << "vsNumFigs";
        EXPECT_EQ(focusTurn(Qt::Key_Backtab, turn).join(' ').toStdString(), backwards.join(' ').toStdString());
    }
}

TEST_F(MainWindowTest, ArrowsMoveTheChoiceWithinAFrameAndTabFindsIt)
{
    struct Case {
        const char *name;
        const char *chosen;
        const char *other;
        Qt::Key forward;
        Qt::Key back;
        // Shift+Tab from here lands on the frame's option.
        const char *after;
    };
    const Case cases[] = {
        {"generation by right and left", "optGenAut", "optGenMan", Qt::Key_Right, Qt::Key_Left, "optRotYes"},
        {"rotation by down and up", "optRotYes", "optRotNo", Qt::Key_Down, Qt::Key_Up, "optMovYes"},
        {"movement by right and up", "optMovYes", "optMovNo", Qt::Key_Right, Qt::Key_Up, "optDilYes"},
        {"dilate by down and left", "optDilYes", "optDilNo", Qt::Key_Down, Qt::Key_Left, "txtNumfigs"},
    };
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto *chosen = window.findChild<QRadioButton *>(c.chosen);
        auto *other = window.findChild<QRadioButton *>(c.other);
        // An arrow key pressed on a focused option moves both the focus and the choice, so one key
        // press is checked for both.
        chosen->setFocus();
        QTest::keyClick(chosen, c.forward);
        EXPECT_TRUE(other->isChecked());
        EXPECT_EQ(focusedControl().toStdString(), c.other);
        // Starting from the control after the frame and stepping back shows which option of the
        // frame is its Tab stop, and that must have moved along with the choice.
        control(c.after)->setFocus();
        EXPECT_EQ(focusTurn(Qt::Key_Backtab, 1).join(' ').toStdString(), c.other)
            << "Shift+Tab lands on the new choice";
        // The step back before this left the focus on the other option, so the returning key goes
        // there. It also restores the first choice, which the check for no loaded rows at the end
        // depends on.
        QTest::keyClick(other, c.back);
        EXPECT_TRUE(chosen->isChecked());
        EXPECT_EQ(focusedControl().toStdString(), c.chosen);
        control(c.after)->setFocus();
        EXPECT_EQ(focusTurn(Qt::Key_Backtab, 1).join(' ').toStdString(), c.chosen);
    }
    EXPECT_EQ(window.manualTable().rowsloaded(), 0) << "the arrows chose Manual and then Automatic";
}

TEST_F(MainWindowTest, ReturnPressesTheFocusedButton)
{
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    button("cmdStart")->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(button("cmdStart")->text(), "&Again! Again!") << "the run went by";
    // The end of a run has to give the focus back to the start button, otherwise the next key
    // would go to some other control.
    ASSERT_EQ(QApplication::focusWidget(), button("cmdStart"));
    // Enter on the keypad is a key code of its own in Qt, different from Return, so both are
    // tried.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter, Qt::KeypadModifier);
    expectPanelShown(true);
    EXPECT_EQ(button("cmdStart")->text(), "&Click to start");
}

// Without the fixture's window: the shortcut belongs to the whole program,
// and a second window would make its key ambiguous.
TEST(MainWindowQuitKeyTest, CtrlQDoesWhatTheCloseBoxDoes)
{
    enum class When { Settings, FirstHalf, SecondHalf, Result };
    struct Case {
        const char *name;
        When when;
    };
    const Case cases[] = {
        {"with the settings panel", When::Settings},
        {"in the first half of a run, as the close box", When::FirstHalf},
        {"in the second half of a run", When::SecondHalf},
        {"after a run", When::Result},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        OwnWindow own;
        MainWindow &caseWindow = own.window;
        TestTime &caseTime = own.time;
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&caseWindow));
        caseWindow.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&caseWindow));
        caseWindow.findChild<QLineEdit *>("txtRunTime")->setText("2");
        auto *start = caseWindow.findChild<QPushButton *>("cmdStart");
        auto *bored = caseWindow.findChild<QPushButton *>("cmdBored");
        // Looks the focus up when the key is pressed, not when the lambda is made, because a run
        // moves the focus between controls.
        const auto pressCtrlQ = [] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Q, Qt::ControlModifier); };
        std::optional<SteadyTime> pressedAt;
        // Only the two cases inside a run need the key on the clock beforehand. The other two
        // press it after this point, once no run is going on.
        if (c.when == When::FirstHalf || c.when == When::SecondHalf) {
            whileRunning(caseTime, [&] {
                const bool due = c.when == When::SecondHalf ? !bored->isHidden() : caseTime.now() > milliseconds(300);
                if (!due)
                    return false;
                pressedAt = caseTime.now();
                pressCtrlQ();
                return true;
            });
        }
        if (c.when != When::Settings)
            QTest::mouseClick(start, Qt::LeftButton);
        if (c.when == When::FirstHalf || c.when == When::SecondHalf) {
            ASSERT_TRUE(pressedAt);
            EXPECT_LE(caseTime.now() - *pressedAt, milliseconds(20)) << "the run ended at the next frame";
            EXPECT_TRUE(start->isHidden()) << "the end steps are not run for a closed window";
        } else {
            // Makes sure that it is the key that closes the window, and not something before it.
            ASSERT_TRUE(caseWindow.isVisible());
            pressCtrlQ();
        }
        EXPECT_FALSE(caseWindow.isVisible());
    }
}

// Where a control draws its text, as its style lays it out, and the text
// it draws there without the '&' of its access key.
struct TextPlace {
    QRect area;
    QString text;
};

// Takes out every '&', so "&Again! Again!" is measured as "Again! Again!". A doubled one, which Qt
// draws as a single '&', would be lost altogether.
QString withoutAccessKey(QString caption) { return caption.remove(QLatin1Char('&')); }

TextPlace labelPlace(const QLabel &label)
{
    const int margin = label.margin();
    return {label.contentsRect().adjusted(margin, margin, -margin, -margin), label.text()};
}

// The caption is passed in rather than read from the button, so a caption that the button shows
// only at another time can be measured too.
TextPlace buttonPlace(const QPushButton &button, const QString &caption)
{
    QStyleOptionButton option;
    option.initFrom(&button);
    option.text = caption;
    // Styles may keep room for a default frame around such a button, which makes the space for the
    // text smaller. Without the flag the area would come out too large.
    if (button.autoDefault() || button.isDefault())
        option.features |= QStyleOptionButton::AutoDefaultButton;
    return {button.style()->subElementRect(QStyle::SE_PushButtonContents, &option, &button), caption};
}

TextPlace optionPlace(const QRadioButton &option)
{
    QStyleOptionButton style;
    style.initFrom(&option);
    style.text = option.text();
    // The contents rectangle leaves out the round indicator, so only the space beside it counts
    // for the text.
    return {option.style()->subElementRect(QStyle::SE_RadioButtonContents, &style, &option), option.text()};
}

TextPlace framePlace(const QGroupBox &frame)
{
    QStyleOptionGroupBox option;
    option.initFrom(&frame);
    option.text = frame.title();
    option.textAlignment = frame.alignment();
    option.lineWidth = 1;
    option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    const QRect label = frame.style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, &frame);
    // The style makes the title's place as wide as the title: it must also
    // lie inside the frame.
    return {label.intersected(frame.rect()), frame.title()};
}

// A box's text area: inside its frame and the box's own margin of 2 pixels
// each side.
TextPlace boxPlace(const QLineEdit &box, const QString &widest)
{
    // widest is the longest text expected in the box and not what it holds now, since the boxes
    // may be empty when they are measured.
    QStyleOptionFrame option;
    option.initFrom(&box);
    // initFrom() does not fill in the frame width, so it is taken from the style. With a width of
    // 0 the contents area would take in the frame.
    option.lineWidth = box.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &box);
    const QRect contents = box.style()->subElementRect(QStyle::SE_LineEditContents, &option, &box);
    const QMargins margins = box.textMargins();
    return {contents.marginsRemoved(margins).adjusted(2, 0, -2, 0), widest};
}

TEST_F(MainWindowTest, EveryTextFitsItsControlOnOneLine)
{
    // The table at its largest, and every control that is hidden at the
    // start, all at their places.
    QTest::mouseClick(window.findChild<QRadioButton *>("optGenMan"), Qt::LeftButton);
    auto *scroll = window.findChild<QScrollBar *>("vsNumFigs");
    // Steps one figure at a time, as the arrow of the scroll bar does, so that the table grows row
    // by row up to the maximum of 30.
    while (scroll->value() < scroll->maximum())
        scroll->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    ASSERT_EQ(window.manualTable().rowsloaded(), 30);

    std::vector<std::pair<const QWidget *, TextPlace>> places;
    for (const QLabel *label : window.findChildren<QLabel *>())
        places.emplace_back(label, labelPlace(*label));
    for (const QPushButton *button : window.findChildren<QPushButton *>())
        places.emplace_back(button, buttonPlace(*button, button->text()));
    // The start button's caption after a run.
    places.emplace_back(button("cmdStart"), buttonPlace(*button("cmdStart"), "&Again! Again!"));
    for (const QRadioButton *option : window.findChildren<QRadioButton *>())
        places.emplace_back(option, optionPlace(*option));
    for (const QGroupBox *frame : window.findChildren<QGroupBox *>())
        places.emplace_back(frame, framePlace(*frame));
    // The figure count never goes above 30, the maximum of the scroll bar, and the other boxes are
    // measured with three digits.
    for (const QLineEdit *box : window.findChildren<QLineEdit *>())
        places.emplace_back(box, boxPlace(*box, box->objectName() == "txtNumfigs" ? "30" : "999"));
    // Keeps the test from passing on an empty search: the table's 30 rows of four boxes alone make
    // 120 places.
    EXPECT_GT(places.size(), 150U);

    for (const auto &[control, place] : places) {
        const QString text = withoutAccessKey(place.text);
        SCOPED_TRACE((control->objectName() + " \"" + text + "\"").toStdString());
        // Each text is measured in the font of its own control, since the fonts may differ. The
        // height is checked for a single line.
        const QFontMetrics metrics(control->font());
        EXPECT_LE(metrics.horizontalAdvance(text), place.area.width()) << control->font().toString().toStdString();
        EXPECT_LE(metrics.height(), place.area.height());
    }
}

TEST_F(MainWindowTest, EveryControlHasANameOfItsOwnForScreenReaders)
{
    QTest::mouseClick(window.findChild<QRadioButton *>("optGenMan"), Qt::LeftButton);
    // Three figures, because the names of the third table row are checked below.
    window.findChild<QScrollBar *>("vsNumFigs")->setValue(3);
    QTest::mouseClick(button("cmdFileIO"), Qt::LeftButton);

    const auto nameOf = [](QWidget *widget) {
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(widget);
        // A widget without an accessible interface gets an empty name, which fails the checks
        // below instead of crashing the test.
        return accessible != nullptr ? accessible->text(QAccessible::Name) : QString();
    };
    const ManualTable &table = window.manualTable();
    // The named lists pass the focus on to a view inside them, and that view is what a screen
    // reader meets, so its name is the one to check.
    QWidget *folders = control("dirDir")->focusProxy();
    QWidget *files = control("fFiles")->focusProxy();
    ASSERT_NE(folders, nullptr);
    ASSERT_NE(files, nullptr);
    struct Expected {
        QWidget *control;
        const char *name;
    };
    // Rows are indexed from 0 and spoken from 1: txtX().at(1) is read as "Figure 2 centre X".
    const Expected expected[] = {
        {control("txtNumfigs"), "Number of figures"},
        {control("vsNumFigs"), "Number of figures, step by one"},
        {control("txtRunTime"), "Runtime (secs)"},
        {folders, "Folders"},
        {files, "Files"},
        {&table.txtPts().at(0), "Figure 1 points"},
        {&table.txtX().at(1), "Figure 2 centre X"},
        {&table.txtY().at(2), "Figure 3 centre Y"},
        {&table.txtRad().at(1), "Figure 2 radius"},
        {&surface(), "Drawing"},
    };
    for (const Expected &e : expected)
        EXPECT_EQ(nameOf(e.control).toStdString(), e.name);

    // Every control of the window, and the list views inside the lists. An
    // option is read with the frame it is in, so a name must be unique
    // among the controls of one container.
    QList<QWidget *> controls{folders, files};
    // Names that begin with "qt_" are given by Qt to its own inner widgets, such as the viewport
    // of a scroll area.
    for (QWidget *widget : window.findChildren<QWidget *>())
        if (!widget->objectName().isEmpty() && !widget->objectName().startsWith("qt_"))
            controls << widget;
    EXPECT_GT(controls.size(), 40);
    QStringList seen;
    for (QWidget *widget : controls) {
        const QString name = nameOf(widget);
        SCOPED_TRACE(widget->objectName().toStdString() + " \"" + name.toStdString() + "\"");
        EXPECT_FALSE(name.trimmed().isEmpty());
        // A label that names a box is read as that box's name.
        if (const auto *label = qobject_cast<QLabel *>(widget); label != nullptr && label->buddy() != nullptr)
            continue;
        // The container's name is part of the key, so two frames may each hold an option with the
        // same caption, but one frame may not hold it twice.
        const QString key = nameOf(widget->parentWidget()) + " / " + name;
        EXPECT_FALSE(seen.contains(key)) << "shared with another control";
        seen << key;
    }
}

TEST_F(MainWindowTest, TheDrawingSaysWhatItShows)
{
    QAccessibleInterface *drawing = QAccessible::queryAccessibleInterface(&surface());
    ASSERT_NE(drawing, nullptr);
    // Reads the description afresh on each call, so the same lambda serves before, during and
    // after a run.
    const auto description = [drawing] { return drawing->text(QAccessible::Description).toStdString(); };
    EXPECT_EQ(description(), MainWindow::title().toStdString());

    window.findChild<QLineEdit *>("txtNumfigs")->setText("3");
    std::string duringRun;
    time.at(milliseconds(300), [&] { duringRun = description(); });
    clickStart();
    EXPECT_EQ(duringRun, "3 figures turning");
    EXPECT_EQ(description(), "3 figures, the run is over");
    clickStart();
    EXPECT_EQ(description(), MainWindow::title().toStdString());

    window.findChild<QLineEdit *>("txtNumfigs")->setText("1");
    // The clock has moved on since the first run, so the offset is added to the present time; a
    // bare 300 ms would already be past. The result overwrites the text from the first run.
    time.at(time.now() + milliseconds(300), [&] { duringRun = description(); });
    clickStart();
    EXPECT_EQ(duringRun, "1 figure turning");
}

// A window made under a dark desktop theme: the application's palette is
// dark with white text before the window exists.
TEST(MainWindowThemeTest, RedButtonsKeepDarkTextUnderADarkTheme)
{
    // The palette belongs to the whole program and would carry over into later tests, so it is
    // kept here and put back at the end. The inner block destroys the window before that happens.
    const QPalette original = QApplication::palette();
    QPalette dark = original;
    for (QPalette::ColorRole role : {QPalette::Window, QPalette::Button, QPalette::Base})
        dark.setColor(role, QColor(40, 40, 40));
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
        dark.setColor(role, Qt::white);
    QApplication::setPalette(dark);
    {
        OwnWindow own;
        MainWindow &window = own.window;
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        auto *bye = window.findChild<QPushButton *>("cmdBye");
        // This button is hidden until a run is over, so it is shown by hand to be tested without
        // one.
        bye->show();
        for (QPushButton *red : {window.findChild<QPushButton *>("cmdStart"), bye}) {
            SCOPED_TRACE(red->objectName().toStdString());
            QStyleOptionButton option;
            option.initFrom(red);
            // Two pixels are cut off on each side, so that the button's border is not counted as
            // caption.
            const QRect contents =
                red->style()->subElementRect(QStyle::SE_PushButtonContents, &option, red).adjusted(2, 2, -2, -2);
            const QImage picture = red->grab().toImage();
            int light = 0;
            int darkPixels = 0;
            for (int y = contents.top(); y <= contents.bottom(); ++y) {
                for (int x = contents.left(); x <= contents.right(); ++x) {
                    const QColor c = picture.pixelColor(x, y);
                    // The pink background (255, 128, 128) falls in neither group: the smaller of
                    // its green and blue is 128, not above 200, and its largest component is 255,
                    // not below 100. White text would count as light and black text as dark.
                    light += std::min(c.green(), c.blue()) > 200 ? 1 : 0;
                    darkPixels += std::max({c.red(), c.green(), c.blue()}) < 100 ? 1 : 0;
                }
            }
            EXPECT_EQ(picture.pixelColor(contents.topLeft()), QColor(255, 128, 128)) << "the background stays";
            EXPECT_GT(darkPixels, 30) << "the caption is drawn dark";
            EXPECT_EQ(light, 0) << "and nothing light on the pink";
        }
    }
    QApplication::setPalette(original);
}

TEST_F(MainWindowTest, ByeEndsTheProgram)
{
    // The button that ends the program shows only after a run, so one has to go by first.
    clickStart();
    ASSERT_FALSE(button("cmdBye")->isHidden());
    QTest::mouseClick(button("cmdBye"), Qt::LeftButton);
    EXPECT_FALSE(window.isVisible());
}

TEST_F(MainWindowTest, AThousandRunsAndReturns)
{
    // Every steady reading costs a tenth of a second, so a run has few frames.
    time.advancePerReading(10);
    // Each round is a run and a return. The assertions stop at the first round that goes wrong and
    // give its number, instead of reporting up to a thousand failures.
    for (int n = 0; n < 1000; ++n) {
        clickStart();
        ASSERT_EQ(button("cmdStart")->text(), "&Again! Again!") << "run " << n;
        ASSERT_FALSE(button("cmdBye")->isHidden());
        clickStart();
        ASSERT_EQ(button("cmdStart")->text(), "&Click to start") << "return " << n;
        ASSERT_TRUE(button("cmdBye")->isHidden());
    }
    expectPanelShown(true);
    EXPECT_TRUE(messages.events.isEmpty());
}

TEST(MainWindowHostileUse, ClosingInEveryPhaseEndsTheProgramCleanly)
{
    enum class When { FirstHalf, AtHalfTime, SecondHalf, MessageBoxOpen, AfterTheRun, BySignal };
    struct Case {
        const char *name;
        When when;
    };
    const Case cases[] = {
        {"in the first half", When::FirstHalf},           {"at half time", When::AtHalfTime},
        {"in the second half", When::SecondHalf},         {"with a message box open", When::MessageBoxOpen},
        {"after the run", When::AfterTheRun},             {"by SIGTERM during the run", When::BySignal},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        OwnWindow own;
        MainWindow &window = own.window;
        TestTime &time = own.time;
        RecordingMessages &messages = own.messages;
        // Must exist before the signal case raises SIGTERM, whose default action would end the
        // whole test process.
        SignalCloser closer;
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        window.findChild<QLineEdit *>("txtRunTime")->setText("4");
        auto *bored = window.findChild<QPushButton *>("cmdBored");
        auto *start = window.findChild<QPushButton *>("cmdStart");
        switch (c.when) {
        case When::FirstHalf:
            time.at(milliseconds(300), [&] { window.close(); });
            break;
        case When::AtHalfTime:
            // close() returns true once the window has accepted it, and that also ends the
            // polling. While the stop button is hidden, the && keeps close() from being called.
            whileRunning(time, [&] { return !bored->isHidden() && window.close(); });
            break;
        case When::SecondHalf:
            // With a run time of 4 the second half begins at 2 s, so 3200 ms lies well inside it.
            time.at(milliseconds(3200), [&] { window.close(); });
            break;
        case When::MessageBoxOpen:
            // An empty table row gets four messages; the window goes while
            // the first is open.
            QTest::mouseClick(window.findChild<QRadioButton *>("optGenMan"), Qt::LeftButton);
            // Set only after manual mode is chosen, so that it answers the messages brought up by
            // the start click below. It closes the window from inside the first message.
            messages.onMessage = [&](const QString &) { window.close(); };
            break;
        case When::AfterTheRun:
            break;
        case When::BySignal:
            time.at(milliseconds(300), [] { std::raise(SIGTERM); });
            break;
        }
        QTest::mouseClick(start, Qt::LeftButton);
        // Here the click has come back from a complete run, so the window is closed with nothing
        // going on.
        if (c.when == When::AfterTheRun) {
            EXPECT_EQ(start->text(), "&Again! Again!");
            window.close();
        }
        EXPECT_FALSE(window.isVisible());
        if (c.when == When::MessageBoxOpen) {
            EXPECT_EQ(messages.texts.size(), 1) << "no more messages for a closed window";
            EXPECT_EQ(window.framesOfLastRun(), 0) << "no run for a closed window";
            EXPECT_EQ(window.manualTable().txtRad().at(0).text(), "50") << "the defaults still went in";
        } else if (c.when != When::AfterTheRun) {
            EXPECT_LT(time.now(), std::chrono::seconds(5)) << "the run did not go on to its end";
            EXPECT_TRUE(start->isHidden()) << "the end steps are not run for a closed window";
        }
    }
}

// What a screen reader can do to a control through the accessibility tree:
// press it, replace its text, set its value.
void pressByAccessibility(QWidget *control)
{
    // The assertion leaves only this helper and not the test that called it: the failure is
    // recorded and the caller carries on with its next step.
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(control);
    ASSERT_NE(accessible, nullptr);
    if (QAccessibleActionInterface *actions = accessible->actionInterface())
        actions->doAction(QAccessibleActionInterface::pressAction());
}

void typeByAccessibility(QWidget *control, const QString &text)
{
    // Tries both ways in which text can be set, first replacing everything from 0 to the present
    // length and then setting the value, so a control that refuses one and takes the other is
    // still noticed.
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(control);
    ASSERT_NE(accessible, nullptr);
    if (QAccessibleEditableTextInterface *editable = accessible->editableTextInterface())
        editable->replaceText(0, static_cast<int>(accessible->text(QAccessible::Value).size()), text);
    accessible->setText(QAccessible::Value, text);
}

void setValueByAccessibility(QWidget *control, int value)
{
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(control);
    ASSERT_NE(accessible, nullptr);
    if (QAccessibleValueInterface *values = accessible->valueInterface())
        values->setCurrentValue(value);
}

TEST(MainWindowHostileUse, HiddenControlsTakeNoActionFromTheAccessibilityTree)
{
    enum class When { Settings, FirstHalf, Result };
    struct Case {
        const char *name;
        When when;
    };
    const Case cases[] = {
        {"with the settings panel in Automatic", When::Settings},
        {"in the first half of a run", When::FirstHalf},
        {"after a run", When::Result},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        OwnWindow own;
        MainWindow &window = own.window;
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        auto *start = window.findChild<QPushButton *>("cmdStart");
        auto *bye = window.findChild<QPushButton *>("cmdBye");
        auto *numfigs = window.findChild<QLineEdit *>("txtNumfigs");
        auto *runTime = window.findChild<QLineEdit *>("txtRunTime");
        auto *scroll = window.findChild<QScrollBar *>("vsNumFigs");
        auto *fileIO = window.findChild<QPushButton *>("cmdFileIO");
        runTime->setText("4");
        // Counts the clicks that the button really gave out. The test's own mouse click makes one
        // in the cases with a run and none with the settings panel, so any count beyond that came
        // from a press while it was hidden.
        QSignalSpy starts(start, &QPushButton::clicked);
        // Every hidden control that acts: a second run inside the first,
        // the end of the program, the table's lists, the count, the run time
        // and the table's first row.
        const auto tryEverything = [&] {
            // Only hidden buttons are pressed, because a visible one would rightly act. With the
            // settings panel the start button shows and is left alone.
            if (start->isHidden())
                pressByAccessibility(start);
            if (bye->isHidden())
                pressByAccessibility(bye);
            pressByAccessibility(fileIO);
            if (numfigs->isHidden()) {
                typeByAccessibility(numfigs, "abc");
                typeByAccessibility(runTime, "1");
                setValueByAccessibility(scroll, 7);
            }
            typeByAccessibility(&window.manualTable().txtPts().at(0), "9");
            // A press that is taken holds its button down and clicks it a
            // moment later, as a mouse would: once no button is down, every
            // click there was to come has come.
            EXPECT_TRUE(QTest::qWaitFor([&] { return !start->isDown() && !bye->isDown() && !fileIO->isDown(); }))
                << "a press of a hidden button never ended";
        };
        // In the first half the attempts must be on the clock before the click, which blocks until
        // the run is over. In the other two cases they follow directly.
        if (c.when == When::FirstHalf)
            own.time.at(milliseconds(300), tryEverything);
        if (c.when != When::Settings)
            QTest::mouseClick(start, Qt::LeftButton);
        if (c.when != When::FirstHalf)
            tryEverything();

        EXPECT_TRUE(window.isVisible()) << "the hidden Bye bye! ended the program";
        EXPECT_TRUE(own.messages.texts.isEmpty()) << own.messages.texts.join(" / ").toStdString();
        EXPECT_EQ(numfigs->text(), "1");
        EXPECT_EQ(runTime->text(), "4");
        EXPECT_EQ(scroll->value(), 1);
        EXPECT_EQ(window.manualTable().txtPts().at(0).text(), "");
        EXPECT_TRUE(window.findChild<QWidget *>("fFiles")->isHidden());
        EXPECT_TRUE(window.findChild<QWidget *>("dirDir")->isHidden());
        EXPECT_EQ(starts.count(), c.when == When::Settings ? 0 : 1);
        if (c.when == When::FirstHalf) {
            EXPECT_EQ(start->text(), "&Again! Again!");
            EXPECT_FALSE(bye->isHidden());
            EXPECT_TRUE(window.findChild<QPushButton *>("cmdBored")->isHidden());
            // A second run started inside the first would add at least 4 s more, so the total
            // stays under 6 s only if there was one.
            EXPECT_LT(own.time.now(), std::chrono::seconds(6)) << "one run of 4 s, not two";
        }
    }
}

// Watches the whole application for pop-up windows: counts every one that
// is shown and closes it at the next events.
class PopupCloser final : public QObject {
public:
    // A filter on the application object sees the events of all widgets, including menus made
    // later, and Qt drops it when this object is destroyed.
    PopupCloser() { QCoreApplication::instance()->installEventFilter(this); }

    int shown = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto *widget = static_cast<QWidget *>(watched);
            // Menus are windows of the Popup type, whereas ordinary windows and their child
            // controls have other types and are not counted.
            if (widget->windowType() == Qt::Popup) {
                ++shown;
                // Queued, so that the widget is closed only after its own show event has been
                // dealt with. The call runs at the next event processing, including that of a
                // menu's own loop, so a menu cannot hold up the test for good.
                QMetaObject::invokeMethod(widget, &QWidget::close, Qt::QueuedConnection);
            }
        }
        // The event is passed on as usual: the filter watches but swallows nothing.
        return QObject::eventFilter(watched, event);
    }
};

TEST(MainWindowHostileUse, TheMenuKeyInTheFirstHalfOpensNoMenu)
{
    OwnWindow own;
    MainWindow &window = own.window;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    window.findChild<QLineEdit *>("txtRunTime")->setText("2");
    // Any menu shown in the whole run is noted and closed at the next
    // events: a menu would hold the run in an event loop of its own.
    PopupCloser menus;
    own.time.at(milliseconds(300), [&] {
        // The Menu key, as the window system reports it: to the window, for
        // whatever holds the focus.
        const QPoint centre = window.rect().center();
        QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, centre, window.mapToGlobal(centre));
        QCoreApplication::sendEvent(window.windowHandle(), &menuKey);
    });
    QTest::mouseClick(window.findChild<QPushButton *>("cmdStart"), Qt::LeftButton);
    // Lets events still waiting in the queue be delivered first, so that a menu which opens late
    // is counted as well.
    QCoreApplication::processEvents();
    EXPECT_EQ(menus.shown, 0);
    EXPECT_EQ(window.findChild<QPushButton *>("cmdStart")->text(), "&Again! Again!");
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

TEST_F(MainWindowTest, TheWindowIsBoundedWhereItsSurfaceIs)
{
    // The surface's bound, in device pixels a side.
    const int most = kMaxDeviceSide / ratio();
    struct Case {
        const char *name;
        std::function<void()> resize;
    };
    // Size requests come in by two routes, through the widget and through its native window
    // handle, and both must end at the same bound.
    const Case cases[] = {
        {"by the program", [&] { window.resize(16000, 16000); }},
        {"by the window system", [&] { window.windowHandle()->resize(16000, 16000); }},
        {"far past the bound", [&] { window.resize(32767, 32767); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one window and one clock, so each resize is set 200 ms after the present
        // time.
        time.at(time.now() + milliseconds(200), [&] {
            window.setWindowState(Qt::WindowNoState);
            c.resize();
        });
        clickStart();
        // Delivers resize events that are still waiting, so that the widget, its handle and the
        // surface have settled before they are compared.
        QCoreApplication::processEvents();
        EXPECT_LE(window.width(), most);
        EXPECT_LE(window.height(), most);
        EXPECT_LE(window.windowHandle()->width(), most);
        EXPECT_EQ(surface().size(), window.size());
        EXPECT_EQ(button("cmdStart")->text(), "&Again! Again!");
        // Brings the panel back, since otherwise the start click of the next case would end the
        // result view instead of starting a run.
        clickStart();
    }
}

TEST_F(MainWindowTest, MinimisingHidingAndResizingDuringARunDoNoHarm)
{
    setRunTime("3");
    // The times rise and all lie within the 3 s of the run. The window is taken down to the
    // smallest size, then to a very large one, and is maximised at the end, so the surface has to
    // follow through each change.
    const std::pair<int, std::function<void()>> steps[] = {
        {100, [&] { window.showMinimized(); }},
        {300, [&] { window.showNormal(); }},
        {500, [&] { window.hide(); }},
        {700, [&] { window.show(); }},
        {900, [&] { window.resize(1, 1); }},
        {1700, [&] { window.resize(5000, 4000); }},
        {2100, [&] { window.showMaximized(); }},
    };
    for (const auto &[at, step] : steps)
        time.at(milliseconds(at), step);
    clickStart();
    EXPECT_EQ(button("cmdStart")->text(), "&Again! Again!");
    // A run of 3 s at 60 frames a second shows about 180 frames, so more than 100 means that it
    // went on through most of the changes.
    EXPECT_GT(window.framesOfLastRun(), 100);
    // Whatever size the window has at the end, the picture must match it, in device pixels.
    EXPECT_EQ(picture().size(), onImage(window.size()));
}

} // namespace
} // namespace dedurovaz
