// The canvas's device context: the object table, saved states, mapping,
// clipping, the path bracket and the shapes drawn through the pen and brush.
#include "formats/metafile_state.h"

#include "formats/metafile_player.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>

namespace metafile {

// Shapes whose output extent goes beyond this are not drawn: no picture of the
// allowed size needs them, and the rasteriser's fixed-point arithmetic does not
// like coordinates of that size.
constexpr double MaxOutputCoordinate = 4.0e6;

// A rectangle passes only when every edge is a finite number strictly inside ±MaxOutputCoordinate.
// A NaN or infinite edge fails the isfinite test, so no other check has to deal with it.
bool SaneRect(const QRectF& rect) {
    return std::isfinite(rect.left()) && std::isfinite(rect.top()) && std::isfinite(rect.right()) &&
           std::isfinite(rect.bottom()) && std::abs(rect.left()) < MaxOutputCoordinate &&
           std::abs(rect.right()) < MaxOutputCoordinate &&
           std::abs(rect.top()) < MaxOutputCoordinate &&
           std::abs(rect.bottom()) < MaxOutputCoordinate;
}

// This rejects perspective transforms (nonzero m13 or m23) and singular ones, along with any
// non-finite entry. Callers may therefore invert the transform and treat it as affine.
bool SaneTransform(const QTransform& t) {
    return std::isfinite(t.m11()) && std::isfinite(t.m12()) && std::isfinite(t.m21()) &&
           std::isfinite(t.m22()) && std::isfinite(t.dx()) && std::isfinite(t.dy()) &&
           t.m13() == 0 && t.m23() == 0 && t.isInvertible();
}

namespace {

// SaveDC beyond this depth is ignored, so a file of nothing but SaveDC
// records cannot make the saved contexts outgrow the file.
constexpr size_t MaxSavedContexts = 1024;

// This caps the object table. The usedSlots_ bitmap is sized to exactly MaxObjects / 64 words, and
// every index the table accepts stays below this value.
constexpr size_t MaxObjects = 65536;

// Gives the logical units per inch of the fixed-scale map modes; MM_LOMETRIC counts tenths of a
// millimetre, so 254 make an inch. Any other mode gives 0, which LogicalToOutput reads as "not a
// fixed-scale mode".
double UnitsPerInch(int mapMode) {
    switch (mapMode) {
    case MM_LOMETRIC:
        return 254.0;
    case MM_HIMETRIC:
        return 2540.0;
    case MM_LOENGLISH:
        return 100.0;
    case MM_HIENGLISH:
        return 1000.0;
    case MM_TWIPS:
        return 1440.0;
    default:
        return 0.0;
    }
}

// Hatch codes 0 to 4 each map to their own Qt pattern, and every other value, negative ones
// included, falls to the diagonal cross.
Qt::BrushStyle HatchStyle(int hatch) {
    switch (hatch) {
    case 0:
        return Qt::HorPattern;
    case 1:
        return Qt::VerPattern;
    case 2:
        return Qt::FDiagPattern;
    case 3:
        return Qt::BDiagPattern;
    case 4:
        return Qt::CrossPattern;
    default:
        return Qt::DiagCrossPattern;
    }
}

// The stock objects EMF records may select by 0x80000000 | n.
std::optional<GdiObject> StockObject(uint32_t n) {
    // Each solid stock brush is a grey of equal red, green and blue, so stock objects 0 to 4 run
    // from white (255) down to black (0).
    auto solid = [](int grey) {
        Brush brush;
        brush.color = QColor(grey, grey, grey);
        return GdiObject(brush);
    };
    // Numbers with no case here (9, 15 and anything above 17) give nullopt. SelectObject then
    // reports success without changing the context.
    switch (n) {
    case 0:
        return solid(255);
    case 1:
        return solid(192);
    case 2:
        return solid(128);
    case 3:
        return solid(64);
    case 4:
        return solid(0);
    case 5: {
        Brush brush;
        brush.kind = Brush::Kind::Null;
        return GdiObject(brush);
    }
    case 6: {
        Pen pen;
        pen.color = Qt::white;
        return GdiObject(pen);
    }
    case 7:
        return GdiObject(Pen{});
    case 8: {
        Pen pen;
        pen.null = true;
        return GdiObject(pen);
    }
    case 10:
    case 11:
    case 12:
    case 13:
    case 14:
    case 16:
    case 17:
        // The font stock objects all yield a default Font, so selecting any of them resets the
        // font to its defaults.
        return GdiObject(Font{});
    default:
        return std::nullopt;
    }
}

} // namespace

Canvas::Canvas(QImage& target, const QTransform& deviceToOutput, QPointF deviceDpi)
    : target_(target), painter_(&target), deviceToOutput_(deviceToOutput), deviceDpi_(deviceDpi) {
    // Shapes are rasterised without antialiasing or smooth bitmap scaling, while text keeps
    // antialiasing.
    painter_.setRenderHint(QPainter::Antialiasing, false);
    painter_.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter_.setRenderHint(QPainter::TextAntialiasing, true);
}

// --- Objects -------------------------------------------------------------

void Canvas::ReserveObjects(size_t count) {
    // The capacity is capped so that every index below it has a bit in usedSlots_; SetObject and
    // DeleteObject rely on that when they call MarkSlot.
    objectCapacity_ = std::min(count, MaxObjects);
}

void Canvas::MarkSlot(uint32_t index, bool used) {
    // The bitmap is allocated lazily on first use, at its full fixed size.
    if (usedSlots_.empty())
        usedSlots_.assign(MaxObjects / 64, 0);
    uint64_t& word = usedSlots_[index / 64];
    const uint64_t bit = uint64_t{1} << (index % 64);
    if (used) {
        word |= bit;
    } else {
        word &= ~bit;
        // Freeing a slot pulls the search start back to its word, so the next AddObject finds the
        // freed slot before any higher one.
        firstWordWithRoom_ = std::min<size_t>(firstWordWithRoom_, index / 64);
    }
}

bool Canvas::AddObject(GdiObject object) {
    // The lowest free slot, as GDI hands them out: a bit per slot, searched
    // from the first word that may have a clear one, so that a metafile of
    // many objects is read in linear time.
    if (usedSlots_.empty())
        usedSlots_.assign(MaxObjects / 64, 0);
    // Words before firstWordWithRoom_ are known to be full, so each word is skipped at most once
    // between frees.
    while (firstWordWithRoom_ < usedSlots_.size() && usedSlots_[firstWordWithRoom_] == ~uint64_t{0})
        ++firstWordWithRoom_;
    if (firstWordWithRoom_ == usedSlots_.size())
        return false;
    // countr_one counts the set low bits, which gives the lowest clear bit. For example, with word
    // 0 full and word 1 equal to 0b0111, the index is 64 + 3 = 67.
    const auto index = static_cast<uint32_t>(
        firstWordWithRoom_ * 64 + std::countr_one(usedSlots_[firstWordWithRoom_]));
    // AddObject may go past the reserved capacity; this raises the capacity so Object and
    // SelectObject accept the new index. The index is always below MaxObjects.
    objectCapacity_ = std::max<size_t>(objectCapacity_, index + 1);
    objects_[index] = std::move(object);
    MarkSlot(index, true);
    return true;
}

bool Canvas::SetObject(uint32_t index, GdiObject object) {
    // Slot 0 stands for the metafile itself.
    if (index == 0 || index >= objectCapacity_)
        return false;
    objects_[index] = std::move(object);
    MarkSlot(index, true);
    return true;
}

const GdiObject* Canvas::Object(uint32_t index) const {
    if (index >= objectCapacity_)
        return nullptr;
    // A slot inside the table that holds nothing returns a shared monostate object. Selecting it
    // then matches none of the get_if branches and changes nothing.
    static const GdiObject empty;
    const auto found = objects_.find(index);
    return found == objects_.end() ? &empty : &found->second;
}

bool Canvas::SelectObject(uint32_t index) {
    std::optional<GdiObject> stock;
    const GdiObject* object = nullptr;
    // The high bit marks a stock object; the remaining 31 bits are its number.
    if (index & 0x80000000u) {
        stock = StockObject(index & 0x7FFFFFFFu);
        if (!stock)
            return true; // a stock object without a drawing effect (palette, DC pen)
        object = &*stock;
    } else {
        object = Object(index);
        if (!object)
            return false;
    }
    // Pens, brushes and fonts replace the context's current one. A region instead replaces the
    // clip outright: it is stored in device units, so it is first mapped to output pixels.
    // Monostate and palettes have no effect.
    if (const auto* pen = std::get_if<Pen>(object))
        dc.pen = *pen;
    else if (const auto* brush = std::get_if<Brush>(object))
        dc.brush = *brush;
    else if (const auto* font = std::get_if<Font>(object))
        dc.font = *font;
    else if (const auto* region = std::get_if<Region>(object))
        CombineClip(deviceToOutput_.map(region->area), RGN_COPY);
    return true;
}

bool Canvas::DeleteObject(uint32_t index) {
    if (index & 0x80000000u)
        return true; // stock objects are never deleted
    if (index >= objectCapacity_)
        return false;
    // Erasing an index that was never filled is harmless; the slot is still marked free.
    objects_.erase(index);
    MarkSlot(index, false);
    return true;
}

void Canvas::SaveDC() {
    // SaveDC records past the limit are dropped silently, and a later RestoreDC then counts only
    // the saved levels.
    if (saved_.size() < MaxSavedContexts)
        saved_.push_back(dc);
}

void Canvas::RestoreDC(int relative) {
    size_t level;
    if (relative < 0) {
        // The value is widened to int64_t before negating, so INT_MIN does not overflow. For
        // example, with three saved states, -1 restores saved_[2] and leaves two.
        const size_t back = static_cast<size_t>(-static_cast<int64_t>(relative));
        if (back > saved_.size())
            return;
        level = saved_.size() - back;
    } else if (relative > 0) {
        if (static_cast<size_t>(relative) > saved_.size())
            return;
        // Positive levels count from 1 at the oldest saved state. For example, RestoreDC(1)
        // restores saved_[0] and discards every saved state.
        level = static_cast<size_t>(relative) - 1;
    } else {
        return;
    }
    dc = saved_[level];
    saved_.resize(level);
    // The restored state may hold a different clip, and the painter keeps its own copy of the
    // clip, so the painter must be updated here.
    ApplyClip();
}

// --- Mapping -------------------------------------------------------------

void Canvas::SetMapMode(int mode) {
    // Modes outside MM_TEXT through MM_ANISOTROPIC are ignored and the current mode stays.
    if (mode < MM_TEXT || mode > MM_ANISOTROPIC)
        return;
    dc.mapMode = mode;
}

void Canvas::SetWindowExt(QPointF extent) {
    // A zero component is refused because LogicalToOutput divides by the window extent.
    if (extent.x() != 0 && extent.y() != 0)
        dc.windowExt = extent;
}

void Canvas::SetViewportExt(QPointF extent) {
    if (extent.x() != 0 && extent.y() != 0)
        dc.viewportExt = extent;
}

void Canvas::ScaleWindowExt(int xNum, int xDenom, int yNum, int yDenom) {
    // A zero numerator or denominator rejects the whole call, which keeps both extents nonzero.
    // For example, a window extent of 100 scaled by 3/2 becomes 150.
    if (xNum != 0 && xDenom != 0 && yNum != 0 && yDenom != 0)
        dc.windowExt = QPointF(dc.windowExt.x() * xNum / xDenom, dc.windowExt.y() * yNum / yDenom);
}

void Canvas::ScaleViewportExt(int xNum, int xDenom, int yNum, int yDenom) {
    if (xNum != 0 && xDenom != 0 && yNum != 0 && yDenom != 0)
        dc.viewportExt =
            QPointF(dc.viewportExt.x() * xNum / xDenom, dc.viewportExt.y() * yNum / yDenom);
}

QTransform Canvas::LogicalToOutput() const {
    double sx = 1;
    double sy = 1;
    // In a fixed-scale mode the extents are ignored. For example, MM_HIMETRIC at 96 dpi gives sx =
    // 96 / 2540 ≈ 0.0378 and sy ≈ -0.0378.
    if (const double perInch = UnitsPerInch(dc.mapMode); perInch > 0) {
        sx = deviceDpi_.x() / perInch;
        sy = -deviceDpi_.y() / perInch; // metric modes count y upwards
    } else if (dc.mapMode == MM_ANISOTROPIC || dc.mapMode == MM_ISOTROPIC) {
        sx = dc.viewportExt.x() / dc.windowExt.x();
        sy = dc.viewportExt.y() / dc.windowExt.y();
        if (dc.mapMode == MM_ISOTROPIC) {
            // Both axes take the smaller scale, each keeping its direction.
            const double s = std::min(std::abs(sx), std::abs(sy));
            sx = std::copysign(s, sx);
            sy = std::copysign(s, sy);
        }
    }
    // The window origin is moved onto the viewport origin: a logical point equal to windowOrg maps
    // to viewportOrg. In MM_TEXT the scales stay 1, so only the origins apply.
    const QTransform mapping(sx, 0, 0, sy, dc.viewportOrg.x() - dc.windowOrg.x() * sx,
                             dc.viewportOrg.y() - dc.windowOrg.y() * sy);
    // Qt composes left to right, so a point goes through the world transform first, then the
    // window-to-viewport mapping, then the device-to-output transform.
    return dc.world * mapping * deviceToOutput_;
}

// --- Clipping ------------------------------------------------------------

QPainterPath Canvas::RectPath(const QRectF& rect) const {
    QPainterPath path;
    // Normalising makes a rectangle given with negative width or height cover the same area as its
    // positive form.
    path.addRect(rect.normalized());
    return path;
}

void Canvas::IntersectClipRect(const QRectF& rect) {
    CombineClip(LogicalToOutput().map(RectPath(rect)), RGN_AND);
}

void Canvas::ExcludeClipRect(const QRectF& rect) {
    CombineClip(LogicalToOutput().map(RectPath(rect)), RGN_DIFF);
}

void Canvas::CombineClip(const QPainterPath& outputArea, int mode) {
    // Areas whose output bounds are non-finite or too large are ignored, and the clip stays as it
    // was.
    if (!SaneRect(outputArea.boundingRect()))
        return;
    QPainterPath current;
    // With no clip yet, the current region is the whole target image. That lets RGN_DIFF and
    // RGN_XOR work on an unclipped context.
    if (dc.clip)
        current = *dc.clip;
    else
        current.addRect(QRectF(0, 0, target_.width(), target_.height()));
    switch (mode) {
    case RGN_AND:
        dc.clip = current.intersected(outputArea);
        break;
    case RGN_OR:
        dc.clip = current.united(outputArea);
        break;
    case RGN_XOR:
        // XOR is formed as the union minus the intersection.
        dc.clip = current.united(outputArea).subtracted(current.intersected(outputArea));
        break;
    case RGN_DIFF:
        dc.clip = current.subtracted(outputArea);
        break;
    case RGN_COPY:
        dc.clip = outputArea;
        break;
    // An unknown mode returns before ApplyClip, so the clip stays unchanged.
    default:
        return;
    }
    ApplyClip();
}

void Canvas::ResetClip() {
    dc.clip.reset();
    ApplyClip();
}

void Canvas::ApplyClip() {
    if (!dc.clip) {
        painter_.setClipping(false);
        return;
    }
    // The clip path is stored in output pixels and QPainter interprets a new clip in the current
    // transform. Setting the identity first makes the clip land on exactly those pixels, and it
    // stays there when DrawShape later sets other transforms.
    painter_.setTransform(QTransform());
    painter_.setClipPath(*dc.clip);
}

// --- Paths ---------------------------------------------------------------

void Canvas::BeginPath() {
    pathOpen_ = true;
    path_ = QPainterPath();
    // The path starts at the current position, so a first LineTo inside the bracket connects from
    // it.
    path_.moveTo(dc.position);
}

void Canvas::AbortPath() {
    pathOpen_ = false;
    path_ = QPainterPath();
}

void Canvas::CloseFigure() {
    if (pathOpen_)
        path_.closeSubpath();
}

void Canvas::DrawPath(bool fill, bool stroke) {
    // The bracket is closed before DrawShape runs; otherwise DrawShape would append the shape to
    // path_ again instead of drawing it.
    pathOpen_ = false;
    QPainterPath path = path_;
    path_ = QPainterPath();
    path.setFillRule(dc.fillRule);
    DrawShape(path, fill, stroke);
}

void Canvas::SelectClipPath(int mode) {
    pathOpen_ = false;
    QPainterPath path = path_;
    path_ = QPainterPath();
    path.setFillRule(dc.fillRule);
    // The path is in logical units, so it is mapped with the current mapping before it becomes
    // part of the clip.
    CombineClip(LogicalToOutput().map(path), mode);
}

// --- Pens, brushes, shapes -----------------------------------------------

void Canvas::ApplyPen(QPainter& painter) const {
    // A pen with the null flag, or style 5, strokes nothing.
    if (dc.pen.null || dc.pen.style == 5) {
        painter.setPen(Qt::NoPen);
        return;
    }
    QPen pen(dc.pen.color);
    const QTransform t = painter.transform();
    // The square root of the determinant is the mean scale of the two axes, used to judge the
    // width in output pixels.
    const double scale = std::sqrt(std::abs(t.determinant()));
    // GDI never draws a line thinner than one pixel.
    // QPen refuses widths of 2^15 and more; no picture needs a line wider
    // than itself.
    const double width = std::min({std::abs(dc.pen.width), 32000.0, 4.0 * MetafileMaxSide / scale});
    // When the width would come out below 1.5 output pixels, a cosmetic width 0 is used, which Qt
    // draws one pixel wide. For example, width 1 at scale 1 gives 1 < 1.5, so the pen is cosmetic.
    if (width * scale < 1.5 || !std::isfinite(width * scale))
        pen.setWidthF(0);
    else
        pen.setWidthF(width);
    // Styles 1 to 4 and 8 have their own dash patterns, with 2 and 8 both dotted. Every other
    // style is drawn solid.
    switch (dc.pen.style) {
    case 1:
        pen.setStyle(Qt::DashLine);
        break;
    case 2:
    case 8:
        pen.setStyle(Qt::DotLine);
        break;
    case 3:
        pen.setStyle(Qt::DashDotLine);
        break;
    case 4:
        pen.setStyle(Qt::DashDotDotLine);
        break;
    default:
        pen.setStyle(Qt::SolidLine);
        break;
    }
    pen.setCapStyle(dc.pen.cap);
    pen.setJoinStyle(dc.pen.join);
    painter.setPen(pen);
}

QBrush Canvas::MakeBrush(const Brush& brush) const {
    QBrush result;
    switch (brush.kind) {
    case Brush::Kind::Null:
        return QBrush(Qt::NoBrush);
    case Brush::Kind::Solid:
        return QBrush(brush.color);
    case Brush::Kind::Hatched:
        result = QBrush(brush.color, HatchStyle(brush.hatch));
        break;
    case Brush::Kind::Pattern:
        // A pattern brush without an image falls back to a solid brush of its colour.
        if (brush.pattern.isNull())
            return QBrush(brush.color);
        result = QBrush(brush.pattern);
        break;
    }
    // Hatches and patterns repeat in device pixels, whatever the mapping.
    result.setTransform(painter_.transform().inverted());
    return result;
}

void Canvas::DrawShape(const QPainterPath& shape, bool fill, bool stroke) {
    // Inside a bracket the shape is only collected, still in logical units; it is drawn or clipped
    // when the bracket is consumed.
    if (pathOpen_) {
        path_.addPath(shape);
        return;
    }
    const QTransform t = LogicalToOutput();
    // The check uses the control-point bounds after mapping, so Bézier control points count even
    // where the curve itself stays small.
    if (!SaneTransform(t) || !SaneRect(t.mapRect(shape.controlPointRect())))
        return;
    painter_.setTransform(t);
    painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
    if (fill && dc.brush.kind != Brush::Kind::Null) {
        // A hatched brush on an opaque background first fills the shape with the background
        // colour, then draws the hatch lines over it.
        if (dc.brush.kind == Brush::Kind::Hatched && dc.opaqueBackground)
            painter_.fillPath(shape, dc.backgroundColor);
        painter_.fillPath(shape, MakeBrush(dc.brush));
    }
    if (stroke) {
        ApplyPen(painter_);
        // The stroke is skipped when ApplyPen chose no pen.
        if (painter_.pen().style() != Qt::NoPen) {
            painter_.setBrush(Qt::NoBrush);
            painter_.drawPath(shape);
        }
    }
}

void Canvas::FillOutputArea(const QPainterPath& area, const Brush& brush) {
    if (brush.kind == Brush::Kind::Null || !SaneRect(area.boundingRect()))
        return;
    // The area is already in output pixels, so no mapping applies.
    painter_.setTransform(QTransform());
    painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter_.fillPath(area, MakeBrush(brush));
}

void Canvas::MoveTo(QPointF point) {
    dc.position = point;
    if (pathOpen_)
        path_.moveTo(point);
}

void Canvas::LineTo(QPointF point) {
    if (pathOpen_) {
        path_.lineTo(point);
    } else {
        // Outside a bracket, a line is a two-point path from the current position.
        QPainterPath line(dc.position);
        line.lineTo(point);
        DrawShape(line, false, true);
    }
    dc.position = point;
}

void Canvas::Polyline(std::span<const QPointF> points) {
    if (points.empty())
        return;
    // Polyline leaves the current position unchanged. Inside a bracket it starts a new subpath at
    // its first point.
    QPainterPath line(points[0]);
    for (size_t i = 1; i < points.size(); ++i)
        line.lineTo(points[i]);
    if (pathOpen_) {
        path_.moveTo(points[0]);
        for (size_t i = 1; i < points.size(); ++i)
            path_.lineTo(points[i]);
        return;
    }
    DrawShape(line, false, true);
}

void Canvas::PolylineTo(std::span<const QPointF> points) {
    if (points.empty())
        return;
    if (pathOpen_) {
        for (QPointF p : points)
            path_.lineTo(p);
    } else {
        QPainterPath line(dc.position);
        for (QPointF p : points)
            line.lineTo(p);
        DrawShape(line, false, true);
    }
    // The current position moves to the last point in both modes.
    dc.position = points.back();
}

void Canvas::PolyBezier(std::span<const QPointF> points) {
    if (points.empty())
        return;
    // Unlike PolyBezierTo, PolyBezier leaves the current position alone.
    const QPointF position = dc.position;
    if (pathOpen_)
        path_.moveTo(points[0]);
    dc.position = points[0];
    // The first point acts as the start of the curve, so the rest must come in groups of three.
    PolyBezierTo(points.subspan(1));
    dc.position = position;
}

void Canvas::PolyBezierTo(std::span<const QPointF> points) {
    // Points beyond the last full group of three are ignored. For example, 7 points give count 6:
    // two curves, with the seventh point unused.
    const size_t count = points.size() / 3 * 3;
    if (count == 0)
        return;
    QPainterPath curve(dc.position);
    // In bracket mode the curves go straight into path_, which is never a fresh path here; the
    // local curve is then left unused.
    QPainterPath& into = pathOpen_ ? path_ : curve;
    for (size_t i = 0; i < count; i += 3)
        into.cubicTo(points[i], points[i + 1], points[i + 2]);
    if (!pathOpen_)
        DrawShape(curve, false, true);
    dc.position = points[count - 1];
}

void Canvas::Polygons(std::span<const std::vector<QPointF>> polygons) {
    QPainterPath shape;
    shape.setFillRule(dc.fillRule);
    // Each non-empty polygon becomes its own closed subpath, and the context's fill rule decides
    // how overlapping polygons fill.
    for (const std::vector<QPointF>& polygon : polygons) {
        if (polygon.empty())
            continue;
        shape.moveTo(polygon[0]);
        for (size_t i = 1; i < polygon.size(); ++i)
            shape.lineTo(polygon[i]);
        shape.closeSubpath();
    }
    DrawShape(shape, true, true);
}

void Canvas::Rectangle(const QRectF& rect) {
    DrawShape(RectPath(rect), true, true);
}

void Canvas::RoundRect(const QRectF& rect, QSizeF corner) {
    QPainterPath shape;
    // The corner size gives the full ellipse width and height, so it is halved for the radii. For
    // example, a 20×10 corner gives radii 10 and 5.
    shape.addRoundedRect(rect.normalized(), std::abs(corner.width()) / 2,
                         std::abs(corner.height()) / 2);
    DrawShape(shape, true, true);
}

void Canvas::Ellipse(const QRectF& rect) {
    QPainterPath shape;
    shape.addEllipse(rect.normalized());
    DrawShape(shape, true, true);
}

// The angle, as QPainterPath::arcTo counts it, of the point where the ray
// from the box's centre through point meets the ellipse.
double Canvas::ArcAngle(const QRectF& box, QPointF point) const {
    const double a = box.width() / 2;
    const double b = box.height() / 2;
    // A box that is flat in either axis gives angle 0 rather than dividing by zero.
    if (a == 0 || b == 0)
        return 0;
    const QPointF c = box.center();
    // Dividing by the half-axes makes this the ellipse's parametric angle, and y is negated
    // because arcTo counts counterclockwise on a y-down image. In box (0,0,200,100), point (100,0)
    // gives atan2(1, 0) = 90.
    return std::atan2(-(point.y() - c.y()) / b, (point.x() - c.x()) / a) * 180 / std::numbers::pi;
}

void Canvas::AppendArc(QPainterPath& path, const QRectF& box, QPointF start, QPointF end,
                       bool connect) const {
    const double from = ArcAngle(box, start);
    const double to = ArcAngle(box, end);
    // Both branches compute to - from; the direction only affects which way the loops below bring
    // the sweep. For example, from 90 to 0 counterclockwise gives -90, which becomes 270.
    double sweep = dc.clockwiseArcs ? -(from - to) : to - from;
    if (dc.clockwiseArcs) {
        // Equal start and end angles give a full circle, -360 clockwise or +360 counterclockwise.
        while (sweep >= 0)
            sweep -= 360;
    } else {
        while (sweep <= 0)
            sweep += 360;
    }
    // Without connect, the arc starts a new subpath at its start point. With connect, arcTo draws
    // a line to the arc's start from the current point.
    if (!connect)
        path.arcMoveTo(box, from);
    path.arcTo(box, from, sweep);
}

void Canvas::ArcShape(ArcKind kind, const QRectF& box, QPointF start, QPointF end) {
    const QRectF rect = box.normalized();
    // Degenerate boxes draw nothing and leave the current position unchanged.
    if (rect.width() <= 0 || rect.height() <= 0)
        return;
    QPainterPath shape;
    switch (kind) {
    case ArcKind::Arc:
        AppendArc(shape, rect, start, end, false);
        DrawShape(shape, false, true);
        return;
    case ArcKind::ArcTo: {
        shape.moveTo(dc.position);
        AppendArc(shape, rect, start, end, true);
        // The arc's end point becomes the new current position, whether the arc is drawn or added
        // to the bracket.
        const QPointF last = shape.currentPosition();
        if (pathOpen_) {
            AppendArc(path_, rect, start, end, true);
        } else {
            DrawShape(shape, false, true);
        }
        dc.position = last;
        return;
    }
    case ArcKind::Chord:
        AppendArc(shape, rect, start, end, false);
        shape.closeSubpath();
        break;
    case ArcKind::Pie:
        // A pie begins at the centre, so the connecting line and closeSubpath form its two radii.
        shape.moveTo(rect.center());
        AppendArc(shape, rect, start, end, true);
        shape.closeSubpath();
        break;
    }
    DrawShape(shape, true, true);
}

void Canvas::AngleArc(QPointF center, double radius, double startDegrees, double sweepDegrees) {
    // Writing the test as !(radius >= 0) rejects both negative and NaN radii.
    if (!(radius >= 0) || !std::isfinite(startDegrees) || !std::isfinite(sweepDegrees))
        return;
    const QRectF box(center.x() - radius, center.y() - radius, 2 * radius, 2 * radius);
    QPainterPath shape(dc.position);
    // The sweep is clamped to ten full turns either way. arcTo first draws a line from the current
    // position to the arc's start.
    shape.arcTo(box, startDegrees, std::clamp(sweepDegrees, -3600.0, 3600.0));
    const QPointF last = shape.currentPosition();
    if (pathOpen_) {
        path_.arcTo(box, startDegrees, std::clamp(sweepDegrees, -3600.0, 3600.0));
    } else {
        DrawShape(shape, false, true);
    }
    dc.position = last;
}

void Canvas::SetPixel(QPointF point, QColor color) {
    const QTransform t = LogicalToOutput();
    const QPointF p = t.map(point);
    // The check is made on a one-pixel rectangle at the mapped point, so a point outside the
    // drawable range is dropped.
    if (!SaneRect(QRectF(p, QSizeF(1, 1))))
        return;
    painter_.setTransform(QTransform());
    painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
    // Exactly one output pixel is painted, the one containing the mapped point, whatever the
    // mapping's scale.
    painter_.fillRect(QRectF(std::floor(p.x()), std::floor(p.y()), 1, 1), color);
}

} // namespace metafile
