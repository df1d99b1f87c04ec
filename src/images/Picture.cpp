/*
 * Sends picture reads and writes to the PNG or BMP code. The output format follows the name's
 * ending, and the input format follows the file's first bytes. writeThroughBmp lets a writer that
 * only makes BMPs produce a PNG by writing a temporary BMP and converting it.
 */
#include "images/Picture.h"

#include "base/Error.h"
#include "base/File.h"
#include "base/Text.h"
#include "images/Bmp.h"
#include "images/Png.h"

#include <array>
#include <cerrno>
#include <cstdlib>
#include <unistd.h>

namespace quarvane {

namespace {

constexpr std::string_view kPngExtension = ".png";
constexpr std::size_t kSniffSize = 8;

} // namespace

bool isPngPath(const std::string& path)
{
    return path.size() >= kPngExtension.size()
        && iequals(std::string_view(path).substr(path.size() - kPngExtension.size()), kPngExtension);
}

bool isPngFile(const std::string& path)
{
    try {
        File file = File::open(path, FileMode::Read);
        std::array<std::uint8_t, kSniffSize> head{};
        // readAt gives the count of bytes read, so a file shorter than eight bytes yields a
        // shorter span, which isPng rejects.
        return isPng(std::span(head).first(file.readAt(0, head)));
    } catch (const SystemError&) {
        return false;
    }
}

Picture readPicture(const std::string& path)
{
    // Opening first makes an unreadable path throw its open error here, because isPngFile answers
    // false instead of throwing.
    openFileOrFail(path, FileMode::Read, "Error opening input file");
    if (isPngFile(path)) {
        PngPicture png = readPng(path);
        return {std::move(png.image), png.palette, png.transparentIndex};
    }
    // Any non-PNG input goes to the BMP reader, which reports a wrong format; a BMP carries no
    // transparent index.
    BmpPicture bmp = readBmpPicture(path);
    return {std::move(bmp.image), bmp.palette, std::nullopt};
}

void writePicture(const std::string& path, const IndexedImage& image, const Palette& palette,
    std::optional<std::uint8_t> transparentIndex)
{
    if (isPngPath(path))
        writePng(path, image, palette, transparentIndex);
    else
        SaveBmp(image, palette, path);
}

void bmpFileToPng(const std::string& bmpPath, const std::string& pngPath, std::optional<std::uint8_t> transparentIndex)
{
    const BmpPicture bmp = readBmpPicture(bmpPath);
    writePng(pngPath, bmp.image, bmp.palette, transparentIndex);
}

void writeThroughBmp(const std::string& path, const std::function<void(const std::string& bmpPath)>& write,
    std::optional<std::uint8_t> transparentIndex)
{
    if (!isPngPath(path)) {
        write(path);
        return;
    }
    // A private name beside the target, so the rename-free conversion stays
    // on one file system and no other user can swap the file in between.
    std::string temp = path + ".bmp.XXXXXX";
    // mkstemp creates the file and rewrites the XXXXXX in temp in place, so temp then holds the
    // real name.
    const int fd = ::mkstemp(temp.data());
    if (fd < 0)
        throw Error("Error opening output file " + inQuotes(path) + " : " + systemErrorText(errno));
    ::close(fd);
    // Declared only once the file exists, so it is unlinked whether write or the conversion throws
    // or both succeed.
    struct Remove {
        const std::string& name;
        ~Remove() { ::unlink(name.c_str()); }
    } remove{temp};
    write(temp);
    bmpFileToPng(temp, path, transparentIndex);
}

} // namespace quarvane
