#include "platform/runtime/runtime_directory.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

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

// An empty, missing or relative TMPDIR would have Qt make its runtime
// folder in the current folder or at the root: the private folder goes in
// the system's temporary directory then, by an absolute path.
TEST_F(RuntimeDirectoryTest, AnUnusableTmpdirTakesTheSystemsTemporaryDirectory)
{
    ::unsetenv("XDG_RUNTIME_DIR");
    const fs::path systemTemporary = P_tmpdir;
    struct Case {
        const char *name;
        std::optional<std::string> tmpdir;
    };
    const Case cases[] = {
        {"unset", std::nullopt},
        {"empty", ""},
        {"missing", (temporary_ / "missing").string()},
        {"relative", "relative-temporary"},
        {"a regular file", (temporary_ / "file").string()},
    };
    std::ofstream(temporary_ / "file") << "x";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.tmpdir)
            ::setenv("TMPDIR", c.tmpdir->c_str(), 1);
        else
            ::unsetenv("TMPDIR");
        EXPECT_EQ(fs::path(temporaryDirectory()), systemTemporary);
        fs::path made;
        {
            const PrivateRuntimeDirectory directory;
            made = directory.path();
            ASSERT_FALSE(made.empty());
            EXPECT_TRUE(made.is_absolute());
            EXPECT_EQ(made.parent_path(), systemTemporary);
        }
        EXPECT_FALSE(fs::exists(made));
        EXPECT_FALSE(fs::exists("relative-temporary"));
    }
    ::setenv("TMPDIR", temporary_.c_str(), 1);
}

#if defined(__SANITIZE_ADDRESS__)
// AddressSanitizer keeps SIGSEGV to itself and ends the process past every
// hook: only the watcher sees a crash there.
constexpr bool kCrashHooked = false;
#else
constexpr bool kCrashHooked = true;
#endif

// Every way a process can end, in a child that made the folder and put
// something in it, as Qt or a library would: the folder is gone when the
// child's end is seen, or, for SIGKILL, when the watcher has ended (this
// process takes the orphaned watcher as its own child, so it waits for it
// rather than for a time). Nothing of the child's outlives it either way.
TEST_F(RuntimeDirectoryTest, TheFolderGoesOnEveryWayOut)
{
    ::unsetenv("XDG_RUNTIME_DIR");
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    enum class End { Return, Exit, Abort, Fault, Kill };
    struct Case {
        const char *name;
        End end;
        int signal;
        int status;
    };
    const Case cases[] = {
        {"main returns", End::Return, 0, 0},
        {"a library calls exit(1)", End::Exit, 0, 1},
        {"an abort", End::Abort, SIGABRT, 0},
        {"a crash", End::Fault, SIGSEGV, 0},
        {"SIGKILL", End::Kill, SIGKILL, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        int ends[2];
        ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const rlimit noCore{0, 0};
            ::setrlimit(RLIMIT_CORE, &noCore);
            ::close(ends[0]);
            {
                const PrivateRuntimeDirectory directory;
                if (directory.watcher() <= 0)
                    ::_exit(3);
                fs::create_directories(fs::path(directory.path()) / "inner" / "deeper");
                std::ofstream(fs::path(directory.path()) / "inner" / "deeper" / "socket") << "x";
                std::ofstream(fs::path(directory.path()) / "lock") << "x";
                const std::string path = directory.path() + "\n";
                if (::write(ends[1], path.data(), path.size()) != static_cast<ssize_t>(path.size()))
                    ::_exit(3);
                switch (c.end) {
                case End::Return: break;
                case End::Exit: std::exit(1);
                case End::Abort: std::abort();
                case End::Fault: ::raise(SIGSEGV); break;
                case End::Kill: ::kill(::getpid(), SIGKILL); break;
                }
            }
            ::_exit(0);
        }
        ::close(ends[1]);
        std::string made;
        char byte = 0;
        while (::read(ends[0], &byte, 1) == 1 && byte != '\n')
            made += byte;
        ::close(ends[0]);
        int status = -1;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        if (c.end == End::Fault) {
            // A sanitizer's report of the crash may end the child its own way.
            EXPECT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        } else if (c.signal != 0) {
            ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
            EXPECT_EQ(WTERMSIG(status), c.signal);
        } else {
            ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
            EXPECT_EQ(WEXITSTATUS(status), c.status);
        }
        ASSERT_FALSE(made.empty());
        if (c.end != End::Kill && (c.end != End::Fault || kCrashHooked)) {
            EXPECT_FALSE(fs::exists(made)) << "left behind at the end";
        }
        // The watcher, orphaned by the child, is ours now.
        while (::waitpid(-1, nullptr, 0) > 0 || errno == EINTR) {
        }
        EXPECT_FALSE(fs::exists(made)) << "left behind once the watcher ended";
        EXPECT_TRUE(fs::is_empty(temporary_));
    }
    ::prctl(PR_SET_CHILD_SUBREAPER, 0);
}

} // namespace
} // namespace dedurovaz
