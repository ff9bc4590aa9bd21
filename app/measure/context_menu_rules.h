// Which object commands of the image's context menu can act: a pure function
// of the objects' selection and the object under the right-click.
#pragma once

#include "measure/hit_test.h"
#include "model/measure_object.h"

struct ContextMenuEntries {
    bool addPoint = false;            // 1230
    bool deletePoint = false;         // 1231
    bool breakPath = false;           // 1232
    bool closePath = false;           // 1233
    bool combinePaths = false;        // 1238
    bool fitLine = false;             // 1266
    bool setAverageIntensity = false; // 1322
    bool setUnit = false;             // 1347

    bool operator==(const ContextMenuEntries&) const = default;
};

// The entries enabled for a right-click with this hit, the selection being
// the one the hit test left (the one the commands act on):
// - Fit Line: at least two selected objects and every selected object a
//   Middle, Perpendicular line, Circle or marker;
// - Combine Paths: at least two selected Lengths, Paths or markers, hit or
//   not;
// - on a hit: Set Unit for a Unit line; Set Average Intensity for an Area,
//   Circle or Rectangle that is the only selected object; the path commands
//   as the Can... predicates below say.
// Deleted objects count as gone.
ContextMenuEntries ContextMenuRules(const ObjectList& objects, const HitResult& hit);

// Length, Path, Area and Center: the objects whose points form a path.
bool IsPathType(ToolType type);

// Add Point: a segment of a path-type object was hit (a point needs a
// segment to go into).
bool CanAddPoint(const HitResult& hit);
// Delete Point: a marker, or a point of a path-type object that has more
// points than its pointsToFinish and more than 2.
bool CanDeletePoint(const HitResult& hit);
// Break Path: a Circle, or a point or segment of a path-type object.
bool CanBreakPath(const HitResult& hit);
// Close Path: a Path.
bool CanClosePath(const HitResult& hit);
