/*
 * Checks that a request handed to the reading process comes back as a whole answer, and that a
 * child that dies, an unknown job or an oversized request gives no answer instead of a wrong one.
 * The jobs are plain functions from string to string, registered once for the whole suite. The
 * tests share that one process, so the test that stops it has to run last.
 */
#include "platform/runtime/reading_process.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/runtime/directory_entries.h"

namespace dedurovaz {
namespace {

namespace fs = std::filesystem;

// The numbers just have to differ from each other and from the jobs in use; start pairs each with
// its function. The 222 asked for below is left without one.
constexpr auto kEcho = static_cast<ReadingJob>(100);
constexpr auto kDie = static_cast<ReadingJob>(101);
constexpr auto kBlock = static_cast<ReadingJob>(102);
constexpr auto kMany = static_cast<ReadingJob>(103);
constexpr std::size_t kManyBytes = 300000; // more than a pipe holds

// Reverses the text, so a request that merely came back unprocessed would not pass: "abc" must
// give "cba".
std::string echo(const std::string &request)
{
    return std::string(request.rbegin(), request.rend());
}

std::string many(const std::string &request)
{
    // Calling front on an empty string is undefined, hence the test for it.
    return std::string(kManyBytes, request.empty() ? '-' : request.front());
}

std::string die(const std::string &)
{
    ::_exit(3);
}

// Opens a FIFO that nobody writes: the open waits for ever.
std::string block(const std::string &fifo)
{
    const int descriptor = ::open(fifo.c_str(), O_RDONLY);
    ::close(descriptor);
    // Would reach the caller as an answer if the open ever returned, and so fail the last test.
    return "opened";
}

// One reading process for the whole test program, started before any test
// starts a thread.
class ReadingProcessTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(ReadingProcess::start({{ReadingJob::Directory, &directoryEntriesJob},
                                           {kEcho, &echo},
                                           {kDie, &die},
                                           {kBlock, &block},
                                           {kMany, &many}}));
    }

    void SetUp() override
    {
        // The process number keeps test programs that run at the same time out of each other's
        // directory.
        directory_ = fs::temp_directory_path() / ("reading_process_test_" + std::to_string(::getpid()));
        fs::create_directories(directory_);
    }
    void TearDown() override { fs::remove_all(directory_); }

    fs::path directory_;
};

TEST_F(ReadingProcessTest, AnswersComeWholeAndAChildThatDiesAnswersNothing)
{
    ASSERT_TRUE(ReadingProcess::running());
    struct Case {
        const char *name;
        ReadingJob job;
        std::string request;
        std::optional<std::string> answer;
    };
    // The large answer does not fit in a pipe at once, so it has to be read while the child is
    // still writing. An empty answer differs from none: "" has a value, std::nullopt has not. The
    // explicit length 3 keeps the byte after the NUL, which a plain literal would cut off.
    const Case cases[] = {
        {"a short answer", kEcho, "abc", "cba"},
        {"an empty one", kEcho, "", ""},
        {"an answer larger than a pipe holds", kMany, "x", std::string(kManyBytes, 'x')},
        {"a request larger than any path", kEcho, std::string(100000, 'x'), std::nullopt},
        {"a request with NUL bytes", kEcho, std::string("a\0b", 3), std::string("b\0a", 3)},
        {"a child that dies", kDie, "abc", std::nullopt},
        {"a job nobody gave", static_cast<ReadingJob>(222), "abc", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<std::string> answer = ReadingProcess::ask(c.job, c.request);
        ASSERT_EQ(answer.has_value(), c.answer.has_value());
        if (answer) {
            EXPECT_EQ(answer->size(), c.answer->size());
            // Compared inside EXPECT_TRUE so that a failure does not print 300000 characters.
            EXPECT_TRUE(*answer == *c.answer);
        }
    }
}

TEST_F(ReadingProcessTest, ADirectoryReadsTheSameThroughTheReadingProcess)
{
    fs::create_directories(directory_ / "folder");
    std::ofstream(directory_ / "file.txt") << "5,100,120,40\n";
    fs::create_symlink("folder", directory_ / "to-folder");
    fs::create_symlink("/dev/zero", directory_ / "to-zero");
    std::ofstream(directory_ / ".hidden") << "x";
    const std::string path = directory_.string();
    const DirectoryEntries here = readDirectoryEntries(path, path);
    const DirectoryEntries aside = readDirectoryEntriesAside(path, path);
    EXPECT_TRUE(aside.openable);
    // Five entries were made above and three are expected, so the listing leaves two out.
    ASSERT_EQ(aside.entries.size(), 3u);
    // Has to hold before the loop, which uses one index for both lists and so compares their order
    // as well.
    ASSERT_EQ(here.entries.size(), aside.entries.size());
    for (std::size_t index = 0; index < here.entries.size(); ++index) {
        EXPECT_EQ(aside.entries[index].name, here.entries[index].name);
        EXPECT_EQ(aside.entries[index].kind, here.entries[index].kind);
    }
    EXPECT_FALSE(readDirectoryEntriesAside(path + "/missing", path + "/missing").openable);
}

// Last: it stops the reading process. A child that never answers holds its
// caller only until the reading process stops, as it does when the program
// ends.
TEST_F(ReadingProcessTest, StoppingEndsTheWaitOfACallerWhoseChildNeverAnswers)
{
    const fs::path fifo = directory_ / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Starts with a value, so the std::nullopt expected below can come from nowhere but the call.
    std::optional<std::string> answer = "unset";
    // The call blocks, so it needs its own thread while this one stops the process.
    std::thread caller([&] { answer = ReadingProcess::ask(kBlock, fifo.string()); });
    // The child waits in its open; give it the time to get there.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // Must come before the join: the child's open does not return by itself, so joining first
    // would wait for ever.
    ReadingProcess::stop();
    caller.join();
    EXPECT_EQ(answer, std::nullopt);
    EXPECT_FALSE(ReadingProcess::running());
    // Asking after the stop gives no answer and does not start the process again.
    EXPECT_EQ(ReadingProcess::ask(kEcho, "abc"), std::nullopt);
}

} // namespace
} // namespace dedurovaz
