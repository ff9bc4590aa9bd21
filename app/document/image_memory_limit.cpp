/*
 * Sets a per-image decode budget from the machine's physical memory and enforces it in two places.
 * The first is a header-size check before any pixel is decoded. The second is Qt's own allocation
 * limit, which is set to the same value once per process. The limit is computed once and cached.
 */
#include "document/image_memory_limit.h"

#include <QImageReader>

#include <algorithm>
#include <mutex>

#include <unistd.h>

namespace {

// Every size is checked at this rate, even for formats stored with fewer bytes per pixel.
constexpr int64_t BytesPerPixel = 4; // Qt decodes colour photographs to 32 bits

int64_t PhysicalMemoryBytes() {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0)
        return 0; // unknown: the floor applies
    return static_cast<int64_t>(pages) * pageSize;
}

void ApplyToQt() {
    static std::once_flag applied;
    std::call_once(applied, [] {
        // The limit is passed in megabytes, and the 2048 MB ceiling keeps it well within an int.
        QImageReader::setAllocationLimit(static_cast<int>(ImageMemoryLimitBytes() >> 20));
    });
}

} // namespace

int64_t ImageMemoryLimitBytes(int64_t physicalMemoryBytes) {
    // Examples: 16 GB of memory gives 2 GB, 1 GB gives 128 MB raised to 256 MB, and 32 GB gives 4
    // GB cut to 2 GB.
    return std::clamp(physicalMemoryBytes / 8, MinimumImageMemoryBytes, MaximumImageMemoryBytes);
}

int64_t ImageMemoryLimitBytes() {
    static const int64_t limit = ImageMemoryLimitBytes(PhysicalMemoryBytes());
    return limit;
}

bool ImageFitsMemoryLimit(QSize size) {
    if (size.width() <= 0 || size.height() <= 0)
        return true; // nothing to allocate; the decoder will say what is wrong
    // The product is 64-bit so that 60,000 x 60,000 cannot overflow. At 256 MB the limit is
    // 67,108,864 pixels, so 8192 x 8192 fits and 8192 x 8193 does not.
    return int64_t(size.width()) * size.height() <= ImageMemoryLimitBytes() / BytesPerPixel;
}

LimitedDecode ReadImageWithinMemoryLimit(QImageReader& reader) {
    ApplyToQt();
    LimitedDecode decoded;
    // The header alone: no pixel is read yet.
    const QSize claimed = reader.size();
    // An invalid size means the header did not tell, and Qt's allocation limit then applies while
    // decoding.
    if (claimed.isValid() && !ImageFitsMemoryLimit(claimed)) {
        decoded.refusedSize = claimed;
        return decoded;
    }
    decoded.image = reader.read();
    return decoded;
}

QString ImageTooLargeText(QSize size) {
    // The byte count is rounded up to whole megabytes, so 1000 x 1000 pixels is 4,000,000 bytes
    // and shows as 4 MB.
    const int64_t megabytes =
        (int64_t(size.width()) * size.height() * BytesPerPixel + (int64_t(1) << 20) - 1) >> 20;
    return QStringLiteral("The image is %1 x %2 pixels: it needs %3 MB of memory, more than "
                          "the %4 MB this computer allows for one image.")
        .arg(size.width())
        .arg(size.height())
        .arg(megabytes)
        .arg(ImageMemoryLimitBytes() >> 20);
}
