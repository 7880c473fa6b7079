#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace dedurovaz {

// The kinds of video file a recording can be, chosen by the file name's
// extension: .webm holds VP9, .mp4 H.264 (4:2:0, which every common player
// and browser plays), .mkv H.264 unless another codec is named (VP9, or
// FFV1, which keeps every pixel), .webp a lossless animated WebP and .gif a
// GIF whose palette is the frame's own colours.
enum class VideoCodec { Vp9, H264, Ffv1, WebP, Gif };

struct VideoFormat {
    VideoCodec codec = VideoCodec::Vp9;
    // FFmpeg's name of the container.
    const char *container = "webm";
};

// The format for a file name (its extension, in any case) and a codec
// name ("vp9", "h264", "ffv1"; empty for the extension's own). Nothing for
// an extension there is no format for, or a codec its container does not
// take.
std::optional<VideoFormat> videoFormatFor(std::string_view fileName, std::string_view codecName = {});

// The codec's name for a message: "VP9", "H.264", "FFV1", "WebP", "GIF".
const char *videoCodecName(VideoCodec codec);

// The extensions there are, for a message: ".webm, .mp4, .mkv, .webp, .gif".
std::string videoExtensions();

// The codec names a file name's extension takes, for a message ("h264,
// vp9, ffv1"); empty for one that takes no codec name (.webp, .gif).
std::string videoCodecsOf(std::string_view fileName);

} // namespace dedurovaz
