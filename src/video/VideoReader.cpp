#include "video/VideoReader.h"

#include "base/Error.h"

namespace quarvane::video {

// Placeholder until the FFmpeg reader lands.
struct VideoReader::State {};

VideoReader::VideoReader(std::unique_ptr<State> state) : mState(std::move(state)) {}
VideoReader::VideoReader(VideoReader&&) noexcept = default;
VideoReader& VideoReader::operator=(VideoReader&&) noexcept = default;
VideoReader::~VideoReader() = default;

VideoReader VideoReader::openFile(const std::string&) { throw Error("Videos cannot be read yet."); }
VideoReader VideoReader::openBytes(Bytes, const std::string&) { throw Error("Videos cannot be read yet."); }

const VideoInfo& VideoReader::info() const { throw Error("Videos cannot be read yet."); }
std::optional<VideoFrame> VideoReader::nextFrame() { throw Error("Videos cannot be read yet."); }
void VideoReader::seek(int) { throw Error("Videos cannot be read yet."); }
AudioTrack VideoReader::readAudio() { throw Error("Videos cannot be read yet."); }

std::optional<std::string> librariesMissing() { return std::string("Videos cannot be read yet."); }

} // namespace quarvane::video
