#pragma once

#include <fstream>
#include <string>

// The bytes this process has read so far through read(2) and its kin, from
// /proc/self/io; -1 where the system does not show them. Taken before and
// after a load, the difference shows how much of a file the load read.
namespace dedurovaz::testing {

inline long long bytesReadSoFar()
{
    std::ifstream io("/proc/self/io");
    std::string field;
    long long value = -1;
    while (io >> field >> value) {
        if (field == "rchar:")
            return value;
    }
    return -1;
}

} // namespace dedurovaz::testing
