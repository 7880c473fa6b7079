/*
 * Pairs each kind of reading job with the function that carries it out.
 */
#include "files/reading_jobs.h"

#include "files/figure_file.h"
#include "platform/runtime/directory_entries.h"

namespace dedurovaz {

ReadingJobs readingJobs()
{
    return {{ReadingJob::FigureFile, &figureFileJob}, {ReadingJob::Directory, &directoryEntriesJob}};
}

} // namespace dedurovaz
