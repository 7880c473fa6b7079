#include "platform/runtime/reading_process.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <optional>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace dedurovaz {

// The program's end of the socket to one reading process. The descriptor is
// closed only when the last caller using it has let go, so that no thread
// ever sends on a descriptor number that has been reused meanwhile.
struct ReadingProcess::Connection {
    Connection(int socketToReader, pid_t reader) : socket(socketToReader), process(reader) {}
    ~Connection() { ::close(socket); }
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    const int socket;
    const pid_t process;
    bool reaped = false; // guarded by the reading process's mutex
};

namespace {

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

std::string errorText(int error)
{
    const char *name = ::strerrorname_np(error);
    return std::string(name != nullptr ? name : "error " + std::to_string(error)) + ": " + std::strerror(error);
}

std::string endText(int status)
{
    if (WIFSIGNALED(status)) {
        const char *name = ::sigabbrev_np(WTERMSIG(status));
        return "killed by SIG" + std::string(name != nullptr ? name : std::to_string(WTERMSIG(status)));
    }
    if (WIFEXITED(status))
        return "exited with status " + std::to_string(WEXITSTATUS(status));
    return "ended";
}

// What the reading process needs from the program at the fork, and nothing
// else: its own end of the socket, the standard descriptors pointed
// nowhere (the jobs print nothing, and a child stuck in the kernel must not
// keep the program's output open for whoever reads it to the end), default
// signal handling with the termination signals ignored (it ends when the
// program's end of the socket closes) and no signal blocked. Only calls that
// are safe after a fork of a program with threads.
int becomeReader(int socket)
{
    // A program started with a standard descriptor closed may have been
    // given the socket in its place.
    if (socket <= 2)
        socket = ::fcntl(socket, F_DUPFD, 3);
    for (const int signal :
         {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGPIPE, SIGUSR1, SIGUSR2, SIGALRM, SIGTSTP, SIGTTIN, SIGTTOU})
        std::signal(signal, SIG_IGN);
    // Children are reaped by the system.
    std::signal(SIGCHLD, SIG_IGN);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    if (const int nowhere = ::open("/dev/null", O_RDWR); nowhere >= 0) {
        for (const int standard : {0, 1, 2})
            ::dup2(nowhere, standard);
        if (nowhere > 2)
            ::close(nowhere);
    }
    // Whatever else the program had open (its other sockets, the sockets of
    // earlier reading processes, files) is not the reader's.
    if (socket > 3)
        ::close_range(3, static_cast<unsigned>(socket) - 1, 0);
    ::close_range(static_cast<unsigned>(socket) + 1, ~0U, 0);
    return socket;
}

[[noreturn]] void answer(const ReadingJobs &jobs, ReadingJob job, const std::string &request, int pipe)
{
    int status = 1;
    try {
        for (const auto &[number, run] : jobs) {
            if (number != job)
                continue;
            const std::string framed = frameAnswer(run(request));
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

// The reading process: each request that comes with a pipe is answered by
// a child of its own. The buffer was made before the fork.
[[noreturn]] void serve(int socket, const ReadingJobs &jobs, std::vector<char> &buffer)
{
    const pid_t self = ::getpid();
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
        if (::fork() == 0) {
            ::close(socket);
            // The child dies with the reading process, which has this one
            // thread: a child stuck in the kernel goes as soon as it can.
            if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != self)
                ::_exit(1);
            answer(jobs, static_cast<ReadingJob>(buffer[0]), std::string(buffer.data() + 1, std::size_t(size) - 1),
                   pipe);
        }
        // A failed fork closes the pipe unanswered, as a child that died would.
        ::close(pipe);
    }
}

// Sends the request with the write end of a fresh pipe and reads what comes
// back on the read end until the child has closed it. Nothing when the
// request could not be sent.
std::optional<std::string> exchange(int socket, ReadingJob job, const std::string &request)
{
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
    std::optional<std::string> framed;
    if (sent == static_cast<ssize_t>(body.size())) {
        framed.emplace();
        char chunk[65536];
        for (;;) {
            const ssize_t got = ::read(pipe[0], chunk, sizeof chunk);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break;
            framed->append(chunk, std::size_t(got));
        }
    }
    ::close(pipe[0]);
    return framed;
}

} // namespace

ReadingProcess::ReadingProcess(ReadingJobs jobs, Report report) : jobs_(std::move(jobs)), report_(std::move(report))
{
    const std::lock_guard lock(mutex_);
    current_ = fork("no read is made until one can be, and each read tries again");
}

ReadingProcess::~ReadingProcess()
{
    const std::lock_guard lock(mutex_);
    if (current_ == nullptr || current_->reaped)
        return;
    // Shutting the socket down ends the reading process's wait, and the
    // kill ends it even if it is forking a child just then.
    ::shutdown(current_->socket, SHUT_RDWR);
    ::kill(current_->process, SIGKILL);
    while (::waitpid(current_->process, nullptr, 0) < 0 && errno == EINTR) {
    }
    current_->reaped = true;
}

int ReadingProcess::processId() const
{
    const std::lock_guard lock(mutex_);
    return current_ != nullptr ? current_->process : -1;
}

std::shared_ptr<ReadingProcess::Connection> ReadingProcess::fork(const char *otherwise)
{
    int sockets[2];
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, sockets) != 0) {
        if (report_)
            report_("cannot make a socket for the reading process (" + errorText(errno) + "): " + otherwise);
        return nullptr;
    }
    // Made before the fork, so that the reading process allocates nothing
    // of its own.
    std::vector<char> buffer(kMostReadingRequest);
    const pid_t reader = ::fork();
    if (reader == 0) {
        ::close(sockets[0]);
        serve(becomeReader(sockets[1]), jobs_, buffer);
    }
    const int error = errno;
    ::close(sockets[1]);
    if (reader < 0) {
        ::close(sockets[0]);
        if (report_)
            report_("cannot fork the reading process (" + errorText(error) + "): " + otherwise);
        return nullptr;
    }
    if (report_)
        report_("reads are made in the reading process " + std::to_string(reader));
    return std::make_shared<Connection>(sockets[0], reader);
}

std::shared_ptr<ReadingProcess::Connection> ReadingProcess::connection()
{
    const std::lock_guard lock(mutex_);
    if (current_ == nullptr)
        current_ = fork("the read is refused");
    return current_;
}

bool ReadingProcess::retireIfEnded(const std::shared_ptr<Connection> &connection)
{
    // The reading process's end of the socket closes as it dies, and with
    // it the requests it had not yet taken: a hang-up here is its end.
    pollfd state{connection->socket, POLLOUT, 0};
    if (::poll(&state, 1, 0) < 0 || (state.revents & (POLLHUP | POLLERR | POLLNVAL)) == 0)
        return false;
    const std::lock_guard lock(mutex_);
    if (!connection->reaped) {
        connection->reaped = true;
        int status = 0;
        pid_t reaped;
        do {
            reaped = ::waitpid(connection->process, &status, 0);
        } while (reaped < 0 && errno == EINTR);
        if (report_)
            report_("the reading process " + std::to_string(connection->process) + " has " +
                    (reaped == connection->process ? endText(status) : std::string("ended")) +
                    "; the read goes to a new one");
    }
    if (current_ == connection)
        current_.reset();
    return true;
}

ReadingAnswer ReadingProcess::ask(ReadingJob job, const std::string &request)
{
    if (request.size() + 1 > kMostReadingRequest)
        return {};
    // A reading process that died before it took the request (killed while
    // it waited) is replaced, and the request made again in the new one.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const std::shared_ptr<Connection> connection = this->connection();
        if (connection == nullptr)
            return {ReadingAnswer::Kind::Refused, {}};
        if (const std::optional<std::string> framed = exchange(connection->socket, job, request)) {
            if (std::optional<std::string> answer = unframeAnswer(*framed))
                return {ReadingAnswer::Kind::Answered, std::move(*answer)};
        }
        if (!retireIfEnded(connection))
            return {};
    }
    return {};
}

} // namespace dedurovaz
