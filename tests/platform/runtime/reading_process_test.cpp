#include "platform/runtime/reading_process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/runtime/directory_entries.h"

namespace dedurovaz {
namespace {

namespace fs = std::filesystem;

constexpr auto kEcho = static_cast<ReadingJob>(100);
constexpr auto kDie = static_cast<ReadingJob>(101);
constexpr auto kThrow = static_cast<ReadingJob>(102);
constexpr auto kMany = static_cast<ReadingJob>(103);
constexpr auto kWhere = static_cast<ReadingJob>(104);
constexpr auto kBlockOnce = static_cast<ReadingJob>(105);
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

std::string fail(const std::string &)
{
    throw std::runtime_error("no answer");
}

// How many times a job ran in the test's own process.
int runsHere = 0;
const pid_t testProcess = ::getpid();

// The process the job ran in.
std::string where(const std::string &)
{
    if (::getpid() == testProcess)
        ++runsHere;
    return std::to_string(::getpid());
}

// The first time, in the directory given: leaves a file "started" holding
// the process's id, then opens the FIFO "fifo" there, which nobody writes:
// the open waits for ever. Once "started" is there, answers at once.
std::string blockOnce(const std::string &directory)
{
    const fs::path started = fs::path(directory) / "started";
    if (fs::exists(started))
        return "again";
    std::ofstream(fs::path(directory) / "started.new") << ::getpid();
    fs::rename(fs::path(directory) / "started.new", started);
    const int descriptor = ::open((fs::path(directory) / "fifo").c_str(), O_RDONLY);
    ::close(descriptor);
    return "opened";
}

const ReadingJobs kJobs{{ReadingJob::Directory, &directoryEntriesJob},
                        {kEcho, &echo},
                        {kDie, &die},
                        {kThrow, &fail},
                        {kMany, &many},
                        {kWhere, &where},
                        {kBlockOnce, &blockOnce}};

// The report's lines, from whichever thread reads.
struct Lines {
    ReadingProcess::Report report()
    {
        return [this](const std::string &line) {
            const std::lock_guard lock(mutex);
            all.push_back(line);
        };
    }
    bool any(const std::string &part)
    {
        const std::lock_guard lock(mutex);
        for (const std::string &line : all) {
            if (line.find(part) != std::string::npos)
                return true;
        }
        return false;
    }
    std::mutex mutex;
    std::vector<std::string> all;
};

// True once `condition` holds, within ten seconds.
template <typename Condition>
bool eventually(Condition condition)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Kills one process of the test's, and waits until it has ended without
// reaping it (the reading process does that). Never a process id that
// kill() would take for a group or for every process.
void killAndAwait(pid_t process)
{
    ASSERT_GT(process, 0);
    ASSERT_EQ(::kill(process, SIGKILL), 0);
    siginfo_t info{};
    ASSERT_EQ(::waitid(P_PID, id_t(process), &info, WEXITED | WNOWAIT), 0);
}

class ReadingProcessTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        directory_ = fs::temp_directory_path() / ("reading_process_test_" + std::to_string(::getpid()));
        fs::create_directories(directory_);
        ASSERT_EQ(::mkfifo((directory_ / "fifo").c_str(), 0600), 0);
    }
    void TearDown() override { fs::remove_all(directory_); }

    fs::path directory_;
};

TEST_F(ReadingProcessTest, AnswersComeWholeAndAJobThatFailsAnswersNothing)
{
    ReadingProcess process(kJobs);
    InPlaceReader inPlace(kJobs);
    struct Case {
        const char *name;
        ReadingJob job;
        std::string request;
        std::optional<std::string> answer;
        bool inPlaceToo; // a job that ends its process cannot run in place
    };
    const Case cases[] = {
        {"a short answer", kEcho, "abc", "cba", true},
        {"an empty one", kEcho, "", "", true},
        {"an answer larger than a pipe holds", kMany, "x", std::string(kManyBytes, 'x'), true},
        {"a request larger than any path", kEcho, std::string(100000, 'x'), std::nullopt, true},
        {"a request with NUL bytes", kEcho, std::string("a\0b", 3), std::string("b\0a", 3), true},
        {"a job that throws", kThrow, "abc", std::nullopt, true},
        {"a job nobody gave", static_cast<ReadingJob>(222), "abc", std::nullopt, true},
        {"a child that dies", kDie, "abc", std::nullopt, false},
    };
    for (Reader *reader : std::initializer_list<Reader *>{&process, &inPlace}) {
        SCOPED_TRACE(reader == &process ? "in the reading process" : "in place");
        for (const Case &c : cases) {
            if (reader == &inPlace && !c.inPlaceToo)
                continue;
            SCOPED_TRACE(c.name);
            const ReadingAnswer answer = reader->ask(c.job, c.request);
            ASSERT_EQ(answer.kind, c.answer ? ReadingAnswer::Kind::Answered : ReadingAnswer::Kind::Lost);
            if (c.answer) {
                EXPECT_EQ(answer.bytes.size(), c.answer->size());
                EXPECT_TRUE(answer.bytes == *c.answer);
            }
        }
    }
    // None of it ended the reading process, and nothing ran in the test's own.
    const int before = runsHere;
    const ReadingAnswer answer = process.ask(kWhere, "");
    ASSERT_EQ(answer.kind, ReadingAnswer::Kind::Answered);
    EXPECT_NE(answer.bytes, std::to_string(::getpid()));
    EXPECT_EQ(runsHere, before);
}

TEST_F(ReadingProcessTest, ADirectoryReadsTheSameThroughTheReadingProcess)
{
    fs::create_directories(directory_ / "folder");
    std::ofstream(directory_ / "file.txt") << "5,100,120,40\n";
    fs::create_symlink("folder", directory_ / "to-folder");
    fs::create_symlink("/dev/zero", directory_ / "to-zero");
    std::ofstream(directory_ / ".hidden") << "x";
    ReadingProcess process(kJobs);
    const std::string path = directory_.string();
    const DirectoryEntries here = readDirectoryEntries(path, path);
    const DirectoryEntries aside = readDirectoryEntries(process, path, path);
    EXPECT_TRUE(aside.openable);
    EXPECT_FALSE(aside.refused);
    ASSERT_EQ(aside.entries.size(), 3u);
    ASSERT_EQ(here.entries.size(), aside.entries.size());
    for (std::size_t index = 0; index < here.entries.size(); ++index) {
        EXPECT_EQ(aside.entries[index].name, here.entries[index].name);
        EXPECT_EQ(aside.entries[index].kind, here.entries[index].kind);
    }
    EXPECT_FALSE(readDirectoryEntries(process, path + "/missing", path + "/missing").openable);
}

// Killed while it waits for work, or while a child of its reads: the next
// read, or the one under way, is made in a new reading process, and the
// report says what happened.
TEST_F(ReadingProcessTest, AReadingProcessThatDiedIsReplacedAtTheNextRead)
{
    Lines lines;
    ReadingProcess process(kJobs, lines.report());
    const pid_t first = process.processId();
    ASSERT_GT(first, 0);
    EXPECT_TRUE(lines.any("reads are made in the reading process " + std::to_string(first)));

    // Killed while idle.
    killAndAwait(first);
    const ReadingAnswer answer = process.ask(kEcho, "abc");
    EXPECT_EQ(answer.kind, ReadingAnswer::Kind::Answered);
    EXPECT_EQ(answer.bytes, "cba");
    const pid_t second = process.processId();
    ASSERT_GT(second, 0);
    EXPECT_NE(second, first);
    EXPECT_TRUE(lines.any("the reading process " + std::to_string(first) + " has killed by SIGKILL"));
    EXPECT_EQ(::kill(first, 0), -1) << "the dead reading process was not reaped";

    // Killed while a child of its waits in a read: that read is made again.
    ReadingAnswer during;
    std::thread caller([&] { during = process.ask(kBlockOnce, directory_.string()); });
    ASSERT_TRUE(eventually([this] { return fs::exists(directory_ / "started"); }));
    killAndAwait(second);
    caller.join();
    EXPECT_EQ(during.kind, ReadingAnswer::Kind::Answered);
    EXPECT_EQ(during.bytes, "again");
    EXPECT_NE(process.processId(), second);
    EXPECT_GT(process.processId(), 0);
}

// In a child of the test that the system lets start no process (a limit of
// no processes for its user, another than root, whom the limit does not
// bind): no reading process, each read refused and none made in the
// program itself; once the limit is lifted, the next read forks one.
TEST_F(ReadingProcessTest, WhileNoProcessCanBeForkedReadsAreRefusedAndNeverMadeInPlace)
{
    int results[2];
    ASSERT_EQ(::pipe(results), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(results[0]);
        std::string failures;
        const auto check = [&failures](bool holds, const std::string &what) {
            if (!holds)
                failures += what + "\n";
        };
        if (::geteuid() == 0) {
            const auto user = static_cast<uid_t>(2000000 + ::getpid());
            check(::setgroups(0, nullptr) == 0 && ::setresgid(user, user, user) == 0 &&
                      ::setresuid(user, user, user) == 0,
                  "could not become an ordinary user");
        }
        rlimit limit{};
        ::getrlimit(RLIMIT_NPROC, &limit);
        limit.rlim_cur = 0;
        check(::setrlimit(RLIMIT_NPROC, &limit) == 0, "could not limit the processes");
        Lines lines;
        {
            ReadingProcess process(kJobs, lines.report());
            check(process.processId() == -1, "a reading process was forked against the limit");
            check(lines.any("cannot fork the reading process (EAGAIN"), "the refused fork was not reported");
            const ReadingAnswer refused = process.ask(kWhere, "");
            check(refused.kind == ReadingAnswer::Kind::Refused, "a read was not refused");
            check(runsHere == 0, "a read was made in the program itself");
            check(lines.any("the read is refused"), "the refused read was not reported");
            const DirectoryEntries listing = readDirectoryEntries(process, "/", "/");
            check(listing.refused && !listing.openable && listing.entries.empty(), "a listing was not refused");

            limit.rlim_cur = limit.rlim_max;
            check(::setrlimit(RLIMIT_NPROC, &limit) == 0, "could not lift the limit");
            const ReadingAnswer answered = process.ask(kWhere, "");
            check(answered.kind == ReadingAnswer::Kind::Answered, "no read once the limit was lifted");
            check(answered.bytes != std::to_string(::getpid()) && runsHere == 0, "the read was made in place");
            check(process.processId() > 0, "no reading process once the limit was lifted");
        }
        (void)!::write(results[1], failures.data(), failures.size());
        ::_exit(0);
    }
    ::close(results[1]);
    std::string failures;
    char chunk[512];
    for (ssize_t got; (got = ::read(results[0], chunk, sizeof chunk)) > 0;)
        failures.append(chunk, std::size_t(got));
    ::close(results[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    EXPECT_EQ(failures, "");
}

// A program killed while a read of its is stalled: the reading process and
// its child end without it, as nothing of the program may outlive it. The
// test takes in the orphans, to see them end.
TEST_F(ReadingProcessTest, NothingOfItOutlivesAProgramThatIsKilled)
{
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    int told[2];
    ASSERT_EQ(::pipe(told), 0);
    const pid_t program = ::fork();
    ASSERT_GE(program, 0);
    if (program == 0) {
        ::close(told[0]);
        auto process = std::make_shared<ReadingProcess>(kJobs);
        const pid_t reader = process->processId();
        (void)!::write(told[1], &reader, sizeof reader);
        std::thread([process, directory = directory_.string()] { process->ask(kBlockOnce, directory); }).detach();
        for (;;)
            ::pause();
    }
    ::close(told[1]);
    pid_t reader = -1;
    ASSERT_EQ(::read(told[0], &reader, sizeof reader), ssize_t(sizeof reader));
    ::close(told[0]);
    ASSERT_GT(reader, 0);
    ASSERT_TRUE(eventually([this] { return fs::exists(directory_ / "started"); }));
    pid_t readingChild = -1;
    ASSERT_TRUE(eventually([&] { return bool(std::ifstream(directory_ / "started") >> readingChild); }));
    ASSERT_GT(readingChild, 0);
    ASSERT_EQ(::kill(program, SIGKILL), 0);
    ASSERT_EQ(::waitpid(program, nullptr, 0), program);
    for (const pid_t orphan : {reader, readingChild}) {
        SCOPED_TRACE(orphan == reader ? "the reading process" : "its child");
        EXPECT_TRUE(eventually([orphan] { return ::waitpid(orphan, nullptr, WNOHANG) == orphan; }));
    }
    ::prctl(PR_SET_CHILD_SUBREAPER, 0);
}

TEST_F(ReadingProcessTest, ItsEndEndsTheReadingProcess)
{
    pid_t reader = -1;
    {
        ReadingProcess process(kJobs);
        reader = process.processId();
        ASSERT_GT(reader, 0);
        EXPECT_EQ(process.ask(kEcho, "ab").bytes, "ba");
    }
    // Ended and reaped: no such process any more.
    EXPECT_EQ(::kill(reader, 0), -1);
}

} // namespace
} // namespace dedurovaz
