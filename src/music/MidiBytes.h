// What XMI and standard MIDI files share: chunk names, big-endian fields,
// variable-length numbers and the limits of the events both formats carry.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace quarvane::music {

using Bytes = std::vector<std::uint8_t>;

// Both file conversions refuse to write over their input.
inline constexpr const char* kMusicSameFile = "The converted file cannot replace the file it is converted from.";

// A variable-length number holds at most four groups of seven bits.
constexpr int kMaxVlqBytes = 4;
constexpr std::uint32_t kMaxVlq = 0x0FFFFFFF;

constexpr std::uint8_t kStatusBit = 0x80;
constexpr std::uint8_t kNoteOff = 0x80;
constexpr std::uint8_t kNoteOn = 0x90;
constexpr std::uint8_t kKeyPressure = 0xA0;
constexpr std::uint8_t kController = 0xB0;
constexpr std::uint8_t kProgramChange = 0xC0;
constexpr std::uint8_t kChannelPressure = 0xD0;
constexpr std::uint8_t kPitchBend = 0xE0;
constexpr std::uint8_t kSysEx = 0xF0;
constexpr std::uint8_t kSysExEscape = 0xF7;
constexpr std::uint8_t kMeta = 0xFF;

constexpr std::uint8_t kMetaSequenceNumber = 0x00;
constexpr std::uint8_t kMetaText = 0x01;
constexpr std::uint8_t kMetaTrackName = 0x03;
constexpr std::uint8_t kMetaInstrumentName = 0x04;
constexpr std::uint8_t kMetaLastText = 0x07;
constexpr std::uint8_t kMetaChannelPrefix = 0x20;
constexpr std::uint8_t kMetaPort = 0x21;
constexpr std::uint8_t kMetaEndOfTrack = 0x2F;
constexpr std::uint8_t kMetaTempo = 0x51;
constexpr std::uint8_t kMetaSmpteOffset = 0x54;
constexpr std::uint8_t kMetaTimeSignature = 0x58;
constexpr std::uint8_t kMetaKeySignature = 0x59;
constexpr std::uint8_t kMetaSequencerSpecific = 0x7F;
constexpr std::size_t kTempoBytes = 3;

constexpr std::uint8_t kChannelMask = 0x0F;
constexpr std::uint8_t kKindMask = 0xF0;
constexpr std::uint8_t kNoteOffVelocity = 127;

// The number of data bytes after a channel event's status (0x80..0xEF).
constexpr int channelDataBytes(std::uint8_t status)
{
    const auto kind = status & kKindMask;
    return kind == kProgramChange || kind == kChannelPressure ? 1 : 2;
}

inline std::uint32_t loadU32be(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16
        | static_cast<std::uint32_t>(p[2]) << 8 | static_cast<std::uint32_t>(p[3]);
}

void appendU16be(Bytes& out, std::uint16_t v);
void appendU32be(Bytes& out, std::uint32_t v);
void storeU32be(std::uint8_t* p, std::uint32_t v);
void appendTag(Bytes& out, std::string_view tag);

// The standard encoding: seven bits a byte, most significant first, bit 7
// set on every byte but the last. value must not exceed kMaxVlq.
void appendVlq(Bytes& out, std::uint32_t value);
// The number of bytes appendVlq writes for value.
int vlqSize(std::uint32_t value);

} // namespace quarvane::music

namespace quarvane {
class File;
namespace music {
// Everything from an open file's position to its end; throws SystemError.
Bytes readAll(File& file);
} // namespace music
} // namespace quarvane
