#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/video/video_format.h"

namespace dedurovaz {

// The size, rate and threads of a video file.
struct VideoSettings {
    int width = 1920;
    int height = 1080;
    int framesPerSecond = 60;
    // The codec's threads: as many as there are processors to run on.
    int threads = 1;
};

// A video file being written, frame after frame, as one format. Frames come
// as rows of 32-bit pixels 0xFFRRGGBB (the layout of a QImage of RGB32),
// and are converted at once, so the caller may draw the next one into the
// same memory; they are encoded and written on a thread of the encoder's
// own while the caller draws. The file holds its duration, frame rate and
// size in its header once finish() has returned true. Nothing here stops
// the program: every failure (a full disk, a codec that refuses the size)
// is false and a line in error(), and once one has come the encoder takes
// no more frames. Destroying an encoder without finish() abandons the file
// as it stands, for the caller to remove.
//
// GIF players show no more than 50 frames a second: a GIF keeps every
// second frame of a rate above that, at half the rate, so that the motion
// keeps its speed.
class VideoEncoder {
public:
    virtual ~VideoEncoder() = default;

    // The colours of the frames that follow, for a format with a palette
    // (GIF); others ignore them. A pixel of another colour takes the
    // nearest of them.
    virtual void setColours(const std::vector<std::uint32_t> &colours) = 0;

    // Adds the next frame: width() x height() pixels, stride pixels from
    // one row to the next.
    virtual bool addFrame(const std::uint32_t *pixels, std::ptrdiff_t stride) = 0;

    // Encodes what is left and writes the file's end.
    virtual bool finish() = 0;

    virtual const std::string &error() const = 0;

    // Seconds spent converting frames on the caller's thread, and waiting
    // there for the encoding thread to take them.
    virtual double convertSeconds() const = 0;
    virtual double waitSeconds() const = 0;
};

// Opens a file at path for writing frames of the format into, or gives
// nothing and a line in error. The file's name need not have the format's
// extension. The encoders are a module of their own, loaded by the first
// call: FFmpeg's libraries and theirs are a hundred, which a program that
// records nothing should not wait for the loader to map at every start.
// The module is looked for in DEDUROVAZ_VIDEO_MODULE_DIR (a path from the
// program's own folder, where the build and the install put it).
std::unique_ptr<VideoEncoder> openVideoFile(const std::string &path, const VideoFormat &format,
                                            const VideoSettings &settings, std::string &error);

} // namespace dedurovaz
