/*
 * Helpers the tests share: a scratch folder removed with its object, capture of an Error's
 * message, whole-file reads and writes, and archive images built from entry specs. buildArchive
 * writes an 8-byte header, then a table of 4-byte little-endian offsets, then the stored bytes of
 * every entry in the same order, so each offset is where that entry's bytes start.
 */
#include "support/TestSupport.h"

#include "archive/Codec.h"
#include "base/Error.h"

#include <fstream>
#include <random>
#include <stdexcept>

namespace quarvane::test {

ScratchDir::ScratchDir()
{
    std::random_device rd;
    // create_directory returns false when the name already exists, so a clash just tries a new
    // random name, up to 100 times.
    for (int attempt = 0; attempt < 100; ++attempt) {
        auto candidate = std::filesystem::temp_directory_path() / ("quarvane-test-" + std::to_string(rd()));
        if (std::filesystem::create_directory(candidate)) {
            mPath = candidate;
            return;
        }
    }
    throw std::runtime_error("cannot create a scratch folder");
}

ScratchDir::~ScratchDir()
{
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(mPath, ec);
}

std::string errorOf(const std::function<void()>& action)
{
    // Exceptions other than Error pass through. An action that throws nothing yields "(no error)",
    // so a test expecting a message fails with a readable difference.
    try {
        action();
    } catch (const Error& e) {
        return e.what();
    }
    return "(no error)";
}

Bytes bytesOf(std::string_view text)
{
    return Bytes(text.begin(), text.end());
}

void writeFile(const std::string& path, std::span<const std::uint8_t> data)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

Bytes readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

static void putU32(Bytes& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

EntrySpec storedEntry(std::span<const std::uint8_t> content)
{
    Bytes b;
    putU32(b, static_cast<std::uint32_t>(content.size()));
    b.insert(b.end(), content.begin(), content.end());
    return {b};
}

EntrySpec compressedEntry(std::span<const std::uint8_t> content)
{
    Bytes b;
    putU32(b, static_cast<std::uint32_t>(content.size()) | 0x20000000u);
    const Bytes stream = codec::encode(content);
    b.insert(b.end(), stream.begin(), stream.end());
    return {b};
}

EntrySpec rawEntry(Bytes bytes)
{
    return {std::move(bytes)};
}

EntrySpec emptySlot()
{
    return {std::nullopt};
}

Bytes buildArchive(const std::vector<EntrySpec>& entries, std::uint32_t id, std::uint16_t word6)
{
    Bytes out;
    putU32(out, id);
    out.push_back(static_cast<std::uint8_t>(entries.size()));
    out.push_back(static_cast<std::uint8_t>(entries.size() >> 8));
    out.push_back(static_cast<std::uint8_t>(word6));
    out.push_back(static_cast<std::uint8_t>(word6 >> 8));
    // Data starts after the header and the table: with two entries, the first of 10 bytes, the
    // offsets are 16 and 26. An empty slot gets 0xFFFFFFFF and takes no room, and the entry count
    // is kept to 16 bits.
    std::uint32_t pos = static_cast<std::uint32_t>(8 + 4 * entries.size());
    for (const auto& e : entries) {
        putU32(out, e.stored ? pos : 0xFFFFFFFFu);
        if (e.stored)
            pos += static_cast<std::uint32_t>(e.stored->size());
    }
    for (const auto& e : entries)
        if (e.stored)
            out.insert(out.end(), e.stored->begin(), e.stored->end());
    return out;
}

std::optional<std::filesystem::path> sharedDataDir()
{
    std::filesystem::path dir(QUARVANE_SHARED_DATA);
    std::error_code ec;
    if (std::filesystem::is_directory(dir, ec))
        return dir;
    return std::nullopt;
}

} // namespace quarvane::test
