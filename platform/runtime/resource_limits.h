#pragma once

#include <optional>
#include <string>

namespace dedurovaz {

// What the toolkit needs of the system before it starts, checked while it
// can still be refused cleanly. Short of descriptors, GLib aborts inside
// Qt's start ("Creating pipes for GWakeup"), and Qt fails to load its
// plugins; short of threads, Qt waits for ever on a thread that was never
// made (its D-Bus connection's). Each check gives the line that says what
// is short, or nothing when there is enough.

// The descriptors the program may still open: raises the soft limit
// towards the hard one where that is too low, and says what is short when
// fewer than kDescriptorsNeeded can be had all the same.
inline constexpr int kDescriptorsNeeded = 32;
std::optional<std::string> descriptorShortage();

// Starts kThreadsNeeded threads that run together, and ends them: says
// what is short when one of them could not be started (the limit on
// processes, ulimit -u, or a control group's limit on tasks, reached).
inline constexpr int kThreadsNeeded = 2;
std::optional<std::string> threadShortage();

// The first of the two that is short.
std::optional<std::string> toolkitShortage();

} // namespace dedurovaz
