// What the previewing dialogs of the point operations do with the image,
// without the dialogs: Stretch Histogram (811), Adjust Colors (820),
// Selective Color Brightness (821) and Convert to Color (828). Each object
// lives as long as its dialog and commits as CommitDisplayed does; closing
// without OK cancels.
#pragma once

#include "imaging/image_commit.h"
#include "imaging/level_operations.h"

#include <QString>

#include <optional>

// Stretch Histogram: the histogram of the displayed grey values, the two
// levels the user drags, a preview on release or Preview, and OK.
class StretchHistogramCommand {
public:
    // Takes the working copy and the histogram; the levels start at the
    // occupied bins. False without an image.
    bool open();
    const Histogram& histogram() const { return histogram_; }
    HistogramRange range() const { return RangeOf(histogram_); }
    Levels levels() const { return levels_; }
    // The dragged lines: lower stays below upper, both in 0..255.
    void setLevels(Levels levels);

    // The lines are dragged in the histogram drawing (histogram_lines.h);
    // the release previews.
    // Stretches the working copy with the current levels into the image.
    void preview();
    // Computes once more only when the levels changed since the last
    // computation (always at least once), then commits.
    void accept();
    void cancel() { commit_.cancel(); }

private:
    CommitDisplayed commit_;
    Histogram histogram_{};
    Levels levels_;
    std::optional<Levels> computed_;
};

// Adjust Colors and Selective Color Brightness: three positions 0 to 512,
// every change previewed.
class ColorBalanceCommand {
public:
    enum class Kind { AdjustColors, SelectiveColorBrightness };

    bool open(Kind kind);
    int red() const { return red_; }
    int green() const { return green_; }
    int blue() const { return blue_; }
    // A trackbar moved: recompute the preview from the working copy.
    void setPositions(int red, int green, int blue);
    // "&Reset": all positions 256 and the image as the dialog found it.
    void reset();
    void accept() { commit_.accept(); }
    void cancel() { commit_.cancel(); }

    // The label beside a trackbar: (position - 256) x 100 / 256 as "%d%%".
    static QString PercentLabel(int position);

private:
    Kind kind_ = Kind::AdjustColors;
    int red_ = 256;
    int green_ = 256;
    int blue_ = 256;
    CommitDisplayed commit_;
};

// Convert to Color: scheme and shift start at the remembered settings and are
// previewed at once; OK remembers them.
class ConvertToColorCommand {
public:
    bool open();
    int scheme() const { return scheme_; }
    int shift() const { return shift_; }
    void setScheme(int scheme);
    void setShift(int shift);
    // "&Reset": the remembered settings and the image as the dialog found it
    // (not previewed until the next change).
    void reset();
    void accept();
    void cancel() { commit_.cancel(); }

private:
    void preview();

    int scheme_ = 5;
    int shift_ = 0;
    CommitDisplayed commit_;
};
