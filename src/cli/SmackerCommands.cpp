// Smacker films on the command line:
// `smacker encode VIDEO -o OUT.smk [--palette-per-frame] [--pack-sound]
// [--fps N]`.
#include "cli/Commands.h"
#include "cli/Options.h"

#include "base/Error.h"
#include "base/File.h"
#include "base/Text.h"
#include "smacker/SmackerEncoder.h"
#include "video/VideoReader.h"

#include <cmath>
#include <cstdlib>
#include <ostream>

namespace quarvane::cli {

namespace {

// The group under which the command is listed.
constexpr const char* kGroup = "smacker";
// Progress shows every this many frames.
constexpr int kProgressFrames = 50;
// The upper bound for --fps, matching the limit named in its error message.
constexpr double kMostFramesPerSecond = 1000;

// The frames of a video, read again from the start on rewind.
class VideoFrames : public smacker::FrameSource {
public:
    // Only a reference is held, so the reader must outlive this source.
    explicit VideoFrames(video::VideoReader& reader) : mReader(reader) {}
    // Seeking back to the start lets the encoder read the frames again for another pass.
    void rewind() override { mReader.seek(0); }
    // Returns false once the reader runs out of frames; the pixels are moved, not copied, into the
    // encoder's frame.
    bool next(smacker::RgbFrame& frame) override
    {
        std::optional<video::VideoFrame> read = mReader.nextFrame();
        if (!read)
            return false;
        frame.width = read->width;
        frame.height = read->height;
        frame.rgb = std::move(read->rgb);
        return true;
    }

private:
    video::VideoReader& mReader;
};

// The rate --fps gives, checked before the video is read; nothing without it.
std::optional<double> givenRate(const Session& s)
{
    // An empty text means --fps was not given, and the video's own rate is used.
    if (s.args.fps.empty())
        return std::nullopt;
    const std::string& text = s.args.fps;
    char* end = nullptr;
    const double fps = std::strtod(text.c_str(), &end);
    // Rejects text with no number at its start, anything left after it ("25x"), infinities, NaN,
    // zero, negatives and rates above 1000; "29.97" passes.
    if (end == text.c_str() || *end != '\0' || !std::isfinite(fps) || fps <= 0 || fps > kMostFramesPerSecond)
        throw Error("--fps wants a number of frames a second above 0 and up to 1000, not " + inQuotes(text));
    return fps;
}

double videoRate(const Session& s, const video::VideoInfo& info)
{
    const double fps = info.frameRate.value();
    // Written as !(fps > 0) so that a NaN rate fails too.
    if (!(fps > 0) || !std::isfinite(fps))
        throw Error(inQuotes(s.args.input) + " gives no frame rate; give one with --fps");
    return fps;
}

// The reader's sound as Smacker carries it: 16-bit, the first two channels
// of a track with more.
std::optional<smacker::PcmAudio> soundOf(video::VideoReader& reader)
{
    // No samples or no channels means the film is made without sound.
    video::AudioTrack track = reader.readAudio();
    if (track.samples.empty() || track.channels <= 0)
        return std::nullopt;
    smacker::PcmAudio audio;
    audio.sampleRate = track.sampleRate;
    audio.bitsPerSample = track.bitsPerSample;
    audio.channels = std::min(track.channels, 2);
    // Mono and stereo tracks pass through with their samples unchanged.
    if (track.channels <= 2) {
        audio.samples = std::move(track.samples);
        return audio;
    }
    // For more channels only the first two samples of each frame are kept: with six 16-bit
    // channels a frame is 12 bytes and its first 4 are copied. A trailing partial frame is
    // dropped.
    const std::size_t sampleBytes = static_cast<std::size_t>(track.bitsPerSample / 8);
    const std::size_t frameBytes = sampleBytes * static_cast<std::size_t>(track.channels);
    for (std::size_t at = 0; at + frameBytes <= track.samples.size(); at += frameBytes)
        audio.samples.insert(audio.samples.end(), track.samples.begin() + static_cast<std::ptrdiff_t>(at),
            track.samples.begin() + static_cast<std::ptrdiff_t>(at + 2 * sampleBytes));
    return audio;
}

void encodeOptions(CLI::App& app, Args& args)
{
    // A positional argument, not a dashed option.
    option(app, "VIDEO", args.input, "The video to encode: any file FFmpeg reads").required();
    // Declared through addOutputOption, so the film may go to standard output as "-".
    addOutputOption(app, args, "-o,--output", args.output, "The Smacker film to write (.smk)").required();
    flag(app, "--palette-per-frame", args.palettePerFrame,
        "Give every frame a palette of its own (better colours when scenes differ, larger file)");
    flag(app, "--pack-sound", args.packSound,
        "Pack the sound (differences of samples, Huffman-coded) instead of storing it as raw PCM");
    option(app, "--fps", args.fps,
        "Frames a second of the film instead of the video's own; the video's frames are then taken as they "
        "come, one for each frame of the film");
    flag(app, "--quiet", args.quiet, "No progress on stderr");
}

int encode(Session& s)
{
    // The rate is checked before the video is opened, so a bad --fps fails without reading
    // anything.
    const std::optional<double> rate = givenRate(s);
    video::VideoReader reader = video::VideoReader::openFile(s.args.input);
    const video::VideoInfo info = reader.info();
    smacker::EncodeOptions options;
    // A given rate overrides the video's; videoRate is called only without --fps, so a video with
    // no rate fails only then.
    options.framesPerSecond = rate ? *rate : videoRate(s, info);
    options.palettePerFrame = s.args.palettePerFrame;
    options.packSound = s.args.packSound;
    // The callback captures s and info by reference; it runs only during encodeSmacker below,
    // while both still live.
    if (!s.args.quiet)
        options.progress = [&](int pass, int frames) {
            // Only every 50th frame of each pass is reported, and a known frame count is added as
            // " of N".
            if (frames % kProgressFrames != 0)
                return;
            s.err << (pass == 1 ? "Choosing colours: frame " : "Coding: frame ") << frames;
            if (info.frameCount > 0)
                s.err << " of " << info.frameCount;
            s.err << '\n';
        };
    // Sound is read before the frames are wrapped, and passed on as a pointer that is null when
    // there is none.
    const std::optional<smacker::PcmAudio> audio = soundOf(reader);
    VideoFrames frames(reader);
    const smacker::Bytes film = smacker::encodeSmacker(frames, audio ? &*audio : nullptr, options);
    try {
        // The whole film is written at once, only after encoding has finished.
        writeWholeFile(s.args.output, film);
    } catch (const SystemError& e) {
        throw Error("Cannot write file " + inQuotes(s.args.output) + " : " + e.what());
    }
    s.out << format("Saved %s (%zu bytes)\n", inQuotes(s.args.output).c_str(), film.size());
    return 0;
}

// The flags are 0: encode declares its own input and output options.
const Command kCommands[] = {
    {"encode", "Make a Smacker film from a video (its sound as PCM)", 0, encodeOptions, encode, kGroup},
};

} // namespace

std::span<const Command> smackerCommands()
{
    return kCommands;
}

} // namespace quarvane::cli
