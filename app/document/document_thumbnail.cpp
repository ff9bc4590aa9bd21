// The thumbnail of a document file: the composite image with its objects
// drawn as the view draws them at zoom 100,
// scaled to 256 pixels on the longer side, kept twice: as a 32-bit DIB in the
// summary information (what Windows shells read) and as PNG in the stream
// "Thumbnail" (what our freedesktop thumbnailer reads).
#include "binary/binary_display.h"
#include "document/document_file.h"
#include "formats/document_records.h"
#include "imaging/display_image.h"
#include "measure/object_drawing.h"
#include "model/document.h"
#include "model/settings.h"

#include <QBuffer>
#include <QImageWriter>

#include <algorithm>
#include <cmath>

namespace {

inline constexpr int ThumbnailSide = 256;
inline constexpr int32_t ClipboardFormatDib = 8; // CF_DIB
inline constexpr int32_t PixelsPerMetre = 3920;

// MulDiv: a x b / c rounded half away from zero.
int MulDiv(int a, int b, int c) {
    return static_cast<int>(std::llround(static_cast<double>(a) * b / c));
}

QImage RenderThumbnail(const Document& document) {
    // The composite is rebuilt by the view; without one (no view, or not yet
    // repainted) it is built here, so the layer shows in the thumbnail too.
    QImage source = document.compositeImage;
    if (source.isNull()) {
        const QImage display =
            !document.displayImage.isNull()
                ? document.displayImage
                : DisplayImageOf(document.image, document.brightness, document.contrast);
        source = CompositeOf(display, document.binaryLayer, TheSettings().overlayBinaryImage,
                             TheSettings().hideBinaryLayer);
    }
    if (source.isNull())
        return {};
    QImage full = source.convertToFormat(QImage::Format_RGB32);
    RenderObjectsOnto(full, document.objects, RenderVariant::Thumbnail);
    const int longer = std::max(full.width(), full.height());
    const int shorter = std::min(full.width(), full.height());
    const int scaledShorter = std::max(1, MulDiv(ThumbnailSide, shorter, longer));
    const QSize size = full.width() >= full.height() ? QSize(ThumbnailSide, scaledShorter)
                                                     : QSize(scaledShorter, ThumbnailSide);
    return full.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .convertToFormat(QImage::Format_RGB32);
}

// BITMAPINFOHEADER and the rows of a bottom-up 32-bit DIB: the last image
// row first, each pixel blue, green, red and an unused byte.
std::vector<uint8_t> DibBytes(const QImage& thumbnail) {
    const auto width = static_cast<uint32_t>(thumbnail.width());
    const auto height = static_cast<uint32_t>(thumbnail.height());
    const uint32_t stride = width * 4;
    std::vector<uint8_t> dib;
    dib.reserve(40 + static_cast<size_t>(stride) * height);
    AppendUInt32(dib, 40); // biSize
    AppendUInt32(dib, width);
    AppendUInt32(dib, height); // positive: bottom-up
    AppendUInt16(dib, 1);      // planes
    AppendUInt16(dib, 32);     // bits per pixel
    AppendUInt32(dib, 0);      // BI_RGB
    AppendUInt32(dib, stride * height);
    AppendUInt32(dib, PixelsPerMetre);
    AppendUInt32(dib, PixelsPerMetre);
    AppendUInt32(dib, 0); // colours used
    AppendUInt32(dib, 0); // colours important
    for (int y = thumbnail.height() - 1; y >= 0; --y) {
        const auto* row = reinterpret_cast<const QRgb*>(thumbnail.constScanLine(y));
        for (uint32_t x = 0; x < width; ++x) {
            dib.push_back(static_cast<uint8_t>(qBlue(row[x])));
            dib.push_back(static_cast<uint8_t>(qGreen(row[x])));
            dib.push_back(static_cast<uint8_t>(qRed(row[x])));
            dib.push_back(0);
        }
    }
    return dib;
}

void WriteThumbnailStream(UKStorage* storage, const QImage& thumbnail) {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!QImageWriter(&buffer, "png").write(thumbnail))
        return;
    UKStream* stream = CreateStream(storage, ThumbnailStreamName);
    if (!stream)
        return;
    FIOLEWrite(stream, png.constData(), static_cast<uint32_t>(png.size()));
    CloseStream(&stream);
}

} // namespace

bool WriteThumbnailProperties(UKStorage* storage) {
    const QImage thumbnail = RenderThumbnail(TheDocument());
    std::vector<uint8_t> dib;
    if (!thumbnail.isNull()) {
        WriteThumbnailStream(storage, thumbnail);
        dib = DibBytes(thumbnail);
    }
    // The clipboard data: size n + 48, format -1, then CF_DIB and the DIB.
    std::vector<uint8_t> clipboard;
    AppendUInt32(clipboard, static_cast<uint32_t>(ClipboardFormatDib));
    clipboard.insert(clipboard.end(), dib.begin(), dib.end());

    const uint64_t now = FileTimeNow();
    UKProperty properties[5] = {};
    properties[0].id = UK_PIDSI_APPNAME;
    properties[0].type = UK_VT_LPWSTR;
    properties[0].text = u"Orvalis";
    properties[1].id = UK_PIDSI_THUMBNAIL;
    properties[1].type = UK_VT_CF;
    properties[1].clipFormat = -1;
    properties[1].data = clipboard.data();
    properties[1].size = static_cast<uint32_t>(clipboard.size());
    // The author stays empty: a login name is not the name people choose to
    // sign documents with, and it would travel with every shared file.
    properties[2].id = UK_PIDSI_AUTHOR;
    properties[2].type = UK_VT_LPWSTR;
    properties[2].text = u"";
    properties[3].id = UK_PIDSI_CREATE_DTM;
    properties[3].type = UK_VT_FILETIME;
    properties[3].filetime = now;
    properties[4].id = UK_PIDSI_LASTSAVE_DTM;
    properties[4].type = UK_VT_FILETIME;
    properties[4].filetime = now;
    return PropSetWrite(storage, &FMTID_SummaryInformation, properties, 5);
}
