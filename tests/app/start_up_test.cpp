// The program's start before its QApplication exists: no QApplication is
// created in this test, as the program has none at that moment either.
#include "app/start_up.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <gtest/gtest.h>

namespace dedurovaz {
namespace {

TEST(StartUpTest, DescribesTheApplication)
{
    describeApplication();
    EXPECT_EQ(QCoreApplication::applicationName(), QStringLiteral("dedurovaz"));
    EXPECT_EQ(QCoreApplication::applicationVersion(), QStringLiteral(DEDUROVAZ_VERSION));
    EXPECT_EQ(QGuiApplication::desktopFileName(), QString::fromLatin1(kApplicationId));
}

} // namespace
} // namespace dedurovaz
