#pragma once

#include "platform/runtime/reader.h"

namespace dedurovaz {

// The reading jobs the window needs: figure files and directory listings.
// The program's reading process and the tests' readers take the same list.
ReadingJobs readingJobs();

} // namespace dedurovaz
