/*
 * Reads a metafile's header to learn where its records lie, which rectangle of the playing device
 * becomes the picture, and the picture's size in pixels, then plays the records onto a white
 * canvas. ReadLayout does this header work for both MetafileImageSize and PlayMetafile, so the
 * size reported and the size drawn are computed by the same code. DetectMetafileFormat picks the
 * branch ReadLayout takes. PlayMetafile then builds a transform from the device frame to the
 * output pixels and hands it, the device dpi and the object count to a Canvas. The records go to
 * the EMF or WMF player, and any result other than Ok fails the whole picture.
 */
#include "formats/metafile_player.h"

#include "formats/metafile_state.h"

#include <algorithm>
#include <cmath>

namespace {

using metafile::RecordReader;

constexpr uint32_t PlaceableKey = 0x9AC6CDD7;
constexpr size_t PlaceableHeaderSize = 22;
constexpr size_t WmfHeaderSize = 18;
constexpr size_t EmfHeaderMinimum = 88;
constexpr uint32_t EmfSignature = 0x464D4520; // " EMF"
constexpr double OutputDpi = 96.0;
constexpr double HundredthsMmPerInch = 2540.0;
// A plain WMF says nothing about its physical size; its logical units become
// pixels, within this many a side.
constexpr double PlainWmfMaxSide = 4096.0;

std::span<const uint8_t> Bytes(const QByteArray& bytes) {
    return {reinterpret_cast<const uint8_t*>(bytes.constData()), static_cast<size_t>(bytes.size())};
}

// How the file is laid out and drawn: where its records are, the rectangle
// of the playing device that becomes the picture, and the picture's size.
struct Layout {
    // Set by DetectMetafileFormat and selects the player used for the records.
    MetafileFormat format = MetafileFormat::None;
    std::span<const uint8_t> records;
    // The rectangle in device units that is stretched over the whole output image.
    QRectF deviceFrame; // device units
    // Stays at 96 dpi unless the header gives a physical resolution.
    QPointF deviceDpi{OutputDpi, OutputDpi};
    QSize size;
    // Passed to the canvas to size its object table.
    size_t objectCount = 0;
};

// Accepts only type 1 or 2, a header length of 9 16-bit words, and version 0x0100 or 0x0300.
// reader.ok() makes input too short to hold these fields fail.
bool IsWmfHeader(RecordReader& r, size_t at) {
    const uint16_t type = r.u16(at);
    const uint16_t headerWords = r.u16(at + 2);
    const uint16_t version = r.u16(at + 4);
    return r.ok() && (type == 1 || type == 2) && headerWords == 9 &&
           (version == 0x0100 || version == 0x0300);
}

// The first window origin and extent of a plain WMF's records.
std::optional<QRectF> FirstWindow(std::span<const uint8_t> records) {
    // Record sizes are counted in 16-bit words. The walk stops at a record smaller than its 6-byte
    // prefix, one running past the records, or function 0. Only the first origin seen before the
    // extent counts. Both records store y before x, so x is read from offset 8.
    std::optional<QPointF> origin;
    size_t at = 0;
    // at never exceeds records.size(), so this subtraction cannot wrap.
    while (records.size() - at >= 6) {
        RecordReader r(records.subspan(at));
        const uint64_t size = uint64_t(r.u32(0)) * 2;
        const uint16_t function = r.u16(4);
        if (size < 6 || size > records.size() - at || function == 0)
            break;
        if (function == 0x020B && size >= 10 && !origin)
            origin = QPointF(r.i16(8), r.i16(6));
        if (function == 0x020C && size >= 10)
            return QRectF(origin.value_or(QPointF(0, 0)), QSizeF(r.i16(8), r.i16(6)));
        at += size;
    }
    return std::nullopt;
}

enum class LayoutError { None, NotMetafile, Damaged, NoSize, TooLarge };

// Fills layout from the header and checks its size against MetafileMaxSide and MetafileMaxPixels
// before anything is drawn or allocated.
LayoutError ReadLayout(const QByteArray& bytes, Layout& layout) {
    const std::span<const uint8_t> data = Bytes(bytes);
    RecordReader r(data);
    layout.format = DetectMetafileFormat(bytes);
    switch (layout.format) {
    case MetafileFormat::None:
        return LayoutError::NotMetafile;
    case MetafileFormat::PlaceableWmf:
    case MetafileFormat::PlainWmf: {
        const bool placeable = layout.format == MetafileFormat::PlaceableWmf;
        const size_t header = placeable ? PlaceableHeaderSize : 0;
        // The WMF header's size field counts the whole file in words, the 18-byte header included.
        // For example, a declared 100 words is 200 bytes, which leaves 182 bytes of records.
        const uint64_t declared = uint64_t(r.u32(header + 6)) * 2;
        layout.objectCount = r.u16(header + 10);
        if (!r.ok() || declared < WmfHeaderSize || declared > data.size() - header)
            return LayoutError::Damaged;
        layout.records = data.subspan(header + WmfHeaderSize, declared - WmfHeaderSize);
        if (placeable) {
            const double left = r.i16(6), top = r.i16(8), right = r.i16(10), bottom = r.i16(12);
            const double inch = r.u16(14);
            if (inch == 0)
                return LayoutError::Damaged;
            layout.deviceFrame = QRectF(QPointF(left, top), QPointF(right, bottom));
            layout.deviceDpi = QPointF(inch, inch);
            // The bounding box is in units per inch. For example, 1440 units at 1440 per inch is
            // one inch, which becomes 96 pixels.
            const double width = std::round(std::abs(right - left) * OutputDpi / inch);
            const double height = std::round(std::abs(bottom - top) * OutputDpi / inch);
            if (width > MetafileMaxSide || height > MetafileMaxSide)
                return LayoutError::TooLarge;
            layout.size = QSize(static_cast<int>(width), static_cast<int>(height));
        } else {
            const auto window = FirstWindow(layout.records);
            if (!window)
                return LayoutError::NoSize;
            layout.deviceFrame = *window;
            double width = std::abs(window->width());
            double height = std::abs(window->height());
            const double longer = std::max(width, height);
            // Scales both sides by the same factor. For example, a window of 8192 × 2048 becomes
            // 4096 × 1024.
            if (longer > PlainWmfMaxSide) {
                width = width * PlainWmfMaxSide / longer;
                height = height * PlainWmfMaxSide / longer;
            }
            layout.size =
                QSize(static_cast<int>(std::round(width)), static_cast<int>(std::round(height)));
        }
        break;
    }
    case MetafileFormat::Emf: {
        const uint32_t headerSize = r.u32(4);
        const uint32_t declared = r.u32(48);
        layout.objectCount = r.u16(52);
        const QRect bounds(QPoint(r.i32(8), r.i32(12)), QPoint(r.i32(16), r.i32(20)));
        const double frameLeft = r.i32(24), frameTop = r.i32(28);
        const double frameRight = r.i32(32), frameBottom = r.i32(36);
        const double deviceWidth = r.i32(72), deviceHeight = r.i32(76);
        const double millimetresWidth = r.i32(80), millimetresHeight = r.i32(84);
        // The header must fit inside the declared size, and the declared size inside the data,
        // before records are taken from it.
        if (!r.ok() || headerSize < EmfHeaderMinimum || headerSize > data.size() ||
            declared < headerSize || declared > data.size())
            return LayoutError::Damaged;
        layout.records = data.first(declared);
        // The resolution is pixels per millimetre times 25.4. For example, 1920 pixels over 508 mm
        // gives 96 dpi.
        if (deviceWidth > 0 && deviceHeight > 0 && millimetresWidth > 0 && millimetresHeight > 0)
            layout.deviceDpi = QPointF(deviceWidth / millimetresWidth * 25.4,
                                       deviceHeight / millimetresHeight * 25.4);
        double width = 0;
        double height = 0;
        // The frame is in hundredths of a millimetre. It becomes device units through the device
        // dpi for the frame, and pixels at 96 dpi for the size. For example, a frame 2540 wide is
        // one inch, so 96 pixels.
        if (frameRight > frameLeft && frameBottom > frameTop) {
            const double toDeviceX = layout.deviceDpi.x() / HundredthsMmPerInch;
            const double toDeviceY = layout.deviceDpi.y() / HundredthsMmPerInch;
            layout.deviceFrame = QRectF(QPointF(frameLeft * toDeviceX, frameTop * toDeviceY),
                                        QPointF(frameRight * toDeviceX, frameBottom * toDeviceY));
            width = std::round((frameRight - frameLeft) * OutputDpi / HundredthsMmPerInch);
            height = std::round((frameBottom - frameTop) * OutputDpi / HundredthsMmPerInch);
        } else if (bounds.right() >= bounds.left() && bounds.bottom() >= bounds.top()) {
            // Bounds are inclusive device pixels.
            width = double(bounds.right()) - bounds.left() + 1;
            height = double(bounds.bottom()) - bounds.top() + 1;
            layout.deviceFrame = QRectF(bounds.left(), bounds.top(), width, height);
        }
        if (width > MetafileMaxSide || height > MetafileMaxSide)
            return LayoutError::TooLarge;
        layout.size = QSize(static_cast<int>(width), static_cast<int>(height));
        break;
    }
    }
    // A zero-width or zero-height frame would make PlayMetafile's scale divide by zero, so it
    // counts as no size.
    if (layout.size.width() <= 0 || layout.size.height() <= 0 || layout.deviceFrame.width() == 0 ||
        layout.deviceFrame.height() == 0)
        return LayoutError::NoSize;
    // Multiplied in 64 bits. Two sides that each pass the side limit can still exceed the pixel
    // limit: for example, 16384 × 16384 is 268,435,456 pixels, far more than 64 megapixels.
    if (qint64(layout.size.width()) * layout.size.height() > MetafileMaxPixels)
        return LayoutError::TooLarge;
    return LayoutError::None;
}

void SetError(QString* error, const char* text) {
    if (error)
        *error = QString::fromLatin1(text);
}

} // namespace

// The placeable key is tested first. When it is present but no valid WMF header follows it, the
// bytes are not a metafile, and no other format is tried. Each test uses its own reader, so its
// ok() reflects only its own reads.
MetafileFormat DetectMetafileFormat(const QByteArray& bytes) {
    RecordReader r(Bytes(bytes));
    if (r.u32(0) == PlaceableKey && r.ok())
        return IsWmfHeader(r, PlaceableHeaderSize) ? MetafileFormat::PlaceableWmf
                                                   : MetafileFormat::None;
    RecordReader emf(Bytes(bytes));
    if (emf.u32(0) == 1 && emf.u32(40) == EmfSignature && emf.ok())
        return MetafileFormat::Emf;
    RecordReader wmf(Bytes(bytes));
    if (IsWmfHeader(wmf, 0))
        return MetafileFormat::PlainWmf;
    return MetafileFormat::None;
}

std::optional<QSize> MetafileImageSize(const QByteArray& bytes) {
    Layout layout;
    if (ReadLayout(bytes, layout) != LayoutError::None)
        return std::nullopt;
    return layout.size;
}

bool PlayMetafile(const QByteArray& bytes, QImage& out, QString* error) {
    // Cleared first, so every failure path leaves out null.
    out = QImage();
    Layout layout;
    switch (ReadLayout(bytes, layout)) {
    case LayoutError::None:
        break;
    case LayoutError::NotMetafile:
        SetError(error, "Not a Windows metafile.");
        return false;
    case LayoutError::Damaged:
        SetError(error, "The metafile is damaged.");
        return false;
    case LayoutError::NoSize:
        SetError(error, "The metafile has no size.");
        return false;
    case LayoutError::TooLarge:
        SetError(error, "The metafile is too large.");
        return false;
    }

    // Painting goes to 32-bit pixels, the raster engine's own format; the
    // document's 24-bit copy is made once at the end.
    QImage canvasImage(layout.size, QImage::Format_RGB32);
    if (canvasImage.isNull()) {
        SetError(error, "Not enough memory for the metafile.");
        return false;
    }
    canvasImage.fill(Qt::white);
    const QRectF& frame = layout.deviceFrame;
    // Translates the frame's top-left corner to the origin, then scales the frame onto the image.
    // For example, frame (100, 50) of size 200 × 100 on a 400 × 200 image maps (300, 150) to (400,
    // 200).
    const QTransform deviceToOutput = QTransform::fromTranslate(-frame.left(), -frame.top()) *
                                      QTransform::fromScale(layout.size.width() / frame.width(),
                                                            layout.size.height() / frame.height());
    metafile::PlayResult result;
    {
        // The canvas lives only inside this block, so it is destroyed before canvasImage is
        // converted.
        metafile::Canvas canvas(canvasImage, deviceToOutput, layout.deviceDpi);
        canvas.ReserveObjects(layout.objectCount);
        if (layout.format == MetafileFormat::Emf) {
            result = metafile::PlayEmfRecords(layout.records, canvas);
        } else {
            // The file's window maps onto its frame until its own records
            // say otherwise.
            canvas.SetMapMode(metafile::MM_ANISOTROPIC);
            canvas.SetWindowOrg(frame.topLeft());
            canvas.SetWindowExt(QPointF(frame.width(), frame.height()));
            canvas.SetViewportOrg(frame.topLeft());
            canvas.SetViewportExt(QPointF(frame.width(), frame.height()));
            result = metafile::PlayWmfRecords(layout.records, canvas);
        }
    }
    // Any result other than Ok discards the picture, even when part of it was drawn.
    if (result != metafile::PlayResult::Ok) {
        SetError(error, "The metafile is damaged.");
        return false;
    }
    // The single conversion to 24-bit pixels happens here, after all painting is done.
    out = canvasImage.convertToFormat(QImage::Format_BGR888);
    if (out.isNull()) {
        SetError(error, "Not enough memory for the metafile.");
        return false;
    }
    return true;
}
