/*
 * Holds a name for one user by keeping a bound abstract socket open: take() binds it, moves pass
 * the descriptor on, and the last owner closes it.
 */
#include "platform/runtime/session_claim.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <utility>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace dedurovaz {

SessionClaim::Outcome SessionClaim::take(const std::string &name, std::optional<SessionClaim> &claim)
{
    // A claim already held here is let go first, so taking the same name again does not collide
    // with itself.
    claim.reset();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // An abstract name starts with a zero byte; the user's id keeps one
    // user's claims from another's.
    const std::string full = "dedurovaz-" + std::to_string(getuid()) + "-" + name;
    const std::size_t length = std::min(full.size(), sizeof address.sun_path - 1);
    std::memcpy(address.sun_path + 1, full.data(), length);
    const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket < 0)
        return Outcome::Unchecked;
    // Every byte counted here belongs to an abstract name, so the size stops at the text's end: 2
    // for the family, 1 for the zero byte, then length.
    const auto size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + length);
    if (bind(socket, reinterpret_cast<const sockaddr *>(&address), size) != 0) {
        // Saved before close(), which may change errno.
        const int error = errno;
        close(socket);
        return error == EADDRINUSE ? Outcome::HeldElsewhere : Outcome::Unchecked;
    }
    claim.emplace(SessionClaim(socket));
    return Outcome::Taken;
}

// The -1 left behind keeps the moved-from destructor from closing the socket.
SessionClaim::SessionClaim(SessionClaim &&other) noexcept : socket_(std::exchange(other.socket_, -1)) {}

SessionClaim &SessionClaim::operator=(SessionClaim &&other) noexcept
{
    if (this != &other) {
        if (socket_ >= 0)
            close(socket_);
        socket_ = std::exchange(other.socket_, -1);
    }
    return *this;
}

SessionClaim::~SessionClaim()
{
    if (socket_ >= 0)
        close(socket_);
}

} // namespace dedurovaz
