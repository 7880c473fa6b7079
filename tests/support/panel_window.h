#pragma once

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

#include "app/main_window.h"
#include "app/manual_table.h"
#include "tests/support/reading_doubles.h"
#include "tests/support/recording_messages.h"
#include "tests/support/test_time.h"

namespace dedurovaz {

// The real window, loaded and shown on the offscreen platform, with its
// settings panel at hand by the controls' names. Its runs go by a test
// time: a run takes no real time.
class PanelTest : public ::testing::Test {
protected:
    PanelTest()
    {
        window.load();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    QLineEdit &txtNumfigs() { return *window.findChild<QLineEdit *>("txtNumfigs"); }
    QLineEdit &txtRunTime() { return *window.findChild<QLineEdit *>("txtRunTime"); }
    QScrollBar &vsNumFigs() { return *window.findChild<QScrollBar *>("vsNumFigs"); }
    QPushButton &cmdStart() { return *window.findChild<QPushButton *>("cmdStart"); }
    QRadioButton &option(const char *name) { return *window.findChild<QRadioButton *>(name); }
    const ManualTable &table() { return window.manualTable(); }

    // Replaces the whole text of a box in one edit, as a paste over the
    // selection does: one change, whatever the length of the text.
    static void paste(QLineEdit &box, const QString &text)
    {
        box.selectAll();
        box.insert(text);
    }

    // An arrow click on the scroll bar: the lower arrow adds 1.
    void stepDown() { vsNumFigs().triggerAction(QAbstractSlider::SliderSingleStepAdd); }
    void stepUp() { vsNumFigs().triggerAction(QAbstractSlider::SliderSingleStepSub); }

    void click(QAbstractButton &button) { QTest::mouseClick(&button, Qt::LeftButton); }

    RecordingMessages messages;
    TestTime time;
    MainWindow window{messages, time.services(), readInPlace()};
};

} // namespace dedurovaz
