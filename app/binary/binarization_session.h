// What the Binarization dialog does to the document, without the dialog:
// the layer from before it opened is kept aside, every preview thresholds the
// displayed image into the layer, OK keeps the last preview (and records the
// kept layer for undo), Cancel puts the kept layer back.
#pragma once

#include "imaging/level_operations.h"
#include "model/binary_layer.h"

#include <optional>
#include <utility>

class BinarizationSession {
public:
    BinarizationSession() = default;
    ~BinarizationSession(); // without accept(): cancel()
    BinarizationSession(const BinarizationSession&) = delete;
    BinarizationSession& operator=(const BinarizationSession&) = delete;

    // Keeps the current layer aside, clears the hide flag, takes the
    // FirstByteGrey histogram of the displayed image and the starting
    // thresholds (0 and the automatic upper threshold). False without an
    // image; the dialog should then not open.
    bool begin();
    bool active() const { return active_; }

    const Histogram& histogram() const { return histogram_; }
    HistogramRange histogramRange() const { return RangeOf(histogram_); }
    int initialLower() const { return 0; }
    int initialUpper() const { return initialUpper_; }

    // Thresholds the displayed image with these levels and shows the result;
    // the percentage of set pixels for "Total area: %.3f%%". The dialog's
    // first preview, right after begin(), uses the initial thresholds.
    std::optional<double> preview(int lower, int upper);

    // OK: previews unless these levels were the last previewed, records the
    // layer from before the dialog for undo (not while a script runs), keeps
    // the levels with the layer and sets `modified`.
    void accept(int lower, int upper);

    // Cancel: the layer from before the dialog (or none) comes back with its
    // thresholds. The display flags keep what the toggle buttons set.
    void cancel();

private:
    BinaryLayer backup_;
    Histogram histogram_{};
    int initialUpper_ = 1;
    std::optional<std::pair<int, int>> lastPreview_;
    bool active_ = false;
};
