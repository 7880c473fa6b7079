/*
 * Enters text into the panel's count and run-time boxes, moves its scroll bar, and checks the
 * text, value and messages that result. The support header supplies the window, its widgets and a
 * recorder of beeps and messages, which the fixture shares with its two helpers. A table test
 * first sets the starting state, then calls prepare, then enters the text, and only then calls
 * expectOutcome, which reads what was recorded since prepare.
 */
#include <QSignalSpy>

#include "tests/support/panel_window.h"

namespace dedurovaz {
namespace {

const char *const kPositive = "Number of figures must be positive number!";
const char *const kNoMore = "No more than 30 figures";
const char *const kTime = "Time must be positive number!";

class CountEntryTest : public PanelTest {
protected:
    // Checks one entry's outcome: no event at all, or exactly a beep and then
    // the message, shown while the rejected text was still in the box, and
    // the focus back in the box afterwards.
    void expectOutcome(QLineEdit &box, const QString &entered, const char *message)
    {
        // For an accepted entry only silence is checked; the caller compares the resulting text
        // itself.
        if (message == nullptr) {
            EXPECT_TRUE(messages.events.isEmpty()) << messages.events.join(" | ").toStdString();
            return;
        }
        // The list must match exactly, so writing the replacement text into the box must not set
        // off a second beep and message.
        EXPECT_EQ(messages.events, QStringList({"beep", message}));
        EXPECT_EQ(textDuringMessage, entered);
        EXPECT_EQ(window.focusWidget(), &box);
    }

    // Puts the focus elsewhere and starts recording afresh.
    void prepare(QLineEdit &watched)
    {
        // If the box already had the focus, the focus check in expectOutcome would pass even when
        // a rejection did not bring it back.
        cmdStart().setFocus();
        messages.clear();
        textDuringMessage.clear();
        // Takes the text while the message is up, because the box is already reset by the time the
        // entry returns. The reference to the box lasts beyond this call, and the next prepare
        // puts another in its place.
        messages.onMessage = [&](const QString &) { textDuringMessage = watched.text(); };
    }

    QString textDuringMessage;
};

TEST_F(CountEntryTest, EveryEntryOfTheCountIsTestedAtOnce)
{
    struct Case {
        const char *name;
        int scrollBefore;
        const char *entered;
        const char *message; // nullptr: accepted
        const char *text;
        int scroll;
    };
    // The two 05 rows differ by the bar's signal, which comes only when its value changes. From 3
    // it moves to 5 and writes "5" over "05"; at 5 it does not move, and "05" stays. Likewise a
    // rejection with the bar already at 1 must still put "1" in the box, though the bar has no
    // change to report.
    const Case cases[] = {
        {"emptied", 4, "", kPositive, "1", 1},
        {"zero", 4, "0", kPositive, "1", 1},
        {"two zeros", 4, "00", kPositive, "1", 1},
        {"one too many", 4, "31", kNoMore, "1", 1},
        {"three digits", 4, "999", kNoMore, "1", 1},
        {"the most", 4, "30", nullptr, "30", 30},
        {"leading zero, scroll bar already there", 5, "05", nullptr, "05", 5},
        {"leading zero, scroll bar elsewhere", 3, "05", nullptr, "5", 5},
        {"minus sign", 4, "-1", kPositive, "1", 1},
        {"plus sign", 4, "+1", kPositive, "1", 1},
        {"decimal point", 4, "1.5", kPositive, "1", 1},
        {"letter", 4, "1a", kPositive, "1", 1},
        {"leading blank", 4, " 1", kPositive, "1", 1},
        {"rejected while the scroll bar is at 1", 1, "0", kPositive, "1", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        vsNumFigs().setValue(c.scrollBefore);
        // Makes sure that the bar has filled the box before the entry; otherwise the row would
        // start from a wrong state.
        ASSERT_EQ(txtNumfigs().text(), QString::number(c.scrollBefore));
        prepare(txtNumfigs());
        paste(txtNumfigs(), c.entered);
        expectOutcome(txtNumfigs(), c.entered, c.message);
        EXPECT_EQ(txtNumfigs().text(), c.text);
        EXPECT_EQ(vsNumFigs().value(), c.scroll);
    }
}

TEST_F(CountEntryTest, KeystrokesAreTestedOneByOne)
{
    struct Case {
        const char *name;
        int scrollBefore;
        Qt::Key key; // pressed at the end of the text
        const char *message;
        const char *text;
        int scroll;
    };
    const Case cases[] = {
        {"3 typed behind 5 gives 53", 5, Qt::Key_3, kNoMore, "1", 1},
        {"0 typed behind 1 gives 10", 1, Qt::Key_0, nullptr, "10", 10},
        {"the last digit deleted", 7, Qt::Key_Backspace, kPositive, "1", 1},
        {"a letter typed", 2, Qt::Key_X, kPositive, "1", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        vsNumFigs().setValue(c.scrollBefore);
        txtNumfigs().setFocus();
        // Puts the cursor behind the text with nothing selected, so that the key adds to the
        // digit: 3 behind 5 must give 53, not replace the 5.
        txtNumfigs().end(false);
        // Works out the text the box should hold during the message. Key_X reads "X" and is
        // lowered, so 2 becomes "2x"; Backspace leaves nothing, as its row starts with one digit.
        const QString entered = c.key == Qt::Key_Backspace
                                    ? QString()
                                    : txtNumfigs().text() + QKeySequence(c.key).toString().toLower();
        prepare(txtNumfigs());
        QTest::keyClick(&txtNumfigs(), c.key);
        expectOutcome(txtNumfigs(), entered, c.message);
        EXPECT_EQ(txtNumfigs().text(), c.text);
        EXPECT_EQ(vsNumFigs().value(), c.scroll);
    }
}

TEST_F(CountEntryTest, EveryEntryOfTheRunTimeIsTestedAtOnce)
{
    struct Case {
        const char *name;
        const char *entered;
        const char *message;
        const char *text;
    };
    const Case cases[] = {
        {"zero", "0", kTime, "5"},        {"emptied", "", kTime, "5"},   {"letter", "a", kTime, "5"},
        {"sign", "-3", kTime, "5"},       {"the most", "999", nullptr, "999"},
        {"leading zeros", "007", nullptr, "007"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // 8 is neither the fallback 5 nor any entry of the table, so a 5 found afterwards was
        // written by the rejection.
        txtRunTime().setText("8");
        prepare(txtRunTime());
        paste(txtRunTime(), c.entered);
        expectOutcome(txtRunTime(), c.entered, c.message);
        EXPECT_EQ(txtRunTime().text(), c.text);
        EXPECT_EQ(txtNumfigs().text(), "1") << "the count box is not touched";
    }
}

// Text pasted as a hostile user might: the boxes keep their first three
// characters, and only plain digits "0" to "9" count as a number.
TEST_F(CountEntryTest, PastedLongAndForeignTextIsCutAndTested)
{
    struct Case {
        const char *name;
        QString pasted;
        const char *countMessage;
        const char *countText;
        const char *timeMessage;
        const char *timeText;
    };
    // A cut to three characters leaves 111 of the 1,000 ones: too many figures, but a valid time.
    // The 7 followed by NULs is cut to a 7 and two NULs and must not pass as 7.
    const Case cases[] = {
        {"1,000 digits", QString(1000, QLatin1Char('1')), kNoMore, "1", nullptr, "111"},
        {"1,000 letters", QString(1000, QLatin1Char('q')), kPositive, "1", kTime, "5"},
        {"Arabic-Indic digits", QString::fromUtf8("\xd9\xa2\xd9\xa5"), kPositive, "1", kTime, "5"},
        {"Devanagari digit", QString::fromUtf8("\xe0\xa5\xaa"), kPositive, "1", kTime, "5"},
        {"fullwidth digits", QString::fromUtf8("\xef\xbc\x91\xef\xbc\x92"), kPositive, "1", kTime, "5"},
        {"control characters", QStringLiteral("\x01\x02\x7f"), kPositive, "1", kTime, "5"},
        {"a NUL before a digit", QString(QChar(0)) + QStringLiteral("7"), kPositive, "1", kTime, "5"},
        {"a digit, then 999 NULs", QStringLiteral("7") + QString(999, QChar(0)), kPositive, "1", kTime, "5"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        vsNumFigs().setValue(4);
        prepare(txtNumfigs());
        paste(txtNumfigs(), c.pasted);
        // The expected cut serves both boxes, since each keeps three characters.
        const QString countEntered = c.pasted.left(3);
        expectOutcome(txtNumfigs(), countEntered, c.countMessage);
        EXPECT_EQ(txtNumfigs().text(), c.countText);

        txtRunTime().setText("8");
        prepare(txtRunTime());
        paste(txtRunTime(), c.pasted);
        expectOutcome(txtRunTime(), countEntered, c.timeMessage);
        EXPECT_EQ(txtRunTime().text(), c.timeText);
    }
}

// Steps, jumps and the ends of the range are tried from the bar's side. A step down raises the
// value and a step up lowers it, beginning at 1.
TEST_F(CountEntryTest, ScrollBarWritesItsValueIntoTheCountBox)
{
    QSignalSpy changes(&txtNumfigs(), &QLineEdit::textChanged);
    stepDown();
    EXPECT_EQ(txtNumfigs().text(), "2");
    stepDown();
    EXPECT_EQ(txtNumfigs().text(), "3");
    stepUp();
    EXPECT_EQ(txtNumfigs().text(), "2");
    // A higher count would mean that the box's own handling of the new text wrote to it again.
    EXPECT_EQ(changes.count(), 3) << "one change of the box per step";

    // A dragged thumb jumps by more than one step.
    vsNumFigs().setSliderPosition(17);
    EXPECT_EQ(txtNumfigs().text(), "17");

    // At either end a further step must leave the value where it is: 30 stays 30, and 1 stays 1.
    vsNumFigs().setValue(30);
    stepDown();
    EXPECT_EQ(vsNumFigs().value(), 30);
    vsNumFigs().setValue(1);
    stepUp();
    EXPECT_EQ(vsNumFigs().value(), 1);
    EXPECT_EQ(txtNumfigs().text(), "1");
    // The box tests what the bar writes as well, and values from 1 to 30 must pass without a
    // message.
    EXPECT_TRUE(messages.events.isEmpty());
}

} // namespace
} // namespace dedurovaz
