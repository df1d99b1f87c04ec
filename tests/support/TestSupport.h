// Helpers shared by the test programs: scratch folders, file fixtures,
// small archives built in code, and a recorder for status reports.
#pragma once

#include "base/Status.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace quarvane::test {

using Bytes = std::vector<std::uint8_t>;

// A fresh folder under the system's temporary folder, removed with its
// content when the object goes.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::filesystem::path& path() const { return mPath; }
    std::string file(const std::string& name) const { return (mPath / name).string(); }

private:
    std::filesystem::path mPath;
};

Bytes bytesOf(std::string_view text);

// The message of the Error that action throws, or "(no error)".
std::string errorOf(const std::function<void()>& action);
void writeFile(const std::string& path, std::span<const std::uint8_t> data);
Bytes readFile(const std::string& path);

// One entry of an archive built in code.
struct EntrySpec {
    std::optional<Bytes> stored;   // the bytes at the entry's offset, header included; nullopt = no data
};

// An entry holding content with a header: stored (flag 0) or compressed
// with the codec (flag 0x20).
EntrySpec storedEntry(std::span<const std::uint8_t> content);
EntrySpec compressedEntry(std::span<const std::uint8_t> content);
EntrySpec rawEntry(Bytes bytes);   // bytes exactly as given, header or not
EntrySpec emptySlot();             // offset 0xFFFFFFFF

// An archive image: id, count, the word after it, offsets, entries in order.
Bytes buildArchive(const std::vector<EntrySpec>& entries, std::uint32_t id = 0x18, std::uint16_t word6 = 0);

// The folder of third-party files, or nullopt when it is absent (the test
// then calls GTEST_SKIP with a message saying so).
std::optional<std::filesystem::path> sharedDataDir();

// Records what an operation reported.
class StatusRecorder : public StatusSink {
public:
    void setStatus(std::string_view text) override { texts.emplace_back(text); }
    void setBusy(bool busy) override { busyDepth += busy ? 1 : -1; }
    void beginProgress(std::string_view caption) override { progressCaptions.emplace_back(caption); }
    void setProgress(int percent) override { progress.push_back(percent); }
    void endProgress() override { ++progressEnded; }

    std::vector<std::string> texts;
    std::vector<std::string> progressCaptions;
    std::vector<int> progress;
    int progressEnded = 0;
    int busyDepth = 0;
};

} // namespace quarvane::test
