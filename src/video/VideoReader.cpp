/*
 * Decodes videos through FFmpeg, from a file or from bytes held in memory. Both kinds of source
 * sit behind Source and are read at explicit positions. Each Input, an FFmpeg demuxer over custom
 * I/O callbacks, therefore keeps its own position, and readAudio can open a second one without
 * moving the frame reader. VideoReader::State owns the demuxer, the video decoder and a swscale
 * context: restart() reopens everything at frame 0, decodeNext() pulls packets until the decoder
 * gives a frame, and convert() turns that frame into RGB, plus indices and palette for PAL8.
 * Limits on frame size, sound length and packets without a frame bound what damaged input can make
 * it allocate or loop over.
 */
#include "video/VideoReader.h"

#include "archive/WarArchive.h"
#include "base/ByteReader.h"
#include "base/Error.h"
#include "base/File.h"
#include "base/Text.h"
#include "video/FFmpeg.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>

namespace quarvane::video {

namespace {

// What a damaged or hostile file may make us allocate: a frame of at most
// this many pixels (8K), a sound of at most this many bytes.
constexpr int kMaxSide = 8192;
// 7680 × 4320 is 33,177,600 pixels. The side limit alone would allow 8192 × 8192, so both the side
// check and this area check apply.
constexpr std::int64_t kMaxPixels = std::int64_t{7680} * 4320;
// 512 shifted left by 20 bits is 512 MiB. readAudio compares against it by subtraction, which
// cannot wrap because the track never grows past it.
constexpr std::size_t kMaxAudioBytes = std::size_t{512} << 20;
// Packets a demuxer may hand over without one of them giving a frame.
constexpr int kMaxPacketsWithoutFrame = 1 << 16;

// Where a reader's bytes come from: a file (read at positions, so that two
// demuxers can share it) or bytes held in memory.
class Source {
public:
    virtual ~Source() = default;
    // Returns the count of bytes copied into buffer; Input::read treats 0 as end of file.
    virtual std::size_t readAt(std::uint64_t pos, std::span<std::uint8_t> buffer) = 0;
    virtual std::uint64_t size() const = 0;
};

class BytesSource : public Source {
public:
    explicit BytesSource(Bytes bytes) : mBytes(std::move(bytes)) {}
    std::size_t readAt(std::uint64_t pos, std::span<std::uint8_t> buffer) override
    {
        // A position at or past the end gives 0 bytes, which also keeps mBytes.size() - pos below
        // from wrapping.
        if (pos >= mBytes.size())
            return 0;
        // Clamps to what is left: with 100 bytes held, pos 90 and a 32-byte buffer copy 10.
        const std::size_t n = std::min<std::uint64_t>(buffer.size(), mBytes.size() - pos);
        std::memcpy(buffer.data(), mBytes.data() + pos, n);
        return n;
    }
    std::uint64_t size() const override { return mBytes.size(); }

private:
    Bytes mBytes;
};

class FileSource : public Source {
public:
    // The size is taken once, when the source is made; size() returns that stored value rather
    // than asking the file again.
    explicit FileSource(File file) : mFile(std::move(file)), mSize(mFile.size()) {}
    std::size_t readAt(std::uint64_t pos, std::span<std::uint8_t> buffer) override { return mFile.readAt(pos, buffer); }
    std::uint64_t size() const override { return mSize; }

private:
    File mFile;
    std::uint64_t mSize;
};

// A Smacker header's claims checked against the file before FFmpeg reads
// it: FFmpeg allocates the frame table the count asks for (up to 80 MB)
// before it finds that a few bytes cannot hold it.
void checkSmackerHeader(Source& source, const std::string& name)
{
    constexpr std::size_t kHeaderSize = 104;
    constexpr std::size_t kFrameCountAt = 12;
    constexpr std::size_t kFlagsAt = 20;
    constexpr std::uint32_t kRingFrame = 0x01;
    constexpr std::uint64_t kTableBytesPerFrame = 5;   // a 32-bit size and a flag byte
    std::array<std::uint8_t, kHeaderSize> header{};
    // A read that comes up short of the header leaves the file for FFmpeg to judge.
    if (source.readAt(0, header) < header.size())
        return;
    // Only the signatures SMK2 and SMK4 are checked; any other file passes through untouched.
    const bool smacker = header[0] == 'S' && header[1] == 'M' && header[2] == 'K' && (header[3] == '2' || header[3] == '4');
    if (!smacker)
        return;
    const std::uint32_t width = loadU32le(header.data() + 4);
    const std::uint32_t height = loadU32le(header.data() + 8);
    if (width > static_cast<std::uint32_t>(kMaxSide) || height > static_cast<std::uint32_t>(kMaxSide))
        throw Error(format("%s : a frame of %u x %u is beyond what can be read", inQuotes(name).c_str(), width, height));
    // The ring-frame flag adds one frame to the stated count, so the table size covers it too.
    const std::uint64_t frames = std::uint64_t{loadU32le(header.data() + kFrameCountAt)}
        + ((loadU32le(header.data() + kFlagsAt) & kRingFrame) ? 1 : 0);
    // Each frame needs 5 table bytes after the 104-byte header. A 1,000-byte file holds at most
    // (1000 - 104) / 5 = 179 entries, so a header claiming more is refused before FFmpeg allocates
    // for it.
    if (frames > (source.size() - kHeaderSize) / kTableBytesPerFrame)
        throw Error(inQuotes(name) + " : " + errorText(AVERROR_INVALIDDATA));
}

// One demuxer over a source, with its own position.
class Input {
public:
    Input(std::shared_ptr<Source> source, const std::string& name) : mSource(std::move(source))
    {
        // The destructor does not run for a constructor that throws.
        try {
            open(name);
        } catch (...) {
            release();
            throw;
        }
    }
    Input(const Input&) = delete;
    Input& operator=(const Input&) = delete;
    ~Input() { release(); }

    AVFormatContext* format() const { return mFormat; }

private:
    void open(const std::string& name)
    {
        const FFmpeg& av = ffmpeg();
        // The I/O context gets this Input as its opaque pointer, read and seek callbacks and no
        // write callback, so every byte FFmpeg reads passes through mSource at mPos.
        mIo = newIoContext(this, &Input::read, nullptr, &Input::seek);
        mFormat = av.avformat_alloc_context();
        if (!mFormat)
            throw std::bad_alloc();
        mFormat->pb = mIo;
        // With AVFMT_FLAG_CUSTOM_IO set, FFmpeg does not free pb when closing, which is why
        // release() frees mIo itself.
        mFormat->flags |= AVFMT_FLAG_CUSTOM_IO;
        // A failed open frees the context.
        int result = av.avformat_open_input(&mFormat, nullptr, nullptr, nullptr);
        if (result >= 0)
            result = av.avformat_find_stream_info(mFormat, nullptr);
        if (result < 0)
            throw Error(inQuotes(name) + " : " + errorText(result));
    }

    void release()
    {
        // mFormat is null after a failed open, because FFmpeg freed it, so release() closes only a
        // context that is still open.
        if (mFormat)
            ffmpeg().avformat_close_input(&mFormat);
        freeIoContext(mIo);
    }

    static int read(void* opaque, std::uint8_t* buffer, int size)
    {
        auto* self = static_cast<Input*>(opaque);
        try {
            const std::size_t n = self->mSource->readAt(self->mPos, {buffer, static_cast<std::size_t>(size)});
            // FFmpeg expects AVERROR_EOF rather than 0 when no bytes are left.
            if (n == 0)
                return AVERROR_EOF;
            self->mPos += n;
            return static_cast<int>(n);
        } catch (const Error&) {
            return AVERROR(EIO);
        }
    }

    static std::int64_t seek(void* opaque, std::int64_t offset, int whence)
    {
        auto* self = static_cast<Input*>(opaque);
        const std::int64_t answer = seekAnswer(static_cast<std::int64_t>(self->mPos),
            static_cast<std::int64_t>(self->mSource->size()), offset, whence, false);
        // An AVSEEK_SIZE query only asks for the size; the position moves only for a real seek
        // that succeeded.
        if (answer >= 0 && (whence & AVSEEK_SIZE) == 0)
            self->mPos = static_cast<std::uint64_t>(answer);
        return answer;
    }

    std::shared_ptr<Source> mSource;
    std::uint64_t mPos = 0;
    AVIOContext* mIo = nullptr;
    AVFormatContext* mFormat = nullptr;
};

// Index of the first stream of type, or -1 when no stream has it.
int firstStream(const AVFormatContext* format, AVMediaType type)
{
    for (unsigned i = 0; i < format->nb_streams; ++i)
        if (format->streams[i]->codecpar->codec_type == type)
            return static_cast<int>(i);
    return -1;
}

CodecPtr openDecoder(const AVStream* stream, const std::string& name)
{
    const FFmpeg& av = ffmpeg();
    const AVCodec* codec = av.avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec)
        throw Error(inQuotes(name) + " : no decoder for " + av.avcodec_get_name(stream->codecpar->codec_id));
    CodecPtr context(av.avcodec_alloc_context3(codec));
    if (!context)
        throw Error("Out of memory reading " + inQuotes(name));
    int result = av.avcodec_parameters_to_context(context.get(), stream->codecpar);
    if (result >= 0)
        result = av.avcodec_open2(context.get(), codec, nullptr);
    if (result < 0)
        throw Error(inQuotes(name) + " : " + errorText(result));
    return context;
}

// Smacker's PCM and packed sound keep 8-bit samples as 8-bit; everything
// else is read as 16-bit.
int storedBits(const AVCodecParameters* audio)
{
    if (audio->codec_id == AV_CODEC_ID_PCM_U8)
        return 8;
    // Smacker audio stays 8-bit only when its coded sample size says 8.
    if (audio->codec_id == AV_CODEC_ID_SMACKAUDIO && audio->bits_per_coded_sample == 8)
        return 8;
    return 16;
}

Rational rateOf(const AVStream* stream)
{
    // Prefers the average rate, then the real base rate; a rate with a zero or negative part is
    // skipped.
    for (const AVRational r : {stream->avg_frame_rate, stream->r_frame_rate})
        if (r.num > 0 && r.den > 0)
            return {r.num, r.den};
    // Otherwise one frame per time-base unit: a time base of 1/15 gives 15/1.
    if (stream->time_base.num > 0 && stream->time_base.den > 0)
        return {stream->time_base.den, stream->time_base.num};
    // No usable rate gives 0/1, whose value() is 0.
    return {};
}

// The container's count of frames, or the stream's duration in frames
// (Smacker gives its count that way).
int frameCountOf(const AVStream* stream, Rational rate)
{
    double count = static_cast<double>(stream->nb_frames);
    // Example: no frame count, a duration of 300 in a time base of 1/15, and a rate of 15/1 give
    // 300 × 1 / 15 × 15 = 300 frames.
    if (stream->nb_frames <= 0 && stream->duration > 0 && stream->duration != AV_NOPTS_VALUE
        && stream->time_base.den > 0)
        count = std::round(static_cast<double>(stream->duration) * stream->time_base.num / stream->time_base.den
            * rate.value());
    // Negative counts become 0 and huge ones are capped at INT_MAX before the cast.
    return static_cast<int>(std::clamp(count, 0.0, static_cast<double>(std::numeric_limits<int>::max())));
}

std::uint32_t loadNative32(const std::uint8_t* p)
{
    std::uint32_t v = 0;
    // memcpy reads the 4 bytes in host byte order without needing p to be aligned.
    std::memcpy(&v, p, sizeof v);
    return v;
}

} // namespace

double AudioTrack::seconds() const
{
    // Bytes per sample frame: 2 channels at 16 bits give 4. A negative channel count counts as 0,
    // which gives 0 seconds.
    const std::size_t frameBytes = static_cast<std::size_t>(std::max(channels, 0)) * (bitsPerSample / 8);
    if (sampleRate <= 0 || frameBytes == 0)
        return 0.0;
    // Only whole sample frames count: 88,200 bytes at 4 bytes a frame and 22,050 Hz give 22,050
    // frames, or 1.0 second.
    return static_cast<double>(samples.size() / frameBytes) / sampleRate;
}

struct VideoReader::State {
    std::shared_ptr<Source> source;
    std::string name;
    VideoInfo info;
    int videoStream = -1;
    int audioStream = -1;
    std::unique_ptr<Input> input;
    CodecPtr decoder;
    FramePtr frame = newFrame();
    PacketPtr packet = newPacket();
    SwsContext* sws = nullptr;
    int next = 0;            // the index the next decoded frame gets
    bool flushing = false;   // the demuxer is at its end, the decoder drains
    // Set once the decoder has reported its end, or when it stalls while draining; decodeNext()
    // then returns false at once.
    bool done = false;

    ~State()
    {
        if (sws)
            ffmpeg().sws_freeContext(sws);
    }

    [[noreturn]] void damaged(int code) const
    {
        // Frames are named from 1, so next + 1 is the frame being decoded.
        throw Error(format("Frame %d of %s is damaged: ", next + 1, name.c_str()) + errorText(code));
    }

    // Opens the demuxer and the video decoder at the start of the video.
    void restart()
    {
        // Drops the old decoder and demuxer and builds fresh ones, since decoding runs only
        // forward from the start.
        decoder.reset();
        input.reset();
        // Runs on every restart, before FFmpeg sees the file.
        checkSmackerHeader(*source, name);
        input = std::make_unique<Input>(source, name);
        const AVFormatContext* container = input->format();
        videoStream = firstStream(container, AVMEDIA_TYPE_VIDEO);
        if (videoStream < 0)
            throw Error(inQuotes(name) + " holds no video");
        audioStream = firstStream(container, AVMEDIA_TYPE_AUDIO);
        const AVStream* stream = container->streams[videoStream];
        const AVCodecParameters* par = stream->codecpar;
        // These are the same bounds that convert() applies to each decoded frame: each side at
        // most kMaxSide, and the area at most kMaxPixels.
        if (par->width <= 0 || par->height <= 0 || par->width > kMaxSide || par->height > kMaxSide
            || std::int64_t{par->width} * par->height > kMaxPixels)
            throw Error(format("%s : a frame of %d x %d is beyond what can be read", inQuotes(name).c_str(),
                par->width, par->height));
        decoder = openDecoder(stream, name);
        // Position, flushing and done go back to the start; info and sws are kept.
        next = 0;
        flushing = false;
        done = false;
    }

    void describe()
    {
        const AVFormatContext* container = input->format();
        const AVStream* stream = container->streams[videoStream];
        info.codec = ffmpeg().avcodec_get_name(stream->codecpar->codec_id);
        info.width = stream->codecpar->width;
        info.height = stream->codecpar->height;
        info.frameRate = rateOf(stream);
        info.frameCount = frameCountOf(stream, info.frameRate);
        // Whether the video is paletted is judged from the opened decoder's pixel format, not from
        // the codec name.
        info.paletted = decoder->pix_fmt == AV_PIX_FMT_PAL8;
        if (audioStream >= 0) {
            const AVCodecParameters* audio = container->streams[audioStream]->codecpar;
            info.hasAudio = true;
            info.sampleRate = audio->sample_rate;
            info.channels = audio->ch_layout.nb_channels;
            info.bitsPerSample = storedBits(audio);
        }
    }

    // Decodes the next frame into frame; false after the last.
    bool decodeNext()
    {
        const FFmpeg& av = ffmpeg();
        if (done)
            return false;
        int packets = 0;
        for (;;) {
            // Unreferencing before each receive releases the previous frame's buffers.
            av.av_frame_unref(frame.get());
            const int received = av.avcodec_receive_frame(decoder.get(), frame.get());
            if (received >= 0)
                return true;
            // AVERROR_EOF comes only after the flush packet sent below; from then on the reader
            // stays done.
            if (received == AVERROR_EOF) {
                done = true;
                return false;
            }
            if (received != AVERROR(EAGAIN))
                damaged(received);
            // EAGAIN while flushing means no more input can be sent, so it is treated as the end.
            if (flushing) {
                // A decoder that neither gives a frame nor ends.
                done = true;
                return false;
            }
            // Counts the packets read during this call, other streams' packets included; the
            // 65,537th without a frame is reported as damaged data.
            if (++packets > kMaxPacketsWithoutFrame)
                damaged(AVERROR_INVALIDDATA);
            const int read = av.av_read_frame(input->format(), packet.get());
            if (read == AVERROR_EOF) {
                flushing = true;
                // An empty packet starts the decoder's drain; the loop then collects the frames it
                // still holds.
                av.avcodec_send_packet(decoder.get(), nullptr);
                continue;
            }
            if (read < 0)
                damaged(read);
            // Packets of audio and other streams are dropped here; readAudio reads the sound
            // through its own demuxer.
            if (packet->stream_index != videoStream) {
                av.av_packet_unref(packet.get());
                continue;
            }
            const int sent = av.avcodec_send_packet(decoder.get(), packet.get());
            av.av_packet_unref(packet.get());
            // EAGAIN from send is not an error here; the loop goes back to receive.
            if (sent < 0 && sent != AVERROR(EAGAIN))
                damaged(sent);
        }
    }

    VideoFrame convert()
    {
        const int width = frame->width;
        const int height = frame->height;
        // The decoded frame's own size is checked, not just the size the header gave.
        if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide
            || std::int64_t{width} * height > kMaxPixels)
            damaged(AVERROR_INVALIDDATA);
        VideoFrame out;
        out.index = next;
        out.width = width;
        out.height = height;
        const AVStream* stream = input->format()->streams[videoStream];
        const std::int64_t pts = frame->best_effort_timestamp;
        if (pts != AV_NOPTS_VALUE && stream->time_base.den > 0) {
            // Times count from the stream's start: pts 45, start 0 and a time base of 1/15 give
            // 3.0 seconds.
            const std::int64_t start = stream->start_time == AV_NOPTS_VALUE ? 0 : stream->start_time;
            out.seconds = static_cast<double>(pts - start) * stream->time_base.num / stream->time_base.den;
        } else if (info.frameRate.num > 0) {
            // Without a timestamp, the index is divided by the rate: frame 30 at 15/1 shows at 2.0
            // seconds.
            out.seconds = next / info.frameRate.value();
        }
        const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
        if (frame->format == AV_PIX_FMT_PAL8) {
            IndexedImage indices(width, height);
            // Rows are copied one by one because linesize may exceed width.
            for (int y = 0; y < height; ++y)
                std::memcpy(indices.row(y), frame->data[0] + static_cast<std::ptrdiff_t>(y) * frame->linesize[0],
                    static_cast<std::size_t>(width));
            Palette palette;
            for (std::size_t i = 0; i < palette.colors.size(); ++i) {
                // FFmpeg's palette: one native 32-bit word a colour, 0xAARRGGBB.
                const std::uint32_t argb = loadNative32(frame->data[1] + 4 * i);
                // Alpha, the top byte, is dropped; red, green and blue come from bits 16, 8 and 0.
                palette.colors[i] = {static_cast<std::uint8_t>(argb >> 16), static_cast<std::uint8_t>(argb >> 8),
                    static_cast<std::uint8_t>(argb)};
            }
            out.rgb.resize(pixels * 3);
            for (std::size_t i = 0; i < pixels; ++i) {
                // Each index picks its palette colour, so rgb holds the same picture as indices
                // and palette.
                const Rgb& c = palette.colors[indices.pixels[i]];
                out.rgb[3 * i] = c.r;
                out.rgb[3 * i + 1] = c.g;
                out.rgb[3 * i + 2] = c.b;
            }
            out.indices = std::move(indices);
            out.palette = palette;
        } else {
            const FFmpeg& av = ffmpeg();
            // The cached context is reused while size and source format stay the same; otherwise
            // FFmpeg replaces it.
            sws = av.sws_getCachedContext(sws, width, height, static_cast<AVPixelFormat>(frame->format), width,
                height, AV_PIX_FMT_RGB24, SWS_BILINEAR, nullptr, nullptr, nullptr);
            if (!sws)
                damaged(AVERROR(EINVAL));
            // swscale may write a little past the last row's end.
            constexpr std::size_t kSlack = 64;
            out.rgb.resize(pixels * 3 + kSlack);
            // One packed RGB24 plane at 3 bytes a pixel; the other planes are unused.
            std::uint8_t* planes[4] = {out.rgb.data(), nullptr, nullptr, nullptr};
            const int strides[4] = {width * 3, 0, 0, 0};
            av.sws_scale(sws, frame->data, frame->linesize, 0, height, planes, strides);
            // The slack is trimmed so that rgb holds exactly width × height × 3 bytes.
            out.rgb.resize(pixels * 3);
        }
        // next advances only for a converted frame; seek() advances it itself for the frames it
        // skips.
        ++next;
        return out;
    }
};

// Opens the source the state names and reads what the film holds.
VideoReader::VideoReader(std::unique_ptr<State> state) : mState(std::move(state))
{
    mState->restart();
    mState->describe();
}
// Defaulted here, where State is a complete type, as std::unique_ptr<State> requires.
VideoReader::VideoReader(VideoReader&&) noexcept = default;
VideoReader& VideoReader::operator=(VideoReader&&) noexcept = default;
VideoReader::~VideoReader() = default;

VideoReader VideoReader::openFile(const std::string& path)
{
    // Called first, so that libraries which cannot be loaded throw before the file is opened.
    ffmpeg();
    File file = openFileOrFail(path, FileMode::Read, kOpenInputPrefix);
    auto state = std::make_unique<State>();
    state->source = std::make_shared<FileSource>(std::move(file));
    state->name = path;
    return VideoReader(std::move(state));
}

VideoReader VideoReader::openBytes(Bytes bytes, const std::string& name)
{
    ffmpeg();
    auto state = std::make_unique<State>();
    state->source = std::make_shared<BytesSource>(std::move(bytes));
    state->name = name;
    return VideoReader(std::move(state));
}

const VideoInfo& VideoReader::info() const
{
    return mState->info;
}

std::optional<VideoFrame> VideoReader::nextFrame()
{
    if (!mState->decodeNext())
        return std::nullopt;
    return mState->convert();
}

void VideoReader::seek(int index)
{
    State& s = *mState;
    // Negative indices become 0 and, when the count is known, indices past the end become
    // frameCount.
    index = std::max(index, 0);
    if (s.info.frameCount > 0)
        index = std::min(index, s.info.frameCount);
    // Each Smacker frame builds on the one before it: going back decodes
    // again from the start.
    if (index < s.next)
        s.restart();
    // Skipped frames are decoded but not converted, so next is advanced here; a video that ends
    // early stops the loop short of index.
    while (s.next < index && s.decodeNext())
        ++s.next;
}

AudioTrack VideoReader::readAudio()
{
    const State& s = *mState;
    AudioTrack track;
    if (!s.info.hasAudio)
        return track;
    const FFmpeg& av = ffmpeg();
    // A demuxer of its own, so that the frame position stays.
    Input input(s.source, s.name);
    // The stream index is looked up again in the new demuxer rather than taken from State.
    const int stream = firstStream(input.format(), AVMEDIA_TYPE_AUDIO);
    if (stream < 0)
        return track;
    CodecPtr decoder = openDecoder(input.format()->streams[stream], s.name);
    track.sampleRate = s.info.sampleRate;
    track.channels = s.info.channels;
    track.bitsPerSample = s.info.bitsPerSample;
    // The output keeps the stored sample size: unsigned 8-bit or signed 16-bit, interleaved in one
    // plane.
    const AVSampleFormat outFormat = track.bitsPerSample == 8 ? AV_SAMPLE_FMT_U8 : AV_SAMPLE_FMT_S16;
    const std::size_t frameBytes = static_cast<std::size_t>(track.channels) * (track.bitsPerSample / 8);
    // A track without channels or rate could never fill a sample frame, so it is reported as
    // damaged before anything is decoded.
    if (track.channels <= 0 || track.sampleRate <= 0)
        throw Error("The sound of " + s.name + " is damaged: " + errorText(AVERROR_INVALIDDATA));
    const auto damaged = [&s](int code) {
        throw Error("The sound of " + s.name + " is damaged: " + errorText(code));
    };

    SwrPtr swr;
    FramePtr frame = newFrame();
    PacketPtr packet = newPacket();
    std::vector<std::uint8_t> chunk;
    const auto append = [&](const std::uint8_t* const* data, int count) {
        // Leaves room for 1,024 sample frames beyond the input, for samples the resampler held
        // back on earlier calls.
        const int capacity = count + 1024;
        chunk.resize(static_cast<std::size_t>(capacity) * frameBytes);
        std::uint8_t* out = chunk.data();
        // swr_convert returns the sample frames written per channel; with null input it flushes
        // what it holds.
        const int converted = av.swr_convert(swr.get(), &out, capacity, const_cast<const std::uint8_t**>(data), count);
        if (converted < 0)
            damaged(converted);
        const std::size_t bytes = static_cast<std::size_t>(converted) * frameBytes;
        // Written as a subtraction so that the sum cannot overflow; the track grows to at most
        // kMaxAudioBytes.
        if (bytes > kMaxAudioBytes - track.samples.size())
            throw Error("The sound of " + s.name + " is too long to be read");
        track.samples.insert(track.samples.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(bytes));
        return converted;
    };
    const auto drainDecoder = [&]() {
        for (;;) {
            const int received = av.avcodec_receive_frame(decoder.get(), frame.get());
            // EAGAIN means the decoder wants another packet; EOF comes only after the final flush.
            if (received == AVERROR(EAGAIN) || received == AVERROR_EOF)
                return;
            if (received < 0)
                damaged(received);
            // The resampler is built from the first decoded frame's format, rate and channel
            // count; later frames go through that same context.
            if (!swr) {
                AVChannelLayout in{};
                // Both layouts are default layouts chosen by channel count alone.
                av.av_channel_layout_default(&in, frame->ch_layout.nb_channels);
                AVChannelLayout out{};
                av.av_channel_layout_default(&out, track.channels);
                SwrContext* raw = nullptr;
                int result = av.swr_alloc_set_opts2(&raw, &out, outFormat, track.sampleRate, &in,
                    static_cast<AVSampleFormat>(frame->format), frame->sample_rate, 0, nullptr);
                // swr takes ownership of raw before the result is checked, so a failed init is
                // still released.
                swr.reset(raw);
                av.av_channel_layout_uninit(&in);
                av.av_channel_layout_uninit(&out);
                if (result >= 0)
                    result = av.swr_init(swr.get());
                if (result < 0)
                    damaged(result);
            }
            append(frame->extended_data, frame->nb_samples);
            av.av_frame_unref(frame.get());
        }
    };
    for (;;) {
        const int read = av.av_read_frame(input.format(), packet.get());
        if (read == AVERROR_EOF)
            break;
        if (read < 0)
            damaged(read);
        // Only the sound stream's packets reach the decoder, and each is followed by a drain so
        // that frames do not pile up.
        if (packet->stream_index == stream) {
            const int sent = av.avcodec_send_packet(decoder.get(), packet.get());
            av.av_packet_unref(packet.get());
            if (sent < 0 && sent != AVERROR(EAGAIN))
                damaged(sent);
            drainDecoder();
        } else {
            av.av_packet_unref(packet.get());
        }
    }
    // The empty packet flushes the decoder; the drain after it gathers its last frames.
    av.avcodec_send_packet(decoder.get(), nullptr);
    drainDecoder();
    // The resampler is then flushed until it gives nothing more.
    if (swr)
        while (append(nullptr, 0) > 0) {
        }
    return track;
}

// Tries to load the libraries; their Error message becomes the reason, and nullopt means they
// loaded.
std::optional<std::string> librariesMissing()
{
    try {
        ffmpeg();
        return std::nullopt;
    } catch (const Error& e) {
        return std::string(e.what());
    }
}

} // namespace quarvane::video
