/*
 * Checks an array of widgets that grows from an existing element 0: load makes a further element
 * at a given index, unload destroys it, and wrong use throws a logic_error. The fixture sets up a
 * line edit with distinctive properties as element 0, and the tests compare loaded elements with
 * it. Labels and a caller's own factory are covered as well.
 */
#include <stdexcept>

#include <QLabel>
#include <QLineEdit>
#include <QWidget>
#include <gtest/gtest.h>

#include "platform/widgets/control_array.h"

namespace dedurovaz {
namespace {

class ControlArrayTest : public ::testing::Test {
protected:
    ControlArrayTest()
    {
        // Each property set from here on is compared with the loaded copy later, so a property the
        // copy leaves out shows up as a difference.
        element0->setGeometry(384, 64, 41, 25);
        QFont font = element0->font();
        font.setPointSizeF(9.75);
        font.setBold(true);
        element0->setFont(font);
        element0->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        element0->setMaxLength(3);
        element0->setText("12");
        // With the parent on screen, a copy that is not visible must be hidden in its own right.
        parent.show();
    }

    // The order of the members matters: element 0 needs its parent, and the array needs element 0.
    // On destruction the array goes first, and the parent then deletes the line edit it owns.
    QWidget parent;
    QLineEdit *element0 = new QLineEdit(&parent);
    ControlArray<QLineEdit> boxes{"txtPts", *element0};
};

TEST_F(ControlArrayTest, LoadedElementIsAHiddenCopyOfElementZero)
{
    QLineEdit &copy = boxes.load(1);
    EXPECT_NE(&copy, element0);
    EXPECT_EQ(&boxes.at(1), &copy);
    EXPECT_EQ(copy.parentWidget(), &parent);
    EXPECT_FALSE(copy.isVisible());
    EXPECT_EQ(copy.geometry(), element0->geometry());
    EXPECT_EQ(copy.font(), element0->font());
    EXPECT_EQ(copy.alignment(), element0->alignment());
    EXPECT_EQ(copy.maxLength(), 3);
    EXPECT_EQ(copy.text(), "12");
    copy.setText("12345");
    EXPECT_EQ(copy.text(), "123") << "the copied maximum length cuts assigned text";
}

TEST_F(ControlArrayTest, LabelCopyTakesCaptionAndAlignment)
{
    QLabel *label0 = new QLabel("Fig 1", &parent);
    label0->setAlignment(Qt::AlignCenter);
    label0->setGeometry(344, 64, 41, 25);
    ControlArray<QLabel> labels("lblFigI", *label0);
    QLabel &copy = labels.load(3);
    EXPECT_EQ(copy.text(), "Fig 1");
    EXPECT_EQ(copy.alignment(), Qt::AlignCenter);
    EXPECT_EQ(copy.geometry(), label0->geometry());
    // Indices may have gaps: after load(3) the upper bound is 3 though 1 was never loaded. Code
    // that walks up to the bound has to ask isLoaded first, since at() throws for a gap.
    EXPECT_FALSE(labels.isLoaded(1));
    EXPECT_EQ(labels.upperBound(), 3);
}

TEST_F(ControlArrayTest, MisuseIsAClearError)
{
    struct Case {
        const char *name;
        // A lambda without captures converts to this plain pointer, so each row receives the array
        // it misuses as an argument.
        void (*misuse)(ControlArray<QLineEdit> &);
    };
    const Case cases[] = {
        {"at of an element never loaded", [](ControlArray<QLineEdit> &a) { a.at(2); }},
        {"at of a negative index", [](ControlArray<QLineEdit> &a) { a.at(-1); }},
        {"at of an unloaded element", [](ControlArray<QLineEdit> &a) { a.load(1); a.unload(1); a.at(1); }},
        {"unload of element 0", [](ControlArray<QLineEdit> &a) { a.unload(0); }},
        {"unload of an element never loaded", [](ControlArray<QLineEdit> &a) { a.unload(5); }},
        {"load of a loaded element", [](ControlArray<QLineEdit> &a) { a.load(1); a.load(1); }},
        {"load of element 0", [](ControlArray<QLineEdit> &a) { a.load(0); }},
        {"load of a negative index", [](ControlArray<QLineEdit> &a) { a.load(-2); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ControlArray<QLineEdit> array("txtPts", *element0);
        try {
            c.misuse(array);
            ADD_FAILURE() << "no error";
        } catch (const std::logic_error &error) {
            // The message has to contain the name given to the array, which tells the reader which
            // of several arrays was misused.
            EXPECT_NE(std::string(error.what()).find("txtPts"), std::string::npos) << error.what();
        }
        // Element 0 is never affected by a misuse.
        EXPECT_EQ(&array.at(0), element0);
    }
}

TEST_F(ControlArrayTest, UnloadDestroysTheElementAndItCanBeLoadedAgain)
{
    // A QPointer turns null when its object is destroyed. It is checked right after unload with no
    // event loop in between, so a deferred deletion would fail here.
    QPointer<QLineEdit> first = &boxes.load(1);
    boxes.unload(1);
    EXPECT_TRUE(first.isNull());
    EXPECT_FALSE(boxes.isLoaded(1));
    EXPECT_EQ(boxes.upperBound(), 0);
    QLineEdit &again = boxes.load(1);
    EXPECT_EQ(&boxes.at(1), &again);
}

TEST_F(ControlArrayTest, FactoryMakesTheElements)
{
    int made = 0;
    // The factory receives element 0 and returns a new widget, which it has to give a parent
    // itself. The counter is captured by reference and so must outlive the array's use of the
    // factory.
    ControlArray<QLineEdit> custom("txtX", *element0, [&made](const QLineEdit &zero) {
        ++made;
        auto *box = new QLineEdit(zero.parentWidget());
        box->setText("made");
        return box;
    });
    // The text is the factory's and not the "12" of element 0, so the array does not copy the text
    // over what the factory made.
    EXPECT_EQ(custom.load(1).text(), "made");
    EXPECT_EQ(made, 1);
    EXPECT_FALSE(custom.at(1).isVisible());
}

} // namespace
} // namespace dedurovaz
