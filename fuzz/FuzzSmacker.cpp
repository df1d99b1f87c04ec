// Any bytes as a video, as the archive's Smacker films reach the reader:
// FFmpeg's demuxer and decoders behind the reader's checks, every frame
// (paletted ones with their indices, palette and colours), a seek back,
// and the whole sound as a WAV file end in a value or an Error.
#include "FuzzTarget.h"
#include "base/Error.h"
#include "video/VideoExport.h"
#include "video/VideoReader.h"

using namespace quarvane;

namespace {

// A film of the game has a few thousand frames; a damaged count may claim
// millions.
constexpr int kMaxFrames = 4096;

} // namespace

QUARVANE_FUZZ_TARGET(smacker)
{
    try {
        video::VideoReader reader = video::VideoReader::openBytes(video::Bytes(bytes.begin(), bytes.end()), "fuzz.smk");
        int frames = 0;
        while (frames < kMaxFrames) {
            const auto frame = reader.nextFrame();
            if (!frame)
                break;
            const std::size_t pixels = static_cast<std::size_t>(frame->width) * static_cast<std::size_t>(frame->height);
            fuzz::require(frame->index == frames, "frames come in order");
            fuzz::require(frame->rgb.size() == pixels * 3, "three bytes a pixel");
            fuzz::require(!frame->indices || frame->indices->pixels.size() == pixels, "an index a pixel");
            ++frames;
        }
        if (frames > 1) {
            reader.seek(1);
            const auto again = reader.nextFrame();
            fuzz::require(again && again->index == 1, "a seek back gives the frame asked for");
        }
        const video::AudioTrack sound = reader.readAudio();
        const auto wav = video::wavBytes(sound);
        fuzz::require(wav.size() == sound.samples.size() + 44, "a WAV header and the samples");
    } catch (const Error&) {
    }
}
