// The program's start before its QApplication exists: no QApplication is
// created in this test, as the program has none at that moment either.
#include "app/start_up.h"

#include <optional>

#include <QByteArray>
#include <QCoreApplication>
#include <QGuiApplication>
#include <gtest/gtest.h>

namespace dedurovaz {
namespace {

// The name, version and desktop file name are static properties in Qt, so they can be set and read
// back with no application object.
TEST(StartUpTest, DescribesTheApplication)
{
    describeApplication();
    EXPECT_EQ(QCoreApplication::applicationName(), QStringLiteral("dedurovaz"));
    EXPECT_EQ(QCoreApplication::applicationVersion(), QStringLiteral(DEDUROVAZ_VERSION));
    EXPECT_EQ(QGuiApplication::desktopFileName(), QString::fromLatin1(kApplicationId));
}

// The variable's value is passed in as an argument and the decision comes back as a result, so the
// cases need not touch the process environment.
TEST(StartUpTest, ScaleFactorsTheProgramCannotDrawAtAreMended)
{
    struct Case {
        const char *name;
        // nullopt is a variable that is not set, which is distinct from one set to an empty
        // string.
        std::optional<QByteArray> variable;
        bool change;
        std::optional<QByteArray> value; // with a change: what it becomes, or nothing for unset
        const char *warning;              // a part of the warning, with a change
    };
    // Three outcomes are covered. Values from 0.25 to 8, both ends included, are left alone, as
    // are unset and empty ones. Text that gives no finite positive number leads to unsetting the
    // variable. A positive number outside the range moves to the nearer end, so 8.001 becomes 8
    // and 0.2499 becomes 0.25. 1e-400 belongs to the second group although it is written as a
    // positive number: it underflows a double, whereas 0.001 can be held and is raised to 0.25.
    const Case cases[] = {
        {"not set", std::nullopt, false, std::nullopt, nullptr},
        {"empty, as good as not set", QByteArray(""), false, std::nullopt, nullptr},
        {"1", QByteArray("1"), false, std::nullopt, nullptr},
        {"a HiDPI scale", QByteArray("2"), false, std::nullopt, nullptr},
        {"a fraction with blanks, as Qt reads it", QByteArray(" 1.5 "), false, std::nullopt, nullptr},
        {"the smallest", QByteArray("0.25"), false, std::nullopt, nullptr},
        {"the largest", QByteArray("8"), false, std::nullopt, nullptr},
        {"0", QByteArray("0"), true, std::nullopt, "QT_SCALE_FACTOR is '0', not a positive number"},
        {"-1", QByteArray("-1"), true, std::nullopt, "is '-1', not a positive number"},
        {"nan", QByteArray("nan"), true, std::nullopt, "is 'nan', not a positive number"},
        {"inf", QByteArray("inf"), true, std::nullopt, "is 'inf', not a positive number"},
        {"-inf", QByteArray("-inf"), true, std::nullopt, "is '-inf'"},
        {"a word", QByteArray("big"), true, std::nullopt, "is 'big', not a positive number"},
        {"a comma for a point", QByteArray("1,5"), true, std::nullopt, "is '1,5'"},
        {"too small for a double", QByteArray("1e-400"), true, std::nullopt, "not a positive number"},
        {"an escape sequence", QByteArray("\x1b[2J"), true, std::nullopt, "is '\\x1b[2J'"},
        {"1e9", QByteArray("1e9"), true, QByteArray("8"),
         "is '1e9', beyond the scales it draws at (0.25 to 8): 8 is used"},
        {"just past the largest", QByteArray("8.001"), true, QByteArray("8"), "8 is used"},
        {"0.001", QByteArray("0.001"), true, QByteArray("0.25"),
         "is '0.001', beyond the scales it draws at (0.25 to 8): 0.25 is used"},
        {"just below the smallest", QByteArray("0.2499"), true, QByteArray("0.25"), "0.25 is used"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const ScaleFactorChoice choice = chooseScaleFactor(c.variable);
        EXPECT_EQ(choice.change, c.change);
        // Without a change the warning has to be empty, and the row's null warning pointer must
        // not reach the contains check below, so the case ends here.
        if (!c.change) {
            EXPECT_TRUE(choice.warning.isEmpty()) << choice.warning.toStdString();
            continue;
        }
        // Compares optionals, so a row with nullopt passes only if the choice holds no value at
        // all, not if it holds an empty one.
        EXPECT_EQ(choice.value, c.value);
        EXPECT_TRUE(choice.warning.startsWith(QStringLiteral("dedurovaz: "))) << choice.warning.toStdString();
        EXPECT_TRUE(choice.warning.contains(QString::fromLatin1(c.warning))) << choice.warning.toStdString();
        // The escape sequence row is the one that puts this to the test: its raw 0x1b byte has to
        // appear as the four printable characters \x1b.
        EXPECT_FALSE(choice.warning.contains(QLatin1Char('\x1b'))) << "a control character in the line";
        // A value it becomes is one that is left as it is.
        if (choice.value) {
            // Feeds the result back in: 1e9 gives 8, and 8 must then need no change. Rows that
            // unset the variable have nothing to feed back.
            EXPECT_FALSE(chooseScaleFactor(choice.value).change);
        }
    }
}

} // namespace
} // namespace dedurovaz
