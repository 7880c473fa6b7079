#include "platform/runtime/runtime_directory.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <unistd.h>
#include <string>

#include <gtest/gtest.h>

namespace dedurovaz {
namespace {

namespace fs = std::filesystem;

// Runs a test with XDG_RUNTIME_DIR as given (nullptr: unset) and TMPDIR in a
// folder of the test's own, and puts both back afterwards.
class RuntimeDirectoryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        saveVariable("XDG_RUNTIME_DIR", savedRuntime_);
        saveVariable("TMPDIR", savedTemporary_);
        temporary_ = fs::temp_directory_path() / ("runtime_directory_test_" + std::to_string(::getpid()));
        fs::create_directories(temporary_);
        ::setenv("TMPDIR", temporary_.c_str(), 1);
    }
    void TearDown() override
    {
        restoreVariable("XDG_RUNTIME_DIR", savedRuntime_);
        restoreVariable("TMPDIR", savedTemporary_);
        fs::remove_all(temporary_);
    }

    static void saveVariable(const char *name, std::optional<std::string> &saved)
    {
        if (const char *value = std::getenv(name))
            saved = value;
    }
    static void restoreVariable(const char *name, const std::optional<std::string> &saved)
    {
        if (saved)
            ::setenv(name, saved->c_str(), 1);
        else
            ::unsetenv(name);
    }

    fs::path temporary_;

private:
    std::optional<std::string> savedRuntime_;
    std::optional<std::string> savedTemporary_;
};

TEST_F(RuntimeDirectoryTest, WithoutXdgRuntimeDirAHiddenPrivateFolderThatGoesAtTheEnd)
{
    ::unsetenv("XDG_RUNTIME_DIR");
    fs::path made;
    {
        const PrivateRuntimeDirectory directory;
        made = directory.path();
        ASSERT_FALSE(made.empty());
        EXPECT_EQ(made.parent_path(), temporary_);
        EXPECT_EQ(made.filename().string().front(), '.') << "hidden from the file chooser's lists";
        EXPECT_EQ(fs::status(made).permissions() & fs::perms::all, fs::perms::owner_all);
        ASSERT_NE(std::getenv("XDG_RUNTIME_DIR"), nullptr);
        EXPECT_EQ(std::getenv("XDG_RUNTIME_DIR"), made.string());
        // What Qt or a library puts there goes with it.
        fs::create_directories(made / "inner");
        std::FILE *file = std::fopen((made / "inner" / "socket").c_str(), "w");
        ASSERT_NE(file, nullptr);
        std::fclose(file);
    }
    EXPECT_FALSE(fs::exists(made));
    EXPECT_EQ(std::getenv("XDG_RUNTIME_DIR"), nullptr);
    EXPECT_TRUE(fs::is_empty(temporary_)) << "nothing of the program's own is left in the temporary directory";
}

TEST_F(RuntimeDirectoryTest, AGivenXdgRuntimeDirIsLeftAlone)
{
    ::setenv("XDG_RUNTIME_DIR", temporary_.c_str(), 1);
    {
        const PrivateRuntimeDirectory directory;
        EXPECT_TRUE(directory.path().empty());
        EXPECT_EQ(std::getenv("XDG_RUNTIME_DIR"), temporary_.string());
    }
    EXPECT_EQ(std::getenv("XDG_RUNTIME_DIR"), temporary_.string());
    EXPECT_TRUE(fs::exists(temporary_));
}

// An XDG_RUNTIME_DIR that Qt would refuse, and then replace by a folder of
// its own in the temporary directory, is replaced by the private folder,
// and the variable is as it was afterwards.
TEST_F(RuntimeDirectoryTest, AnUnusableXdgRuntimeDirIsReplacedByThePrivateFolder)
{
    const fs::path elsewhere = temporary_.string() + "-elsewhere";
    fs::create_directories(elsewhere);
    std::ofstream(elsewhere / "file") << "x";
    fs::create_directories(elsewhere / "others");
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::chown((elsewhere / "others").c_str(), 65534, 65534), 0);
    }
    struct Case {
        const char *name;
        fs::path given;
        bool canStage;
    };
    const Case cases[] = {
        {"empty", "", true},
        {"missing", elsewhere / "missing", true},
        {"a regular file", elsewhere / "file", true},
        {"another user's folder", elsewhere / "others", root},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.canStage)
            continue;
        ::setenv("XDG_RUNTIME_DIR", c.given.c_str(), 1);
        fs::path made;
        {
            const PrivateRuntimeDirectory directory;
            made = directory.path();
            ASSERT_FALSE(made.empty());
            EXPECT_EQ(made.parent_path(), temporary_);
            EXPECT_EQ(std::getenv("XDG_RUNTIME_DIR"), made.string());
        }
        EXPECT_FALSE(fs::exists(made));
        EXPECT_EQ(std::getenv("XDG_RUNTIME_DIR"), c.given.string());
        EXPECT_TRUE(fs::is_empty(temporary_));
    }
    fs::remove_all(elsewhere);
}

// For an exit that runs no destructors (Qt's platform plugin failing).
TEST_F(RuntimeDirectoryTest, TheFolderCanGoAtOnce)
{
    ::unsetenv("XDG_RUNTIME_DIR");
    const PrivateRuntimeDirectory directory;
    const fs::path made = directory.path();
    ASSERT_FALSE(made.empty());
    std::ofstream(made / "socket-of-qt") << "x";
    PrivateRuntimeDirectory::removeNow();
    EXPECT_FALSE(fs::exists(made));
    EXPECT_EQ(std::getenv("XDG_RUNTIME_DIR"), nullptr);
    EXPECT_TRUE(fs::is_empty(temporary_));
}

} // namespace
} // namespace dedurovaz
