// The filter dialog's logic without the dialog, and the script forms, for the
// ten neighbourhood filters, Sharpen and Emboss. All of them compute from the
// working copy into the image (CommitComputed, image_commit.h): Preview shows
// the result, OK keeps it with an undo entry holding the image from before
// the dialog, Cancel restores it.
#pragma once

#include "imaging/image_commit.h"
#include "imaging/neighbourhood_filter.h"

// What the dialog's second field (or check box) is for each kind.
enum class FilterSecondField { None, Order, Power, Intensity, ColourEmboss };

struct FilterKindInfo {
    FilterKind kind;
    const char* menuText;
    const char* dialogTitle;
    FilterSecondField second;
    const char* secondLabel; // null without a second field
    int secondMinimum;
    int secondMaximum;
    int secondInitial;
    const char* helpTopic;
};

// The entry of a menu command id; null for ids that are not filters.
const FilterKindInfo* FindFilterKind(int commandId);
const FilterKindInfo& FilterKindInfoOf(FilterKind kind);

inline constexpr char FilterSizeLabel[] = "Filter Size:";
inline constexpr int FilterSizeMinimum = 3;
inline constexpr int FilterSizeMaximum = 99;
inline constexpr int FilterSizeInitial = 3;

// The parameters of one computation, as the preview cache compares them.
struct FilterRequest {
    FilterKind kind = FilterKind::ArithmeticMean;
    int size = FilterSizeInitial;
    int integerParameter = 0; // Yp power
    double realParameter = 0; // contraharmonic order, sharpen factor
    bool colourEmboss = false;

    bool operator==(const FilterRequest&) const = default;
};

// Runs the request from source into destination. False, with the
// destination unchanged, for arguments the routine refuses.
bool RunFilter(const FilterRequest& request, const ConstPixelView& source,
               const PixelView& destination);

// The filter dialog of one kind. Destroying it without OK cancels.
class FilterCommand {
public:
    // Takes the working copy; false without an image (the dialog does not
    // open). The preview cache starts at values no request can have.
    bool open(FilterKind kind);
    bool active() const { return commit_.active(); }
    const FilterKindInfo& info() const { return FilterKindInfoOf(kind_); }

    // Preview and OK take the size field and the second field as typed and
    // the check box. The size is made odd by setting its lowest bit and kept
    // within 3..99, the second value within the kind's range; the returned
    // size is what the field should show afterwards. For Emboss the check
    // box becomes the remembered "Color emboss" setting. The computation is
    // skipped when the image already holds the result of the same request.
    int preview(int size, int second = 0, bool colour = false);
    int accept(int size, int second = 0, bool colour = false);
    void cancel() { commit_.cancel(); }

    // The request the field values stand for.
    FilterRequest requestFor(int size, int second, bool colour) const;

private:
    FilterKind kind_ = FilterKind::ArithmeticMean;
    FilterRequest computed_;
    CommitComputed commit_;
};

// The script forms: the OK steps of the dialog without the dialog (an undo
// entry unless a script runs, the result, `modified`, the objects
// recomputed). The window size is made odd; false, with nothing changed,
// without an image or for a size below 1 or above MaxWindowSize, or a real
// parameter that is not finite.
bool ApplyNeighbourhoodFilter(FilterKind kind, int size, int integerParameter = 0,
                              double realParameter = 0.0);
bool ApplySharpen(int size, double factor);
bool ApplyEmboss(int size, bool colour);
