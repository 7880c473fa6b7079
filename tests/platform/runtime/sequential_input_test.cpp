/*
 * Runs the sequential integer reader over texts from real files and from hand-made stream buffers,
 * and checks the values, the error number of a refusal and how much input was taken. A table of
 * texts with expected values and a stopping error goes through one shared checker twice: from
 * temporary files, then from streams cut into small pieces. Other buffers generate huge or failing
 * input on the fly, so early rejection and read limits need no large files. Errors arrive as
 * exceptions and become optional error numbers before they are compared. Two global counters, fed
 * by the replaced operator new, serve the memory test.
 */
#include "platform/runtime/sequential_input.h"

#include "platform/runtime/runtime_error.h"
#include "tests/support/temp_directory.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <streambuf>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <sys/stat.h>

// Counts the bytes allocated while a test switches counting on, to show that
// reading a huge value does not store it. The replacements are kept out of
// line, where the compiler would otherwise see malloc paired with free and
// warn about a mismatch that is not there.
namespace {
// Atomic because any thread may allocate. The constant initial values matter too: operator new can
// run while other globals are still being constructed, and must find both counters ready.
std::atomic<bool> gCounting{false};
// A running total of the sizes asked for. Deleting takes nothing off, so a buffer that is
// allocated and freed again and again still shows up here.
std::atomic<std::size_t> gAllocatedBytes{0};
} // namespace

// Replaces the allocation function of the whole test program, GoogleTest included, which is why
// counting has to be switched on for a short stretch only.
[[gnu::noinline]] void *operator new(std::size_t size)
{
    if (gCounting)
        gAllocatedBytes += size;
    // malloc(0) may return null, which would look like running out of memory here. Asking for one
    // byte instead keeps a zero-size new returning a real pointer.
    if (void *memory = std::malloc(size == 0 ? 1 : size))
        return memory;
    throw std::bad_alloc();
}
[[gnu::noinline]] void *operator new[](std::size_t size)
{
    // Passing the array form on to the single form means its bytes are counted there, once.
    return operator new(size);
}
[[gnu::noinline]] void operator delete(void *memory) noexcept
{
    std::free(memory);
}
[[gnu::noinline]] void operator delete[](void *memory) noexcept
{
    std::free(memory);
}
// The compiler may call this sized form instead of the plain one. It has to be replaced as well,
// since the memory came from malloc and must go back through free, which needs no size.
[[gnu::noinline]] void operator delete(void *memory, std::size_t) noexcept
{
    std::free(memory);
}
[[gnu::noinline]] void operator delete[](void *memory, std::size_t) noexcept
{
    std::free(memory);
}

namespace dedurovaz {
namespace {

using testing::TempDirectory;

// An empty result means that the action ended normally, so comparing it with an expected number
// fails when nothing was thrown. An exception of another type is not caught here and fails the
// test by itself.
template <typename Action>
std::optional<ErrorNumber> errorOf(Action action)
{
    try {
        action();
    } catch (const RuntimeError &error) {
        return error.number();
    }
    return std::nullopt;
}

// Hands out a text in pieces of a fixed size, like a slow device, so that
// values straddle every kind of refill.
class ChunkedBuffer : public std::streambuf {
public:
    // The piece must be at least 1: with 0 the offset would never advance and the text would never
    // end.
    ChunkedBuffer(std::string text, std::size_t piece) : text_(std::move(text)), piece_(piece) {}

protected:
    // The stream calls this when its current piece is used up. A text of 8 bytes in pieces of 3
    // comes out as 3, 3 and 2 bytes, and after that as end of file.
    int_type underflow() override
    {
        if (offset_ >= text_.size())
            return traits_type::eof();
        const std::size_t size = std::min(piece_, text_.size() - offset_);
        // The read area points straight into the stored text, so the string must stay unchanged
        // while the stream is in use.
        char *begin = text_.data() + offset_;
        setg(begin, begin, begin + size);
        offset_ += size;
        // The first character is returned but not consumed, as underflow requires. to_int_type
        // goes through unsigned char, so a byte such as 0xEF becomes 239 and cannot be taken for
        // the negative end mark.
        return traits_type::to_int_type(*begin);
    }

private:
    std::string text_;
    std::size_t piece_;
    std::size_t offset_ = 0;
};

// Produces `digits` nines followed by ",5" without ever holding more than one
// small block of them.
class HugeValueBuffer : public std::streambuf {
public:
    // The block is filled once and then handed out again for each stretch of nines.
    explicit HugeValueBuffer(std::size_t digits) : remaining_(digits) { std::memset(block_, '9', sizeof block_); }

protected:
    // Goes through three states: nines while any remain, then the tail once, then end of file. For
    // 32 MB of digits that is 33554432 / 65536 = 512 refills with the same block.
    int_type underflow() override
    {
        if (remaining_ > 0) {
            const std::size_t size = std::min(remaining_, sizeof block_);
            remaining_ -= size;
            setg(block_, block_, block_ + size);
            return traits_type::to_int_type(block_[0]);
        }
        if (!tailGiven_) {
            tailGiven_ = true;
            setg(tail_, tail_, tail_ + 2);
            return traits_type::to_int_type(tail_[0]);
        }
        return traits_type::eof();
    }

private:
    // Part of the object itself, so a buffer that stands on the stack produces its digits without
    // calling operator new and does not disturb the count.
    char block_[65536];
    char tail_[2] = {',', '5'};
    std::size_t remaining_;
    bool tailGiven_ = false;
};

// Produces `count` copies of one byte followed by ",5", in blocks, and knows
// how many bytes it has handed out: a huge bad value without a huge file.
class RepeatedByteBuffer : public std::streambuf {
public:
    RepeatedByteBuffer(std::string head, char filler, std::size_t count) : head_(std::move(head)), remaining_(count)
    {
        std::memset(block_, filler, sizeof block_);
    }

    // Takes the unread rest of the current block off the total. When 4096 bytes of a first block
    // of 65536 have been read, the result is 65536 - 61440 = 4096. Before the first refill both
    // pointers are null and the result is 0.
    std::size_t handedOut() const { return handedOut_ - static_cast<std::size_t>(egptr() - gptr()); }

protected:
    // Serves one source a call, in the order head, filler, tail, end of file. The head is
    // therefore a refill of its own, and a reader may get fewer bytes at first than it asked for.
    int_type underflow() override
    {
        char *begin = nullptr;
        std::size_t size = 0;
        // An empty head has to be passed over, because the return below reads the first byte of
        // whatever was chosen.
        if (!head_.empty() && !headGiven_) {
            headGiven_ = true;
            begin = head_.data();
            size = head_.size();
        } else if (remaining_ > 0) {
            size = std::min(remaining_, sizeof block_);
            remaining_ -= size;
            begin = block_;
        } else if (!tailGiven_) {
            tailGiven_ = true;
            begin = tail_;
            size = 2;
        } else {
            return traits_type::eof();
        }
        setg(begin, begin, begin + size);
        // Counts a whole block as soon as it is offered; handedOut() corrects for the part not yet
        // read.
        handedOut_ += size;
        return traits_type::to_int_type(*begin);
    }

private:
    std::string head_;
    char block_[65536];
    char tail_[2] = {',', '5'};
    std::size_t remaining_;
    std::size_t handedOut_ = 0;
    bool headGiven_ = false;
    bool tailGiven_ = false;
};

// Gives a few bytes and then fails like a broken disk.
class FailingBuffer : public std::streambuf {
protected:
    // The first refill gives "1,2" and the second throws. The failure thus falls right after a
    // digit, where the reader cannot know whether the value is complete.
    int_type underflow() override
    {
        if (given_)
            throw std::runtime_error("the device failed");
        given_ = true;
        setg(text_, text_, text_ + 3);
        return traits_type::to_int_type(text_[0]);
    }

private:
    char text_[3] = {'1', ',', '2'};
    bool given_ = false;
};

// One text with the values to be read from it, in order, and the error that the read after them
// must give. The text is a string_view so that it can contain a NUL byte.
struct ReadCase {
    const char *name;
    std::string_view text;
    std::vector<int> values;
    // InputPastEnd: the text ends cleanly after the values.
    ErrorNumber stop;
};

// Some literals are split on purpose. A hex escape takes in all the hex digits that follow, so
// "\xBF5" would be one escape, and "\02" would be one octal escape instead of a NUL and a 2. The
// text with the NUL also gives its length, 3, since a plain literal would end at that byte. The
// accepted range is -32768 to 32767.
const ReadCase kReadCases[] = {
    {"commas", "5,100,120,40", {5, 100, 120, 40}, ErrorNumber::InputPastEnd},
    {"blanks, tabs and line ends", "5 100\t120\n40\r\n3\r300  200,\t80\n", {5, 100, 120, 40, 3, 300, 200, 80},
     ErrorNumber::InputPastEnd},
    {"separators before and after", " ,\n 7 , \r\n\t ,", {7}, ErrorNumber::InputPastEnd},
    {"empty fields are skipped", "1,,2,, ,3", {1, 2, 3}, ErrorNumber::InputPastEnd},
    {"empty text", "", {}, ErrorNumber::InputPastEnd},
    {"only separators", " , \r\n", {}, ErrorNumber::InputPastEnd},
    {"range limits and signs", "32767,-32768,+12,-0,007", {32767, -32768, 12, 0, 7}, ErrorNumber::InputPastEnd},
    {"many leading zeros", "0000000000000000000000000000000000000000000000000042,1", {42, 1},
     ErrorNumber::InputPastEnd},
    {"byte order mark", "\xEF\xBB\xBF" "5,6", {5, 6}, ErrorNumber::InputPastEnd},
    {"byte order mark alone", "\xEF\xBB\xBF", {}, ErrorNumber::InputPastEnd},
    {"just above the top", "1,32768", {1}, ErrorNumber::Overflow},
    {"just below the bottom", "-32769", {}, ErrorNumber::Overflow},
    {"far out of range", "123456789012345678901234567890", {}, ErrorNumber::Overflow},
    {"a letter after digits", "4,12a", {4}, ErrorNumber::TypeMismatch},
    {"a letter first", "a12", {}, ErrorNumber::TypeMismatch},
    // Out of range is known at the fifth digit, before the letter is seen.
    {"out of range, then a letter", "99999x", {}, ErrorNumber::Overflow},
    {"a letter, then out of range", "9x99999", {}, ErrorNumber::TypeMismatch},
    {"a lone sign", "-", {}, ErrorNumber::TypeMismatch},
    {"two signs", "--1", {}, ErrorNumber::TypeMismatch},
    {"a sign after digits", "1-2", {}, ErrorNumber::TypeMismatch},
    {"a fraction", "3.5", {}, ErrorNumber::TypeMismatch},
    {"an exponent", "1e3", {}, ErrorNumber::TypeMismatch},
    {"a semicolon is no separator", "1;2", {}, ErrorNumber::TypeMismatch},
    {"a NUL byte", std::string_view("4\0" "2", 3), {}, ErrorNumber::TypeMismatch},
    {"byte order mark later on", "5,\xEF\xBB\xBF" "6", {5}, ErrorNumber::TypeMismatch},
    {"cut byte order mark", "\xEF\xBB" "5", {}, ErrorNumber::TypeMismatch},
};

// Expects an input that was just opened at the start of the text. An ASSERT that fails in here
// leaves this function only, and the caller goes on with its next case.
void expectReads(SequentialInput &input, const ReadCase &c)
{
    for (int value : c.values) {
        // The end test has to look past separators for a further value without using that value
        // up. Stopping on a wrong answer keeps the reads below from getting out of step with the
        // table.
        ASSERT_FALSE(input.atEnd());
        EXPECT_EQ(input.readInteger(), value);
    }
    if (c.stop == ErrorNumber::InputPastEnd) {
        EXPECT_TRUE(input.atEnd());
        EXPECT_EQ(errorOf([&] { input.readInteger(); }), ErrorNumber::InputPastEnd);
        // Staying at the end is not a different failure.
        EXPECT_EQ(errorOf([&] { input.readInteger(); }), ErrorNumber::InputPastEnd);
        // Failed reads at the end must not change the answer of the end test.
        EXPECT_TRUE(input.atEnd());
    } else {
        // A bad value still counts as something to read. In "4,12a" the end test after the 4 says
        // false, and the read that follows gives the type mismatch.
        EXPECT_FALSE(input.atEnd());
        EXPECT_EQ(errorOf([&] { input.readInteger(); }), c.stop);
    }
}

TEST(SequentialInput, ReadsValuesFromAFile)
{
    TempDirectory directory;
    for (const ReadCase &c : kReadCases) {
        SCOPED_TRACE(c.name);
        SequentialInput input;
        // The cases share one file name. Each input is destroyed at the end of its round, before
        // the next text is written under that name.
        input.open(directory.write("values.txt", c.text));
        expectReads(input, c);
    }
}

TEST(SequentialInput, ReadsTheSameAcrossBufferAndPieceBoundaries)
{
    for (const ReadCase &c : kReadCases) {
        // Sixteen pairings for each text. A buffer of 1 splits the three bytes of a byte order
        // mark and each pair of sign and digit, while pieces of 64 hand short texts over whole, so
        // that the reader's own buffer decides where they are cut.
        for (std::size_t bufferSize : {std::size_t{1}, std::size_t{4}, std::size_t{5}, std::size_t{7}}) {
            for (std::size_t piece : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{64}}) {
                SCOPED_TRACE(std::string(c.name) + ", buffer " + std::to_string(bufferSize) + ", pieces of " +
                             std::to_string(piece));
                // The order of the declarations matters: the input is destroyed first, then the
                // stream it reads from, then the buffer beneath that stream.
                ChunkedBuffer buffer{std::string(c.text), piece};
                std::istream stream(&buffer);
                SequentialInput input(bufferSize);
                input.open(stream);
                expectReads(input, c);
            }
        }
    }
}

TEST(SequentialInput, RejectedValueIsConsumedWhole)
{
    // Bad values longer than the buffer, so that skipping them spans refills.
    const std::string text = "x" + std::string(50, 'y') + ",7," + std::string(50, '9') + " -8";
    // With room for 4 characters, the 51 characters of the first value take at least 13 fills.
    SequentialInput input(4);
    std::istringstream stream(text);
    input.open(stream);
    EXPECT_EQ(errorOf([&] { input.readInteger(); }), ErrorNumber::TypeMismatch);
    EXPECT_EQ(input.readInteger(), 7);
    // Reading -8 next is the proof that the remaining nines were skipped up to the blank;
    // otherwise the next read would start in the middle of them and overflow again.
    EXPECT_EQ(errorOf([&] { input.readInteger(); }), ErrorNumber::Overflow);
    EXPECT_EQ(input.readInteger(), -8);
    EXPECT_TRUE(input.atEnd());
}

TEST(SequentialInput, ABadValueIsRejectedAtTheFirstCharacterThatShowsIt)
{
    // Each value is 64 MB long; the read must give up within its first
    // buffer, whatever follows, and the next read still continues after it.
    constexpr std::size_t kLength = std::size_t{64} << 20;
    // A value made of `head` and then 64 MB of the filler, so the head decides how many characters
    // are needed before the value is known to be bad.
    struct Case {
        const char *name;
        const char *head;
        char filler;
        ErrorNumber expected;
    };
    // The deciding character comes early in each case. "12" fails at the first x. "-3276" and one
    // 8 make -32768, which is still valid, and the second 8 goes past it. After the leading zeros,
    // 11111 is in range and 111111 is not.
    const Case cases[] = {
        {"NUL bytes", "", '\0', ErrorNumber::TypeMismatch},
        {"letters", "", 'x', ErrorNumber::TypeMismatch},
        {"digits then letters", "12", 'x', ErrorNumber::TypeMismatch},
        {"a sign then signs", "-", '-', ErrorNumber::TypeMismatch},
        {"digits past the range", "", '9', ErrorNumber::Overflow},
        {"a negative number past the range", "-3276", '8', ErrorNumber::Overflow},
        {"leading zeros then digits past the range", "0000000001", '1', ErrorNumber::Overflow},
    };
    constexpr std::size_t kBufferSize = 4096;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RepeatedByteBuffer buffer(c.head, c.filler, kLength);
        std::istream stream(&buffer);
        SequentialInput input(kBufferSize);
        input.open(stream);
        EXPECT_EQ(errorOf([&] { input.readInteger(); }), c.expected);
        // The 16 leaves room for a head that arrives as a refill of its own: the ten characters of
        // "0000000001" and a full buffer make 4106, below the 4112 allowed.
        EXPECT_LE(buffer.handedOut(), kBufferSize + 16) << "the reader went on reading the bad value";
        // Getting the 5 out of the tail means passing over the rest of the 64 MB first, so the
        // skipping is left to this read and not done by the one that failed.
        EXPECT_EQ(input.readInteger(), 5);
        EXPECT_TRUE(input.atEnd());
    }
}

TEST(SequentialInput, NothingIsReadBeyondTheReadLimit)
{
    // What a reader must otherwise read whole: a run of separators, and
    // leading zeros, which may still belong to a valid value.
    constexpr std::size_t kLimit = 64 * 1024;
    struct Case {
        const char *name;
        std::string head;
        char filler;
        std::size_t count;
        std::vector<int> values; // read before the limit is met
        bool endTest;            // the limit is met by the end test, not a read
    };
    // The last case stays just inside the limit: 4 bytes of head, 65528 blanks and the tail of 2
    // make 65534, two fewer than 65536. The other runs are 1 MB long and go far past it.
    const Case cases[] = {
        {"blanks", "1,2 ", ' ', std::size_t{1} << 20, {1, 2}, true},
        {"line ends", "", '\n', std::size_t{1} << 20, {}, true},
        {"leading zeros", "7,", '0', std::size_t{1} << 20, {7}, false},
        {"everything within the limit", "1,2,", ' ', kLimit - 8, {1, 2, 5}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RepeatedByteBuffer buffer(c.head, c.filler, c.count);
        std::istream stream(&buffer);
        SequentialInput input(4096);
        // The limit covers the input from its first byte, so the values read before the long run
        // count towards it too.
        input.setReadLimit(kLimit);
        input.open(stream);
        for (int value : c.values) {
            ASSERT_FALSE(input.atEnd());
            EXPECT_EQ(input.readInteger(), value);
        }
        // Three values mark the case that fits within the limit. It ends cleanly and has no error
        // to wait for.
        if (c.values.size() == 3) {
            EXPECT_TRUE(input.atEnd());
            continue;
        }
        // Blanks and line ends are met by the end test, which must find out whether a value comes
        // after them. Leading zeros already belong to a value, so there it is the read that runs
        // into the limit.
        if (c.endTest) {
            EXPECT_EQ(errorOf([&] { input.atEnd(); }), ErrorNumber::Overflow);
        } else {
            EXPECT_EQ(errorOf([&] { input.readInteger(); }), ErrorNumber::Overflow);
        }
        // No allowance here, unlike the test of bad values above: not one byte may be taken from
        // the stream past the limit.
        EXPECT_LE(buffer.handedOut(), kLimit);
    }
}

TEST(SequentialInput, HugeValueIsNotStored)
{
    constexpr std::size_t kDigits = std::size_t{32} << 20;
    HugeValueBuffer buffer(kDigits);
    std::istream stream(&buffer);
    SequentialInput input;
    input.open(stream);

    // Counting starts after open(), so what the reader sets up for itself is left out. The results
    // are kept in variables and compared after counting stops, because the checks may allocate
    // too.
    gAllocatedBytes = 0;
    gCounting = true;
    const auto error = errorOf([&] { input.readInteger(); });
    const std::int16_t next = input.readInteger();
    gCounting = false;

    EXPECT_EQ(error, ErrorNumber::Overflow);
    EXPECT_EQ(next, 5);
    // The value has 33554432 digits, so 4096 bytes leave room for small allocations made along
    // with the error but not for any real part of the digits.
    EXPECT_LT(gAllocatedBytes.load(), std::size_t{4096}) << "the reader stored part of the value";
}

TEST(SequentialInput, OpenFailuresCarryTheirNumbers)
{
    TempDirectory directory;
    const auto plainFile = directory.write("plain.txt", "1,2,3,4");
    const auto fifo = directory.path() / "fifo.txt";
    // No process ever opens this FIFO for writing, so an ordinary blocking open for reading would
    // hang the test.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

    struct Case {
        const char *name;
        std::filesystem::path path;
        ErrorNumber expected;
    };
    // The kinds of bad path differ in number: a part that does not exist is a file not found,
    // while going through a regular file as if it were a directory is a path not found. The name
    // of 300 characters is over the 255 bytes that common Linux file systems allow.
    const Case cases[] = {
        {"missing file", directory.path() / "missing.txt", ErrorNumber::FileNotFound},
        {"missing directory", directory.path() / "nowhere" / "file.txt", ErrorNumber::FileNotFound},
        {"a file used as a directory", plainFile / "file.txt", ErrorNumber::PathNotFound},
        {"a directory", directory.path(), ErrorNumber::PathFileAccessError},
        {"a device", "/dev/null", ErrorNumber::PathFileAccessError},
        // Opening a FIFO must neither block nor read from it.
        {"a FIFO", fifo, ErrorNumber::PathFileAccessError},
        {"an empty path", "", ErrorNumber::BadFileName},
        {"a name too long", directory.path() / std::string(300, 'n'), ErrorNumber::BadFileName},
    };
    // Taken once the files are made and before the first open. The same count at the end shows
    // that neither a refused open nor the good one after it leaves a descriptor behind.
    const int descriptorsBefore = testing::openDescriptorCount();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SequentialInput input;
        EXPECT_EQ(errorOf([&] { input.open(c.path); }), c.expected);
        EXPECT_FALSE(input.isOpen());
        // A failed open leaves file 1 free for the next one.
        input.open(plainFile);
        EXPECT_EQ(input.readInteger(), 1);
    }
    EXPECT_EQ(testing::openDescriptorCount(), descriptorsBefore);
}

TEST(SequentialInput, UnreadableFileIsPermissionDenied)
{
    if (!testing::permissionsAreEnforced())
        GTEST_SKIP() << "running as the superuser, who may read any file";
    TempDirectory directory;
    const auto file = directory.write("secret.txt", "1,2,3,4");
    // The file is written first and loses its permissions afterwards. With no bits left, even its
    // owner may not read it.
    std::filesystem::permissions(file, std::filesystem::perms::none);
    SequentialInput input;
    EXPECT_EQ(errorOf([&] { input.open(file); }), ErrorNumber::PermissionDenied);
}

TEST(SequentialInput, FileOneIsOpenedOnceAtATime)
{
    TempDirectory directory;
    const auto first = directory.write("first.txt", "1,2");
    const auto second = directory.write("second.txt", "3");
    std::istringstream stream("9");

    SequentialInput input;
    input.open(first);
    // The rule holds whatever kind of source is open and whatever kind is asked for: a file
    // refuses a file and a stream here, and a stream refuses a file further down.
    EXPECT_EQ(errorOf([&] { input.open(second); }), ErrorNumber::FileAlreadyOpen);
    EXPECT_EQ(errorOf([&] { input.open(stream); }), ErrorNumber::FileAlreadyOpen);
    // The refused open leaves the first file where it was.
    EXPECT_EQ(input.readInteger(), 1);
    EXPECT_EQ(input.readInteger(), 2);

    input.close();
    input.open(stream);
    EXPECT_EQ(errorOf([&] { input.open(second); }), ErrorNumber::FileAlreadyOpen);
    EXPECT_EQ(input.readInteger(), 9);
    input.close();

    // Opening again starts afresh, with nothing left over from before.
    input.open(second);
    EXPECT_EQ(input.readInteger(), 3);
    EXPECT_TRUE(input.atEnd());
}

TEST(SequentialInput, UsingAClosedFileIsAnError)
{
    TempDirectory directory;
    const auto file = directory.write("values.txt", "1,2");

    SequentialInput neverOpened;
    EXPECT_EQ(errorOf([&] { neverOpened.readInteger(); }), ErrorNumber::BadFileName);
    EXPECT_EQ(errorOf([&] { neverOpened.atEnd(); }), ErrorNumber::BadFileName);
    // Closing what was never opened, or closing twice as below, must simply do nothing.
    neverOpened.close();

    SequentialInput input;
    input.open(file);
    EXPECT_EQ(input.readInteger(), 1);
    input.close();
    input.close();
    EXPECT_FALSE(input.isOpen());
    EXPECT_EQ(errorOf([&] { input.readInteger(); }), ErrorNumber::BadFileName);
    EXPECT_EQ(errorOf([&] { input.atEnd(); }), ErrorNumber::BadFileName);
}

TEST(SequentialInput, DestructorClosesTheFile)
{
    TempDirectory directory;
    const auto file = directory.write("values.txt", "1,2");
    const int before = testing::openDescriptorCount();
    if (before < 0)
        GTEST_SKIP() << "this system does not list open descriptors";
    {
        // The inner block ends the reader's life before the last count, without a call of close(),
        // so the destructor alone has to give the descriptor back.
        SequentialInput input;
        input.open(file);
        EXPECT_EQ(testing::openDescriptorCount(), before + 1);
    }
    EXPECT_EQ(testing::openDescriptorCount(), before);
}

TEST(SequentialInput, ReadFailureIsADeviceError)
{
    FailingBuffer buffer;
    std::istream stream(&buffer);
    // The buffer of 4 is larger than the 3 bytes on offer, so filling it can already run into the
    // failure. The 1 is complete thanks to its comma and must be delivered all the same.
    SequentialInput input(4);
    input.open(stream);
    EXPECT_EQ(input.readInteger(), 1);
    // The value "2" may go on in the next bytes, which cannot be read.
    EXPECT_EQ(errorOf([&] { input.readInteger(); }), ErrorNumber::DeviceIoError);
}

} // namespace
} // namespace dedurovaz
