#include "model/image_buffers.h"

#include <QColorSpace>

#include <cstdlib>
#include <mutex>
#include <vector>

namespace {

// Below this, malloc serves from its heap without mapping anything.
constexpr std::size_t MinimumPooledBytes = std::size_t{4} << 20;
// A command's working copy and result, a layer copy and a display image;
// never more than this many bytes in all.
constexpr std::size_t MaximumSpares = 4;
constexpr std::size_t MaximumSpareBytes = std::size_t{512} << 20;

// Each pooled buffer starts with this header; the bytes follow it, as
// aligned as malloc's own result (the header is a multiple of 16 bytes).
struct BufferHeader {
    std::size_t bytes;
    std::size_t unused[7];
};
static_assert(sizeof(BufferHeader) % 16 == 0);

uint8_t* BytesOf(BufferHeader* header) {
    return reinterpret_cast<uint8_t*>(header + 1);
}

BufferHeader* HeaderOf(uint8_t* data) {
    return reinterpret_cast<BufferHeader*>(data) - 1;
}

std::mutex spareMutex;
std::vector<BufferHeader*> spares; // oldest first

std::size_t SpareBytesLocked() {
    std::size_t total = 0;
    for (const BufferHeader* header : spares)
        total += header->bytes;
    return total;
}

BufferHeader* TakeHeader(std::size_t bytes) {
    {
        const std::lock_guard lock(spareMutex);
        for (auto spare = spares.rbegin(); spare != spares.rend(); ++spare) {
            if ((*spare)->bytes == bytes) {
                BufferHeader* header = *spare;
                spares.erase(std::next(spare).base());
                return header;
            }
        }
    }
    auto* header = static_cast<BufferHeader*>(std::malloc(sizeof(BufferHeader) + bytes));
    if (header)
        header->bytes = bytes;
    return header;
}

// Keeps the buffer as the newest spare, freeing the oldest ones it pushes
// past the limits; called on whatever thread lets the buffer go.
void GiveBack(BufferHeader* header) {
    std::vector<BufferHeader*> freed;
    {
        const std::lock_guard lock(spareMutex);
        if (header->bytes >= MinimumPooledBytes && header->bytes <= MaximumSpareBytes) {
            spares.push_back(header);
            header = nullptr;
            std::size_t total = SpareBytesLocked();
            while (spares.size() > MaximumSpares || total > MaximumSpareBytes) {
                total -= spares.front()->bytes;
                freed.push_back(spares.front());
                spares.erase(spares.begin());
            }
        }
    }
    std::free(header);
    for (BufferHeader* old : freed)
        std::free(old);
}

void GiveBackImageBuffer(void* info) {
    GiveBack(static_cast<BufferHeader*>(info));
}

} // namespace

void SpareBufferReturn::operator()(uint8_t* data) const {
    if (data)
        GiveBack(HeaderOf(data));
}

PixelBuffer TakePixelBuffer(std::size_t bytes) {
    // Small buffers carry the header too, so that one deleter serves all;
    // they simply never become spares worth keeping.
    if (bytes < MinimumPooledBytes) {
        auto* header = static_cast<BufferHeader*>(std::malloc(sizeof(BufferHeader) + bytes));
        if (!header)
            return PixelBuffer();
        header->bytes = bytes;
        return PixelBuffer(BytesOf(header));
    }
    BufferHeader* header = TakeHeader(bytes);
    return PixelBuffer(header ? BytesOf(header) : nullptr);
}

QImage PooledImage(int width, int height, QImage::Format format) {
    if (width <= 0 || height <= 0 || format == QImage::Format_Invalid)
        return QImage();
    const int depth = QImage::toPixelFormat(format).bitsPerPixel();
    // QImage's own stride: whole 32-bit words.
    const std::size_t stride = ((static_cast<std::size_t>(width) * depth + 31) / 32) * 4;
    const std::size_t bytes = stride * static_cast<std::size_t>(height);
    if (bytes < MinimumPooledBytes || stride > INT32_MAX)
        return QImage(width, height, format);
    BufferHeader* header = TakeHeader(bytes);
    if (!header)
        return QImage();
    QImage image(BytesOf(header), width, height, static_cast<qsizetype>(stride), format,
                 GiveBackImageBuffer, header);
    if (image.isNull())
        GiveBack(header);
    return image;
}

void CopyImageMetadata(const QImage& from, QImage& to) {
    to.setDotsPerMeterX(from.dotsPerMeterX());
    to.setDotsPerMeterY(from.dotsPerMeterY());
    to.setOffset(from.offset());
    to.setDevicePixelRatio(from.devicePixelRatio());
    to.setColorSpace(from.colorSpace());
    for (const QString& key : from.textKeys())
        to.setText(key, from.text(key));
}

void ReleaseSpareImageBuffers() {
    std::vector<BufferHeader*> freed;
    {
        const std::lock_guard lock(spareMutex);
        freed.swap(spares);
    }
    for (BufferHeader* header : freed)
        std::free(header);
}

std::size_t SpareImageBufferBytes() {
    const std::lock_guard lock(spareMutex);
    return SpareBytesLocked();
}
