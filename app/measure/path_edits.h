// The point and path commands of the image's context menu: Add Point, Delete
// Point, Break Path, Close Path and Combine Paths. Each acts on the object of
// a hit test (hit_test.h), records one undo step, keeps the measurements list
// and the statistics up to date and returns whether anything changed. A hit
// whose object is no longer listed, or that does not allow the command
// (context_menu_rules.h), changes nothing.
#pragma once

#include "measure/hit_test.h"

// Add Point (1230): inserts the hit location after the first point of the
// hit segment (an Area's closing segment: after its last point). A Length
// becomes a Path. Undo: the object as it was.
bool AddPointAt(const HitResult& hit);

// Delete Point (1231): removes the hit point (a marker's only point). An
// object left with fewer than 2 points is deleted with its list row (one undo
// step restores it); a Path or Area left with 2 points becomes a Length.
bool DeletePointAt(const HitResult& hit);

// Break Path (1232):
// - Circle: becomes a Path of 91 points on the circle, 4 degrees apart,
//   starting and ending at the side of the hit location;
// - Area: becomes an open Path that starts at the break point and ends with a
//   copy of it;
// - Length, Path, Center: split at the break point; the points from it to the
//   end go to a new object of the same colour linked at the head of the list,
//   a Length with 2 points, else a Path; the object keeps the points up to
//   the break point and becomes a Length when 2 are left. Breaking at the
//   first or last point changes nothing.
// The break point is the hit point, or a point first added at the hit
// location when a segment was hit.
bool BreakPathAt(const HitResult& hit);

// Close Path (1233): a Path becomes an Area.
bool ClosePath(const HitResult& hit);

// Combine Paths (1238): joins the selected Lengths, Paths and markers into
// one Path, as one undo step. The first of them in list order takes the
// others one at a time, always the one whose nearest end is closest to one of
// its ends (the first found on ties), joined end to end, each reversed as
// needed; the joined objects and their rows go. False with fewer than two.
bool CombineSelectedPaths();
