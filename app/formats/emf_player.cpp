// EMF records played onto the canvas. Each record is a 32-bit type, a 32-bit
// size in bytes (a multiple of 4, header included) and its parameters, mostly
// 32-bit and in reading order.
#include "formats/metafile_state.h"

#include <cmath>

namespace metafile {

namespace {

// Record type codes, taken from the first 32-bit word of each record. Codes that are not listed,
// and EMR_HEADER, which has no case in Play, are skipped as unknown. Each 16-bit point variant
// sits a fixed 83 above its 32-bit counterpart (EMR_POLYBEZIER16 85 − EMR_POLYBEZIER 2), and
// Points relies on that gap to fold the two sets together.
enum EmfType : uint32_t {
    EMR_HEADER = 1,
    EMR_POLYBEZIER = 2,
    EMR_POLYGON = 3,
    EMR_POLYLINE = 4,
    EMR_POLYBEZIERTO = 5,
    EMR_POLYLINETO = 6,
    EMR_POLYPOLYLINE = 7,
    EMR_POLYPOLYGON = 8,
    EMR_SETWINDOWEXTEX = 9,
    EMR_SETWINDOWORGEX = 10,
    EMR_SETVIEWPORTEXTEX = 11,
    EMR_SETVIEWPORTORGEX = 12,
    EMR_EOF = 14,
    EMR_SETPIXELV = 15,
    EMR_SETMAPMODE = 17,
    EMR_SETBKMODE = 18,
    EMR_SETPOLYFILLMODE = 19,
    EMR_SETTEXTALIGN = 22,
    EMR_SETTEXTCOLOR = 24,
    EMR_SETBKCOLOR = 25,
    EMR_MOVETOEX = 27,
    EMR_EXCLUDECLIPRECT = 29,
    EMR_INTERSECTCLIPRECT = 30,
    EMR_SCALEVIEWPORTEXTEX = 31,
    EMR_SCALEWINDOWEXTEX = 32,
    EMR_SAVEDC = 33,
    EMR_RESTOREDC = 34,
    EMR_SETWORLDTRANSFORM = 35,
    EMR_MODIFYWORLDTRANSFORM = 36,
    EMR_SELECTOBJECT = 37,
    EMR_CREATEPEN = 38,
    EMR_CREATEBRUSHINDIRECT = 39,
    EMR_DELETEOBJECT = 40,
    EMR_ANGLEARC = 41,
    EMR_ELLIPSE = 42,
    EMR_RECTANGLE = 43,
    EMR_ROUNDRECT = 44,
    EMR_ARC = 45,
    EMR_CHORD = 46,
    EMR_PIE = 47,
    EMR_CREATEPALETTE = 49,
    EMR_LINETO = 54,
    EMR_ARCTO = 55,
    EMR_SETARCDIRECTION = 57,
    EMR_BEGINPATH = 59,
    EMR_ENDPATH = 60,
    EMR_CLOSEFIGURE = 61,
    EMR_FILLPATH = 62,
    EMR_STROKEANDFILLPATH = 63,
    EMR_STROKEPATH = 64,
    EMR_SELECTCLIPPATH = 67,
    EMR_ABORTPATH = 68,
    EMR_FILLRGN = 71,
    EMR_PAINTRGN = 74,
    EMR_EXTSELECTCLIPRGN = 75,
    EMR_BITBLT = 76,
    EMR_STRETCHBLT = 77,
    EMR_SETDIBITSTODEVICE = 80,
    EMR_STRETCHDIBITS = 81,
    EMR_EXTCREATEFONTINDIRECTW = 82,
    EMR_EXTTEXTOUTA = 83,
    EMR_EXTTEXTOUTW = 84,
    EMR_POLYBEZIER16 = 85,
    EMR_POLYGON16 = 86,
    EMR_POLYLINE16 = 87,
    EMR_POLYBEZIERTO16 = 88,
    EMR_POLYLINETO16 = 89,
    EMR_POLYPOLYLINE16 = 90,
    EMR_POLYPOLYGON16 = 91,
    EMR_CREATEMONOBRUSH = 93,
    EMR_CREATEDIBPATTERNBRUSHPT = 94,
    EMR_EXTCREATEPEN = 95,
};

// The type and size words that open every record. Parameters therefore start at offset 8, and
// every offset below counts from the start of the record, header included.
constexpr size_t RecordHeader = 8;

// Turns one record at a time into calls on the Canvas. Apart from the canvas reference it keeps no
// state, so the device context, object table, current path and clip all live in the Canvas and
// carry over from record to record.
class EmfPlayer {
public:
    // Only a reference is kept, so the canvas must outlive the player.
    explicit EmfPlayer(Canvas& canvas) : canvas_(canvas) {}

    // False: the record is damaged.
    bool Play(uint32_t type, RecordReader& r, bool& end);

private:
    // Handles records that carry a single point list, in 32-bit or 16-bit form.
    bool Points(uint32_t type, RecordReader& r);
    // Handles records that carry a list of point counts followed by all the points.
    bool PolyPoints(uint32_t type, RecordReader& r);
    bool Text(uint32_t type, RecordReader& r);
    bool Bitmap(uint32_t type, RecordReader& r);
    bool DibBrush(RecordReader& r);
    // Parses a region block of `size` bytes at offset `at` into a path in device units. Returns
    // nullopt when the block is damaged.
    std::optional<QPainterPath> RegionData(RecordReader& r, size_t at, size_t size);

    // Reads the four signed values as two corners (left, top, right, bottom), not as an origin and
    // a size. A rectangle stored with right < left comes out unnormalised.
    QRectF Rect(RecordReader& r, size_t at) {
        return QRectF(QPointF(r.i32(at), r.i32(at + 4)), QPointF(r.i32(at + 8), r.i32(at + 12)));
    }
    QPointF Point(RecordReader& r, size_t at) { return QPointF(r.i32(at), r.i32(at + 4)); }
    // Reads six floats in QTransform constructor order: m11, m12, m21, m22, dx, dy. A read past
    // the record end still marks r as failed, and callers check that separately from the nullopt
    // result.
    std::optional<QTransform> Xform(RecordReader& r, size_t at) {
        const QTransform t(r.f32(at), r.f32(at + 4), r.f32(at + 8), r.f32(at + 12), r.f32(at + 16),
                           r.f32(at + 20));
        const bool finite = std::isfinite(t.m11()) && std::isfinite(t.m12()) &&
                            std::isfinite(t.m21()) && std::isfinite(t.m22()) &&
                            std::isfinite(t.dx()) && std::isfinite(t.dy());
        // A NaN or infinite entry, or a singular matrix such as one with m11 = m12 = 0, yields
        // nullopt, so callers leave the world transform as it was.
        if (!finite || !t.isInvertible())
            return std::nullopt;
        return t;
    }

    Canvas& canvas_;
};

// Returns false only for a damaged record. An unknown type falls through to the default case and
// counts as played. `end` is set only by EMR_EOF.
bool EmfPlayer::Play(uint32_t type, RecordReader& r, bool& end) {
    Canvas& c = canvas_;
    DeviceContext& dc = c.dc;
    switch (type) {
    // Stops playback with success. Bytes after this record are never read.
    case EMR_EOF:
        end = true;
        return true;
    case EMR_POLYBEZIER:
    case EMR_POLYGON:
    case EMR_POLYLINE:
    case EMR_POLYBEZIERTO:
    case EMR_POLYLINETO:
    case EMR_POLYBEZIER16:
    case EMR_POLYGON16:
    case EMR_POLYLINE16:
    case EMR_POLYBEZIERTO16:
    case EMR_POLYLINETO16:
        return Points(type, r);
    case EMR_POLYPOLYLINE:
    case EMR_POLYPOLYGON:
    case EMR_POLYPOLYLINE16:
    case EMR_POLYPOLYGON16:
        return PolyPoints(type, r);
    // The point at offset 8 holds cx, cy for the extent records and x, y for the origin records.
    case EMR_SETWINDOWEXTEX:
        c.SetWindowExt(Point(r, 8));
        break;
    case EMR_SETWINDOWORGEX:
        c.SetWindowOrg(Point(r, 8));
        break;
    case EMR_SETVIEWPORTEXTEX:
        c.SetViewportExt(Point(r, 8));
        break;
    case EMR_SETVIEWPORTORGEX:
        c.SetViewportOrg(Point(r, 8));
        break;
    case EMR_SCALEVIEWPORTEXTEX:
    case EMR_SCALEWINDOWEXTEX: {
        // The four signed values are read in the order they are stored and passed on unchanged.
        const int32_t xNum = r.i32(8), xDenom = r.i32(12), yNum = r.i32(16), yDenom = r.i32(20);
        if (type == EMR_SCALEWINDOWEXTEX)
            c.ScaleWindowExt(xNum, xDenom, yNum, yDenom);
        else
            c.ScaleViewportExt(xNum, xDenom, yNum, yDenom);
        break;
    }
    case EMR_SETPIXELV: {
        const QPointF at = Point(r, 8);
        const QColor color = ColorFromRef(r.u32(16));
        // The pixel is drawn only when both the point and the COLORREF at 16 were inside the
        // record.
        if (r.ok())
            c.SetPixel(at, color);
        break;
    }
    case EMR_SETMAPMODE:
        c.SetMapMode(static_cast<int>(r.u32(8)));
        break;
    case EMR_SETBKMODE:
        // A value of 2 selects an opaque background; every other value selects a transparent one.
        dc.opaqueBackground = r.u32(8) == 2;
        break;
    case EMR_SETPOLYFILLMODE:
        // A value of 2 selects winding fill; every other value selects odd-even fill.
        dc.fillRule = r.u32(8) == 2 ? Qt::WindingFill : Qt::OddEvenFill;
        break;
    case EMR_SETTEXTALIGN:
        // Kept as the raw flag word for TextOut to interpret.
        dc.textAlign = r.u32(8);
        break;
    case EMR_SETTEXTCOLOR:
        dc.textColor = ColorFromRef(r.u32(8));
        break;
    case EMR_SETBKCOLOR:
        dc.backgroundColor = ColorFromRef(r.u32(8));
        break;
    case EMR_MOVETOEX: {
        const QPointF to = Point(r, 8);
        // When the point lies outside the record, nothing is drawn and the final r.ok() reports
        // the record as damaged.
        if (r.ok())
            c.MoveTo(to);
        break;
    }
    case EMR_LINETO: {
        const QPointF to = Point(r, 8);
        if (r.ok())
            c.LineTo(to);
        break;
    }
    case EMR_EXCLUDECLIPRECT:
    case EMR_INTERSECTCLIPRECT: {
        const QRectF rect = Rect(r, 8);
        // The clip is left untouched when the rectangle cannot be read.
        if (!r.ok())
            return false;
        if (type == EMR_INTERSECTCLIPRECT)
            c.IntersectClipRect(rect);
        else
            c.ExcludeClipRect(rect);
        break;
    }
    case EMR_ELLIPSE:
    case EMR_RECTANGLE: {
        const QRectF rect = Rect(r, 8);
        if (!r.ok())
            return false;
        if (type == EMR_ELLIPSE)
            c.Ellipse(rect);
        else
            c.Rectangle(rect);
        break;
    }
    case EMR_SAVEDC:
        c.SaveDC();
        break;
    case EMR_RESTOREDC:
        c.RestoreDC(r.i32(8));
        break;
    case EMR_SETWORLDTRANSFORM: {
        const auto t = Xform(r, 8);
        if (!r.ok())
            return false;
        // A non-finite or singular matrix is ignored, yet the record still counts as valid.
        if (t)
            dc.world = *t;
        break;
    }
    case EMR_MODIFYWORLDTRANSFORM: {
        const auto t = Xform(r, 8);
        // The mode follows directly after the 24-byte matrix that starts at 8.
        const uint32_t mode = r.u32(32);
        if (!r.ok())
            return false;
        // Mode 1 resets even when the matrix was rejected. Modes 2 to 4 need a valid matrix, and
        // any other mode changes nothing. Under Qt's row-vector convention, mode 3 applies the
        // current transform first and then the new one.
        if (mode == 1) // MWT_IDENTITY
            dc.world = QTransform();
        else if (t && mode == 2) // MWT_LEFTMULTIPLY: the new transform applies first
            dc.world = *t * dc.world;
        else if (t && mode == 3) // MWT_RIGHTMULTIPLY
            dc.world = dc.world * *t;
        else if (t && mode == 4) // MWT_SET
            dc.world = *t;
        break;
    }
    case EMR_SELECTOBJECT:
    case EMR_DELETEOBJECT: {
        const uint32_t index = r.u32(8);
        if (!r.ok())
            return false;
        // An index the canvas refuses makes the whole record count as damaged.
        return type == EMR_SELECTOBJECT ? c.SelectObject(index) : c.DeleteObject(index);
    }
    case EMR_CREATEPEN: { // ihPen, style, width (x, y), colour
        const uint32_t index = r.u32(8);
        // Only the x part of the width point (at 16) is used; its y part at 20 is skipped.
        const Pen pen = PenFromStyle(r.u32(12), r.i32(16), r.u32(24));
        if (!r.ok() || !c.SetObject(index, pen))
            return false;
        break;
    }
    case EMR_EXTCREATEPEN: { // ihPen, offBmi, cbBmi, offBits, cbBits, style, width, brush style,
                             // colour, hatch
        const uint32_t index = r.u32(8);
        // Offsets 12 to 27 hold the pattern bitmap fields, which this pen ignores.
        const uint32_t style = r.u32(28);
        const uint32_t width = r.u32(32);
        const uint32_t brushStyle = r.u32(36);
        const uint32_t color = r.u32(40);
        if (!r.ok())
            return false;
        // A width that would not fit a signed 32-bit value becomes 0. Brush style 1 makes the
        // whole pen null.
        Pen pen = PenFromStyle(style, width > 0x7FFFFFFF ? 0 : width, color);
        if (brushStyle == 1)
            pen.null = true;
        // A cosmetic pen (type bits 0) is one device pixel wide.
        if ((style & 0x000F0000) == 0)
            pen.width = 0;
        if (!c.SetObject(index, pen))
            return false;
        break;
    }
    case EMR_CREATEBRUSHINDIRECT: {
        const uint32_t index = r.u32(8);
        // Reads style, colour and hatch at 12, 16 and 20.
        const Brush brush = BrushFromStyle(r.u32(12), r.u32(16), r.u32(20));
        if (!r.ok() || !c.SetObject(index, brush))
            return false;
        break;
    }
    case EMR_CREATEDIBPATTERNBRUSHPT:
    case EMR_CREATEMONOBRUSH:
        return DibBrush(r);
    case EMR_CREATEPALETTE: {
        const uint32_t index = r.u32(8);
        // The palette's contents are not read; an empty Palette only fills the slot at that index.
        if (!r.ok() || !c.SetObject(index, Palette{}))
            return false;
        break;
    }
    case EMR_EXTCREATEFONTINDIRECTW: {
        const uint32_t index = r.u32(8);
        // The LOGFONT starts at 12 and is read in its EMF form.
        const Font font = FontFromLog(r, 12, LogFontForm::Emf);
        if (!r.ok() || !c.SetObject(index, font))
            return false;
        break;
    }
    case EMR_ROUNDRECT: {
        const QRectF rect = Rect(r, 8);
        // The corner ellipse width and height follow the 16-byte rectangle.
        const QSizeF corner(r.i32(24), r.i32(28));
        if (!r.ok())
            return false;
        c.RoundRect(rect, corner);
        break;
    }
    case EMR_ARC:
    case EMR_CHORD:
    case EMR_PIE:
    case EMR_ARCTO: {
        const QRectF box = Rect(r, 8);
        // The radial start and end points follow the bounding box. Only the record type chooses
        // the kind.
        const QPointF start = Point(r, 24);
        const QPointF endPoint = Point(r, 32);
        if (!r.ok())
            return false;
        const auto kind = type == EMR_ARC     ? Canvas::ArcKind::Arc
                          : type == EMR_CHORD ? Canvas::ArcKind::Chord
                          : type == EMR_PIE   ? Canvas::ArcKind::Pie
                                              : Canvas::ArcKind::ArcTo;
        c.ArcShape(kind, box, start, endPoint);
        break;
    }
    case EMR_ANGLEARC: {
        const QPointF center = Point(r, 8);
        // The radius is unsigned; the start and sweep angles are floats.
        const double radius = r.u32(16);
        const double start = r.f32(20);
        const double sweep = r.f32(24);
        if (!r.ok())
            return false;
        c.AngleArc(center, radius, start, sweep);
        break;
    }
    case EMR_SETARCDIRECTION:
        // A value of 2 makes arcs run clockwise; every other value makes them run
        // counter-clockwise.
        dc.clockwiseArcs = r.u32(8) == 2;
        break;
    case EMR_BEGINPATH:
        c.BeginPath();
        break;
    case EMR_ENDPATH:
        c.EndPath();
        break;
    case EMR_CLOSEFIGURE:
        c.CloseFigure();
        break;
    case EMR_ABORTPATH:
        c.AbortPath();
        break;
    case EMR_FILLPATH:
        // The arguments are (fill, stroke).
        c.DrawPath(true, false);
        break;
    case EMR_STROKEPATH:
        c.DrawPath(false, true);
        break;
    case EMR_STROKEANDFILLPATH:
        c.DrawPath(true, true);
        break;
    case EMR_SELECTCLIPPATH:
        c.SelectClipPath(static_cast<int>(r.u32(8)));
        break;
    case EMR_EXTSELECTCLIPRGN: { // cbRgnData, mode, RGNDATA
        const uint32_t size = r.u32(8);
        const int mode = static_cast<int>(r.u32(12));
        if (!r.ok())
            return false;
        // A size under 32 cannot hold a region header. With RGN_COPY this resets the clip; with
        // any other mode the record goes on to RegionData, which rejects it. For example, size 0
        // with RGN_COPY resets the clip and succeeds.
        if (mode == RGN_COPY && size < 32) {
            c.ResetClip(); // no region: back to the whole page
            break;
        }
        const auto area = RegionData(r, 16, size);
        if (!area)
            return false;
        // Region rectangles are in device units, so they are mapped to output space before they
        // are combined with the clip.
        c.CombineClip(c.DeviceToOutput().map(*area), mode);
        break;
    }
    case EMR_FILLRGN:
    // Both records keep the bounds at 8 to 23 and the region size at 24. FillRgn adds a brush
    // index at 28, so its region starts at 32; PaintRgn uses the selected brush and reads its
    // region from 28.
    case EMR_PAINTRGN: { // bounds, cbRgnData, [ihBrush], RGNDATA
        const uint32_t size = r.u32(24);
        Brush brush = dc.brush;
        size_t at = 28;
        if (type == EMR_FILLRGN) {
            const GdiObject* object = c.Object(r.u32(28));
            if (!r.ok() || !object)
                return false;
            // When the object at the index is not a brush, the selected brush is used instead.
            if (const auto* b = std::get_if<Brush>(object))
                brush = *b;
            at = 32;
        }
        // For PaintRgn this is the first check of the read at 24.
        if (!r.ok())
            return false;
        const auto area = RegionData(r, at, size);
        if (!area)
            return false;
        c.FillOutputArea(c.DeviceToOutput().map(*area), brush);
        break;
    }
    case EMR_EXTTEXTOUTA:
    case EMR_EXTTEXTOUTW:
        return Text(type, r);
    case EMR_BITBLT:
    case EMR_STRETCHBLT:
    case EMR_STRETCHDIBITS:
    case EMR_SETDIBITSTODEVICE:
        return Bitmap(type, r);
    default:
        break; // skipped by its size
    }
    // Reports whether every read made by the case stayed inside the record.
    return r.ok();
}

// Layout: bounds at 8, count at 24, points from 28, each two int32 or, in the 16-bit variants, two
// int16. The whole array is checked with has() before the loop reads it; for example,
// EMR_POLYLINE16 with count 3 needs 12 bytes from 28.
bool EmfPlayer::Points(uint32_t type, RecordReader& r) {
    const bool small = type >= EMR_POLYBEZIER16;
    const uint32_t count = r.u32(24);
    const size_t pointSize = small ? 4 : 8;
    if (!r.ok() || !r.has(28, size_t(count) * pointSize))
        return false;
    std::vector<QPointF> points;
    points.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        const size_t at = 28 + i * pointSize;
        points.push_back(small ? QPointF(r.i16(at), r.i16(at + 2)) : Point(r, at));
    }
    Canvas& c = canvas_;
    // Folds the 16-bit codes onto their 32-bit twins, for example EMR_POLYGON16 86 − 83 = 3 =
    // EMR_POLYGON.
    switch (small ? type - (EMR_POLYBEZIER16 - EMR_POLYBEZIER) : type) {
    case EMR_POLYBEZIER:
        c.PolyBezier(points);
        break;
    case EMR_POLYGON:
        // Polygons takes a list of polygons, so the single list is wrapped in a one-element span.
        c.Polygons(std::span(&points, 1));
        break;
    case EMR_POLYLINE:
        c.Polyline(points);
        break;
    case EMR_POLYBEZIERTO:
        c.PolyBezierTo(points);
        break;
    case EMR_POLYLINETO:
        c.PolylineTo(points);
        break;
    default:
        break;
    }
    return true;
}

// Layout: bounds, polygon count at 24, total points at 28, per-polygon counts from 32, then all
// points. Both arrays are checked before reading. Each count must fit in the points still left, so
// counts {3, 4} with total 5 fail at the second count (4 > 5 − 3). Points beyond the sum of the
// counts are ignored.
bool EmfPlayer::PolyPoints(uint32_t type, RecordReader& r) {
    const bool small = type >= EMR_POLYPOLYLINE16;
    const uint32_t polygonCount = r.u32(24);
    const uint32_t total = r.u32(28);
    const size_t pointSize = small ? 4 : 8;
    if (!r.ok() || !r.has(32, size_t(polygonCount) * 4))
        return false;
    const size_t pointsAt = 32 + size_t(polygonCount) * 4;
    if (!r.has(pointsAt, size_t(total) * pointSize))
        return false;
    std::vector<std::vector<QPointF>> polygons(polygonCount);
    size_t next = 0;
    for (uint32_t i = 0; i < polygonCount; ++i) {
        const uint32_t count = r.u32(32 + 4 * size_t(i));
        if (count > total - next)
            return false;
        polygons[i].reserve(count);
        for (uint32_t k = 0; k < count; ++k, ++next) {
            const size_t at = pointsAt + next * pointSize;
            polygons[i].push_back(small ? QPointF(r.i16(at), r.i16(at + 2)) : Point(r, at));
        }
    }
    // Polygons go to the canvas in one call; polylines go one call each.
    if (type == EMR_POLYPOLYGON || type == EMR_POLYPOLYGON16) {
        canvas_.Polygons(polygons);
    } else {
        for (const auto& line : polygons)
            canvas_.Polyline(line);
    }
    return r.ok();
}

// The count is read at at + 8, and rectangles of 16 bytes start at at + headerSize. The type and
// buffer-size fields are not checked. The product is taken in 64 bits; with size 64 and header 32,
// at most two rectangles pass.
std::optional<QPainterPath> EmfPlayer::RegionData(RecordReader& r, size_t at, size_t size) {
    // RGNDATAHEADER: size (32), type (1), rectangle count, buffer size, bounds.
    const uint32_t headerSize = r.u32(at);
    const uint32_t count = r.u32(at + 8);
    if (!r.ok() || headerSize < 32 || size < headerSize || !r.has(at, size) ||
        uint64_t(count) * 16 > size - headerSize)
        return std::nullopt;
    QPainterPath area;
    for (uint32_t i = 0; i < count; ++i)
        area.addRect(Rect(r, at + headerSize + 16 * size_t(i)).normalized());
    return area;
}

bool EmfPlayer::Text(uint32_t type, RecordReader& r) {
    // bounds, graphics mode, x scale, y scale, then EMRTEXT: reference,
    // count, offString, options, rectangle, offDx.
    const QPointF reference = Point(r, 36);
    const uint32_t count = r.u32(44);
    // The string offset and the dx offset count from the start of the record.
    const uint32_t stringOffset = r.u32(48);
    const uint32_t options = r.u32(52);
    const QRectF rect = Rect(r, 56);
    const uint32_t dxOffset = r.u32(72);
    if (!r.ok())
        return false;
    const size_t unit = type == EMR_EXTTEXTOUTW ? 2 : 1;
    // Count is in characters, so the W variant needs 2 bytes each; for example, 5 characters need
    // 10 bytes. An out-of-range span fails the reader.
    const std::span<const uint8_t> bytes = r.span(stringOffset, size_t(count) * unit);
    if (!r.ok())
        return false;
    QString text;
    if (unit == 2) {
        text.reserve(count);
        for (size_t i = 0; i < count; ++i)
            text.append(QChar(static_cast<char16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8)));
    } else {
        text = DecodeAnsiText(bytes);
    }
    std::vector<double> dx;
    const size_t stride = (options & ETO_PDY) ? 8 : 4;
    // A zero count, a zero offset or an array too short for the record gives no spacing at all,
    // and the text is still drawn.
    if (count > 0 && dxOffset != 0 && r.has(dxOffset, size_t(count) * stride)) {
        dx.reserve(count);
        // With ETO_PDY each entry is an x, y pair, and only x is kept: count 3 reads at dxOffset +
        // 0, + 8 and + 16.
        for (size_t i = 0; i < count; ++i)
            dx.push_back(r.i32(dxOffset + i * stride));
    }
    std::optional<QRectF> clipRect;
    // The rectangle is passed only when ETO_OPAQUE or ETO_CLIPPED is set and the rectangle is not
    // empty.
    if ((options & (ETO_OPAQUE | ETO_CLIPPED)) && !rect.isEmpty())
        clipRect = rect;
    canvas_.TextOut(reference, text, dx, options, clipRect);
    return true;
}

// Serves both brush records, which share this layout. `usage` goes to DecodeDib unchanged. Only a
// Damaged status rejects the record; any other status still stores a brush.
bool EmfPlayer::DibBrush(RecordReader& r) {
    // ihBrush, usage, offBmi, cbBmi, offBits, cbBits
    const uint32_t index = r.u32(8);
    const uint32_t usage = r.u32(12);
    const uint32_t bmiOffset = r.u32(16), bmiSize = r.u32(20);
    const uint32_t bitsOffset = r.u32(24), bitsSize = r.u32(28);
    if (!r.ok())
        return false;
    const auto info = r.span(bmiOffset, bmiSize);
    const auto bits = r.span(bitsOffset, bitsSize);
    if (!r.ok())
        return false;
    const DecodedDib dib = DecodeDib(info, bits, usage);
    if (dib.status == DibStatus::Damaged)
        return false;
    return canvas_.SetObject(index, PatternBrush(dib));
}

// Fills a DibDraw from one of two layouts and draws the decoded bitmap. A record with no bitmap
// data takes its own path in each branch.
bool EmfPlayer::Bitmap(uint32_t type, RecordReader& r) {
    DibDraw draw;
    uint32_t bmiOffset = 0, bmiSize = 0, bitsOffset = 0, bitsSize = 0, usage = 0;
    if (type == EMR_BITBLT || type == EMR_STRETCHBLT) {
        // bounds, xDest, yDest, cxDest, cyDest, rop, xSrc, ySrc, xform,
        // background, usage, offBmi, cbBmi, offBits, cbBits, [cxSrc, cySrc]
        draw.destination = QRectF(r.i32(24), r.i32(28), r.i32(32), r.i32(36));
        draw.rasterOperation = r.u32(40);
        const double xSrc = r.i32(44), ySrc = r.i32(48);
        // The transform at 52 to 75 and the background colour at 76 are not read.
        usage = r.u32(80);
        bmiOffset = r.u32(84);
        bmiSize = r.u32(88);
        bitsOffset = r.u32(92);
        bitsSize = r.u32(96);
        if (type == EMR_STRETCHBLT)
            draw.source = QRectF(xSrc, ySrc, r.i32(100), r.i32(104));
        else
            draw.source = QRectF(xSrc, ySrc, draw.destination.width(), draw.destination.height());
        if (!r.ok())
            return false;
        // With no bitmap, the record is a pattern fill: the raster operation is applied to the
        // destination through PatBlt.
        if (bmiSize == 0 || bitsSize == 0) {
            canvas_.PatBlt(draw.destination, draw.rasterOperation);
            return true;
        }
    } else {
        // bounds, xDest, yDest, xSrc, ySrc, cxSrc, cySrc, offBmi, cbBmi,
        // offBits, cbBits, usage, then rop, cxDest, cyDest (StretchDIBits)
        // or start scan and scan count (SetDIBitsToDevice)
        const QPointF destination = Point(r, 24);
        draw.source = QRectF(r.i32(32), r.i32(36), r.i32(40), r.i32(44));
        bmiOffset = r.u32(48);
        bmiSize = r.u32(52);
        bitsOffset = r.u32(56);
        bitsSize = r.u32(60);
        usage = r.u32(64);
        if (type == EMR_STRETCHDIBITS) {
            draw.rasterOperation = r.u32(68);
            draw.destination = QRectF(destination, QSizeF(r.i32(72), r.i32(76)));
        } else {
            // For SetDIBitsToDevice, the destination takes the source size and the raster
            // operation keeps DibDraw's default. The start scan and scan count are not read.
            draw.destination = QRectF(destination, draw.source.size());
        }
        if (!r.ok())
            return false;
        // A DIB record without bitmap data draws nothing and still succeeds.
        if (bmiSize == 0 || bitsSize == 0)
            return true;
    }
    const auto info = r.span(bmiOffset, bmiSize);
    const auto bits = r.span(bitsOffset, bitsSize);
    if (!r.ok())
        return false;
    // BitBlt and StretchBlt bitmaps live in the device context of the source,
    // their rows counted from the top; their destinations are in logical units
    // like every other shape.
    const bool sourceRowsFromBottom = type != EMR_BITBLT && type != EMR_STRETCHBLT;
    return DrawDecodedDib(canvas_, DecodeDib(info, bits, usage), draw, sourceRowsFromBottom);
}

} // namespace

// Walks the records in order. Each record needs a size of at least 8, a multiple of 4, and no
// larger than the bytes left; for example, 4 trailing bytes make the file Damaged. Playback ends
// Ok at EMR_EOF or exactly at the end of the data.
PlayResult PlayEmfRecords(std::span<const uint8_t> file, Canvas& canvas) {
    EmfPlayer player(canvas);
    size_t at = 0;
    bool first = true;
    while (at < file.size()) {
        if (file.size() - at < RecordHeader)
            return PlayResult::Damaged;
        RecordReader header(file.subspan(at, RecordHeader));
        const uint32_t type = header.u32(0);
        const uint32_t size = header.u32(4);
        if (size < RecordHeader || size % 4 != 0 || size > file.size() - at)
            return PlayResult::Damaged;
        // Each reader covers only its own record, so reads past the record's end fail instead of
        // running into the next record.
        RecordReader record(file.subspan(at, size));
        if (first) {
            // The first record is skipped whatever its type is.
            first = false; // the header record, read by the caller
        } else {
            bool end = false;
            if (!player.Play(type, record, end))
                return PlayResult::Damaged;
            if (end)
                return PlayResult::Ok;
        }
        at += size;
    }
    return PlayResult::Ok;
}

} // namespace metafile
