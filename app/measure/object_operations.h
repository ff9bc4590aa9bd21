// Operations on the document's measurement objects: create and finalise,
// delete, copy and duplicate, move, select, retype and recompute.
//
// Objects live in TheDocument().objects (newest first) and the object being
// drawn in TheDocument().objectUnderConstruction. Pointers to listed objects
// stay valid until that object is deleted.
#pragma once

#include "model/measure_object.h"

#include <QUuid>

#include <cstdint>
#include <functional>

// Operations that belong to later parts of the program and run when an
// object is finalised. Null members do nothing.
struct ObjectHooks {
    // Straightens the image by a finished straighten line's direction, in
    // radians (0..pi).
    std::function<void(double angleRadians)> straightenImage;
};
ObjectHooks& TheObjectHooks();

// A new object of the document's current tool and drawing colour with a new
// identifier, no points, no auxiliary point and every measure missing. The
// caller decides where it lives.
MeasureObject CreateObject(int32_t pointsToFinish);

// Turns the object under construction into a listed object: undo entry
// (with recordUndo; never for a crop rectangle), default label, the type's
// finishing step (Unit dialog, center fit, rectangle corners), measures, info
// anchor and box, the tool after it. A straighten line is consumed instead.
// Returns the listed object, or null when there was none or it was consumed.
MeasureObject* FinaliseObject(bool recordUndo);

// The last steps of finalising a listed object whose measures are computed:
// info anchor, info box, the tool after it, `modified`. For callers that list
// objects measured elsewhere (object analysis).
void FinishListedObject(MeasureObject& listed);

// Deletes a listed object: its measurements-list row too when removeRow is
// set; sets `modified`. Returns the iterator after it.
ObjectList::iterator DeleteObject(ObjectList::iterator object, bool removeRow);

// Deletes the object being drawn, if any; sets `modified` when there was one.
void DeleteObjectUnderConstruction();

// Finds a listed object, deletes it with its row and repaints. False when it
// is not in the list.
bool UnlinkAndDelete(const MeasureObject* object);

// Deletes every selected object with its row, as one undo step.
void DeleteSelected();

// Deletes every listed object and the object under construction. The
// measurements list keeps its rows: they outlive the image.
void DeleteAll();

// A deep copy of an object: same identifier and content.
MeasureObject CloneObject(const MeasureObject& object);

// Copies every selected object right after itself with a new identifier,
// 10 screen pixels right and down; the copies become the selection. One undo
// step.
void DuplicateSelected();

// Shifts an object by a screen distance (dx, dy): image pixels are screen
// pixels x 100 / zoom.
void MoveObject(MeasureObject& object, double dx, double dy);

// Moves every selected object by a screen distance. A run of moves (a drag,
// an arrow key held down) is one undo step. With moreMovesPending (another
// mouse move is already waiting) the measures wait for the last step.
void MoveSelected(double dx, double dy, bool moreMovesPending);

// Selects every object, as one undo step.
void SelectAll();
// Clears the selection.
void SelectNone();
// Counts the selected objects and keeps the count in the view state.
int CountSelected();

// Retypes an object. A label that is still the old type's name becomes the new
// type's name; an edited label stays. A crop rectangle is never retyped.
// Callers mark the statistics for recalculation.
void ChangeType(MeasureObject& object, ToolType newType);

// Only one unit line: every listed Unit object other than `except` becomes a
// Length object.
void ApplyUnitLineRule(const MeasureObject* except);

// Whether RecomputeAll turns unit lines into lengths first. Only setting or
// resetting the calibration does; a brightness change must not.
enum class UnitLineRule { Keep, OnlyOneUnitLine };

// Recomputes every listed object (applying the unit-line rule when asked,
// keeping keptUnitLine), redraws visible info boxes, sets `modified` and marks
// the statistics for recalculation, refreshing them when withStatistics.
void RecomputeAll(bool withStatistics, UnitLineRule rule = UnitLineRule::Keep,
                  const MeasureObject* keptUnitLine = nullptr);

// Gives every selected object the current drawing colour, as one undo step.
void ApplyColorToSelected();

// The colour the toolbar shows: that of the object last right-clicked when it
// is selected, otherwise the current drawing colour.
ColorRef ObjectColorQuery(const QUuid& lastRightClicked);
