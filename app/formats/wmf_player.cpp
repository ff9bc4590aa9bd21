// WMF records played onto the canvas. Each record is a 32-bit size in 16-bit
// words, a 16-bit function number and its parameters, most of them 16-bit and
// stored in reverse order (y before x, bottom-right before top-left).
#include "formats/metafile_state.h"

namespace metafile {

namespace {

// Function numbers compared with each record's 16-bit function field; Play() skips any value it
// has no case for.
enum WmfFunction : uint16_t {
    META_EOF = 0x0000,
    META_REALIZEPALETTE = 0x0035,
    META_SETPALENTRIES = 0x0037,
    META_SETBKMODE = 0x0102,
    META_SETMAPMODE = 0x0103,
    META_SETROP2 = 0x0104,
    META_SETRELABS = 0x0105,
    META_SETPOLYFILLMODE = 0x0106,
    META_SETSTRETCHBLTMODE = 0x0107,
    META_SETTEXTCHAREXTRA = 0x0108,
    META_RESTOREDC = 0x0127,
    META_INVERTREGION = 0x012A,
    META_PAINTREGION = 0x012B,
    META_SELECTCLIPREGION = 0x012C,
    META_SELECTOBJECT = 0x012D,
    META_SETTEXTALIGN = 0x012E,
    META_DIBCREATEPATTERNBRUSH = 0x0142,
    META_DELETEOBJECT = 0x01F0,
    META_CREATEPATTERNBRUSH = 0x01F9,
    META_SETBKCOLOR = 0x0201,
    META_SETTEXTCOLOR = 0x0209,
    META_SETTEXTJUSTIFICATION = 0x020A,
    META_SETWINDOWORG = 0x020B,
    META_SETWINDOWEXT = 0x020C,
    META_SETVIEWPORTORG = 0x020D,
    META_SETVIEWPORTEXT = 0x020E,
    META_OFFSETWINDOWORG = 0x020F,
    META_OFFSETVIEWPORTORG = 0x0211,
    META_LINETO = 0x0213,
    META_MOVETO = 0x0214,
    META_OFFSETCLIPRGN = 0x0220,
    META_FILLREGION = 0x0228,
    META_SETMAPPERFLAGS = 0x0231,
    META_SELECTPALETTE = 0x0234,
    META_CREATEPENINDIRECT = 0x02FA,
    META_CREATEFONTINDIRECT = 0x02FB,
    META_CREATEBRUSHINDIRECT = 0x02FC,
    META_POLYGON = 0x0324,
    META_POLYLINE = 0x0325,
    META_SCALEWINDOWEXT = 0x0410,
    META_SCALEVIEWPORTEXT = 0x0412,
    META_EXCLUDECLIPRECT = 0x0415,
    META_INTERSECTCLIPRECT = 0x0416,
    META_ELLIPSE = 0x0418,
    META_RECTANGLE = 0x041B,
    META_SETPIXEL = 0x041F,
    META_FRAMEREGION = 0x0429,
    META_TEXTOUT = 0x0521,
    META_POLYPOLYGON = 0x0538,
    META_ROUNDRECT = 0x061C,
    META_PATBLT = 0x061D,
    META_ESCAPE = 0x0626,
    META_CREATEREGION = 0x06FF,
    META_ARC = 0x0817,
    META_PIE = 0x081A,
    META_CHORD = 0x0830,
    META_BITBLT = 0x0922,
    META_DIBBITBLT = 0x0940,
    META_EXTTEXTOUT = 0x0A32,
    META_STRETCHBLT = 0x0B23,
    META_DIBSTRETCHBLT = 0x0B41,
    META_SETDIBTODEV = 0x0D33,
    META_STRETCHDIB = 0x0F43,
    META_CREATEPALETTE = 0x00F7,
    META_SAVEDC = 0x001E,
};

// A 32-bit size and a 16-bit function number, six bytes in all.
constexpr size_t RecordHeader = 6;

// The parameters of one record, read as 16-bit words from the start.
class Params {
public:
    explicit Params(std::span<const uint8_t> bytes) : reader_(bytes) {}
    RecordReader& reader() { return reader_; }
    bool ok() const { return reader_.ok(); }
    size_t size() const { return reader_.size(); }
    // Word indices become byte offsets. Callers read every field first and test ok() once, because
    // a read past the record leaves ok() false.
    int16_t s(size_t word) { return reader_.i16(2 * word); }
    uint16_t u(size_t word) { return reader_.u16(2 * word); }
    uint32_t u32(size_t word) { return reader_.u32(2 * word); }
    // point(0) takes x from word 1 and y from word 0.
    QPointF point(size_t word) { return QPointF(s(word + 1), s(word)); } // y, x
    // Words 10, 20, 0, 5 give left 5, top 0, right 20, bottom 10.
    QRectF rect(size_t word) {                                           // bottom, right, top, left
        const double bottom = s(word);
        const double right = s(word + 1);
        const double top = s(word + 2);
        const double left = s(word + 3);
        return QRectF(QPointF(left, top), QPointF(right, bottom));
    }
    // A rectangle stored in reading order: left, top, right, bottom.
    QRectF forwardRect(size_t word) {
        const double left = s(word);
        const double top = s(word + 1);
        const double right = s(word + 2);
        const double bottom = s(word + 3);
        return QRectF(QPointF(left, top), QPointF(right, bottom));
    }
    // Points here are stored x before y, two words each. The bounds check runs before reserve(),
    // so a count read from the file cannot cause a large allocation for a short record.
    std::vector<QPointF> points(size_t word, size_t count) {
        std::vector<QPointF> result;
        if (!reader_.has(2 * word, 4 * count)) {
            s(word + 2 * count); // marks the record damaged
            return result;
        }
        result.reserve(count);
        for (size_t i = 0; i < count; ++i)
            result.emplace_back(s(word + 2 * i), s(word + 2 * i + 1));
        return result;
    }

private:
    RecordReader reader_;
};

// A WMF region: a bounding box and scans of horizontal bands, each a list of
// left-right pairs. Read into an area in logical units.
std::optional<Region> ReadRegion(Params& p) {
    RecordReader& r = p.reader();
    // Byte 14 holds the scan count and the first scan starts at byte 22.
    const uint16_t scanCount = r.u16(14);
    if (!r.ok())
        return std::nullopt;
    Region region;
    size_t at = 22;
    for (uint16_t scan = 0; scan < scanCount; ++scan) {
        const uint16_t count = r.u16(at);
        const int16_t top = r.i16(at + 2);
        const int16_t bottom = r.i16(at + 4);
        // Each scan is a count word, top, bottom, `count` values and a trailing copy of the count,
        // hence the extra 2 bytes. A count of 4 gives two pairs and a 16-byte scan.
        if (!r.ok() || !r.has(at + 6, size_t(count) * 2 + 2))
            return std::nullopt;
        // i + 1 < count drops a last value that has no partner when the count is odd.
        for (uint16_t i = 0; i + 1 < count; i += 2) {
            const int16_t left = r.i16(at + 6 + 2 * i);
            const int16_t right = r.i16(at + 8 + 2 * i);
            // normalized() keeps a pair with left and right swapped from adding nothing.
            region.area.addRect(QRectF(QPointF(left, top), QPointF(right, bottom)).normalized());
        }
        at += 6 + size_t(count) * 2 + 2;
    }
    // A region without scans takes its bounding box as its whole area.
    if (scanCount == 0) {
        const QRectF box = p.forwardRect(7);
        region.area.addRect(box.normalized());
    }
    return region;
}

class WmfPlayer {
public:
    // The player keeps no state of its own; the context, the object table and the clip all live in
    // the Canvas.
    explicit WmfPlayer(Canvas& canvas) : canvas_(canvas) {}

    // False: the record is damaged.
    bool Play(uint16_t function, Params& p, bool& end);

private:
    bool CreateObject(uint16_t function, Params& p);
    bool Blit(uint16_t function, Params& p);
    bool Text(Params& p, bool extended);
    bool SelectRegion(Params& p);

    Canvas& canvas_;
};

// Drawing cases check ok() before they draw, so a damaged record draws nothing; state-setting
// cases store what they read and leave the damage to the final ok(). A false return makes
// PlayWmfRecords stop with Damaged.
bool WmfPlayer::Play(uint16_t function, Params& p, bool& end) {
    Canvas& c = canvas_;
    DeviceContext& dc = c.dc;
    switch (function) {
    case META_EOF:
        // The end record stops playback; bytes after it are never read.
        end = true;
        return true;
    case META_SETBKCOLOR:
        dc.backgroundColor = ColorFromRef(p.u32(0));
        break;
    case META_SETBKMODE:
        // Mode 2 is opaque and every other value transparent.
        dc.opaqueBackground = p.u(0) == 2;
        break;
    case META_SETMAPMODE:
        c.SetMapMode(p.u(0));
        break;
    case META_SETPOLYFILLMODE:
        // 2 selects winding fill and every other value odd-even fill.
        dc.fillRule = p.u(0) == 2 ? Qt::WindingFill : Qt::OddEvenFill;
        break;
    case META_SETTEXTCOLOR:
        dc.textColor = ColorFromRef(p.u32(0));
        break;
    case META_SETTEXTALIGN:
        dc.textAlign = p.u(0);
        break;
    case META_SETWINDOWORG:
        c.SetWindowOrg(p.point(0));
        break;
    case META_SETWINDOWEXT:
        c.SetWindowExt(p.point(0));
        break;
    case META_SETVIEWPORTORG:
        c.SetViewportOrg(p.point(0));
        break;
    case META_SETVIEWPORTEXT:
        c.SetViewportExt(p.point(0));
        break;
    case META_OFFSETWINDOWORG:
        // The offset is added to the origin already in the context.
        c.SetWindowOrg(dc.windowOrg + p.point(0));
        break;
    case META_OFFSETVIEWPORTORG:
        c.SetViewportOrg(dc.viewportOrg + p.point(0));
        break;
    case META_SCALEWINDOWEXT: // yDenom, yNum, xDenom, xNum
        // Stored words are yDenom, yNum, xDenom, xNum, so they are passed in reverse to give x
        // numerator, x denominator, y numerator, y denominator.
        c.ScaleWindowExt(p.s(3), p.s(2), p.s(1), p.s(0));
        break;
    case META_SCALEVIEWPORTEXT:
        c.ScaleViewportExt(p.s(3), p.s(2), p.s(1), p.s(0));
        break;
    case META_SAVEDC:
        c.SaveDC();
        break;
    case META_RESTOREDC:
        // The saved-state index is passed signed, as stored.
        c.RestoreDC(p.s(0));
        break;
    case META_MOVETO:
        c.MoveTo(p.point(0));
        break;
    case META_LINETO: {
        const QPointF to = p.point(0);
        // MoveTo above sets the position even from a damaged record; LineTo draws only from an
        // undamaged one.
        if (p.ok())
            c.LineTo(to);
        break;
    }
    case META_EXCLUDECLIPRECT:
    case META_INTERSECTCLIPRECT: {
        const QRectF rect = p.rect(0);
        if (!p.ok())
            return false;
        if (function == META_INTERSECTCLIPRECT)
            c.IntersectClipRect(rect);
        else
            c.ExcludeClipRect(rect);
        break;
    }
    case META_RECTANGLE:
    case META_ELLIPSE: {
        const QRectF rect = p.rect(0);
        if (!p.ok())
            return false;
        if (function == META_RECTANGLE)
            c.Rectangle(rect);
        else
            c.Ellipse(rect);
        break;
    }
    case META_ROUNDRECT: { // height, width, bottom, right, top, left
        // The corner width is word 1 and its height word 0.
        const QSizeF corner(p.s(1), p.s(0));
        const QRectF rect = p.rect(2);
        if (!p.ok())
            return false;
        c.RoundRect(rect, corner);
        break;
    }
    case META_ARC:
    case META_PIE:
    case META_CHORD: { // yEnd, xEnd, yStart, xStart, bottom, right, top, left
        // The end point is stored before the start point.
        const QPointF endPoint = p.point(0);
        const QPointF startPoint = p.point(2);
        const QRectF box = p.rect(4);
        if (!p.ok())
            return false;
        const auto kind = function == META_ARC   ? Canvas::ArcKind::Arc
                          : function == META_PIE ? Canvas::ArcKind::Pie
                                                 : Canvas::ArcKind::Chord;
        c.ArcShape(kind, box, startPoint, endPoint);
        break;
    }
    case META_SETPIXEL: { // colour, y, x
        const QColor color = ColorFromRef(p.u32(0));
        const QPointF at = p.point(2);
        if (!p.ok())
            return false;
        c.SetPixel(at, color);
        break;
    }
    case META_POLYGON:
    case META_POLYLINE: {
        const uint16_t count = p.u(0);
        std::vector<QPointF> points = p.points(1, count);
        if (!p.ok())
            return false;
        if (function == META_POLYLINE)
            c.Polyline(points);
        else
            c.Polygons(std::span(&points, 1));
        break;
    }
    case META_POLYPOLYGON: {
        const uint16_t polygonCount = p.u(0);
        // The whole count table is checked first, so up to 65535 counts are never read past the
        // record.
        if (!p.reader().has(2, size_t(polygonCount) * 2))
            return false;
        std::vector<std::vector<QPointF>> polygons;
        // Point data starts after the count word and the count table. Counts 3 and 4 put the first
        // polygon at word 3 and the second at word 9.
        size_t word = 1 + polygonCount;
        for (uint16_t i = 0; i < polygonCount; ++i) {
            const uint16_t count = p.u(1 + i);
            polygons.push_back(p.points(word, count));
            if (!p.ok())
                return false;
            // Each point takes two words.
            word += 2 * size_t(count);
        }
        c.Polygons(polygons);
        break;
    }
    case META_CREATEPENINDIRECT:
    case META_CREATEBRUSHINDIRECT:
    case META_CREATEFONTINDIRECT:
    case META_DIBCREATEPATTERNBRUSH:
    case META_CREATEPATTERNBRUSH:
    case META_CREATEPALETTE:
    case META_CREATEREGION:
        return CreateObject(function, p);
    case META_SELECTOBJECT: {
        const uint16_t index = p.u(0);
        if (!p.ok())
            return false;
        const GdiObject* object = c.Object(index);
        // A region is not selected like a pen or a brush: it becomes the clip, mapped with the
        // transform in force now.
        if (object && std::holds_alternative<Region>(*object)) {
            // A region selected into the context is its new clip; its
            // coordinates are logical.
            c.CombineClip(c.LogicalToOutput().map(std::get<Region>(*object).area), RGN_COPY);
            break;
        }
        // A failed selection counts as damage and stops playback.
        if (!c.SelectObject(index))
            return false;
        break;
    }
    case META_SELECTPALETTE:
    case META_DELETEOBJECT: {
        const uint16_t index = p.u(0);
        // Both records need an existing object; a palette selection has no other effect.
        if (!p.ok() || c.Object(index) == nullptr)
            return false;
        if (function == META_DELETEOBJECT)
            c.DeleteObject(index);
        break;
    }
    case META_SELECTCLIPREGION:
        return SelectRegion(p);
    case META_FILLREGION:
    case META_PAINTREGION: {
        const uint16_t regionIndex = p.u(0);
        const uint16_t brushIndex = p.u(1);
        if (!p.ok())
            return false;
        const GdiObject* region = c.Object(regionIndex);
        if (!region)
            return false;
        // PAINTREGION paints with the current brush. FILLREGION uses the named object, and if that
        // object is not a brush the current brush stays.
        Brush brush = dc.brush;
        if (function == META_FILLREGION) {
            const GdiObject* object = c.Object(brushIndex);
            if (!object)
                return false;
            if (const auto* b = std::get_if<Brush>(object))
                brush = *b;
        }
        // A handle to an object that is not a region draws nothing, but it is not damage.
        if (const auto* r = std::get_if<Region>(region))
            c.FillOutputArea(c.LogicalToOutput().map(r->area), brush);
        break;
    }
    case META_TEXTOUT:
        return Text(p, false);
    case META_EXTTEXTOUT:
        return Text(p, true);
    case META_PATBLT: { // rop, height, width, y, x
        const uint32_t rop = p.u32(0);
        // Words 2 and 3 are height and width; the point starts at word 4.
        const double height = p.s(2);
        const double width = p.s(3);
        const QPointF at = p.point(4);
        if (!p.ok())
            return false;
        c.PatBlt(QRectF(at, QSizeF(width, height)), rop);
        break;
    }
    case META_BITBLT:
    case META_STRETCHBLT:
    case META_DIBBITBLT:
    case META_DIBSTRETCHBLT:
    case META_STRETCHDIB:
    case META_SETDIBTODEV:
        return Blit(function, p);
    default:
        // The caller steps over the whole record by its size, so unknown records need no parsing.
        break; // skipped by its size
    }
    return p.ok();
}

// The records that put a new object into the lowest free slot of the table.
bool WmfPlayer::CreateObject(uint16_t function, Params& p) {
    // Every creation record ends in AddObject; a false from it counts as damage just like a short
    // record.
    GdiObject object;
    switch (function) {
    case META_CREATEPENINDIRECT:
        // The width is the x of a point; its y is unused.
        object = PenFromStyle(p.u(0), p.s(1), p.u32(3));
        break;
    case META_CREATEBRUSHINDIRECT:
        // Style word 0, colour words 1 and 2, hatch word 3.
        object = BrushFromStyle(p.u(0), p.u32(1), p.u(3));
        break;
    case META_CREATEFONTINDIRECT:
        object = FontFromLog(p.reader(), 0, LogFontForm::Wmf);
        break;
    case META_DIBCREATEPATTERNBRUSH: { // style, colour usage, DIB
        const uint16_t usage = p.u(1);
        // Reading word 1 proves the record holds at least four bytes, so p.size() - 4 below cannot
        // wrap.
        if (!p.ok())
            return false;
        const DecodedDib dib = DecodePackedDib(p.reader().span(4, p.size() - 4), usage);
        // Only a damaged DIB is rejected; any other status still gives a pattern brush.
        if (dib.status == DibStatus::Damaged)
            return false;
        object = PatternBrush(dib);
        break;
    }
    case META_CREATEPATTERNBRUSH: { // device-dependent bitmap: a grey stand-in
        Brush brush;
        brush.color = Qt::gray;
        object = brush;
        break;
    }
    case META_CREATEREGION: {
        std::optional<Region> region = ReadRegion(p);
        if (!region)
            return false;
        object = std::move(*region);
        break;
    }
    default:
        // CREATEPALETTE still takes a slot, so the indices of objects created after it keep their
        // place in the table.
        object = Palette{};
        break;
    }
    // The pen, brush and font fields are read without checks, so damage shows up only here.
    return p.ok() && canvas_.AddObject(std::move(object));
}

bool WmfPlayer::SelectRegion(Params& p) {
    const uint16_t index = p.u(0);
    if (!p.ok())
        return false;
    const GdiObject* object = canvas_.Object(index);
    if (!object)
        return false;
    if (const auto* region = std::get_if<Region>(object))
        canvas_.CombineClip(canvas_.LogicalToOutput().map(region->area), RGN_COPY);
    else
        canvas_.ResetClip();
    return true;
}

bool WmfPlayer::Text(Params& p, bool extended) {
    RecordReader& r = p.reader();
    QPointF at;
    uint16_t length = 0;
    uint16_t options = 0;
    std::optional<QRectF> rect;
    size_t stringAt = 0;
    if (extended) { // y, x, length, options, [rect], string, [dx]
        at = p.point(0);
        length = p.u(2);
        options = p.u(3);
        stringAt = 8;
        // When the record is opaque or clipped, a rectangle sits between the options and the
        // string, moving the string from byte 8 to byte 16.
        if (options & (ETO_OPAQUE | ETO_CLIPPED)) {
            rect = p.forwardRect(4);
            stringAt = 16;
        }
    } else { // length, string (padded to words), y, x
        length = p.u(0);
        stringAt = 2;
        // The string is padded to whole words: length 5 takes 6 bytes, so y is at byte 8 and x at
        // byte 10.
        const size_t after = stringAt + (size_t(length) + 1) / 2 * 2;
        at = QPointF(r.i16(after + 2), r.i16(after));
    }
    // A string that runs past the record leaves ok() false, which the next line turns into damage.
    const std::span<const uint8_t> bytes = r.span(stringAt, length);
    if (!p.ok())
        return false;
    std::vector<double> dx;
    const size_t dxAt = stringAt + (size_t(length) + 1) / 2 * 2;
    // Spacing is used only when all of it is present; a short or missing array gives an empty dx
    // instead of damage.
    if (extended && length > 0 && r.has(dxAt, size_t(length) * 2)) {
        dx.reserve(length);
        for (size_t i = 0; i < length; ++i)
            dx.push_back(r.i16(dxAt + 2 * i));
    }
    canvas_.TextOut(at, DecodeAnsiText(bytes), dx, options, rect);
    return true;
}

bool WmfPlayer::Blit(uint16_t function, Params& p) {
    // The word count tells whether a source bitmap is present, since a record without one has an
    // extra reserved word that moves every later field by one.
    const size_t words = p.size() / 2;
    DibDraw draw;
    draw.rasterOperation = p.u32(0);
    size_t dibAt = 0;
    uint16_t usage = 0;
    bool withSource = true;
    switch (function) {
    case META_BITBLT:
    case META_DIBBITBLT: {
        // rop, ySrc, xSrc, [reserved], height, width, yDest, xDest, [DIB]
        withSource = words > 9;
        const size_t shift = withSource ? 0 : 1;
        const double height = p.s(4 + shift);
        const double width = p.s(5 + shift);
        draw.source = QRectF(p.s(3), p.s(2), width, height);
        draw.destination = QRectF(p.point(6 + shift), QSizeF(width, height));
        // With a source, the eight parameter words end at byte 16, where the DIB starts.
        dibAt = 16;
        break;
    }
    case META_STRETCHBLT:
    case META_DIBSTRETCHBLT: {
        // rop, srcHeight, srcWidth, ySrc, xSrc, [reserved], destHeight,
        // destWidth, yDest, xDest, [DIB]
        withSource = words > 11;
        const size_t shift = withSource ? 0 : 1;
        draw.source = QRectF(p.s(5), p.s(4), p.s(3), p.s(2));
        draw.destination = QRectF(p.point(8 + shift), QSizeF(p.s(7 + shift), p.s(6 + shift)));
        dibAt = 20;
        break;
    }
    case META_STRETCHDIB:
        // rop, usage, srcHeight, srcWidth, ySrc, xSrc, destHeight, destWidth,
        // yDest, xDest, DIB
        usage = p.u(2);
        draw.source = QRectF(p.s(6), p.s(5), p.s(4), p.s(3));
        draw.destination = QRectF(p.point(9), QSizeF(p.s(8), p.s(7)));
        // Eleven parameter words come first, so the DIB starts at byte 22.
        dibAt = 22;
        break;
    case META_SETDIBTODEV: {
        // usage, scanCount, startScan, yDib, xDib, height, width, yDest,
        // xDest, DIB; drawn one to one
        usage = p.u(0);
        draw.rasterOperation = SRCCOPY;
        const double height = p.s(5);
        const double width = p.s(6);
        draw.source = QRectF(p.s(4), p.s(3), width, height);
        draw.destination = QRectF(p.point(7), QSizeF(width, height));
        // Nine parameter words come first, so the DIB starts at byte 18.
        dibAt = 18;
        break;
    }
    default:
        return true;
    }
    if (!p.ok())
        return false;
    // A record without a source applies only its raster operation to the destination.
    if (!withSource) {
        canvas_.PatBlt(draw.destination, draw.rasterOperation);
        return true;
    }
    if (function == META_BITBLT || function == META_STRETCHBLT)
        return true; // a device-dependent bitmap: nothing this player can decode
    // Checked before subtracting, so p.size() - dibAt cannot wrap.
    if (dibAt > p.size())
        return false;
    const DecodedDib dib = DecodePackedDib(p.reader().span(dibAt, p.size() - dibAt), usage);
    return DrawDecodedDib(canvas_, dib, draw, true);
}

} // namespace

// Walks the records one by one; each one is cut to its own span before it is played, so no
// record's reads can reach the next.
PlayResult PlayWmfRecords(std::span<const uint8_t> records, Canvas& canvas) {
    WmfPlayer player(canvas);
    size_t at = 0;
    while (at < records.size()) {
        if (records.size() - at < RecordHeader)
            return PlayResult::Damaged;
        RecordReader header(records.subspan(at, RecordHeader));
        // Counted in 16-bit words and widened to 64 bits before doubling, so a 32-bit word count
        // cannot overflow.
        const uint64_t sizeBytes = uint64_t(header.u32(0)) * 2;
        const uint16_t function = header.u16(4);
        // A size below six bytes would never move `at` forward; a size of 3 words is exactly a
        // header with no parameters.
        if (sizeBytes < RecordHeader || sizeBytes > records.size() - at)
            return PlayResult::Damaged;
        Params params(records.subspan(at + RecordHeader, sizeBytes - RecordHeader));
        bool end = false;
        if (!player.Play(function, params, end))
            return PlayResult::Damaged;
        if (end)
            return PlayResult::Ok;
        at += sizeBytes;
    }
    return PlayResult::Ok; // the records end with the file, without an end record
}

} // namespace metafile
