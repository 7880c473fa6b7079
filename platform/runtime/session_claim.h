#pragma once

#include <optional>
#include <string>

namespace dedurovaz {

// A claim that only one process of a user can hold at a time for a given
// name: an abstract Unix socket bound to the name (Linux). Nothing is made
// on any file system, and the kernel lets the claim go with the process,
// however it ends. The socket is closed in child processes.
class SessionClaim {
public:
    enum class Outcome {
        Taken,         // claim holds it now
        HeldElsewhere, // another holder has it
        Unchecked,     // no socket could be made: nothing is known
    };
    // Takes the claim on the name into claim, or leaves claim empty.
    static Outcome take(const std::string &name, std::optional<SessionClaim> &claim);

    SessionClaim(SessionClaim &&other) noexcept;
    SessionClaim &operator=(SessionClaim &&other) noexcept;
    SessionClaim(const SessionClaim &) = delete;
    SessionClaim &operator=(const SessionClaim &) = delete;
    ~SessionClaim();

private:
    explicit SessionClaim(int socket) : socket_(socket) {}
    int socket_ = -1;
};

} // namespace dedurovaz
