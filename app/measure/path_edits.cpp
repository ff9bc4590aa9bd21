#include "measure/path_edits.h"

#include "measure/compute_measures.h"
#include "measure/context_menu_rules.h"
#include "measure/geometry.h"
#include "measure/info_anchor.h"
#include "measure/object_operations.h"
#include "model/document.h"
#include "model/document_events.h"
#include "model/settings.h"
#include "model/tool_names.h"
#include "model/undo_stack.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <numbers>
#include <vector>

namespace {

// The hit's object in the document's list, or end(): a result kept from an
// earlier hit test may name an object that is gone.
ObjectList::iterator FindListed(const HitResult& hit) {
    ObjectList& objects = TheDocument().objects;
    return std::find_if(objects.begin(), objects.end(), [&hit](const MeasureObject& object) {
        return &object == hit.object && !object.deleted;
    });
}

bool Listed(const HitResult& hit) {
    return hit.object && FindListed(hit) != TheDocument().objects.end();
}

bool UndoAvailable() {
    return TheDocument().hasImage() && !TheSettings().scriptRunning;
}

void RecordEdit(const MeasureObject& object) {
    if (UndoAvailable())
        RecordObjectEdited(object);
}

// Retypes an object to Length or Path and clears what only Areas and Centers
// use: the centroid or fitted center and the radii.
void BecomeLine(MeasureObject& object, ToolType type) {
    ChangeType(object, type);
    object.auxX = AuxNotSet;
    object.auxY = 0;
    object.centerFound = false;
    object.radiusMin = object.radiusMax = 0;
    object.centerSeX = object.centerSeY = 0;
}

// A changed shape: new measures (and list row), a new info anchor.
void Remeasure(MeasureObject& object) {
    ComputeMeasures(object);
    UpdateInfoAnchor(object);
}

void Finish() {
    Document& document = TheDocument();
    document.modified = true;
    NotifyDocumentObservers(&DocumentObserver::viewInvalidated, QRectF());
    NotifyDocumentObservers(&DocumentObserver::selectionCountChanged, CountSelected());
    NotifyDocumentObservers(&DocumentObserver::statisticsInvalidated, true);
}

// Where a break or an added point goes: the hit point, or the index the hit
// location takes when it is inserted into the hit segment.
int BreakIndex(const HitResult& hit) {
    return hit.point >= 0 ? hit.point : hit.segment + 1;
}

bool BreakCircle(MeasureObject& circle, QPointF at) {
    RecordEdit(circle);
    const QPointF onCircle = circle.points[0];
    const QPointF center = circle.points[1];
    const double radius = Distance(onCircle, center);
    const double start = std::atan2(at.y() - center.y(), at.x() - center.x());
    std::vector<QPointF> points;
    points.reserve(91);
    for (int k = 0; k < 90; ++k) {
        const double t = start + k * 4 * std::numbers::pi / 180;
        points.emplace_back(center.x() + radius * std::cos(t), center.y() + radius * std::sin(t));
    }
    // The path ends exactly where it starts, not one rounding away.
    points.push_back(points.front());
    circle.points = std::move(points);
    BecomeLine(circle, tool::Path);
    Remeasure(circle);
    return true;
}

bool BreakArea(MeasureObject& area, const HitResult& hit) {
    RecordEdit(area);
    const int index = BreakIndex(hit);
    if (hit.point < 0)
        area.points.insert(area.points.begin() + index, hit.imageLocation);
    std::rotate(area.points.begin(), area.points.begin() + index, area.points.end());
    area.points.push_back(area.points.front());
    BecomeLine(area, tool::Path);
    Remeasure(area);
    return true;
}

bool SplitPath(ObjectList::iterator path, const HitResult& hit) {
    const int count = path->pointCount();
    const int index = BreakIndex(hit);
    if (hit.point >= 0 && (index == 0 || index == count - 1))
        return false;
    if (UndoAvailable())
        RecordUndo(UndoKind::ObjectsReplaced);
    if (hit.point < 0)
        path->points.insert(path->points.begin() + index, hit.imageLocation);

    MeasureObject tail = CreateObject(path->pointsToFinish);
    tail.points.assign(path->points.begin() + index, path->points.end());
    tail.toolType = tail.points.size() < 3 ? tool::Length : tool::Path;
    tail.label = ToolName(tail.toolType).left(LabelCapacity - 1);
    tail.color = path->color;
    path->points.resize(static_cast<size_t>(index) + 1);
    if (path->points.size() < 3)
        BecomeLine(*path, tool::Length);
    Remeasure(*path);

    ObjectList& objects = TheDocument().objects;
    objects.push_front(std::move(tail));
    Remeasure(objects.front());
    return true;
}

// The nearest pair of ends of a and b and how to join them: b's points go
// after a's once a and b are turned so that a's chosen end is its last point
// and b's its first.
struct Join {
    double distance = 0;
    bool reverseA = false;
    bool reverseB = false;
};

Join NearestEnds(const MeasureObject& a, const MeasureObject& b) {
    const QPointF aFirst = a.points.front(), aLast = a.points.back();
    const QPointF bFirst = b.points.front(), bLast = b.points.back();
    const Join candidates[] = {
        {Distance(aFirst, bFirst), true, false},
        {Distance(aFirst, bLast), true, true},
        {Distance(aLast, bFirst), false, false},
        {Distance(aLast, bLast), false, true},
    };
    Join best = candidates[0];
    for (const Join& join : candidates)
        if (join.distance < best.distance)
            best = join;
    return best;
}

bool IsCombinable(const MeasureObject& object) {
    const ToolType type = object.toolType;
    return object.selected && !object.deleted && !object.points.empty() &&
           (type == tool::Length || type == tool::Path || type == tool::Marker1 ||
            type == tool::Marker2);
}

} // namespace

bool AddPointAt(const HitResult& hit) {
    if (!Listed(hit) || !CanAddPoint(hit))
        return false;
    MeasureObject& object = *hit.object;
    RecordEdit(object);
    if (object.toolType == tool::Length)
        BecomeLine(object, tool::Path);
    object.points.insert(object.points.begin() + BreakIndex(hit), hit.imageLocation);
    Remeasure(object);
    Finish();
    return true;
}

bool DeletePointAt(const HitResult& hit) {
    if (!Listed(hit) || !CanDeletePoint(hit))
        return false;
    MeasureObject& object = *hit.object;
    const int index = std::max(hit.point, 0); // a marker reports no point: its only one
    if (object.pointCount() - 1 < 2) {
        // The object goes, so the undo step must hold it: a copy of one
        // object is restored only over an object that is still there.
        if (UndoAvailable())
            RecordUndo(UndoKind::ObjectsReplaced);
        UnlinkAndDelete(&object);
        Finish();
        return true;
    }
    RecordEdit(object);
    object.points.erase(object.points.begin() + index);
    if ((object.toolType == tool::Path || object.toolType == tool::Area) &&
        object.pointCount() == 2)
        BecomeLine(object, tool::Length);
    Remeasure(object);
    Finish();
    return true;
}

bool BreakPathAt(const HitResult& hit) {
    if (!Listed(hit) || !CanBreakPath(hit))
        return false;
    bool changed = false;
    switch (hit.object->toolType) {
    case tool::Circle:
        changed = BreakCircle(*hit.object, hit.imageLocation);
        break;
    case tool::Area:
        changed = BreakArea(*hit.object, hit);
        break;
    default:
        changed = SplitPath(FindListed(hit), hit);
        break;
    }
    if (changed)
        Finish();
    return changed;
}

bool ClosePath(const HitResult& hit) {
    if (!Listed(hit) || !CanClosePath(hit))
        return false;
    MeasureObject& path = *hit.object;
    RecordEdit(path);
    ChangeType(path, tool::Area);
    Remeasure(path);
    Finish();
    return true;
}

bool CombineSelectedPaths() {
    ObjectList& objects = TheDocument().objects;
    if (std::count_if(objects.begin(), objects.end(), IsCombinable) < 2)
        return false;
    if (UndoAvailable())
        RecordUndo(UndoKind::ObjectsReplaced);

    const auto a = std::find_if(objects.begin(), objects.end(), IsCombinable);
    for (;;) {
        auto b = objects.end();
        Join join;
        for (auto other = std::next(a); other != objects.end(); ++other) {
            if (!IsCombinable(*other))
                continue;
            const Join candidate = NearestEnds(*a, *other);
            if (b == objects.end() || candidate.distance < join.distance) {
                b = other;
                join = candidate;
            }
        }
        if (b == objects.end())
            break;
        if (join.reverseA)
            std::reverse(a->points.begin(), a->points.end());
        if (join.reverseB)
            std::reverse(b->points.begin(), b->points.end());
        a->points.insert(a->points.end(), b->points.begin(), b->points.end());
        DeleteObject(b, true);
        if (a->toolType != tool::Path)
            BecomeLine(*a, tool::Path);
        Remeasure(*a);
    }
    Finish();
    return true;
}
