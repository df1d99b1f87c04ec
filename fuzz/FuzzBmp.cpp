// Any bytes as a BMP file: reading it whole (sheets, fonts), as a 1-bit mask,
// through its header and colour table, and by a rectangle of a given size
// (pictures going back into the archive) ends in a value or an Error.
#include "FuzzTarget.h"
#include "base/Error.h"
#include "base/File.h"
#include "images/Bmp.h"

using namespace quarvane;

QUARVANE_FUZZ_TARGET(bmp)
{
    static const std::string path = fuzz::scratchPath("picture.bmp");
    fuzz::writeScratchFile(path, bytes);
    try {
        readBmpPicture(path);
    } catch (const Error&) {
    }
    try {
        readMonoBmp(path);
    } catch (const Error&) {
    }
    try {
        File file = File::open(path, FileMode::Read);
        readBmpHeader(file);
        readBmpColorTable(file);
    } catch (const Error&) {
    }
    try {
        fGetBmpPixelArray(path, {1, 1, 9, 5});
    } catch (const Error&) {
    }
    try {
        Palette palette;
        LoadBmp(path, 8, 4, &palette);
    } catch (const Error&) {
    }
}
