/*
 * Checks how figure files are read into records of four numbers, and which outcome and error each
 * kind of content gives. One table of cases is run twice: by the direct call, and through readers
 * that do the work in a separate process or in place. Other tests cover paths that cannot be
 * opened, the number of bytes a load may read, and the message for each outcome. Files are written
 * into a temporary directory made anew for each test.
 */
#include "files/figure_file.h"

#include "files/reading_jobs.h"
#include "platform/runtime/reading_process.h"

#include "tests/support/bytes_read.h"
#include "tests/support/hostile_figure_files.h"
#include "tests/support/reading_doubles.h"
#include "tests/support/temp_directory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <ostream>
#include <string>
#include <vector>

namespace dedurovaz {

// GoogleTest finds this through the argument's namespace, so it has to stay outside the unnamed
// namespace below. Without it a failed comparison would not show the records in this readable
// form.
void PrintTo(const FigureNumbers &record, std::ostream *out)
{
    *out << '{' << record.points << ", " << record.x << ", " << record.y << ", " << record.radius << '}';
}

namespace {

using testing::TempDirectory;

// Two records in the order points, x, y, radius; the two constants below are the same records as
// numbers.
constexpr const char *kExample = "5,100,120,40\n3,300,200,80\n";
const FigureNumbers kPentagon{5, 100, 120, 40};
const FigureNumbers kTriangle{3, 300, 200, 80};

// What one file content must give when at most count records are asked for. The records are
// expected even when the load stops early, and the error is compared only when the outcome is not
// Complete.
struct LoadCase {
    const char *name;
    std::string content;
    int count;
    LoadOutcome outcome;
    std::vector<FigureNumbers> records;
    ErrorNumber error;
};

// The count is an upper limit: a file ending between two records is Complete, even with two
// records where three were asked for. Ending inside a record gives TooFewRecords, and a bad value
// gives Failed; both keep the whole records before it. Line ends separate values just as commas
// and blanks do, so eight values on one line are two records. Values must fit 16 bits: 32767
// loads, 32768 is an Overflow.
const LoadCase kLoadCases[] = {
    {"example, count 2", kExample, 2, LoadOutcome::Complete, {kPentagon, kTriangle}, {}},
    {"example, count 3", kExample, 3, LoadOutcome::Complete, {kPentagon, kTriangle}, {}},
    {"example, count 1", kExample, 1, LoadOutcome::Complete, {kPentagon}, {}},
    // The letter in the second record is never reached.
    {"five records, count 1", "5,100,120,40\n3,x,200,80\n4,1,2,3\n6,4,5,6\n7,7,8,9\n", 1, LoadOutcome::Complete,
     {kPentagon}, {}},
    {"empty file", "", 5, LoadOutcome::Complete, {}, {}},
    {"only line ends", "\r\n\r\n", 5, LoadOutcome::Complete, {}, {}},
    {"a record of two values", "5,100,120,40\n3,300\n", 5, LoadOutcome::TooFewRecords, {kPentagon},
     ErrorNumber::InputPastEnd},
    {"a record of three values", "5,100,120,40\n3,300,200\n", 5, LoadOutcome::TooFewRecords, {kPentagon},
     ErrorNumber::InputPastEnd},
    {"a record of one value", "5,100,120,40\n3", 5, LoadOutcome::TooFewRecords, {kPentagon},
     ErrorNumber::InputPastEnd},
    {"a letter after one record", "5,100,120,40\n3,a,200,80\n", 5, LoadOutcome::Failed, {kPentagon},
     ErrorNumber::TypeMismatch},
    {"eight values on one line", "5,100,120,40,3,300,200,80", 2, LoadOutcome::Complete, {kPentagon, kTriangle}, {}},
    {"a record over several lines", "5\n100\n120\n40 3 300\n200\n80", 2, LoadOutcome::Complete,
     {kPentagon, kTriangle}, {}},
    {"blanks, tabs and CRLF", "5 100\t120 ,40\r\n3\t300 200\r\n80\r\n", 2, LoadOutcome::Complete,
     {kPentagon, kTriangle}, {}},
    {"16-bit limits", "32767,-32768,0,-1", 1, LoadOutcome::Complete, {{32767, -32768, 0, -1}}, {}},
    {"one above the top", "5,100,120,40,32768,1,1,1", 2, LoadOutcome::Failed, {kPentagon}, ErrorNumber::Overflow},
    {"one below the bottom", "-32769,1,1,1", 2, LoadOutcome::Failed, {}, ErrorNumber::Overflow},
    {"values are not range-checked here", "-3,1000,-100,0", 1, LoadOutcome::Complete, {{-3, 1000, -100, 0}}, {}},
};

TEST(FigureFile, LoadsWholeRecordsUpToTheCount)
{
    TempDirectory directory;
    // Taken after the directory exists and before the first load, so the comparison at the end
    // covers the loads alone.
    const int descriptorsBefore = testing::openDescriptorCount();
    for (const LoadCase &c : kLoadCases) {
        SCOPED_TRACE(c.name);
        // The cases share one file name, so each write has to replace the content of the case
        // before.
        const LoadResult result = readFigureFile(directory.write("figures.txt", c.content), c.count);
        EXPECT_EQ(result.outcome, c.outcome);
        // Compared for failed loads too: "5,100,120,40" followed by a record with a letter must
        // still return the pentagon.
        EXPECT_EQ(result.records, c.records);
        if (c.outcome != LoadOutcome::Complete) {
            EXPECT_EQ(result.error, c.error);
        }
    }
    // Every way out of a load closed the file.
    EXPECT_EQ(testing::openDescriptorCount(), descriptorsBefore);
}

TEST(FigureFile, AFileThatCannotBeOpenedFails)
{
    TempDirectory directory;
    const auto removed = directory.write("removed.txt", kExample);
    // Written and then removed, so the path is a valid one in an existing directory and only the
    // file itself is absent.
    std::filesystem::remove(removed);

    struct Case {
        const char *name;
        std::filesystem::path path;
        ErrorNumber error;
    };
    const Case cases[] = {
        {"a file removed before the load", removed, ErrorNumber::FileNotFound},
        {"a directory", directory.path(), ErrorNumber::PathFileAccessError},
        {"an empty path", "", ErrorNumber::BadFileName},
    };
    // Each way of failing to open has its own error number, but they share the outcome Failed and
    // an empty list of records.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const LoadResult result = readFigureFile(c.path, 2);
        EXPECT_EQ(result.outcome, LoadOutcome::Failed);
        EXPECT_EQ(result.error, c.error);
        EXPECT_TRUE(result.records.empty());
    }
}

TEST(FigureFile, AnUnreadableFileFails)
{
    if (!testing::permissionsAreEnforced())
        GTEST_SKIP() << "running as the superuser, who may read any file";
    TempDirectory directory;
    const auto file = directory.write("secret.txt", kExample);
    // The content is a valid example, so the missing permission is the only reason for this load
    // to fail.
    std::filesystem::permissions(file, std::filesystem::perms::none);
    const LoadResult result = readFigureFile(file, 2);
    EXPECT_EQ(result.outcome, LoadOutcome::Failed);
    EXPECT_EQ(result.error, ErrorNumber::PermissionDenied);
    EXPECT_TRUE(result.records.empty());
}

TEST(FigureFile, AFailedLoadLeavesNothingBehindForTheNext)
{
    TempDirectory directory;
    const auto bad = directory.write("bad.txt", "5,100,120,40\n3,a,200,80\n");
    const auto good = directory.write("good.txt", kExample);
    // This load takes in the pentagon before it meets the letter. Had that record or the error
    // been kept, the next load would return three records or fail.
    EXPECT_EQ(readFigureFile(bad, 2).outcome, LoadOutcome::Failed);
    const LoadResult result = readFigureFile(good, 2);
    EXPECT_EQ(result.outcome, LoadOutcome::Complete);
    EXPECT_EQ(result.records, (std::vector<FigureNumbers>{kPentagon, kTriangle}));
}

// Files no figure file should be: a load reads the records it needs and
// gives up on a bad value where it starts, so it reads a few kilobytes of
// each.
TEST(FigureFile, HostileFilesReadOnlyWhatTheRecordsNeed)
{
    const long long before = testing::bytesReadSoFar();
    if (before < 0)
        GTEST_SKIP() << "this system does not count the bytes a process reads";
    TempDirectory directory;
    for (const testing::HostileFigureFile &c : testing::hostileFigureFiles()) {
        SCOPED_TRACE(c.name);
        const auto file = testing::writeHostileFile(directory.path(), "large.txt", c);
        // Read after the file is written, so that only the load lies between the two readings of
        // the counter.
        const long long start = testing::bytesReadSoFar();
        const LoadResult result = readFigureFile(file, c.count);
        EXPECT_LT(testing::bytesReadSoFar() - start, 64 * 1024);
        // The expected outcome, records and error come with each hostile file, as they do in the
        // table of load cases.
        EXPECT_EQ(result.outcome, c.outcome);
        EXPECT_EQ(result.records, c.records);
        if (c.outcome != LoadOutcome::Complete) {
            EXPECT_EQ(result.error, c.error);
        }
        // Removes each large file before the next is written, so they do not pile up in the
        // directory.
        std::filesystem::remove(file);
    }
}

// The two things a load would otherwise read on through: a run of
// separators (which counts as one) and leading zeros (which may still end in
// a valid value). A load reads no more than the first kFigureFileReadLimit
// bytes of any file.
TEST(FigureFile, ReadsNoFurtherThanTheLimit)
{
    const long long before = testing::bytesReadSoFar();
    if (before < 0)
        GTEST_SKIP() << "this system does not count the bytes a process reads";
    TempDirectory directory;
    // One mebibyte more than the limit, so the filler alone takes every case past it, whatever the
    // limit is set to.
    const std::size_t size = kFigureFileReadLimit + (std::size_t{1} << 20);
    struct Case {
        const char *name;
        std::string content;
        std::vector<FigureNumbers> records;
    };
    // In the first two cases the pentagon is complete before the filler begins and is kept. The
    // triangle in the second lies beyond the limit and must not appear. In the third the zeros use
    // up the limit before the first value ends, so there is no record.
    const Case cases[] = {
        {"a record, then blanks", "5,100,120,40\n" + std::string(size, ' '), {kPentagon}},
        {"a record, then line ends and a record", "5,100,120,40" + std::string(size, '\n') + "3,300,200,80",
         {kPentagon}},
        {"leading zeros", std::string(size, '0') + "5,1,1,1", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto file = directory.write("large.txt", c.content);
        const long long start = testing::bytesReadSoFar();
        // 30 is more records than these files hold, so the load goes on looking after the first
        // one and runs into the filler.
        const LoadResult result = readFigureFile(file, 30);
        // The counter covers the whole process, not just this file, so 4096 bytes are allowed on
        // top of the limit.
        EXPECT_LE(testing::bytesReadSoFar() - start, static_cast<long long>(kFigureFileReadLimit) + 4096);
        // Reaching the limit counts as a failure with Overflow, not as the end of the file, even
        // when a whole record was read before it.
        EXPECT_EQ(result.outcome, LoadOutcome::Failed);
        EXPECT_EQ(result.error, ErrorNumber::Overflow);
        EXPECT_EQ(result.records, c.records);
        std::filesystem::remove(file);
    }

    // Within the limit, separators of any length still count as one.
    const auto file = directory.write("spaced.txt", "5,100,120,40" + std::string(kFigureFileReadLimit / 2, ' ') + "3,300,200,80");
    // Half the limit in blanks plus two records of 12 characters stays below the limit, so the
    // load reaches the real end of the file and is Complete.
    const LoadResult result = readFigureFile(file, 30);
    EXPECT_EQ(result.outcome, LoadOutcome::Complete);
    EXPECT_EQ(result.records, (std::vector<FigureNumbers>{kPentagon, kTriangle}));
}

// The texts are compared character by character, including the two blanks before "Quitting.".
TEST(FigureFile, MessagesAreExact)
{
    EXPECT_EQ(loadMessage(LoadOutcome::Complete), "");
    EXPECT_EQ(loadMessage(LoadOutcome::TooFewRecords), "file has too few records or wrong format. Aborting load");
    EXPECT_EQ(loadMessage(LoadOutcome::Failed), "Unknown problem.  Quitting.");
}

} // namespace
// The same loads made through each reader, the records and errors carried
// back whole, and a refused read told apart from a failed one.
TEST(FigureFile, TheSameLoadsThroughEachReader)
{
    // Both readers are given the same jobs, so a difference between them can only come from how
    // the work is run and its result carried back.
    ReadingProcess process(readingJobs());
    InPlaceReader inPlace(readingJobs());
    TempDirectory directory;
    for (Reader *reader : std::initializer_list<Reader *>{&process, &inPlace}) {
        SCOPED_TRACE(reader == &process ? "in the reading process" : "in place");
        for (const LoadCase &c : kLoadCases) {
            SCOPED_TRACE(c.name);
            const LoadResult result = readFigureFile(*reader, directory.write("figures.txt", c.content), c.count);
            EXPECT_EQ(result.outcome, c.outcome);
            EXPECT_EQ(result.records, c.records);
            if (c.outcome != LoadOutcome::Complete) {
                EXPECT_EQ(result.error, c.error);
            }
        }
        // An error from opening the file has to come back through the reader as well, not only
        // errors found in the content.
        const LoadResult missing = readFigureFile(*reader, directory.path() / "missing.txt", 3);
        EXPECT_EQ(missing.outcome, LoadOutcome::Failed);
        EXPECT_EQ(missing.error, ErrorNumber::FileNotFound);
    }
    RefusingReader refusing;
    // The file is a valid example, so the refusal can come only from the reader.
    const LoadResult refused = readFigureFile(refusing, directory.write("figures.txt", kExample), 2);
    // Asked exactly once: a refused read is not tried again.
    EXPECT_EQ(refusing.asked, 1);
    EXPECT_EQ(refused.outcome, LoadOutcome::Refused);
    EXPECT_TRUE(refused.records.empty());
    EXPECT_NE(loadMessage(LoadOutcome::Refused), "");
    // Refused needs a message of its own, so that it can be told from a load that ran and failed.
    EXPECT_NE(loadMessage(LoadOutcome::Refused), loadMessage(LoadOutcome::Failed));
}

} // namespace dedurovaz
