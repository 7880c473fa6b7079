#include "platform/runtime/reading_process.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace dedurovaz {

namespace {

// The program's end of the socket to the reading process; -1 while none runs.
std::atomic<int> socketToReader{-1};
pid_t readerProcess = -1;

constexpr std::size_t kMostRequest = 64 * 1024;

bool writeAll(int descriptor, const char *data, std::size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(descriptor, data, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

// Ignores what would end or stop a reading process before the program: it
// ends when the program does, through the parent-death signal.
void ignoreTerminationSignals()
{
    for (const int signal :
         {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGPIPE, SIGUSR1, SIGUSR2, SIGALRM, SIGTSTP, SIGTTIN, SIGTTOU})
        std::signal(signal, SIG_IGN);
}

// True once the calling process is set to get SIGKILL when its parent dies,
// and the parent had not died already.
bool dieWithParent(pid_t parent)
{
    return ::prctl(PR_SET_PDEATHSIG, SIGKILL) == 0 && ::getppid() == parent;
}

[[noreturn]] void answer(const std::vector<std::pair<ReadingJob, ReadingProcess::Job>> &jobs, ReadingJob job,
                         const std::string &request, int pipe)
{
    int status = 1;
    try {
        for (const auto &[number, run] : jobs) {
            if (number != job)
                continue;
            const std::string reply = run(request);
            // The answer's length first, so that a child that dies half-way
            // is told from one that answered.
            std::string framed;
            appendNumber(framed, static_cast<std::uint32_t>(reply.size()));
            framed += reply;
            status = writeAll(pipe, framed.data(), framed.size()) ? 0 : 1;
        }
    } catch (...) {
        status = 1;
    }
    // _exit: nothing of the program's (its exit handlers, its leak checks)
    // belongs to a child.
    ::_exit(status);
}

// A message of one part that can carry one file descriptor beside it.
struct DescriptorMessage {
    DescriptorMessage(char *data, std::size_t size) : part{data, size}
    {
        message.msg_iov = &part;
        message.msg_iovlen = 1;
        message.msg_control = control.data();
        message.msg_controllen = control.size();
    }
    // The message points into itself.
    DescriptorMessage(const DescriptorMessage &) = delete;
    DescriptorMessage &operator=(const DescriptorMessage &) = delete;

    alignas(cmsghdr) std::array<char, CMSG_SPACE(sizeof(int))> control{};
    iovec part;
    msghdr message{};
};

[[noreturn]] void serve(int socket, const std::vector<std::pair<ReadingJob, ReadingProcess::Job>> &jobs)
{
    const pid_t self = ::getpid();
    // Children are reaped by the system.
    std::signal(SIGCHLD, SIG_IGN);
    std::vector<char> buffer(kMostRequest);
    for (;;) {
        DescriptorMessage received(buffer.data(), buffer.size());
        msghdr &message = received.message;
        const ssize_t size = ::recvmsg(socket, &message, MSG_CMSG_CLOEXEC);
        if (size < 0 && errno == EINTR)
            continue;
        if (size <= 0)
            ::_exit(0); // the program has gone
        int pipe = -1;
        if (const cmsghdr *header = CMSG_FIRSTHDR(&message);
            header != nullptr && header->cmsg_level == SOL_SOCKET && header->cmsg_type == SCM_RIGHTS)
            std::memcpy(&pipe, CMSG_DATA(header), sizeof pipe);
        if (pipe < 0 || size < 1)
            continue;
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(socket);
            if (!dieWithParent(self))
                ::_exit(1);
            answer(jobs, static_cast<ReadingJob>(buffer[0]), std::string(buffer.data() + 1, std::size_t(size) - 1),
                   pipe);
        }
        ::close(pipe);
    }
}

} // namespace

bool ReadingProcess::start(std::vector<std::pair<ReadingJob, Job>> jobs)
{
    if (running())
        return true;
    int sockets[2];
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, sockets) != 0)
        return false;
    const pid_t program = ::getpid();
    const pid_t reader = ::fork();
    if (reader < 0) {
        ::close(sockets[0]);
        ::close(sockets[1]);
        return false;
    }
    if (reader == 0) {
        ::close(sockets[0]);
        ignoreTerminationSignals();
        // The jobs print nothing, and a child stuck in the kernel must not
        // keep the program's output open for whoever reads it to the end.
        if (const int nowhere = ::open("/dev/null", O_RDWR); nowhere >= 0) {
            for (const int standard : {0, 1, 2})
                ::dup2(nowhere, standard);
            if (nowhere > 2)
                ::close(nowhere);
        }
        if (!dieWithParent(program))
            ::_exit(0);
        serve(sockets[1], jobs);
    }
    ::close(sockets[1]);
    socketToReader = sockets[0];
    readerProcess = reader;
    return true;
}

void ReadingProcess::stop()
{
    const int socket = socketToReader.exchange(-1);
    if (socket < 0)
        return;
    // Shutting the socket down ends the reading process's wait, and the
    // kill ends it even if it is forking a child just then. The socket is
    // not closed: a thread may still be about to send on it, and must not
    // send on a descriptor that has been reused.
    ::shutdown(socket, SHUT_RDWR);
    ::kill(readerProcess, SIGKILL);
    while (::waitpid(readerProcess, nullptr, 0) < 0 && errno == EINTR) {
    }
    readerProcess = -1;
}

bool ReadingProcess::running()
{
    return socketToReader >= 0;
}

std::optional<std::string> ReadingProcess::ask(ReadingJob job, const std::string &request)
{
    const int socket = socketToReader;
    if (socket < 0 || request.size() + 1 > kMostRequest)
        return std::nullopt;
    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0)
        return std::nullopt;
    std::string body(1, static_cast<char>(job));
    body += request;
    DescriptorMessage sending(body.data(), body.size());
    msghdr &message = sending.message;
    cmsghdr *header = CMSG_FIRSTHDR(&message);
    header->cmsg_level = SOL_SOCKET;
    header->cmsg_type = SCM_RIGHTS;
    header->cmsg_len = CMSG_LEN(sizeof(int));
    std::memcpy(CMSG_DATA(header), &pipe[1], sizeof(int));
    ssize_t sent;
    do {
        sent = ::sendmsg(socket, &message, MSG_NOSIGNAL);
    } while (sent < 0 && errno == EINTR);
    ::close(pipe[1]);
    std::string framed;
    if (sent == static_cast<ssize_t>(body.size())) {
        char chunk[65536];
        for (;;) {
            const ssize_t got = ::read(pipe[0], chunk, sizeof chunk);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break;
            framed.append(chunk, std::size_t(got));
        }
    }
    ::close(pipe[0]);
    std::string_view rest(framed);
    std::uint32_t size = 0;
    if (!takeNumber(rest, size) || rest.size() != size)
        return std::nullopt;
    return std::string(rest);
}

void appendNumber(std::string &to, std::uint32_t number)
{
    for (int shift = 0; shift < 32; shift += 8)
        to.push_back(static_cast<char>((number >> shift) & 0xFF));
}

void appendText(std::string &to, std::string_view text)
{
    appendNumber(to, static_cast<std::uint32_t>(text.size()));
    to.append(text);
}

bool takeNumber(std::string_view &from, std::uint32_t &number)
{
    if (from.size() < 4)
        return false;
    number = 0;
    for (int index = 0; index < 4; ++index)
        number |= std::uint32_t(static_cast<unsigned char>(from[std::size_t(index)])) << (8 * index);
    from.remove_prefix(4);
    return true;
}

bool takeText(std::string_view &from, std::string &text)
{
    std::uint32_t size = 0;
    std::string_view rest = from;
    if (!takeNumber(rest, size) || rest.size() < size)
        return false;
    text.assign(rest.substr(0, size));
    from = rest.substr(size);
    return true;
}

} // namespace dedurovaz
