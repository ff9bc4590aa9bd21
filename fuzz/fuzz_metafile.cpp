// Arbitrary bytes played as a WMF or EMF. Beyond not crashing or leaking: a
// play succeeds exactly with an image of the size the header promises, and
// fails with no image and a reason.
#include "formats/metafile_player.h"
#include "fuzz_offscreen_gui.h"
#include "fuzz_support.h"

#include <cstdlib>

namespace {

// Pictures above this many pixels are skipped: painting them is slow and
// finds nothing a small one does not.
constexpr qint64 MaxFuzzPixels = 1 << 20;

} // namespace

// fontconfig keeps its pattern caches until exit, behind Qt's font database;
// they are not the player's allocations.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const std::optional<QSize> expected = MetafileImageSize(bytes);
    if (expected && qint64(expected->width()) * expected->height() > MaxFuzzPixels)
        return 0;
    QImage image;
    QString error;
    if (PlayMetafile(bytes, image, &error)) {
        fuzz::Require(expected.has_value() && image.size() == *expected);
        fuzz::Require(image.format() == QImage::Format_BGR888);
    } else {
        fuzz::Require(image.isNull() && !error.isEmpty());
    }
    return 0;
}
