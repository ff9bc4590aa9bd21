// The device context a metafile's records change and draw through, shared by
// the WMF and the EMF player: pen, brush, font, mapping, positions, text
// settings, clipping, the object table and the saved states. The canvas turns
// GDI drawing calls into QPainter calls on the output image.
#pragma once

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QTransform>

#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <span>
#include <variant>
#include <vector>

namespace metafile {

// Little-endian reads from one record. A read beyond the end gives 0 and
// clears ok, so a parser reads all its fields and checks once.
class RecordReader {
public:
    explicit RecordReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}

    bool ok() const { return ok_; }
    size_t size() const { return bytes_.size(); }
    bool has(size_t offset, size_t count) const {
        return offset <= bytes_.size() && count <= bytes_.size() - offset;
    }
    std::span<const uint8_t> span(size_t offset, size_t count) {
        if (!has(offset, count)) {
            ok_ = false;
            return {};
        }
        return bytes_.subspan(offset, count);
    }
    uint8_t u8(size_t offset) {
        if (!has(offset, 1))
            return fail();
        return bytes_[offset];
    }
    uint16_t u16(size_t offset) {
        if (!has(offset, 2))
            return fail();
        return static_cast<uint16_t>(bytes_[offset] | bytes_[offset + 1] << 8);
    }
    int16_t i16(size_t offset) { return static_cast<int16_t>(u16(offset)); }
    uint32_t u32(size_t offset) {
        if (!has(offset, 4))
            return fail();
        return static_cast<uint32_t>(bytes_[offset]) |
               static_cast<uint32_t>(bytes_[offset + 1]) << 8 |
               static_cast<uint32_t>(bytes_[offset + 2]) << 16 |
               static_cast<uint32_t>(bytes_[offset + 3]) << 24;
    }
    int32_t i32(size_t offset) { return static_cast<int32_t>(u32(offset)); }
    float f32(size_t offset) {
        const uint32_t bits = u32(offset);
        float value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }

private:
    uint8_t fail() {
        ok_ = false;
        return 0;
    }
    std::span<const uint8_t> bytes_;
    bool ok_ = true;
};

// GDI constants the players share.
enum MapMode : int {
    MM_TEXT = 1,
    MM_LOMETRIC = 2,
    MM_HIMETRIC = 3,
    MM_LOENGLISH = 4,
    MM_HIENGLISH = 5,
    MM_TWIPS = 6,
    MM_ISOTROPIC = 7,
    MM_ANISOTROPIC = 8,
};
enum TextAlign : uint32_t {
    TA_UPDATECP = 1,
    TA_RIGHT = 2,
    TA_CENTER = 6,
    TA_BOTTOM = 8,
    TA_BASELINE = 24,
};
enum TextOutOption : uint32_t {
    ETO_OPAQUE = 0x2,
    ETO_CLIPPED = 0x4,
    ETO_GLYPH_INDEX = 0x10,
    ETO_PDY = 0x2000,
};
enum RasterOperation : uint32_t {
    SRCCOPY = 0x00CC0020,
    SRCPAINT = 0x00EE0086,
    SRCAND = 0x008800C6,
    SRCINVERT = 0x00660046,
    NOTSRCCOPY = 0x00330008,
    DSTINVERT = 0x00550009,
    PATCOPY = 0x00F00021,
    PATINVERT = 0x005A0049,
    BLACKNESS = 0x00000042,
    WHITENESS = 0x00FF0062,
};
enum ClipMode : int { RGN_AND = 1, RGN_OR = 2, RGN_XOR = 3, RGN_DIFF = 4, RGN_COPY = 5 };

struct Pen {
    bool null = false;
    int style = 0;    // PS_SOLID .. PS_INSIDEFRAME, low 4 bits of the style
    double width = 0; // logical units; 0: one device pixel
    QColor color = Qt::black;
    Qt::PenCapStyle cap = Qt::RoundCap;
    Qt::PenJoinStyle join = Qt::RoundJoin;
};

struct Brush {
    enum class Kind { Solid, Null, Hatched, Pattern };
    Kind kind = Kind::Solid;
    QColor color = Qt::white;
    int hatch = 0;
    QImage pattern;
};

struct Font {
    double height = 0;  // logical units; negative: character height, positive: cell height
    int escapement = 0; // tenths of a degree, counterclockwise
    int weight = 400;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    int charSet = 0;
    QString face;
};

// A clip or paint region, in device units.
struct Region {
    QPainterPath area;
};

struct Palette {};

using GdiObject = std::variant<std::monostate, Pen, Brush, Font, Region, Palette>;

// A COLORREF (0x00BBGGRR) as a colour.
QColor ColorFromRef(uint32_t colorRef);

// A pen from a LOGPEN style word (style, end cap, join), width and COLORREF;
// WMF and EMF store the same fields.
Pen PenFromStyle(uint32_t style, double width, uint32_t color);

// A brush from a LOGBRUSH style (BS_SOLID, BS_NULL, BS_HATCHED; any other as
// solid, since patterns come through their own records), COLORREF and hatch.
Brush BrushFromStyle(uint32_t style, uint32_t color, uint32_t hatch);

// A LOGFONT that starts at offset at. WMF stores its integers in 16 bits and
// its face name as ANSI bytes, EMF in 32 bits and as UTF-16.
enum class LogFontForm { Wmf, Emf };
Font FontFromLog(RecordReader& r, size_t at, LogFontForm form);

// Everything SaveDC keeps.
struct DeviceContext {
    Pen pen;
    Brush brush;
    Font font;
    int mapMode = MM_TEXT;
    QPointF windowOrg{0, 0};
    QPointF windowExt{1, 1};
    QPointF viewportOrg{0, 0};
    QPointF viewportExt{1, 1};
    QTransform world; // EMF world transform; identity for WMF
    QPointF position; // current position, logical units
    uint32_t textAlign = 0;
    QColor textColor = Qt::black;
    QColor backgroundColor = Qt::white;
    bool opaqueBackground = true; // OPAQUE (the default) or TRANSPARENT
    Qt::FillRule fillRule = Qt::OddEvenFill;
    bool clockwiseArcs = false;
    std::optional<QPainterPath> clip; // output pixels; none: no clipping
};

// A DIB ready to draw: the pixels and which part of them the record names.
struct DibDraw {
    QImage image;
    QRectF source;      // image pixels, top-down
    QRectF destination; // logical units; negative sizes mirror
    uint32_t rasterOperation = SRCCOPY;
};

class Canvas {
public:
    // target is drawn on; deviceToOutput maps the playing device's pixels
    // (the reference device of an EMF, the bounding box of a WMF) to it;
    // deviceDpi is that device's resolution, for the metric mapping modes.
    Canvas(QImage& target, const QTransform& deviceToOutput, QPointF deviceDpi);

    DeviceContext dc;

    // The object table: creation takes the lowest free slot (WMF) or the
    // slot the record names (EMF).
    bool AddObject(GdiObject object);                 // WMF; false when the table is full
    bool SetObject(uint32_t index, GdiObject object); // EMF; false for a bad index
    // Selects an object into the context; false for an index outside the
    // table. Selecting an empty slot does nothing.
    bool SelectObject(uint32_t index);
    bool DeleteObject(uint32_t index);
    // The table's size from the file's header; WMF tables grow past it.
    void ReserveObjects(size_t count);
    const GdiObject* Object(uint32_t index) const;

    void SaveDC();
    void RestoreDC(int relative); // negative: that many levels back; positive: that level

    // Mapping.
    void SetMapMode(int mode);
    void SetWindowOrg(QPointF origin) { dc.windowOrg = origin; }
    void SetWindowExt(QPointF extent);
    void SetViewportOrg(QPointF origin) { dc.viewportOrg = origin; }
    void SetViewportExt(QPointF extent);
    void ScaleWindowExt(int xNum, int xDenom, int yNum, int yDenom);
    void ScaleViewportExt(int xNum, int xDenom, int yNum, int yDenom);
    // Logical units to output pixels, world transform included.
    QTransform LogicalToOutput() const;
    // Device units (the page after mapping) to output pixels.
    const QTransform& DeviceToOutput() const { return deviceToOutput_; }

    // Clipping, rectangles in logical units.
    void IntersectClipRect(const QRectF& rect);
    void ExcludeClipRect(const QRectF& rect);
    void CombineClip(const QPainterPath& outputArea, int mode);
    void ResetClip();

    // Path bracket (EMF BeginPath .. EndPath).
    void BeginPath();
    void EndPath() { pathOpen_ = false; }
    void AbortPath();
    void CloseFigure();
    // Draws the path made by the bracket, then forgets it.
    void DrawPath(bool fill, bool stroke);
    void SelectClipPath(int mode);

    // Drawing, coordinates in logical units. While a path bracket is open the
    // shapes go into the path instead.
    void MoveTo(QPointF point);
    void LineTo(QPointF point);
    void Polyline(std::span<const QPointF> points);
    void PolylineTo(std::span<const QPointF> points);
    void PolyBezier(std::span<const QPointF> points);
    void PolyBezierTo(std::span<const QPointF> points);
    void Polygons(std::span<const std::vector<QPointF>> polygons);
    void Rectangle(const QRectF& rect);
    void RoundRect(const QRectF& rect, QSizeF corner);
    void Ellipse(const QRectF& rect);
    enum class ArcKind { Arc, Chord, Pie, ArcTo };
    void ArcShape(ArcKind kind, const QRectF& box, QPointF start, QPointF end);
    void AngleArc(QPointF center, double radius, double startDegrees, double sweepDegrees);
    void SetPixel(QPointF point, QColor color);
    // Fills a region given in output pixels with a brush.
    void FillOutputArea(const QPainterPath& area, const Brush& brush);

    // Text. dx: advances in logical units, one per character (may be empty).
    void TextOut(QPointF reference, const QString& text, std::span<const double> dx,
                 uint32_t options, std::optional<QRectF> rect);

    // Bitmaps and raster operations without a source (PatBlt).
    void DrawDib(const DibDraw& draw);
    void PatBlt(const QRectF& rect, uint32_t rasterOperation);

private:
    QPainterPath RectPath(const QRectF& rect) const;
    void DrawShape(const QPainterPath& path, bool fill, bool stroke);
    void ApplyPen(QPainter& painter) const;
    QBrush MakeBrush(const Brush& brush) const;
    void ApplyClip();
    QPointF ArcPoint(const QRectF& box, double degrees) const;
    double ArcAngle(const QRectF& box, QPointF point) const;
    void AppendArc(QPainterPath& path, const QRectF& box, QPointF start, QPointF end,
                   bool connect) const;

    QImage& target_;
    QPainter painter_;
    QTransform deviceToOutput_;
    QPointF deviceDpi_;
    std::map<uint32_t, GdiObject> objects_; // only the slots in use
    // One bit per slot, set while the slot is in use; words before
    // firstWordWithRoom_ are full.
    std::vector<uint64_t> usedSlots_;
    size_t firstWordWithRoom_ = 0;
    void MarkSlot(uint32_t index, bool used);
    size_t objectCapacity_ = 0;
    std::vector<DeviceContext> saved_;
    bool pathOpen_ = false;
    QPainterPath path_;
};

// Text in a single-byte Windows code page: code page 1252, the one files
// without a matching font character set use.
QString DecodeAnsiText(std::span<const uint8_t> bytes);

// Device-independent bitmaps. A damaged DIB (sizes beyond the bytes that
// hold it) fails the file; one in a form this player does not decode (RLE,
// JPEG, PNG, palette indices) is skipped.
enum class DibStatus { Ok, Unsupported, Damaged };
struct DecodedDib {
    DibStatus status = DibStatus::Damaged;
    QImage image; // Format_RGB32, top-down
    bool bottomUp = true;
};
// info: the BITMAPINFO (header and colour table); bits: the pixel rows.
DecodedDib DecodeDib(std::span<const uint8_t> info, std::span<const uint8_t> bits, uint32_t usage);
// A DIB whose bits follow its colour table directly, as WMF records hold them.
DecodedDib DecodePackedDib(std::span<const uint8_t> packed, uint32_t usage);

// The brush of a DIB pattern record: the pattern, or a grey stand-in for a
// DIB in a form DecodeDib skips. Not for a damaged DIB.
Brush PatternBrush(const DecodedDib& dib);

// Draws dib as draw (image left empty) places it. False for a damaged DIB,
// which fails the record; an unsupported one is skipped. Where
// sourceRowsFromBottom, the source rows of a bottom-up DIB count from its last
// row.
bool DrawDecodedDib(Canvas& canvas, const DecodedDib& dib, DibDraw draw, bool sourceRowsFromBottom);

// Whether a rectangle or transform in output pixels is finite and small
// enough to draw: shapes beyond it are skipped, since no picture of the
// allowed size needs them and the rasteriser's fixed-point arithmetic does
// not like coordinates of that size.
bool SaneRect(const QRectF& rect);
bool SaneTransform(const QTransform& t);

// Ends a record loop that cannot continue. The players return these.
enum class PlayResult { Ok, Damaged };

PlayResult PlayWmfRecords(std::span<const uint8_t> records, Canvas& canvas);
PlayResult PlayEmfRecords(std::span<const uint8_t> file, Canvas& canvas);

} // namespace metafile
