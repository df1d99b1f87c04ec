/*
 * Loads FFmpeg's five shared libraries at run time and fills one table of function pointers, which
 * ffmpeg() builds once and every other call here reads. Around that table sit the helpers the
 * reader and the exports share: FFmpeg's text for an error code, an I/O context that runs on
 * callbacks and owns its buffer, and the arithmetic a seek callback needs to answer.
 */
#include "video/FFmpeg.h"

#include "base/Error.h"
#include "base/Text.h"

#include <dlfcn.h>

#include <array>

namespace quarvane::video {

namespace {

enum Library { avutil, avformat, avcodec, swscale, swresample, kLibraryCount };

constexpr std::array<const char*, kLibraryCount> kSonames = {QUARVANE_AVUTIL_LIBRARY, QUARVANE_AVFORMAT_LIBRARY,
    QUARVANE_AVCODEC_LIBRARY, QUARVANE_SWSCALE_LIBRARY, QUARVANE_SWRESAMPLE_LIBRARY};

constexpr const char* kMissing = "The video libraries (FFmpeg: %s) could not be loaded. Install FFmpeg's libraries "
                                 "(Debian: libavformat59, libavcodec59, libswscale6, libswresample4) to play and "
                                 "convert videos.";

FFmpeg load()
{
    // The libraries stay loaded until the program ends, unless one of them
    // or one function is missing.
    std::array<void*, kLibraryCount> handles{};
    // fail closes every handle opened so far and skips the null ones, since the array starts
    // zeroed, so a failed load keeps no library open when it throws.
    const auto fail = [&handles](const std::string& what) {
        for (void* handle : handles)
            if (handle)
                ::dlclose(handle);
        throw Error(format(kMissing, what.c_str()));
    };
    for (std::size_t i = 0; i < handles.size(); ++i) {
        // RTLD_NOW resolves every symbol at open, so a broken library fails here and not at some
        // later call; RTLD_LOCAL keeps its symbols out of the global namespace.
        handles[i] = ::dlopen(kSonames[i], RTLD_NOW | RTLD_LOCAL);
        if (!handles[i])
            fail(kSonames[i]);
    }
    FFmpeg lib;
#define QUARVANE_FFMPEG_LOAD(library, name)                                                                       \
    lib.name = reinterpret_cast<decltype(&::name)>(::dlsym(handles[library], #name));                              \
    if (!lib.name)                                                                                                 \
        fail(std::string(kSonames[library]) + " lacks " #name);
    // Each entry of QUARVANE_FFMPEG_FUNCTIONS expands to one dlsym into the field of the same
    // name, cast to the type declared in FFmpeg's own headers.
    QUARVANE_FFMPEG_FUNCTIONS(QUARVANE_FFMPEG_LOAD)
#undef QUARVANE_FFMPEG_LOAD
    lib.av_log_set_level(AV_LOG_QUIET);
    return lib;
}

} // namespace

const FFmpeg& ffmpeg()
{
    // A function-local static: if load throws, the static stays uninitialised and the next call
    // runs load again.
    static const FFmpeg lib = load();
    return lib;
}

std::string errorText(int code)
{
    std::array<char, AV_ERROR_MAX_STRING_SIZE> text{};
    if (ffmpeg().av_strerror(code, text.data(), text.size()) < 0)
        return format("error %d", code);
    return text.data();
}

AVIOContext* newIoContext(void* opaque, ReadPacket read, WritePacket write, SeekTo seek)
{
    constexpr int kBufferSize = 1 << 16;
    const FFmpeg& av = ffmpeg();
    auto* buffer = static_cast<unsigned char*>(av.av_malloc(kBufferSize));
    if (!buffer)
        throw std::bad_alloc();
    // The write flag is set only when a write callback is given, so a reading context gets 0.
    AVIOContext* io = av.avio_alloc_context(buffer, kBufferSize, write ? 1 : 0, opaque, read, write, seek);
    if (!io) {
        av.av_free(buffer);
        throw std::bad_alloc();
    }
    return io;
}

void freeIoContext(AVIOContext*& io)
{
    if (!io)
        return;
    // The context may have replaced its buffer: free the one it holds.
    ffmpeg().av_free(io->buffer);
    ffmpeg().avio_context_free(&io);
}

std::int64_t seekAnswer(std::int64_t pos, std::int64_t size, std::int64_t offset, int whence, bool pastEnd)
{
    std::int64_t target = 0;
    // AVSEEK_FORCE is only a hint and is stripped before the mode is read.
    switch (whence & ~AVSEEK_FORCE) {
    case AVSEEK_SIZE: return size;
    case SEEK_SET: target = offset; break;
    case SEEK_CUR: target = pos + offset; break;
    case SEEK_END: target = size + offset; break;
    default: return AVERROR(EINVAL);
    }
    // With pos 100 and size 500: SEEK_CUR with offset −20 gives 80, and SEEK_END with offset 10
    // gives 510, which is refused unless pastEnd.
    if (target < 0 || (!pastEnd && target > size))
        return AVERROR(EINVAL);
    return target;
}

} // namespace quarvane::video
