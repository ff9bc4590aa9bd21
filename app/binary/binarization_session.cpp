/*
 * Runs the Binarization dialog's lifecycle on the document. begin() saves the layer and takes the
 * histogram, preview() rethresholds the layer in place, accept() commits with an undo entry
 * holding the saved layer, and cancel() restores it. active_ gates every call after begin(). The
 * destructor cancels an unfinished session, so an unaccepted preview is not left in the document.
 */
#include "binary/binarization_session.h"

#include "binary/binarize.h"
#include "binary/binary_display.h"
#include "imaging/image_commit.h"
#include "model/document.h"
#include "model/settings.h"
#include "model/undo_stack.h"

#include <utility>

BinarizationSession::~BinarizationSession() {
    if (active_)
        cancel();
}

bool BinarizationSession::begin() {
    Document& document = TheDocument();
    if (!document.hasImage())
        return false;
    backup_ = document.binaryLayer;
    TheSettings().hideBinaryLayer = false;
    if (document.displayImage.isNull())
        BuildComposite();
    const std::optional<ConstPixelView> view = ReadPixels(document.displayImage);
    if (!view)
        return false;
    histogram_ = FirstByteHistogram(*view);
    initialUpper_ = AutomaticUpperThreshold(histogram_);
    lastPreview_.reset();
    active_ = true;
    return true;
}

std::optional<double> BinarizationSession::preview(int lower, int upper) {
    if (!active_)
        return std::nullopt;
    WaitCursor wait;
    const std::optional<double> percentage = Binarize(TheDocument().displayImage, lower, upper);
    if (percentage)
        lastPreview_ = std::make_pair(lower, upper);
    ShowLayerChange();
    return percentage;
}

void BinarizationSession::accept(int lower, int upper) {
    if (!active_)
        return;
    // Skips a second thresholding when OK follows a preview at the same levels. lastPreview_ is
    // set only when Binarize returned a percentage.
    if (lastPreview_ != std::make_pair(lower, upper))
        preview(lower, upper);
    Document& document = TheDocument();
    // The undo entry must hold the layer from before the dialog: it is put
    // back for the moment of the snapshot.
    std::swap(document.binaryLayer, backup_);
    RecordUndo(UndoKind::BinaryLayerChange);
    std::swap(document.binaryLayer, backup_);
    document.binaryLayer.lowerThreshold = lower;
    document.binaryLayer.upperThreshold = upper;
    // Dropping the backup releases its pixels. A later cancel() or destructor does nothing,
    // because active_ is now false.
    backup_ = BinaryLayer();
    active_ = false;
    ShowLayerChange();
    document.modified = true;
}

void BinarizationSession::cancel() {
    if (!active_)
        return;
    TheDocument().binaryLayer = std::move(backup_);
    backup_ = BinaryLayer();
    active_ = false;
    ShowLayerChange();
}
