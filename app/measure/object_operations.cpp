/*
 * Runs the lifecycle of measurement objects in the single document: the object under construction
 * is finalised into the front of TheDocument().objects, and listed objects are deleted, moved,
 * retyped and recomputed there. Every change reaches the view and the measurements list only
 * through NotifyDocumentObservers, and repaints always cover the whole view. FinaliseObject works
 * in a fixed order: undo entry first, then label, the type's own step, listing, measures and
 * finally FinishListedObject. Most operations set document.modified. Work that lives elsewhere,
 * such as straightening the image, comes in through TheObjectHooks, and an unset hook is skipped.
 */
#include "measure/object_operations.h"

#include "measure/calibration_operations.h"
#include "measure/center_fit.h"
#include "measure/compute_measures.h"
#include "measure/geometry.h"
#include "measure/info_anchor.h"
#include "model/document.h"
#include "model/document_events.h"
#include "model/settings.h"
#include "model/tool_names.h"
#include "model/undo_stack.h"

#include <algorithm>
#include <numbers>

namespace {

// Repaints the whole view: the view knows how far each object's drawing
// reaches, the model does not.
void RepaintView() {
    NotifyDocumentObservers(&DocumentObserver::viewInvalidated, QRectF());
}

void SetCurrentTool(ToolType type) {
    TheDocument().currentTool = type;
    NotifyDocumentObservers(&DocumentObserver::currentToolChanged, type);
}

// Rectangles are entered by two opposite corners and kept as four:
// (x0, y0), (x2, y0), (x2, y2), (x0, y2).
void MakeRectangleCorners(MeasureObject& object) {
    // With fewer than two points there is no opposite corner, so the points stay as they are.
    // Example: (1, 2) and (5, 7) become (1, 2), (5, 2), (5, 7), (1, 7).
    if (object.points.size() < 2)
        return;
    const QPointF first = object.points[0];
    const QPointF opposite = object.points[1];
    object.points = {first, QPointF(opposite.x(), first.y()), opposite,
                     QPointF(first.x(), opposite.y())};
}

// A straighten line is never listed: it straightens the image and goes.
void ConsumeStraightenLine(Document& document) {
    // The reference stays valid until the reset below, so the angle must be read before that
    // reset.
    const MeasureObject& line = *document.objectUnderConstruction;
    // LineAngle gives degrees, converted here to radians. With fewer than two points the angle is
    // 0.
    const double angle = line.points.size() >= 2
                             ? LineAngle(line.points[0], line.points[1]) * std::numbers::pi / 180
                             : 0.0;
    SetCurrentTool(tool::Selection);
    if (TheObjectHooks().straightenImage)
        TheObjectHooks().straightenImage(angle);
    // The line is discarded here and is never pushed into the list.
    document.objectUnderConstruction.reset();
    document.modified = true;
}

} // namespace

// A function-local static: it is built on first use and is the one instance for the whole program.
// Callers assign its std::function members.
ObjectHooks& TheObjectHooks() {
    static ObjectHooks hooks;
    return hooks;
}

// Reads the current tool and drawing colour at the moment of the call and leaves the document
// unchanged.
MeasureObject CreateObject(int32_t pointsToFinish) {
    const Document& document = TheDocument();
    MeasureObject object;
    object.guid = QUuid::createUuid();
    object.toolType = document.currentTool;
    object.color = document.drawingColor;
    object.pointsToFinish = pointsToFinish;
    return object;
}

MeasureObject* FinaliseObject(bool recordUndo) {
    Document& document = TheDocument();
    // Without an object under construction nothing is recorded or changed.
    if (!document.objectUnderConstruction)
        return nullptr;
    MeasureObject& object = *document.objectUnderConstruction;
    // The type is copied because the object is moved from below and its type is still needed
    // afterwards.
    const ToolType type = object.toolType;

    // Crop rectangles and straighten lines never stay in the list, so undoing
    // their addition would be an empty step.
    if (recordUndo && type != tool::CropRectangle && type != tool::StraightenLine)
        RecordUndo(UndoKind::ObjectAdded);
    // Stored with at most LabelCapacity - 1 characters of the tool name.
    object.label = ToolName(type).left(LabelCapacity - 1);
    NotifyDocumentObservers(&DocumentObserver::liveReadoutsCleared);

    switch (type) {
    case tool::StraightenLine:
        // Returns before the push below, so the line gets no measures and no list entry.
        ConsumeStraightenLine(document);
        return nullptr;
    case tool::Unit:
        SetUnitFromLine(object, false);
        break;
    case tool::Area:
        // The measures are computed once the object is listed (below); a
        // computation here would be overwritten before anyone reads it. Its one
        // lasting effect, using up a protected info text, is kept.
        object.keepInfoText = 0;
        break;
    case tool::Center:
        // centerFound is only ever set here; a failed fit leaves it as it was.
        if (FitCenter(object))
            object.centerFound = true;
        break;
    case tool::Rectangle:
    case tool::Barcode:
    case tool::CropRectangle:
        // Rectangles, barcodes and crop rectangles are all stored as four corners.
        MakeRectangleCorners(object);
        break;
    default:
        break;
    }

    // push_front keeps the list newest first. The move must happen before the reset on the next
    // line, which destroys the source object.
    document.objects.push_front(std::move(object));
    document.objectUnderConstruction.reset();
    MeasureObject& listed = document.objects.front();
    RepaintView();

    // A crop rectangle stays listed without measures or an info anchor and does not set
    // `modified`. Only the tool goes back to Selection.
    if (type == tool::CropRectangle) {
        SetCurrentTool(tool::Selection);
        return &listed;
    }

    // Measures come first because FinishListedObject expects an object whose measures are already
    // computed.
    ComputeMeasures(listed);
    FinishListedObject(listed);
    return &listed;
}

void FinishListedObject(MeasureObject& listed) {
    UpdateInfoAnchor(listed);
    if (TheSettings().showInfoBoxAfterFinalizing)
        listed.infoBoxVisible = true;
    // In lock mode the tool is kept, so the user can draw another object of the same type.
    if (!TheDocument().lockMode)
        SetCurrentTool(tool::Selection);
    TheDocument().modified = true;
}

// The observers are told while the object still exists, so its guid can be read. After erase, the
// passed iterator is invalid; use the returned one.
ObjectList::iterator DeleteObject(ObjectList::iterator object, bool removeRow) {
    Document& document = TheDocument();
    if (removeRow)
        NotifyDocumentObservers(&DocumentObserver::objectRowRemoved, object->guid);
    document.modified = true;
    return document.objects.erase(object);
}

// When nothing is under construction, `modified` is left untouched.
void DeleteObjectUnderConstruction() {
    Document& document = TheDocument();
    if (!document.objectUnderConstruction)
        return;
    document.objectUnderConstruction.reset();
    document.modified = true;
}

// The match is by address, not by guid, so a clone with the same guid is never found here.
bool UnlinkAndDelete(const MeasureObject* object) {
    ObjectList& objects = TheDocument().objects;
    auto found = std::find_if(objects.begin(), objects.end(),
                              [object](const MeasureObject& listed) { return &listed == object; });
    if (found == objects.end())
        return false;
    DeleteObject(found, true);
    RepaintView();
    return true;
}

// An already empty list does not set `modified` on its own, although DeleteObjectUnderConstruction
// still sets it when it removes an object. The view is repainted in every case.
void DeleteAll() {
    Document& document = TheDocument();
    if (!document.objects.empty())
        document.modified = true;
    document.objects.clear();
    DeleteObjectUnderConstruction();
    RepaintView();
}

MeasureObject CloneObject(const MeasureObject& object) {
    // Every member owns its data (Qt strings copy on write), so a plain copy
    // is a deep one.
    return object;
}

// Example: at zoom 200, scale is 0.5, so dx = 10 moves the points 5 image pixels. The info anchor
// moves by the same shift, so the box keeps its place relative to the shape.
void MoveObject(MeasureObject& object, double dx, double dy) {
    const double scale = 100.0 / TheDocument().effectiveZoomPercent();
    const QPointF shift(dx * scale, dy * scale);
    for (QPointF& point : object.points)
        point += shift;
    // An unset auxiliary point keeps its marker value.
    if (object.hasAuxPoint()) {
        object.auxX += shift.x();
        object.auxY += shift.y();
    }
    object.infoAnchorX += shift.x();
    object.infoAnchorY += shift.y();
}

void ChangeType(MeasureObject& object, ToolType newType) {
    if (object.toolType == tool::CropRectangle)
        return;
    const QString oldName = ToolName(object.toolType);
    object.toolType = newType;
    // Only an exact match with the old name is replaced, and observers are told only then.
    if (object.label == oldName) {
        object.label = ToolName(newType).left(LabelCapacity - 1);
        NotifyDocumentObservers(&DocumentObserver::objectRowChanged, object);
    }
}

// With a null `except`, every Unit object becomes a Length object. Observers get one notification
// however many objects changed.
void ApplyUnitLineRule(const MeasureObject* except) {
    bool changed = false;
    for (MeasureObject& object : TheDocument().objects) {
        if (object.toolType == tool::Unit && &object != except) {
            ChangeType(object, tool::Length);
            changed = true;
        }
    }
    if (changed)
        NotifyDocumentObservers(&DocumentObserver::statisticsInvalidated, false);
}

void RecomputeAll(bool withStatistics, UnitLineRule rule, const MeasureObject* keptUnitLine) {
    Document& document = TheDocument();
    // The rule runs before measuring, so any retyped unit line is measured as a Length.
    if (rule == UnitLineRule::OnlyOneUnitLine)
        ApplyUnitLineRule(keptUnitLine);
    for (MeasureObject& object : document.objects)
        if (!object.deleted)
            ComputeMeasures(object);
    RepaintView();
    document.modified = true;
    NotifyDocumentObservers(&DocumentObserver::statisticsInvalidated, withStatistics);
}
