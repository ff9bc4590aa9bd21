// How the measurements list, the statistics, the status bar and the image view
// learn of changes to the document. The model calls these notifications; the
// windows (and tests) subscribe. Every notification has a do-nothing default.
#pragma once

#include "model/tool_type.h"

#include <QRectF>
#include <QUuid>

struct MeasureObject;

class DocumentObserver {
public:
    virtual ~DocumentObserver() = default;

    // Measurements list: add or refresh the row of this object.
    virtual void objectRowChanged(const MeasureObject&) {}
    // Measurements list: remove the row of the object with this identifier.
    virtual void objectRowRemoved(const QUuid&) {}
    // Measurements list: mirror the object's selected state in its row.
    virtual void objectRowSelectionChanged(const MeasureObject&) {}
    // Statistics of every tool are out of date; refresh them now when asked.
    virtual void statisticsInvalidated(bool /*refreshNow*/) {}
    // Image view: repaint this part of the image (image pixels); an empty
    // rectangle means everything.
    virtual void viewInvalidated(const QRectF& /*imageArea*/) {}
    // Image view: rebuild displayImage and compositeImage, then repaint.
    virtual void displayImagesInvalidated() {}
    // Main window: the document changed as a whole (new image, image-level undo).
    virtual void documentChanged() {}
    // The document was reset: the annotation window closes, the image window
    // is titled "Image" again and the panels are redrawn.
    virtual void documentReset() {}
    // Toolbar: the document's current tool changed.
    virtual void currentToolChanged(ToolType) {}
    // Status bar: the number of selected objects, the total area, live readouts.
    virtual void selectionCountChanged(int /*count*/) {}
    virtual void totalAreaChanged() {}
    virtual void liveReadoutsCleared() {}
    // Crop dialog: the crop rectangle now measures this many whole pixels.
    virtual void cropRectangleSized(int /*width*/, int /*height*/) {}
};

// Subscribers are not owned; each removes itself before it is destroyed.
void AddDocumentObserver(DocumentObserver* observer);
void RemoveDocumentObserver(DocumentObserver* observer);

// Calls a notification on every subscriber, e.g.
// NotifyDocumentObservers(&DocumentObserver::objectRowRemoved, guid).
template <typename Method, typename... Arguments>
void NotifyDocumentObservers(Method method, Arguments&&... arguments);

#include "model/document_events_impl.h"
