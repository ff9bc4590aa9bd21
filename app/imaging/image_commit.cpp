#include "imaging/image_commit.h"

#include "imaging/display_image.h"
#include "measure/object_operations.h"
#include "model/document.h"
#include "model/document_events.h"
#include "model/undo_stack.h"

#include <new>
#include <optional>
#include <utility>

namespace {

WaitCursorHooks waitCursorHooks;
ComputeRunner computeRunner;

bool SameSize(const QImage& a, const QImage& b) {
    return a.width() == b.width() && a.height() == b.height();
}

// The display images may share the image's pixels (brightness 0, contrast 1);
// writing into the image would then first copy all of them. They are rebuilt
// after every change anyway.
void DropDisplayImages(Document& document) {
    document.displayImage = QImage();
    document.compositeImage = QImage();
}

void AdjustView(ViewAdjustment adjustment) {
    Document& document = TheDocument();
    switch (adjustment) {
    case ViewAdjustment::Keep:
        return;
    case ViewAdjustment::Reset:
        document.brightness = 0.0f;
        document.contrast = 1.0f;
        break;
    case ViewAdjustment::NegateBrightness:
        document.brightness = -document.brightness;
        break;
    }
    NotifyDocumentObservers(&DocumentObserver::documentChanged);
}

// Runs an operation that may run out of memory for its working buffers. The
// operations allocate everything before they write, so a failure leaves the
// pixels as they were. False when memory ran out.
template <typename Operation> bool Guarded(Operation&& operation) {
    try {
        RunCompute(operation);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

} // namespace

void SetWaitCursorHooks(WaitCursorHooks hooks) {
    waitCursorHooks = std::move(hooks);
}

void SetComputeRunner(ComputeRunner runner) {
    computeRunner = std::move(runner);
}

void RunCompute(const std::function<void()>& work) {
    if (computeRunner)
        computeRunner(work);
    else
        work();
}

WaitCursor::WaitCursor() {
    if (waitCursorHooks.show)
        waitCursorHooks.show();
}

WaitCursor::~WaitCursor() {
    if (waitCursorHooks.restore)
        waitCursorHooks.restore();
}

void FinishImageChange() {
    RefreshDisplayImage();
    TheDocument().modified = true;
    RecomputeAll(true);
}

bool CommitInPlace(const std::function<void(const PixelView& pixels)>& change,
                   ViewAdjustment view) {
    Document& document = TheDocument();
    if (!document.hasImage())
        return false;
    WaitCursor wait;
    RecordUndo(UndoKind::ImageChange);
    DropDisplayImages(document);
    bool changed = false;
    if (std::optional<PixelView> pixels = LockPixels(document.image, PixelAccess::ReadWrite))
        changed = Guarded([&] { change(*pixels); });
    if (changed)
        AdjustView(view);
    FinishImageChange();
    return changed;
}

bool CommitReplacement(const std::function<QImage(const QImage& image)>& compute,
                       ViewAdjustment view) {
    Document& document = TheDocument();
    if (!document.hasImage())
        return false;
    WaitCursor wait;
    RecordUndo(UndoKind::ImageChange);
    QImage result;
    Guarded([&] { result = compute(document.image); });
    const bool changed = !result.isNull() && SameSize(result, document.image);
    if (changed) {
        document.image = std::move(result);
        AdjustView(view);
    }
    FinishImageChange();
    return changed;
}

// --- Geometry -----------------------------------------------------------------

bool CommitGeometryChange(const GeometryChange& change, TransformCaller caller) {
    Document& document = TheDocument();
    if (!document.hasImage())
        return false;
    std::optional<WaitCursor> wait;
    if (caller == TransformCaller::Command)
        wait.emplace();
    QImage image;
    std::vector<uint8_t> layer;
    const bool made = Guarded([&] {
        image = change.makeImage(document.image);
        if (document.binaryLayer.exists())
            layer = change.makeLayer(document.binaryLayer.pixels);
    });
    if (!made || image.isNull())
        return false;

    if (caller == TransformCaller::Command)
        RecordUndo(UndoKind::EverythingChange);
    document.image = std::move(image);
    document.width = document.image.width();
    document.height = document.image.height();
    // A layer of another size than the image cannot follow it; it goes.
    document.binaryLayer.pixels = std::move(layer);
    document.modified = true;
    change.movePoints();
    NotifyDocumentObservers(&DocumentObserver::documentChanged);
    return true;
}

// --- Working copy -------------------------------------------------------------

bool WorkingCopyCommit::begin() {
    cancel();
    const Document& document = TheDocument();
    if (!document.hasImage())
        return false;
    workingCopy_ = CopyImage(document.image);
    active_ = !workingCopy_.isNull();
    return active_;
}

void WorkingCopyCommit::cancel() {
    if (!active_)
        return;
    TheDocument().image = std::move(workingCopy_);
    workingCopy_ = QImage();
    active_ = false;
    RefreshDisplayImage();
}

// --- Computed commit ----------------------------------------------------------

void CommitComputed::computeIntoImage(const Compute& compute) {
    Document& document = TheDocument();
    if (!SameSize(workingCopy_, document.image))
        return;
    DropDisplayImages(document);
    const std::optional<ConstPixelView> source = ReadPixels(workingCopy_);
    const std::optional<PixelView> destination = LockPixels(document.image, PixelAccess::Write);
    if (source && destination)
        Guarded([&] { compute(*source, *destination); });
}

void CommitComputed::preview(const Compute& compute) {
    if (!active_)
        return;
    WaitCursor wait;
    computeIntoImage(compute);
    RefreshDisplayImage();
}

void CommitComputed::accept(const Compute& compute) {
    if (!active_)
        return;
    WaitCursor wait;
    Document& document = TheDocument();
    // The entry must hold the image from before the dialog, which only the
    // working copy still has.
    QImage current = std::move(document.image);
    document.image = workingCopy_;
    RecordUndo(UndoKind::ImageChange);
    document.image = std::move(current);
    document.modified = true;
    if (compute)
        computeIntoImage(compute);
    workingCopy_ = QImage();
    active_ = false;
    FinishImageChange();
}

// --- Displayed commit ---------------------------------------------------------

bool CommitDisplayed::preview(const Compute& compute) {
    if (!active_)
        return false;
    WaitCursor wait;
    QImage result;
    Guarded([&] { result = compute(workingCopy_); });
    if (result.isNull() || !SameSize(result, workingCopy_))
        return false;
    TheDocument().image = std::move(result);
    RefreshDisplayImage();
    return true;
}

void CommitDisplayed::accept() {
    if (!active_)
        return;
    WaitCursor wait;
    Document& document = TheDocument();
    QImage preview = std::move(document.image);
    document.image = std::move(workingCopy_);
    workingCopy_ = QImage();
    active_ = false;
    RecordUndo(UndoKind::ImageChange);

    // What the view shows becomes the image, and the view adjustments go back
    // to neutral, so the screen does not change at the moment of OK.
    QImage shown = DisplayImageOf(preview, document.brightness, document.contrast);
    if (shown.isNull()) {
        // No memory for the adjusted copy: keep the preview and the
        // adjustments, which show the same.
        document.image = std::move(preview);
    } else {
        document.image = std::move(shown);
        document.brightness = 0.0f;
        document.contrast = 1.0f;
    }
    RefreshDisplayImage();
    document.modified = true;
    NotifyDocumentObservers(&DocumentObserver::documentChanged);
    RecomputeAll(true);
}

void CommitDisplayed::reset() {
    if (!active_)
        return;
    // The image never gets written into in this style (every preview is a
    // new image), so sharing the pixels is as good as a fresh copy.
    TheDocument().image = workingCopy_;
    RefreshDisplayImage();
}

bool CommitDisplayedAtOnce(const CommitDisplayed::Compute& compute) {
    CommitDisplayed commit;
    if (!commit.begin() || !commit.preview(compute))
        return false;
    commit.accept();
    return true;
}
