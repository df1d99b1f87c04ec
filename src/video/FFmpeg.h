// FFmpeg's libraries, loaded at first use: one table of the functions the
// reader and the exports call. Private to the video folder: nothing outside
// it sees FFmpeg's headers.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
#include <libavutil/error.h>
#include <libavutil/frame.h>
#include <libavutil/log.h>
#include <libavutil/mem.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <cstdint>
#include <memory>
#include <new>
#include <string>

namespace quarvane::video {

// Every function used, with the library that holds it.
#define QUARVANE_FFMPEG_FUNCTIONS(X)                                                                              \
    X(avutil, av_log_set_level) X(avutil, av_strerror) X(avutil, av_malloc) X(avutil, av_free)                    \
    X(avutil, av_frame_alloc) X(avutil, av_frame_free) X(avutil, av_frame_unref) X(avutil, av_frame_get_buffer)   \
    X(avutil, av_frame_make_writable) X(avutil, av_dict_set) X(avutil, av_dict_free)                              \
    X(avutil, av_channel_layout_default) X(avutil, av_channel_layout_uninit) X(avutil, av_rescale_q)              \
    X(avutil, av_get_bytes_per_sample) X(avutil, av_sample_fmt_is_planar)                                         \
    X(avformat, avformat_alloc_context) X(avformat, avformat_open_input) X(avformat, avformat_find_stream_info)   \
    X(avformat, avformat_close_input) X(avformat, av_read_frame) X(avformat, avio_alloc_context)                  \
    X(avformat, avio_context_free) X(avformat, avformat_alloc_output_context2) X(avformat, avformat_new_stream)   \
    X(avformat, avformat_write_header) X(avformat, av_interleaved_write_frame) X(avformat, av_write_trailer)      \
    X(avformat, avformat_free_context)                                                                             \
    X(avcodec, avcodec_find_decoder) X(avcodec, avcodec_find_encoder) X(avcodec, avcodec_find_encoder_by_name)    \
    X(avcodec, avcodec_alloc_context3) X(avcodec, avcodec_free_context) X(avcodec, avcodec_parameters_to_context) \
    X(avcodec, avcodec_parameters_from_context) X(avcodec, avcodec_open2) X(avcodec, avcodec_send_packet)         \
    X(avcodec, avcodec_receive_frame) X(avcodec, avcodec_send_frame) X(avcodec, avcodec_receive_packet)           \
    X(avcodec, av_packet_alloc) X(avcodec, av_packet_free) X(avcodec, av_packet_unref)                            \
    X(avcodec, av_packet_rescale_ts) X(avcodec, avcodec_get_name)                                                 \
    X(swscale, sws_getCachedContext) X(swscale, sws_scale) X(swscale, sws_freeContext)                            \
    X(swresample, swr_alloc_set_opts2) X(swresample, swr_init) X(swresample, swr_convert) X(swresample, swr_free)

struct FFmpeg {
#define QUARVANE_FFMPEG_POINTER(library, name) decltype(&::name) name = nullptr;
    QUARVANE_FFMPEG_FUNCTIONS(QUARVANE_FFMPEG_POINTER)
#undef QUARVANE_FFMPEG_POINTER
};

// The libraries, loaded on the first call (thread-safe; FFmpeg's own log
// silenced, since our messages say what went wrong). Throws Error naming
// the library or function that is missing; the next call tries again.
const FFmpeg& ffmpeg();

// FFmpeg's text for an error code: "Invalid data found when processing input".
std::string errorText(int code);

// An I/O context over callbacks (read or write, and seek) with a buffer of
// its own; freeIoContext frees both. Throws std::bad_alloc.
using ReadPacket = int (*)(void* opaque, std::uint8_t* buffer, int size);
using WritePacket = int (*)(void* opaque, std::uint8_t* buffer, int size);
using SeekTo = std::int64_t (*)(void* opaque, std::int64_t offset, int whence);
AVIOContext* newIoContext(void* opaque, ReadPacket read, WritePacket write, SeekTo seek);
void freeIoContext(AVIOContext*& io);

// What a seek callback over size bytes at pos answers: the size for
// AVSEEK_SIZE, else the new position (beyond the end only where
// pastEnd), or a negative error for one outside.
std::int64_t seekAnswer(std::int64_t pos, std::int64_t size, std::int64_t offset, int whence, bool pastEnd);

// Owners of FFmpeg's objects.
struct CodecDeleter {
    void operator()(AVCodecContext* c) const { ffmpeg().avcodec_free_context(&c); }
};
struct FrameDeleter {
    void operator()(AVFrame* f) const { ffmpeg().av_frame_free(&f); }
};
struct PacketDeleter {
    void operator()(AVPacket* p) const { ffmpeg().av_packet_free(&p); }
};
struct SwrDeleter {
    void operator()(SwrContext* s) const { ffmpeg().swr_free(&s); }
};
using CodecPtr = std::unique_ptr<AVCodecContext, CodecDeleter>;
using FramePtr = std::unique_ptr<AVFrame, FrameDeleter>;
using PacketPtr = std::unique_ptr<AVPacket, PacketDeleter>;
using SwrPtr = std::unique_ptr<SwrContext, SwrDeleter>;

inline FramePtr newFrame()
{
    FramePtr frame(ffmpeg().av_frame_alloc());
    if (!frame)
        throw std::bad_alloc();
    return frame;
}

inline PacketPtr newPacket()
{
    PacketPtr packet(ffmpeg().av_packet_alloc());
    if (!packet)
        throw std::bad_alloc();
    return packet;
}


} // namespace quarvane::video
