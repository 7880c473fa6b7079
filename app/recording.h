#pragma once

#include <cstdio>
#include <optional>
#include <string>

#include "engine/show.h"

namespace dedurovaz {

class Clock;

// A show recorded to a video file instead of shown on a screen: the same
// sets, drawn frame by frame on the real canvas and its workers in memory,
// with no display, on a frame clock that moves on a sixtieth of a second a
// frame, so that the motion is what a 60 Hz screen shows. The file's format
// comes from its name's extension (platform/video/video_format.h).
//
// The file is written under a temporary name beside it and takes its own
// name only once it is whole: on every failure, and on SIGINT or SIGTERM,
// the temporary is removed and nothing is left under the file's name.

// The size of a recording unless asked otherwise.
inline constexpr int kRecordingWidth = 1920;
inline constexpr int kRecordingHeight = 1080;
// The frames a second of a recording: the program's own pace.
inline constexpr int kRecordingFramesPerSecond = 60;
// The longest recording, in seconds: a day.
inline constexpr int kMaxRecordingSeconds = 24 * 3600;

struct RecordingRequest {
    std::string file;
    int width = kRecordingWidth;
    int height = kRecordingHeight;
    // Seconds of video; without them, one set.
    std::optional<double> seconds;
    // The codec for a container that takes several (.mkv); empty for its
    // own.
    std::string codec;
};

// The frames of a recording: its seconds at 60 a second, at least one.
long recordingFrames(const ShowRequest &show, const RecordingRequest &recording);

// Records the show; a show without a seed takes one from the system's
// random source. The clock is the show's local clock.
// While error is a terminal, a progress bar is repainted there, and at the
// end one line tells the file's size and how long it took; otherwise only
// failures are written, one line each. Returns the exit status: 0; 1 when
// the file cannot be written, the size is past the surface's bound or a
// signal stopped it; 2 for an extension or codec there is no format for.
int recordShow(const ShowRequest &show, const RecordingRequest &recording, Clock &clock, std::FILE *error = stderr);

// Removes the temporary file of the recording under way, if any: for the
// last resort that ends the program from a signal handler, so it only
// unlinks a name kept ready.
void removeRecordingFromSignalHandler();

} // namespace dedurovaz
