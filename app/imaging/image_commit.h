// How the result of an image command reaches the document, the undo stack and
// the view. Three styles:
//
// - Direct (commands without a dialog): record the undo entry, change the
//   image in place or replace it, rebuild the display, set `modified`.
// - Computed (previewing dialogs whose result is the computed image): a
//   working copy is taken when the dialog opens; every preview computes from
//   it into the image; OK records the unchanged image for undo and computes
//   once more unless the image already holds that result; Cancel puts the
//   working copy back.
// - Displayed (previewing dialogs whose result is what the view shows): every
//   preview replaces the image by a new one computed from the working copy;
//   OK records the unchanged image for undo and takes over the display image,
//   that is the last preview with the view's brightness and contrast applied,
//   and resets brightness and contrast, so the screen does not change at the
//   moment of OK; Cancel puts the working copy back.
//
// The algorithms themselves are functions of their pixels and parameters;
// only these commits touch the document. While a script runs no undo entries
// are recorded (RecordUndo skips them). Every commit ends by recomputing the
// objects, whose intensities come from the display image.
#pragma once

#include "imaging/pixel_access.h"

#include <QImage>

#include <cstdint>
#include <functional>
#include <vector>

// Shows the wait cursor for the life of a command. The GUI installs the two
// callbacks; without them nothing is shown.
struct WaitCursorHooks {
    std::function<void()> show;
    std::function<void()> restore;
};
void SetWaitCursorHooks(WaitCursorHooks hooks);

class WaitCursor {
public:
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

// Runs the pixel work of the commits below: by default on the calling
// thread; the GUI installs a runner that keeps its window repainting
// meanwhile. The work only reads and writes the pixels and buffers it was
// given, never the document's other parts or any window. An exception it
// throws must reach the caller.
using ComputeRunner = std::function<void(const std::function<void()>& work)>;
void SetComputeRunner(ComputeRunner runner);
void RunCompute(const std::function<void()>& work);

// After the image changed: rebuild the display image, set `modified`,
// recompute every object and refresh the statistics.
void FinishImageChange();

// What a direct commit does to the view's brightness and contrast (kept in
// the undo entry either way). A change tells the main window
// (documentChanged), which shows them in its controls.
enum class ViewAdjustment {
    Keep,
    Reset,            // brightness 0, contrast 1
    NegateBrightness, // an inverted image keeps its look with -brightness
};

// Direct commit, changing the image in place: records an ImageChange entry,
// runs `change` on the image's pixels, applies `view`, then
// FinishImageChange. False, with nothing done, when there is no image; also
// false when `change` ran out of memory (std::bad_alloc) for its working
// buffers, which it must allocate before it writes: the image then stays as
// it was, usable, and the undo entry restores that same image.
bool CommitInPlace(const std::function<void(const PixelView& pixels)>& change,
                   ViewAdjustment view = ViewAdjustment::Keep);

// Direct commit replacing the image by a new one of the same size computed
// from it. False when there is no image, or when there is no result (null,
// another size, or std::bad_alloc): the image then stays as it was, with the
// undo entry recorded.
bool CommitReplacement(const std::function<QImage(const QImage& image)>& compute,
                       ViewAdjustment view = ViewAdjustment::Keep);

// What both previewing commit styles share: the image as it was when the
// dialog opened, and Cancel putting it back bit for bit. Destroying a commit
// without OK cancels.
class WorkingCopyCommit {
public:
    WorkingCopyCommit(const WorkingCopyCommit&) = delete;
    WorkingCopyCommit& operator=(const WorkingCopyCommit&) = delete;

    // Takes the working copy. False without an image or without the memory
    // for the copy; the dialog should then not open.
    bool begin();
    bool active() const { return active_; }
    const QImage& workingCopy() const { return workingCopy_; }
    // Cancel: the working copy becomes the image again.
    void cancel();

protected:
    WorkingCopyCommit() = default;
    ~WorkingCopyCommit() { cancel(); }

    QImage workingCopy_;
    bool active_ = false;
};

// Commit style of the neighbourhood filters and the edge detector.
class CommitComputed : public WorkingCopyCommit {
public:
    // Computes from the working copy (source) into the image (destination);
    // both have the image's size. A computation that runs out of memory
    // (std::bad_alloc) must do so before it writes.
    using Compute = std::function<void(const ConstPixelView& source, const PixelView& destination)>;

    // Preview: computes into the image and shows it. No undo entry,
    // `modified` unchanged.
    void preview(const Compute& compute);
    // OK: records the unchanged image for undo, sets `modified`, computes
    // (skipped when `compute` is empty: the image already holds the result of
    // the same parameters), then shows the result and recomputes the objects.
    void accept(const Compute& compute);

private:
    void computeIntoImage(const Compute& compute);
};

// Commit style of Stretch Histogram, Adjust Colors, Selective Color
// Brightness and Convert to Color.
class CommitDisplayed : public WorkingCopyCommit {
public:
    // A new image computed from the working copy; null (or std::bad_alloc)
    // means "no result" and leaves the image as it is.
    using Compute = std::function<QImage(const QImage& workingCopy)>;

    // A control changed: the image becomes compute(working copy). False when
    // there was no result.
    bool preview(const Compute& compute);
    // OK: the image before the dialog goes to undo; the image becomes the
    // display image of the last preview; brightness 0 and contrast 1.
    void accept();
    // Reset button: the image as it was when the dialog opened, and a fresh
    // working copy of it.
    void reset();
};

// Who asked for a geometric transform. A command from the menu or toolbar
// shows the wait cursor and records one undo entry of everything; a script
// does neither (no undo entries while it runs).
enum class TransformCaller { Command, Script };

// Commit of the transforms that change the image's geometry (crop, resize,
// quarter turns and flips). makeImage, and makeLayer when there is a binary
// layer, compute the new image and layer before anything changes, so that
// running out of memory (std::bad_alloc) leaves the document as it was. Then
// come the undo entry, the new image with its size, the new layer (an empty
// one, for a layer that cannot follow, removes it) and `modified`; then
// movePoints moves the frame, the origin and the objects after the image,
// rebuilds the display image and recomputes the objects; last
// documentChanged. False, changing nothing, without an image or when
// makeImage gives none.
struct GeometryChange {
    std::function<QImage(const QImage& image)> makeImage;
    std::function<std::vector<uint8_t>(const std::vector<uint8_t>& layer)> makeLayer;
    std::function<void()> movePoints;
};
bool CommitGeometryChange(const GeometryChange& change, TransformCaller caller);

// Displayed commit without a dialog, for the script forms: begin, one
// preview, OK. False when there is no image or no result.
bool CommitDisplayedAtOnce(const CommitDisplayed::Compute& compute);
