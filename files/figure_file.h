#pragma once

#include "platform/runtime/figure_row.h"
#include "platform/runtime/runtime_error.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// Reading a figure file: a plain text of 16-bit integers in records of four
// (points, centre X, centre Y, radius), read through file number 1 until
// maxRecords whole records are read or nothing but separators is left. The
// file is only read, never written, and it is closed on every way out. The
// caller (the manual table) decides what to do with the records; nothing here
// checks their values against any range.
namespace dedurovaz {

class Reader;

enum class LoadOutcome {
    Complete,      // every record wanted was read, or the file held fewer whole records
    TooFewRecords, // error 62: the file ended inside a record
    Failed,        // any other error: the file could not be opened or read, or a bad value
    Refused,       // no read could be made at all: the reader refused it
};

struct LoadResult {
    // The whole records read before the end or the failure; a cut record is
    // never part of it.
    std::vector<FigureNumbers> records;
    LoadOutcome outcome = LoadOutcome::Complete;
    // The run-time error number behind a failure; unset when Complete or
    // Refused.
    ErrorNumber error{};
};

// A load reads no more than this of any file: thirty records with any
// separators a person puts between them take a tiny part of it, and a load
// that goes no further answers at once whatever the file holds (a gigabyte
// of blanks, or of leading zeros). Reading on past it fails with Overflow.
constexpr std::uintmax_t kFigureFileReadLimit = std::uintmax_t{16} << 20;

// Reads at most maxRecords whole records from the file at a full path.
LoadResult readFigureFile(const std::filesystem::path &path, int maxRecords);

// The same read through a reader (platform/runtime/reader.h). A read that
// gets no answer (its child died) fails the load with DeviceIoError.
LoadResult readFigureFile(Reader &reader, const std::filesystem::path &path, int maxRecords);
// The reading job behind it.
std::string figureFileJob(const std::string &request);

// The message the window shows for an outcome; empty for Complete. The
// refusal's text also serves a directory that could not be listed for the
// same reason.
std::string loadMessage(LoadOutcome outcome);

} // namespace dedurovaz
