/*
 * Turns what a VideoReader gives into files: an MP4 or WebM encoding held in memory, a WAV of the
 * sound, or numbered indexed PNGs on disk. For the encodings, MemoryOutput owns the muxer and the
 * growing byte buffer. Each Encoder owns one opened codec and its stream and writes every packet
 * that codec yields. SoundFeed pushes the whole audio track into a resampler once, then hands its
 * encoder one frame at a time. encodeVideo builds all of these before writing the header, converts
 * each RGB frame to YUV 4:2:0, and after each picture sends the sound up to that picture's time,
 * so the two streams stay interleaved.
 */
#include "video/VideoExport.h"

#include "base/ByteReader.h"
#include "base/Error.h"
#include "base/Text.h"
#include "images/Png.h"
#include "video/FFmpeg.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <limits>

namespace quarvane::video {

namespace {

constexpr std::int64_t kAudioBitRate = 128000;
constexpr int kDefaultAudioFrame = 1024;
constexpr int kMinNumberWidth = 4;

// Every FFmpeg failure while encoding ends here, as an Error that carries FFmpeg's text for the
// code.
[[noreturn]] void encodeFailed(int code)
{
    throw Error("Encoding the video failed: " + errorText(code));
}

// The file being written, in memory; the muxer seeks back (an MP4's index
// goes at the end, its size at the start).
class MemoryOutput {
public:
    explicit MemoryOutput(const char* container)
    {
        // The destructor does not run for a constructor that throws.
        try {
            open(container);
        } catch (...) {
            // release copes with either pointer still null, so it undoes whatever open got through
            // before the throw.
            release();
            throw;
        }
    }
    MemoryOutput(const MemoryOutput&) = delete;
    MemoryOutput& operator=(const MemoryOutput&) = delete;
    ~MemoryOutput() { release(); }

    AVFormatContext* format() const { return mFormat; }
    // Call this only after av_write_trailer: the trailer, and any seek back to patch the header,
    // still writes into mBytes.
    Bytes take() { return std::move(mBytes); }

private:
    void open(const char* container)
    {
        const FFmpeg& av = ffmpeg();
        const int made = av.avformat_alloc_output_context2(&mFormat, nullptr, container, nullptr);
        // A non-negative result that yields no context still counts as a failure;
        // AVERROR_MUXER_NOT_FOUND then stands as its code.
        if (made < 0 || !mFormat)
            encodeFailed(made < 0 ? made : AVERROR_MUXER_NOT_FOUND);
        // There is no read callback because this output only writes and seeks. The object itself
        // is the opaque pointer, so the callbacks hold this address, and that is why copying is
        // deleted.
        mIo = newIoContext(this, nullptr, &MemoryOutput::write, &MemoryOutput::seek);
        mFormat->pb = mIo;
        // The flag marks pb as supplied by the caller; release frees it with freeIoContext after
        // it frees the format context.
        mFormat->flags |= AVFMT_FLAG_CUSTOM_IO;
    }

    void release()
    {
        if (mFormat)
            ffmpeg().avformat_free_context(mFormat);
        mFormat = nullptr;
        // freeIoContext takes the pointer by reference and leaves mIo null.
        freeIoContext(mIo);
    }

    static int write(void* opaque, std::uint8_t* data, int size)
    {
        auto* self = static_cast<MemoryOutput*>(opaque);
        // Writes go at mPos, not at the end. After a seek back the bytes are overwritten in place,
        // and a write past the end grows the buffer first: with 100 bytes held, mPos 96 and size
        // 8, the buffer grows to 104.
        const std::size_t end = self->mPos + static_cast<std::size_t>(size);
        if (end > self->mBytes.size())
            self->mBytes.resize(end);
        std::memcpy(self->mBytes.data() + self->mPos, data, static_cast<std::size_t>(size));
        self->mPos = end;
        return size;
    }

    static std::int64_t seek(void* opaque, std::int64_t offset, int whence)
    {
        auto* self = static_cast<MemoryOutput*>(opaque);
        const std::int64_t answer = seekAnswer(static_cast<std::int64_t>(self->mPos),
            static_cast<std::int64_t>(self->mBytes.size()), offset, whence, true);
        // An AVSEEK_SIZE query only reports the size, and a refused seek (a negative answer)
        // leaves mPos where it was. pastEnd is true, so the position may pass the bytes written,
        // and the next write's resize covers the gap.
        if (answer >= 0 && (whence & AVSEEK_SIZE) == 0)
            self->mPos = static_cast<std::size_t>(answer);
        return answer;
    }

    AVFormatContext* mFormat = nullptr;
    AVIOContext* mIo = nullptr;
    Bytes mBytes;
    std::size_t mPos = 0;
};

// Tries the names in order and returns the first encoder this FFmpeg build has, or nullptr when it
// has none of them.
const AVCodec* firstEncoder(std::initializer_list<const char*> names)
{
    for (const char* name : names)
        if (const AVCodec* codec = ffmpeg().avcodec_find_encoder_by_name(name))
            return codec;
    return nullptr;
}

// Options by name, freed with the object.
class Options {
public:
    Options() = default;
    Options(const Options&) = delete;
    Options& operator=(const Options&) = delete;
    ~Options() { ffmpeg().av_dict_free(&mDict); }
    // With flags 0, setting a key again replaces its value.
    void set(const char* key, const char* value) { ffmpeg().av_dict_set(&mDict, key, value, 0); }
    // This is handed to avcodec_open2, which may swap in a dictionary of the options it did not
    // use; the destructor frees whichever one is there.
    AVDictionary** get() { return &mDict; }

private:
    AVDictionary* mDict = nullptr;
};

// The rate closest above the track's (or the highest) that the encoder
// takes; Opus takes 48 kHz and a few lower rates only.
int encoderRate(const AVCodec* codec, int rate)
{
    // With no list the encoder takes any rate, so the track's rate is kept.
    if (!codec->supported_samplerates)
        return rate;
    int best = 0;
    for (const int* r = codec->supported_samplerates; *r != 0; ++r) {
        if (*r == rate)
            return rate;
        // The smallest rate above the track's wins, and the highest one stands in until such a
        // rate turns up. For 22050 and the list 48000, 24000, 16000: best becomes 48000, then
        // 24000, and 16000 is skipped. For 96000 the result is 48000.
        if ((*r > rate && (best < rate || *r < best)) || (best < rate && *r > best))
            best = *r;
    }
    // best stays 0 only for an empty list, and then the track's rate is kept.
    return best > 0 ? best : rate;
}

class Encoder {
public:
    Encoder(MemoryOutput& output, CodecPtr context) : mOutput(output), mContext(std::move(context))
    {
        // The stream is added before the header is written. Its parameters are copied from the
        // context, so the context must already be opened by avcodec_open2.
        mStream = ffmpeg().avformat_new_stream(output.format(), nullptr);
        if (!mStream)
            throw std::bad_alloc();
        const int copied = ffmpeg().avcodec_parameters_from_context(mStream->codecpar, mContext.get());
        if (copied < 0)
            encodeFailed(copied);
        // This is only a starting value: the muxer may choose another time base when it writes the
        // header, which is why send rescales each packet.
        mStream->time_base = mContext->time_base;
    }

    AVCodecContext* context() const { return mContext.get(); }
    AVStream* stream() const { return mStream; }

    // Sends frame (null: the end) and writes every packet that comes out.
    void send(const AVFrame* frame)
    {
        const FFmpeg& av = ffmpeg();
        const int sent = av.avcodec_send_frame(mContext.get(), frame);
        if (sent < 0)
            encodeFailed(sent);
        for (;;) {
            const int received = av.avcodec_receive_packet(mContext.get(), mPacket.get());
            // EAGAIN means the encoder wants more input; AVERROR_EOF means that, after a null
            // frame, it has given all it holds.
            if (received == AVERROR(EAGAIN) || received == AVERROR_EOF)
                return;
            if (received < 0)
                encodeFailed(received);
            mPacket->stream_index = mStream->index;
            av.av_packet_rescale_ts(mPacket.get(), mContext->time_base, mStream->time_base);
            // mPacket is reused for each packet. The interleaving writer takes its data and
            // buffers packets, so the streams come out ordered by time.
            const int written = av.av_interleaved_write_frame(mOutput.format(), mPacket.get());
            if (written < 0)
                encodeFailed(written);
        }
    }

private:
    MemoryOutput& mOutput;
    CodecPtr mContext;
    AVStream* mStream = nullptr;
    PacketPtr mPacket = newPacket();
};

CodecPtr openEncoder(const AVCodec* codec, AVCodecContext* configured, Options& options)
{
    // The context is owned before it is opened, so it is still freed when avcodec_open2 fails.
    CodecPtr context(configured);
    const int opened = ffmpeg().avcodec_open2(context.get(), codec, options.get());
    if (opened < 0)
        encodeFailed(opened);
    return context;
}

CodecPtr allocate(const AVCodec* codec, const MemoryOutput& output)
{
    CodecPtr context(ffmpeg().avcodec_alloc_context3(codec));
    if (!context)
        throw std::bad_alloc();
    // Containers that set this flag keep codec headers in the stream parameters rather than in the
    // packets, so the encoder is asked to produce them as extradata.
    if (output.format()->oformat->flags & AVFMT_GLOBALHEADER)
        context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    return context;
}

// The sound, resampled into the encoder's form a frame at a time.
class SoundFeed {
public:
    SoundFeed(const AudioTrack& track, Encoder& encoder) : mEncoder(encoder)
    {
        const FFmpeg& av = ffmpeg();
        const AVCodecContext* ctx = encoder.context();
        AVChannelLayout in{};
        av.av_channel_layout_default(&in, track.channels);
        AVChannelLayout out{};
        av.av_channel_layout_default(&out, ctx->ch_layout.nb_channels);
        SwrContext* raw = nullptr;
        // 8-bit tracks are read as unsigned and any other width as signed 16-bit, interleaved. The
        // output takes the encoder's format, rate and channel count, so a track with more channels
        // is mixed down to what audioEncoder chose.
        int result = av.swr_alloc_set_opts2(&raw, &out, ctx->sample_fmt, ctx->sample_rate, &in,
            track.bitsPerSample == 8 ? AV_SAMPLE_FMT_U8 : AV_SAMPLE_FMT_S16, track.sampleRate, 0, nullptr);
        // The context is owned before the result is checked, so a half-made one is freed on
        // failure; both layouts are released on either path.
        mSwr.reset(raw);
        av.av_channel_layout_uninit(&in);
        av.av_channel_layout_uninit(&out);
        if (result >= 0)
            result = av.swr_init(mSwr.get());
        if (result < 0)
            encodeFailed(result);
        // An encoder that takes any frame size reports 0, and then it gets 1024 samples a frame.
        mFrameSize = ctx->frame_size > 0 ? ctx->frame_size : kDefaultAudioFrame;
        // All the input at once: swresample keeps what does not fit yet.
        const std::size_t frameBytes = static_cast<std::size_t>(track.channels) * (track.bitsPerSample / 8);
        // One sample for every channel takes frameBytes bytes: 2 channels of 16 bits give 4, so
        // 1,000,000 bytes make 250,000 samples. The count is clamped to what an int can hold.
        const int count = static_cast<int>(std::min<std::size_t>(track.samples.size() / frameBytes,
            static_cast<std::size_t>(std::numeric_limits<int>::max())));
        const std::uint8_t* planes[1] = {track.samples.data()};
        // With no output buffer, swr_convert takes all the input and keeps it buffered, and
        // sendFrame then draws it out.
        const int taken = av.swr_convert(mSwr.get(), nullptr, 0, planes, count);
        if (taken < 0)
            encodeFailed(taken);
    }

    // Samples written so far, in the encoder's rate.
    std::int64_t written() const { return mWritten; }
    bool finished() const { return mFinished; }

    // Encodes the next frame of sound; false when none is left.
    bool sendFrame()
    {
        if (mFinished)
            return false;
        const FFmpeg& av = ffmpeg();
        const AVCodecContext* ctx = mEncoder.context();
        FramePtr frame = newFrame();
        frame->nb_samples = mFrameSize;
        frame->format = ctx->sample_fmt;
        frame->sample_rate = ctx->sample_rate;
        // The encoder's layout is a default one: the frame gets the same.
        av.av_channel_layout_default(&frame->ch_layout, ctx->ch_layout.nb_channels);
        const int allocated = av.av_frame_get_buffer(frame.get(), 0);
        if (allocated < 0)
            encodeFailed(allocated);
        // Fill the frame whole, unless the sound ends: only the last frame
        // may be short.
        const int sampleBytes = av.av_get_bytes_per_sample(ctx->sample_fmt);
        const bool planar = av.av_sample_fmt_is_planar(ctx->sample_fmt) != 0;
        const int planes = planar ? ctx->ch_layout.nb_channels : 1;
        // For planar float stereo, each of the 2 planes advances 4 bytes a sample, so 512 samples
        // filled means an offset of 2048 bytes per plane. For packed 16-bit stereo there is a
        // single plane advancing 4 bytes a sample.
        const int step = planar ? sampleBytes : sampleBytes * ctx->ch_layout.nb_channels;
        int filled = 0;
        while (filled < mFrameSize) {
            std::uint8_t* out[AV_NUM_DATA_POINTERS] = {};
            for (int p = 0; p < planes && p < AV_NUM_DATA_POINTERS; ++p)
                out[p] = frame->extended_data[p] + static_cast<std::ptrdiff_t>(filled) * step;
            // Null input drains the buffered samples. A call may give fewer than asked, hence the
            // loop, and it gives 0 once nothing is left.
            const int got = av.swr_convert(mSwr.get(), out, mFrameSize - filled, nullptr, 0);
            if (got < 0)
                encodeFailed(got);
            if (got == 0)
                break;
            filled += got;
        }
        // When nothing was left, no frame is sent and the feed is marked over.
        if (filled == 0) {
            mFinished = true;
            return false;
        }
        frame->nb_samples = filled;
        // pts counts samples, which matches the encoder's time base of 1 / sample rate.
        frame->pts = mWritten;
        mEncoder.send(frame.get());
        mWritten += filled;
        // A short frame means the resampler ran dry, so no further call can yield anything.
        if (filled < mFrameSize)
            mFinished = true;
        return true;
    }

private:
    Encoder& mEncoder;
    SwrPtr mSwr;
    int mFrameSize = kDefaultAudioFrame;
    std::int64_t mWritten = 0;
    bool mFinished = false;
};

std::unique_ptr<Encoder> videoEncoder(MemoryOutput& output, ExportFormat format, int width, int height, Rational rate)
{
    const FFmpeg& av = ffmpeg();
    // MP4 prefers libx264 and falls back to FFmpeg's own MPEG-4 encoder; WebM takes libvpx-vp9 and
    // falls back to libvpx.
    const AVCodec* codec =
        format == ExportFormat::Mp4 ? firstEncoder({"libx264"}) : firstEncoder({"libvpx-vp9", "libvpx"});
    if (!codec && format == ExportFormat::Mp4)
        codec = av.avcodec_find_encoder(AV_CODEC_ID_MPEG4);
    if (!codec)
        throw Error(format == ExportFormat::Mp4 ? "FFmpeg here has neither an H.264 nor an MPEG-4 encoder"
                                                : "FFmpeg here has no VP9 or VP8 encoder (libvpx)");
    CodecPtr context = allocate(codec, output);
    context->width = width;
    context->height = height;
    context->pix_fmt = AV_PIX_FMT_YUV420P;
    // One time unit a frame: frame k shows at k.
    context->time_base = {rate.den, rate.num};
    context->framerate = {rate.num, rate.den};
    Options options;
    const std::string name = codec->name;
    if (name == "libx264") {
        options.set("crf", "18");
        options.set("preset", "medium");
    } else if (name == "libvpx-vp9" || name == "libvpx") {
        // Constant quality, a little faster than the library's default.
        options.set("crf", "12");
        options.set("deadline", "good");
        options.set("cpu-used", "4");
        // VP9 gets no bit rate, so crf alone sets its quality; libvpx gets 4 Mbit/s alongside crf.
        context->bit_rate = name == "libvpx" ? 4000000 : 0;
    } else {
        context->flags |= AV_CODEC_FLAG_QSCALE;
        // This sets a fixed quantiser: global_quality is in lambda units, so FF_QP2LAMBDA * 3 asks
        // for quantiser 3.
        context->global_quality = FF_QP2LAMBDA * 3;
    }
    // release hands the context's ownership to openEncoder.
    CodecPtr opened = openEncoder(codec, context.release(), options);
    auto encoder = std::make_unique<Encoder>(output, std::move(opened));
    encoder->stream()->avg_frame_rate = {rate.num, rate.den};
    return encoder;
}

std::unique_ptr<Encoder> audioEncoder(MemoryOutput& output, ExportFormat format, const AudioTrack& track)
{
    const FFmpeg& av = ffmpeg();
    const AVCodec* codec = format == ExportFormat::Mp4 ? av.avcodec_find_encoder(AV_CODEC_ID_AAC)
                                                       : firstEncoder({"libopus", "libvorbis"});
    if (!codec)
        throw Error(format == ExportFormat::Mp4 ? "FFmpeg here has no AAC encoder"
                                                : "FFmpeg here has no Opus or Vorbis encoder");
    CodecPtr context = allocate(codec, output);
    // The encoder's first listed sample format is used, or planar float when it lists none.
    context->sample_fmt = codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_FLTP;
    context->sample_rate = encoderRate(codec, track.sampleRate);
    // At most two channels, in the default layout for that count; SoundFeed mixes the track to
    // match.
    av.av_channel_layout_default(&context->ch_layout, std::min(track.channels, 2));
    context->bit_rate = kAudioBitRate;
    // One time unit per sample, the unit SoundFeed's pts counts in.
    context->time_base = {1, context->sample_rate};
    Options options;
    CodecPtr opened = openEncoder(codec, context.release(), options);
    return std::make_unique<Encoder>(output, std::move(opened));
}

void putText(Bytes& out, const char* text)
{
    // Exactly four characters and no terminator, as the WAV chunk ids need.
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(text[i]));
}

void putU16(Bytes& out, std::uint32_t v)
{
    // Little-endian, low byte first; only the low 16 bits of v are written.
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void putU32(Bytes& out, std::uint32_t v)
{
    // Low half first, so 0x12345678 comes out as the bytes 78 56 34 12.
    putU16(out, v & 0xFFFF);
    putU16(out, v >> 16);
}

} // namespace

Bytes encodeVideo(VideoReader& reader, ExportFormat format, const FrameProgress& progress)
{
    const FFmpeg& av = ffmpeg();
    const VideoInfo& info = reader.info();
    if (info.frameRate.num <= 0 || info.frameRate.den <= 0)
        throw Error("The video gives no frame rate");
    const AudioTrack sound = reader.readAudio();
    // A track with no samples, channels or rate is left out, and the file then has only a video
    // stream.
    const bool withSound = !sound.samples.empty() && sound.channels > 0 && sound.sampleRate > 0;

    MemoryOutput output(format == ExportFormat::Mp4 ? "mp4" : "webm");
    // H.264 and VP9 in 4:2:0 want even sizes: an odd width or height gets
    // a black column or row at the right or bottom.
    const int width = info.width + (info.width & 1);
    const int height = info.height + (info.height & 1);
    std::unique_ptr<Encoder> video = videoEncoder(output, format, width, height, info.frameRate);
    std::unique_ptr<Encoder> audio = withSound ? audioEncoder(output, format, sound) : nullptr;
    std::unique_ptr<SoundFeed> feed = withSound ? std::make_unique<SoundFeed>(sound, *audio) : nullptr;

    // The streams and the resampler all exist by now, since the muxer fixes its streams when it
    // writes the header.
    const int header = av.avformat_write_header(output.format(), nullptr);
    if (header < 0)
        encodeFailed(header);

    FramePtr yuv = newFrame();
    yuv->format = AV_PIX_FMT_YUV420P;
    yuv->width = width;
    yuv->height = height;
    const int allocated = av.av_frame_get_buffer(yuv.get(), 0);
    if (allocated < 0)
        encodeFailed(allocated);
    // The buffer is zeroed once and reused. Frames fill only their own width and height, so the
    // padding column and row stay black in every frame.
    Bytes rgb(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3, 0);
    // The size is the same in and out, so this context only converts RGB24 to YUV 4:2:0.
    SwsContext* sws = av.sws_getCachedContext(nullptr, width, height, AV_PIX_FMT_RGB24, width, height,
        AV_PIX_FMT_YUV420P, SWS_BICUBIC, nullptr, nullptr, nullptr);
    if (!sws)
        encodeFailed(AVERROR(EINVAL));
    const std::unique_ptr<SwsContext, void (*)(SwsContext*)> swsOwner(sws, [](SwsContext* s) {
        ffmpeg().sws_freeContext(s);
    });

    // The sound of frames 0 .. k − 1 goes in before frame k.
    const auto soundUpTo = [&](std::int64_t frames) {
        if (!feed)
            return;
        const std::int64_t rate = audio->context()->sample_rate;
        // Sound is sent until written/rate seconds reaches frames·den/num. At 25/1 fps and 48 kHz,
        // after frame 1 the limit is 1920 samples, so 1024-sample frames stop at 2048, slightly
        // ahead of the picture.
        while (!feed->finished()
            && feed->written() * info.frameRate.num < frames * info.frameRate.den * rate)
            feed->sendFrame();
    };

    reader.seek(0);
    int index = 0;
    while (auto frame = reader.nextFrame()) {
        if (progress)
            progress(index);
        if (frame->width != info.width || frame->height != info.height)
            throw Error(quarvane::format("Frame %d is %d x %d, the video %d x %d", index + 1, frame->width,
                frame->height, info.width, info.height));
        const std::size_t row = static_cast<std::size_t>(info.width) * 3;
        for (int y = 0; y < info.height; ++y)
            std::memcpy(rgb.data() + static_cast<std::size_t>(y) * width * 3, frame->rgb.data() + y * row, row);
        // The encoder may still hold a reference to the last frame's buffers; this gives yuv
        // buffers of its own before sws_scale overwrites them.
        const int writable = av.av_frame_make_writable(yuv.get());
        if (writable < 0)
            encodeFailed(writable);
        const std::uint8_t* planes[4] = {rgb.data(), nullptr, nullptr, nullptr};
        const int strides[4] = {width * 3, 0, 0, 0};
        av.sws_scale(sws, planes, strides, 0, height, yuv->data, yuv->linesize);
        yuv->pts = index;
        video->send(yuv.get());
        ++index;
        soundUpTo(index);
    }
    // A null frame flushes the video encoder. The sound not yet sent then goes in, and the audio
    // encoder is flushed after it.
    video->send(nullptr);
    if (feed) {
        while (feed->sendFrame()) {
        }
        audio->send(nullptr);
    }
    const int trailer = av.av_write_trailer(output.format());
    if (trailer < 0)
        encodeFailed(trailer);
    // The encoders are freed before take; output itself lives until the return.
    video.reset();
    audio.reset();
    return output.take();
}

Bytes wavBytes(const AudioTrack& track)
{
    constexpr std::uint32_t kFmtSize = 16;
    constexpr std::uint16_t kPcm = 1;
    constexpr std::uint32_t kHeaderRest = 36;
    // 2 channels of 16 bits give a block of 4 bytes.
    const std::uint32_t blockAlign = static_cast<std::uint32_t>(track.channels * track.bitsPerSample / 8);
    // This keeps the RIFF size, 36 plus the data, within 32 bits.
    if (track.samples.size() > std::numeric_limits<std::uint32_t>::max() - kHeaderRest)
        throw Error("The sound is too long for a WAV file");
    const auto dataSize = static_cast<std::uint32_t>(track.samples.size());
    Bytes out;
    // The header is 44 bytes: the 36 counted in the RIFF size plus 8 for "RIFF" and that size
    // field.
    out.reserve(track.samples.size() + kHeaderRest + 8);
    putText(out, "RIFF");
    putU32(out, kHeaderRest + dataSize);
    putText(out, "WAVE");
    putText(out, "fmt ");
    putU32(out, kFmtSize);
    putU16(out, kPcm);
    putU16(out, static_cast<std::uint32_t>(track.channels));
    putU32(out, static_cast<std::uint32_t>(track.sampleRate));
    // The byte rate is rate times block, e.g. 44100 · 4 = 176400.
    putU32(out, static_cast<std::uint32_t>(track.sampleRate) * blockAlign);
    putU16(out, blockAlign);
    putU16(out, static_cast<std::uint32_t>(track.bitsPerSample));
    putText(out, "data");
    putU32(out, dataSize);
    out.insert(out.end(), track.samples.begin(), track.samples.end());
    return out;
}

void writeFramePngs(VideoReader& reader, const std::string& folder, const FrameProgress& progress)
{
    const VideoInfo& info = reader.info();
    if (!info.paletted)
        throw Error("Only a video with palettes (a Smacker film) becomes indexed PNG frames; this one's frames are "
                    "full colour ("
            + info.codec + ")");
    // The frames are written into a staging folder beside the target and
    // moved into it only once every one is written: a failed or cancelled
    // export leaves the target folder as it was.
    namespace fs = std::filesystem;
    const fs::path target(folder);
    std::error_code ec;
    // A missing target is fine; one that already exists must be a folder.
    if (fs::exists(target, ec) && !fs::is_directory(target, ec))
        throw Error("Cannot write the frames into " + inQuotes(folder) + " : it is a file, not a folder");
    fs::path staging;
    for (int attempt = 0;; ++attempt) {
        staging = target;
        staging += quarvane::format(".partial-%d", attempt);
        // create_directories returns false with no error when the folder already exists, so the
        // next number is tried (out.partial-0, out.partial-1, and so on), with a throw after the
        // 101st try.
        if (fs::create_directories(staging, ec))
            break;
        if (ec || attempt >= 100)
            throw Error("Cannot create folder " + inQuotes(staging.string()) + (ec ? " : " + ec.message() : ""));
    }
    std::vector<std::string> names;
    try {
        int digits = kMinNumberWidth;
        // Names get at least four digits, plus one for each factor of ten from 10000 frames up:
        // 12345 frames give 5 digits and 100000 give 6, so the names sort in frame order.
        for (int n = info.frameCount; n >= 10000; n /= 10)
            ++digits;
        reader.seek(0);
        int index = 0;
        while (auto frame = reader.nextFrame()) {
            if (progress)
                progress(index);
            if (!frame->indices || !frame->palette)
                throw Error(quarvane::format("Frame %d has no palette", index + 1));
            // Names are numbered from 1, so the first frame is 0001.png.
            names.push_back(quarvane::format("%0*d.png", digits, index + 1));
            writePng((staging / names.back()).string(), *frame->indices, *frame->palette);
            ++index;
        }
        // The target is created only once every frame is in staging.
        fs::create_directories(target, ec);
        if (!fs::is_directory(target))
            throw Error("Cannot create folder " + inQuotes(folder) + (ec ? " : " + ec.message() : ""));
        for (const std::string& name : names) {
            fs::rename(staging / name, target / name, ec);
            if (ec)
                throw Error("Cannot move the frame " + name + " into " + inQuotes(folder) + " : " + ec.message());
        }
    } catch (...) {
        // On any failure the staging folder is removed with whatever it still holds, then the
        // exception goes on.
        fs::remove_all(staging, ec);
        throw;
    }
    // Every frame has been moved out, so staging is empty by now; fs::remove deletes only an empty
    // folder.
    fs::remove(staging, ec);
}

} // namespace quarvane::video
