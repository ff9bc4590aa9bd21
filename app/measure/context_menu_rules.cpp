/*
 * Decides which object commands of the image's context menu are enabled. ContextMenuRules makes
 * one pass over the selected, non-deleted objects to set the selection-wide entries. Only when a
 * live object was hit does it apply the per-hit predicates, which share the path-type and
 * segment-count helpers.
 */
#include "measure/context_menu_rules.h"

namespace {

bool IsMarker(ToolType type) {
    return type == tool::Marker1 || type == tool::Marker2;
}

// Objects Fit Line takes a reference point from.
bool HasFitLinePoint(ToolType type) {
    return type == tool::Middle || type == tool::Perpendicular || type == tool::Circle ||
           IsMarker(type);
}

bool IsCombinable(ToolType type) {
    return type == tool::Length || type == tool::Path || IsMarker(type);
}

// An open path of n points has n − 1 segments and an Area has n, so 4 points give 3 for a Length
// and 4 for an Area; with no points a non-Area gives -1, so no segment index passes CanAddPoint.
int SegmentCount(const MeasureObject& object) {
    // An Area's closing segment is the one after its last point.
    const int count = object.pointCount();
    return object.toolType == tool::Area ? count : count - 1;
}

} // namespace

bool IsPathType(ToolType type) {
    return type == tool::Length || type == tool::Path || type == tool::Area || type == tool::Center;
}

bool CanAddPoint(const HitResult& hit) {
    return hit.object && IsPathType(hit.object->toolType) && hit.segment >= 0 &&
           hit.segment < SegmentCount(*hit.object);
}

bool CanDeletePoint(const HitResult& hit) {
    if (!hit.object)
        return false;
    const MeasureObject& object = *hit.object;
    // A marker only needs one point to lose; the hit's point index is not consulted.
    if (IsMarker(object.toolType))
        return object.pointCount() >= 1;
    // Both bounds must be exceeded: an object with 3 points and pointsToFinish 3 keeps all of
    // them.
    return IsPathType(object.toolType) && hit.point >= 0 && hit.point < object.pointCount() &&
           object.pointCount() > object.pointsToFinish && object.pointCount() > 2;
}

bool CanBreakPath(const HitResult& hit) {
    if (!hit.object)
        return false;
    const MeasureObject& object = *hit.object;
    // Circle is not a path type, so it is tested before the path-type check.
    if (object.toolType == tool::Circle)
        return object.pointCount() >= 2;
    if (!IsPathType(object.toolType))
        return false;
    return (hit.point >= 0 && hit.point < object.pointCount()) || CanAddPoint(hit);
}

bool CanClosePath(const HitResult& hit) {
    return hit.object && hit.object->toolType == tool::Path;
}

ContextMenuEntries ContextMenuRules(const ObjectList& objects, const HitResult& hit) {
    int selected = 0;
    int fitLineObjects = 0;
    int combinable = 0;
    for (const MeasureObject& object : objects) {
        if (!object.selected || object.deleted)
            continue;
        ++selected;
        fitLineObjects += HasFitLinePoint(object.toolType);
        combinable += IsCombinable(object.toolType);
    }

    ContextMenuEntries entries;
    // Every selected object must qualify: two markers plus a Length give 2 of 3 and disable Fit
    // Line; an empty selection gives 0 and also fails.
    entries.fitLine = fitLineObjects >= 2 && fitLineObjects == selected;
    entries.combinePaths = combinable >= 2;
    if (!hit.object || hit.object->deleted)
        return entries;
    const ToolType type = hit.object->toolType;
    entries.setUnit = type == tool::Unit;
    // Counts the whole selection, not whether the hit object itself is selected.
    entries.setAverageIntensity =
        selected == 1 && (type == tool::Area || type == tool::Circle || type == tool::Rectangle);
    entries.addPoint = CanAddPoint(hit);
    entries.deletePoint = CanDeletePoint(hit);
    entries.breakPath = CanBreakPath(hit);
    entries.closePath = CanClosePath(hit);
    return entries;
}
