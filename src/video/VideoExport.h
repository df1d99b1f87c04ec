// A video written as an ordinary file: the whole film (every frame and the
// sound) as MP4 or WebM through FFmpeg's encoders, the sound alone as a
// WAV file, or the frames as numbered indexed PNG files.
#pragma once

#include "video/VideoReader.h"

#include <functional>
#include <string>

namespace quarvane::video {

enum class ExportFormat {
    Mp4,    // H.264 (MPEG-4 part 2 where libx264 is missing) and AAC
    Webm,   // VP9 (or VP8) and Opus (or Vorbis)
};

// Called before each frame is written, with the frame's index (0 first);
// may throw Cancelled, which stops the export with nothing written.
using FrameProgress = std::function<void(int frameIndex)>;

// Every frame of reader (from its first) and its sound as a video file of
// format, in memory: the caller writes it through SaveFile. The frame
// count and rate stay the source's (one time unit a frame, no frame
// dropped or repeated). Throws Error (no encoder, a damaged frame) or
// Cancelled.
Bytes encodeVideo(VideoReader& reader, ExportFormat format, const FrameProgress& progress = {});

// A plain RIFF WAVE file of PCM samples holding track.
Bytes wavBytes(const AudioTrack& track);

// Writes every frame of a paletted video as an indexed PNG with the
// frame's own palette, 0001.png, 0002.png … (as many digits as the frame
// count needs, at least 4) into folder, which it creates. Throws Error for
// a video without palettes, or Cancelled from progress.
void writeFramePngs(VideoReader& reader, const std::string& folder, const FrameProgress& progress = {});

} // namespace quarvane::video
