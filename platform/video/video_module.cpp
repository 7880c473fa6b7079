/*
 * Opens video encoders through a shared library loaded at run time. The first call of
 * openVideoFile() locates the library with modulePath() and keeps either its entry point or the
 * reason for the failure in function statics; later calls go straight to that entry point or
 * report the same reason again.
 */
#include "platform/video/video_encoder.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>

#ifndef DEDUROVAZ_VIDEO_MODULE_DIR
#error "DEDUROVAZ_VIDEO_MODULE_DIR comes from CMake: the module's folder from the program's"
#endif
#ifndef DEDUROVAZ_VIDEO_MODULE_NAME
#error "DEDUROVAZ_VIDEO_MODULE_NAME comes from CMake: the module's file name"
#endif

namespace dedurovaz {

namespace {

using OpenVideoFile = VideoEncoder *(const std::string &path, const VideoFormat &format,
                                     const VideoSettings &settings, std::string &error);

// The module beside the program, as its folder is laid out.
std::string modulePath()
{
    char program[PATH_MAX] = {};
    // readlink() adds no terminator, so the returned length bounds the string.
    const ssize_t length = readlink("/proc/self/exe", program, sizeof program - 1);
    std::string folder = length > 0 ? std::string(program, std::size_t(length)) : std::string();
    // The last slash stays: "/opt/app/bin/prog" becomes "/opt/app/bin/". With no slash, npos + 1
    // wraps to 0 and the folder is empty.
    folder = folder.substr(0, folder.rfind('/') + 1);
    return folder + DEDUROVAZ_VIDEO_MODULE_DIR "/" DEDUROVAZ_VIDEO_MODULE_NAME;
}

} // namespace

std::unique_ptr<VideoEncoder> openVideoFile(const std::string &path, const VideoFormat &format,
                                            const VideoSettings &settings, std::string &error)
{
    // Loaded once and never unloaded: the encoders' code is the module's.
    static OpenVideoFile *open = nullptr;
    static std::string loadError;
    if (!open && loadError.empty()) {
        const std::string module = modulePath();
        if (void *handle = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL)) {
            // dlsym() checks no types: the module's function must match OpenVideoFile exactly.
            open = reinterpret_cast<OpenVideoFile *>(dlsym(handle, "dedurovazOpenVideoFile"));
            if (!open)
                loadError = "the video module " + module + " has no encoders";
        } else {
            const char *why = dlerror();
            loadError = "cannot load the video module: " + std::string(why ? why : module);
        }
    }
    if (!open) {
        error = loadError;
        return nullptr;
    }
    return std::unique_ptr<VideoEncoder>(open(path, format, settings, error));
}

} // namespace dedurovaz
