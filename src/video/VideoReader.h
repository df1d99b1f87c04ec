// Videos read through FFmpeg's libraries: the game's Smacker films, and any
// video the Smacker encoder takes as its source. The libraries (libavformat,
// libavcodec, libavutil, libswscale, libswresample) are loaded when a video
// is first opened, so that neither program loads them, and the many
// libraries they draw in, at every start.
//
// A reader decodes forward, frame by frame; seek() starts again at a frame
// (Smacker frames build on the ones before them, so a seek decodes from the
// nearest earlier key frame, or from the start).
#pragma once

#include "images/IndexedImage.h"
#include "images/Palette.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace quarvane::video {

using Bytes = std::vector<std::uint8_t>;

// A rate as FFmpeg gives it: num / den per second.
struct Rational {
    int num = 0;
    int den = 1;
    double value() const { return den == 0 ? 0.0 : static_cast<double>(num) / den; }
    bool operator==(const Rational&) const = default;
};

// What a video holds, as its container and first stream say.
struct VideoInfo {
    std::string codec;        // FFmpeg's name of the video codec: "smackvideo", "h264" …
    int width = 0;
    int height = 0;
    int frameCount = 0;       // the container's count; 0 when it gives none
    Rational frameRate;       // frames per second
    bool paletted = false;    // frames come with indices and a palette (Smacker)
    // The first sound stream, if any, in the form it is stored.
    bool hasAudio = false;
    int sampleRate = 0;
    int channels = 0;
    int bitsPerSample = 0;    // 8 or 16 for Smacker's PCM; 16 for others
};

// One decoded frame. rgb always holds width × height × 3 bytes (R, G, B);
// a paletted video also gives the indices and the palette it drew them
// with.
struct VideoFrame {
    int index = 0;            // 0 for the first frame
    double seconds = 0.0;     // when it shows, from the start
    int width = 0;
    int height = 0;
    Bytes rgb;
    std::optional<IndexedImage> indices;
    std::optional<Palette> palette;
};

// A sound track as interleaved PCM: 8-bit unsigned or 16-bit signed little
// endian samples.
struct AudioTrack {
    int sampleRate = 0;
    int channels = 0;
    int bitsPerSample = 16;
    Bytes samples;
    double seconds() const;
};

class VideoReader {
public:
    // Opens a video file, or a video held in memory (an archive entry);
    // name is what messages call it. Throws Error: FFmpeg's own message for
    // a file it cannot read ("… : Invalid data found when processing
    // input"), or that the libraries are not installed.
    static VideoReader openFile(const std::string& path);
    static VideoReader openBytes(Bytes bytes, const std::string& name);

    VideoReader(VideoReader&&) noexcept;
    VideoReader& operator=(VideoReader&&) noexcept;
    ~VideoReader();

    const VideoInfo& info() const;
    // The next frame, or nullopt after the last. A frame that cannot be
    // decoded throws Error naming it: "Frame 12 of intro.smk is damaged: …".
    std::optional<VideoFrame> nextFrame();
    // The next nextFrame() returns frame index (clamped to the video).
    void seek(int index);
    // The whole first sound stream, decoded; an empty track (no samples)
    // for a video without sound. Does not move the frame position.
    AudioTrack readAudio();

private:
    struct State;
    // Opens the film of a state whose source and name are set.
    explicit VideoReader(std::unique_ptr<State> state);
    std::unique_ptr<State> mState;
};

// Whether FFmpeg's libraries can be loaded here; the reason when not.
std::optional<std::string> librariesMissing();

} // namespace quarvane::video
