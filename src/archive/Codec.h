// The entry compression codec: an LZ77 variant with a 4096-byte ring that
// starts zeroed, one flag byte per group of eight items (bit 0 first; 1 = a
// literal byte, 0 = a two-byte reference), references naming an absolute
// ring position and a length of 3 to 18. A stream has no header; its
// decoded length comes from the entry header.
#pragma once

#include "base/Status.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace quarvane {

class File;

namespace codec {

constexpr std::size_t kRingSize = 4096;
constexpr std::size_t kRingMask = kRingSize - 1;
constexpr std::size_t kMinMatch = 3;
constexpr std::size_t kMaxMatch = 18;      // also the encoder's look-ahead
constexpr std::size_t kBlockSize = 4096;   // input and output blocks of the file forms
constexpr std::size_t kPeekInput = 21;     // stream bytes the analysis peeks at
constexpr std::size_t kPeekOutput = 21;
constexpr const char* kCompressingCaption = "Compressing...";

// Decodes stream into out, filling exactly out.size() bytes. Returns how
// many stream bytes were used. Throws Error when the stream ends before out
// is full; out's content is then unspecified.
std::size_t decodeInto(std::span<const std::uint8_t> stream, std::span<std::uint8_t> out);

// Decodes stream into a new buffer of unpackedSize bytes; throws as decodeInto.
std::vector<std::uint8_t> decode(std::span<const std::uint8_t> stream, std::size_t unpackedSize);

// Decodes from a file: reads at most streamLength bytes from in's current
// position in 4096-byte blocks and writes unpackedSize bytes to out, a ring
// at a time. Throws Error when the stream ends early, SystemError on I/O.
void decodeFile(File& in, std::uint64_t streamLength, std::size_t unpackedSize, File& out);

// The first decoded bytes of a stream for type detection: consumes at most
// 21 bytes of stream and produces at most 21 bytes, stopping as soon as
// either runs out. Never throws.
std::vector<std::uint8_t> peekDecode(std::span<const std::uint8_t> stream);

// Encodes input with the binary-tree match finder. The output for a given
// input is always the same bytes. Reports progress ("Compressing...") to
// status after each group; status.breathe() may cancel.
std::vector<std::uint8_t> encode(std::span<const std::uint8_t> input, StatusSink& status = silentStatus());

// Encodes the whole file sourcePath into targetPath (the stream only, no
// entry header). targetPath is replaced only when the stream is complete.
// Throws SystemError on I/O.
void encodeFile(const std::string& sourcePath, const std::string& targetPath, StatusSink& status = silentStatus());

} // namespace codec
} // namespace quarvane
