#include <algorithm>
#include <cstdlib>
#include <functional>
#include <iostream>

#include <QApplication>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "app/main_window.h"
#include "platform/ui/message_service.h"
#include "tests/support/pixel_count.h"
#include "tests/support/recording_messages.h"
#include "platform/ui/surface_widget.h"

namespace dedurovaz {
namespace {

const QColor kBack(64, 0, 64);
const QColor kFore(255, 255, 192);

const char *const kPanel[] = {"frGeneration", "frRotation",  "frMovement", "frDilate",  "lblNumFigs",
                              "txtNumfigs",   "vsNumFigs",   "lblRunTime", "txtRunTime", "cmdStart"};
const char *const kHiddenAtStart[] = {"cmdBye", "cmdBored", "lblPts", "lblX",  "lblY",  "lblRadius",
                                      "lblFigI", "txtPts",  "txtX",   "txtY", "txtRad", "cmdFileIO"};

// Figure colours have every component from 56 up; the surface's purple has
// no green. Title pixels are kept out by the area counted.
int figurePixels(const QImage &image, const QRect &area)
{
    int count = 0;
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            count += std::min({c.red(), c.green(), c.blue()}) >= 56 ? 1 : 0;
        }
    }
    return count;
}

class MainWindowTest : public ::testing::Test {
protected:
    MainWindowTest()
    {
        window.load();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        window.findChild<QLineEdit *>("txtRunTime")->setText("1");
    }

    QWidget *control(const char *name)
    {
        auto *found = window.findChild<QWidget *>(name);
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    QPushButton *button(const char *name) { return window.findChild<QPushButton *>(name); }
    SurfaceWidget &surface() { return *window.findChild<SurfaceWidget *>("surface"); }
    const QImage &picture() { return surface().image(); }
    QRect belowTitle() { return QRect(0, 40, picture().width(), picture().height() - 40); }

    void setRunTime(const char *seconds) { window.findChild<QLineEdit *>("txtRunTime")->setText(seconds); }

    // Clicks the start button; the click returns when what it started is
    // over. Returns the milliseconds it took.
    qint64 clickStart()
    {
        QElapsedTimer timer;
        timer.start();
        QTest::mouseClick(button("cmdStart"), Qt::LeftButton);
        return timer.elapsed();
    }

    // Calls check every few milliseconds while a run goes on, until it
    // returns true.
    void whileRunning(std::function<bool()> check)
    {
        auto *poll = new QTimer(&window);
        poll->setInterval(5);
        QObject::connect(poll, &QTimer::timeout, [poll, check] {
            if (check())
                poll->stop();
        });
        poll->start();
    }

    void expectPanelShown(bool shown)
    {
        for (const char *name : kPanel) {
            SCOPED_TRACE(name);
            EXPECT_EQ(!control(name)->isHidden(), shown);
        }
    }

    RecordingMessages messages;
    MainWindow window{messages};
};

TEST_F(MainWindowTest, LoadPrintsTheTitleAndShowsThePanel)
{
    EXPECT_EQ(window.windowTitle(), "Dedurovaz");
    EXPECT_TRUE(window.isMaximized() || window.size() == window.screen()->availableGeometry().size());
    EXPECT_EQ(surface().size(), window.size());
    EXPECT_EQ(picture().size(), window.size());

    const int lineHeight = surface().textPosition().y();
    EXPECT_GT(pixelsOf(picture(), QRect(0, 0, 600, lineHeight), kFore), 100) << "the title line";
    EXPECT_EQ(figurePixels(picture(), QRect(0, lineHeight, picture().width(), picture().height())), 0);
    EXPECT_EQ(picture().pixelColor(picture().width() - 1, picture().height() - 1), kBack);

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
    bool sampled = false;
    int figuresDuringRun = 0;
    QTimer::singleShot(400, &window, [&] {
        sampled = true;
        expectPanelShown(false);
        figuresDuringRun = figurePixels(picture(), picture().rect());
    });
    const qint64 firstRun = clickStart();
    EXPECT_TRUE(sampled) << "the run processed no events";
    EXPECT_GT(figuresDuringRun, 50);
    EXPECT_GT(firstRun, 1000 - 50);
    EXPECT_LT(firstRun, 2000 + 400);
    EXPECT_EQ(button("cmdStart")->text(), "&Again! Again!");
    EXPECT_FALSE(button("cmdStart")->isHidden());
    EXPECT_EQ(window.focusWidget(), button("cmdStart"));
    EXPECT_FALSE(button("cmdBye")->isHidden());
    EXPECT_TRUE(button("cmdBored")->isHidden());
    EXPECT_GT(figurePixels(picture(), picture().rect()), 50) << "the last frame stays";

    const qint64 back = clickStart();
    EXPECT_LT(back, 500);
    EXPECT_EQ(figurePixels(picture(), belowTitle()), 0);
    EXPECT_GT(pixelsOf(picture(), QRect(0, 0, 600, 30), kFore), 100);
    expectPanelShown(true);
    EXPECT_EQ(button("cmdStart")->text(), "&Click to start");
    EXPECT_TRUE(button("cmdBye")->isHidden());

    clickStart();
    EXPECT_GT(window.framesOfLastRun(), 0);
    EXPECT_EQ(button("cmdStart")->text(), "&Again! Again!");
    EXPECT_EQ(pixelsOf(picture(), QRect(0, 0, 600, 30), kFore), 0) << "a run starts on a clear surface";
}

TEST_F(MainWindowTest, BoredInTheSecondHalfStopsTheRunAtOnce)
{
    // With a run time of 2 the stop button shows in the first second of
    // the second half.
    setRunTime("2");
    QElapsedTimer sinceClick;
    whileRunning([&] {
        if (button("cmdBored")->isHidden())
            return false;
        EXPECT_EQ(window.focusWidget(), button("cmdBored"));
        sinceClick.start();
        QTest::mouseClick(button("cmdBored"), Qt::LeftButton);
        return true;
    });
    const qint64 run = clickStart();
    ASSERT_TRUE(sinceClick.isValid());
    EXPECT_LT(sinceClick.elapsed(), 300);
    EXPECT_LT(run, 2000);
    EXPECT_EQ(button("cmdStart")->text(), "&Again! Again!");
    EXPECT_TRUE(button("cmdBored")->isHidden());
    EXPECT_FALSE(button("cmdBye")->isHidden());
}

TEST_F(MainWindowTest, BoredClickedBeforeHalfTimeWorksAtHalfTime)
{
    // With a run time of 3 the stop button shows at second 1, half a
    // second before the run processes input: the click waits until then.
    setRunTime("3");
    QElapsedTimer sinceClick;
    whileRunning([&] {
        if (button("cmdBored")->isHidden())
            return false;
        sinceClick.start();
        const QPoint centre = button("cmdBored")->geometry().center();
        QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, centre);
        return true;
    });
    const qint64 run = clickStart();
    ASSERT_TRUE(sinceClick.isValid());
    EXPECT_LT(run, 3000) << "the run went to its end";
    EXPECT_LT(sinceClick.elapsed(), 1300);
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
        RecordingMessages caseMessages;
        MainWindow caseWindow(caseMessages);
        caseWindow.load();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&caseWindow));
        caseWindow.findChild<QLineEdit *>("txtRunTime")->setText(c.runTime);
        auto *bored = caseWindow.findChild<QPushButton *>("cmdBored");
        QElapsedTimer sinceClose;
        auto *poll = new QTimer(&caseWindow);
        poll->setInterval(5);
        QElapsedTimer sinceStart;
        QObject::connect(poll, &QTimer::timeout, [&, poll] {
            const bool due = c.secondHalf ? !bored->isHidden() : sinceStart.elapsed() > 300;
            if (!due)
                return;
            poll->stop();
            sinceClose.start();
            caseWindow.close();
        });
        poll->start();
        sinceStart.start();
        QTest::mouseClick(caseWindow.findChild<QPushButton *>("cmdStart"), Qt::LeftButton);
        ASSERT_TRUE(sinceClose.isValid());
        EXPECT_LT(sinceClose.elapsed(), 300);
        EXPECT_FALSE(caseWindow.isVisible());
        EXPECT_TRUE(caseWindow.findChild<QPushButton *>("cmdStart")->isHidden())
            << "the end steps are not run for a closed window";
    }
}

TEST_F(MainWindowTest, SurfaceFollowsTheWindowResizedDuringARun)
{
    setRunTime("1");
    QTimer::singleShot(200, &window, [&] {
        window.setWindowState(Qt::WindowNoState);
        window.resize(300, 200);
    });
    QTimer::singleShot(500, &window, [&] { window.resize(900, 650); });
    clickStart();
    EXPECT_EQ(window.size(), QSize(900, 650));
    EXPECT_EQ(picture().size(), QSize(900, 650));
    EXPECT_EQ(surface().canvas().scaleWidth(), 900);
    EXPECT_EQ(button("cmdStart")->text(), "&Again! Again!");
}

TEST_F(MainWindowTest, RunsArePacedToSixtyFramesASecond)
{
    const char *fromEnvironment = std::getenv("DEDUROVAZ_PACED_RUN_TIME");
    setRunTime(fromEnvironment != nullptr ? fromEnvironment : "1");
    const qint64 run = clickStart();
    const double seconds = static_cast<double>(run) / 1000.0;
    const double fps = static_cast<double>(window.framesOfLastRun()) / seconds;
    std::cout << "paced run: " << window.framesOfLastRun() << " frames in " << seconds << " s = " << fps
              << " frames per second\n";
    EXPECT_GT(window.framesOfLastRun(), 0);
    EXPECT_LE(window.framesOfLastRun(), 60 * seconds + 2);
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
    for (QWidget *w = window.nextInFocusChain(); w != &window; w = w->nextInFocusChain())
        if (expected.contains(w->objectName()))
            chain << w->objectName();
    EXPECT_EQ(chain.join(' ').toStdString(), expected.join(' ').toStdString());

    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QTest::keyClick(&window, Qt::Key_F, Qt::AltModifier);
    EXPECT_EQ(QApplication::focusWidget(), control("txtNumfigs"));
    QTest::keyClick(&window, Qt::Key_R, Qt::AltModifier);
    EXPECT_EQ(QApplication::focusWidget(), control("txtRunTime"));
}

TEST_F(MainWindowTest, ByeEndsTheProgram)
{
    clickStart();
    ASSERT_FALSE(button("cmdBye")->isHidden());
    QTest::mouseClick(button("cmdBye"), Qt::LeftButton);
    EXPECT_FALSE(window.isVisible());
}

} // namespace
} // namespace dedurovaz
