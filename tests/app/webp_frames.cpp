// webp_frames: the pictures an animated WebP file shows, as a player shows
// them, for tests that compare them with the pictures they should hold. A
// frame that repeats the one before is not kept as a frame of its own but
// lengthens that one, so pictures are asked for by time.
//   webp_frames FILE          prints "FRAMES WIDTH HEIGHT MILLISECONDS",
//                             the last the animation's length
//   webp_frames FILE T...     writes the pictures shown T... milliseconds
//                             from the start (in rising order) to standard
//                             output, each as rows of RGB bytes
// Exit status 1 when the file cannot be read or a time is past its end.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <webp/demux.h>

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: webp_frames FILE [T...]\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    WebPData data{reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size()};
    WebPAnimDecoderOptions options;
    WebPAnimDecoderOptionsInit(&options);
    // The decoder gives RGBA only; the alpha is dropped on the way out.
    options.color_mode = MODE_RGBA;
    WebPAnimDecoder *decoder = WebPAnimDecoderNew(&data, &options);
    WebPAnimInfo info;
    if (!decoder || !WebPAnimDecoderGetInfo(decoder, &info)) {
        std::fprintf(stderr, "webp_frames: %s is not a WebP file\n", argv[1]);
        return 1;
    }
    const std::size_t pixels = std::size_t(info.canvas_width) * info.canvas_height;
    std::vector<uint8_t> rgb(pixels * 3);
    uint8_t *frame = nullptr;
    // Each frame's timestamp is where it ends.
    int end = 0;
    if (argc == 2) {
        while (WebPAnimDecoderGetNext(decoder, &frame, &end)) {
        }
        std::printf("%u %u %u %d\n", info.frame_count, info.canvas_width, info.canvas_height, end);
        return 0;
    }
    int next = 2;
    while (next < argc && WebPAnimDecoderGetNext(decoder, &frame, &end)) {
        for (; next < argc && std::atol(argv[next]) < end; ++next) {
            for (std::size_t p = 0; p < pixels; ++p)
                for (std::size_t c = 0; c < 3; ++c)
                    rgb[p * 3 + c] = frame[p * 4 + c];
            std::fwrite(rgb.data(), 1, rgb.size(), stdout);
        }
    }
    WebPAnimDecoderDelete(decoder);
    if (next < argc) {
        std::fprintf(stderr, "webp_frames: %s ends before %s ms\n", argv[1], argv[next]);
        return 1;
    }
    return 0;
}
