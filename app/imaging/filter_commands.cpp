/*
 * Maps menu command ids to filter table rows and turns dialog field values into a FilterRequest.
 * It drives a CommitComputed session: open begins it, preview computes only when the request
 * differs from the cached computed_, and accept commits. When accept's request matches the cached
 * one, the previewed result is reused. The script forms check a request, then begin and accept in
 * one call. RunFilter sends Emboss to its own routine and every other kind to NeighbourhoodFilter.
 */
#include "imaging/filter_commands.h"

#include "imaging/neighbourhood_buffers.h"
#include "imaging/sharpen_emboss.h"
#include "model/document.h"
#include "model/settings.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

using Second = FilterSecondField;

// FindFilterKind compares each row's enum value with the command id, so a kind's integer value is
// its command id. The second-field range of each row bounds the value in requestFor.
constexpr std::array<FilterKindInfo, 12> Kinds = {{
    {FilterKind::ArithmeticMean, "&Arithmetic Mean Filter...", "Arithmetic Mean Filter",
     Second::None, nullptr, 0, 0, 0, "m-image-filtermean.htm"},
    {FilterKind::GeometricMean, "&Geometric Mean Filter...", "Geometric Mean Filter", Second::None,
     nullptr, 0, 0, 0, "m-image-filtergeomean.htm"},
    {FilterKind::HarmonicMean, "&Harmonic Mean Filter...", "Harmonic Mean Filter", Second::None,
     nullptr, 0, 0, 0, "m-image-filterharmonicmean.htm"},
    {FilterKind::ContraharmonicMean, "C&ontrahamonic Mean Filter...", "Contraharmonic Mean Filter",
     Second::Order, "Order:", -3, 3, 1, "contraharmonic-mean-filter.htm"},
    {FilterKind::Median, "&Median Filter...", "Median Filter", Second::None, nullptr, 0, 0, 0,
     "m-image-filtermedian.htm"},
    {FilterKind::Maximum, "Ma&ximum Filter...", "Maximum Filter", Second::None, nullptr, 0, 0, 0,
     "m-image-filtermax.htm"},
    {FilterKind::Minimum, "Mi&nimum Filter...", "Minimum Filter", Second::None, nullptr, 0, 0, 0,
     "m-image-filtermin.htm"},
    {FilterKind::Midpoint, "Mi&dpoint Filter...", "Midpoint Filter", Second::None, nullptr, 0, 0, 0,
     "m-image-filtermid.htm"},
    {FilterKind::Range, "&Range Filter...", "Range Filter", Second::None, nullptr, 0, 0, 0,
     "m-image-rangefilter.htm"},
    {FilterKind::YpMean, "&Yp Mean Filter...", "Yp Mean Filter", Second::Power, "Power:", -100, 100,
     1, "m-image-filterypmean.htm"},
    {FilterKind::Sharpen, "&Sharpen...", "Sharpen", Second::Intensity, "Filter Intensity (%):", 1,
     100, 50, "m-image-sharpen.htm"},
    {FilterKind::Emboss, "&Emboss...", "Emboss", Second::ColourEmboss, "Color emboss", 0, 1, 0,
     "m-image-filteremboss.htm"},
}};

// Values the preview cache starts from: no request has them.
constexpr int UnmatchableSize = -32000;
// requestFor always yields a size of at least 3, so a computed_ built from UnmatchableSize differs
// from any request and forces the first preview to compute.
constexpr int UnmatchableInteger = -32000;
constexpr double UnmatchableReal = -32000.0;

bool ValidRequest(const FilterRequest& request) {
    int size = request.size;
    if (request.kind == FilterKind::Emboss)
        return size >= 1;
    // NormaliseWindowSize sees only a local copy of the size; the request passed on to RunFilter
    // is unchanged.
    return NormaliseWindowSize(size) && std::isfinite(request.realParameter);
}

bool CommitRequest(const FilterRequest& request) {
    if (!ValidRequest(request))
        return false;
    CommitComputed commit;
    // begin fails without an image, and then nothing is computed or committed.
    if (!commit.begin())
        return false;
    commit.accept([request](const ConstPixelView& source, const PixelView& destination) {
        RunFilter(request, source, destination);
    });
    return true;
}

} // namespace

const FilterKindInfo* FindFilterKind(int commandId) {
    for (const FilterKindInfo& info : Kinds)
        if (static_cast<int>(info.kind) == commandId)
            return &info;
    return nullptr;
}

const FilterKindInfo& FilterKindInfoOf(FilterKind kind) {
    const FilterKindInfo* info = FindFilterKind(static_cast<int>(kind));
    // A kind with no row falls back to the first row, the arithmetic mean.
    return info ? *info : Kinds[0];
}

bool RunFilter(const FilterRequest& request, const ConstPixelView& source,
               const PixelView& destination) {
    // Emboss uses only the size and the colour flag; the other kinds take both numeric parameters.
    if (request.kind == FilterKind::Emboss)
        return Emboss(source, destination, request.size, request.colourEmboss);
    return NeighbourhoodFilter(request.kind, source, destination, request.size,
                               request.integerParameter, request.realParameter);
}

bool FilterCommand::open(FilterKind kind) {
    kind_ = kind;
    computed_ = FilterRequest{kind, UnmatchableSize, UnmatchableInteger, UnmatchableReal,
                              !TheSettings().colorEmboss};
    return commit_.begin();
}

FilterRequest FilterCommand::requestFor(int size, int second, bool colour) const {
    const FilterKindInfo& kind = info();
    FilterRequest request;
    request.kind = kind_;
    // The clamp runs before the bit is set, and 99 is odd, so the result stays in 3..99: 0 becomes
    // 3, 4 becomes 5 and 100 becomes 99.
    request.size = std::clamp(size, FilterSizeMinimum, FilterSizeMaximum) | 1;
    // Kinds without a second field, and Emboss with its check box, leave `second` unclamped; it is
    // not used for them.
    if (kind.second != Second::None && kind.second != Second::ColourEmboss)
        second = std::clamp(second, kind.secondMinimum, kind.secondMaximum);
    switch (kind.second) {
    case Second::Power:
        request.integerParameter = second;
        break;
    case Second::Order:
        request.realParameter = second;
        break;
    case Second::Intensity:
        // The intensity field is a percentage, so 50 becomes the factor 0.5.
        request.realParameter = second / 100.0;
        break;
    case Second::ColourEmboss:
        request.colourEmboss = colour;
        break;
    case Second::None:
        break;
    }
    return request;
}

int FilterCommand::preview(int size, int second, bool colour) {
    const FilterRequest request = requestFor(size, second, colour);
    // With no active session (open failed, or OK or Cancel already ran), nothing is computed, but
    // the field still gets the normalised size.
    if (!commit_.active())
        return request.size;
    if (kind_ == FilterKind::Emboss)
        TheSettings().colorEmboss = colour;
    // Typing 4 after previewing 5 makes the same request, so nothing is recomputed.
    if (request != computed_) {
        commit_.preview([request](const ConstPixelView& source, const PixelView& destination) {
            RunFilter(request, source, destination);
        });
        computed_ = request;
    }
    return request.size;
}

int FilterCommand::accept(int size, int second, bool colour) {
    const FilterRequest request = requestFor(size, second, colour);
    if (!commit_.active())
        return request.size;
    if (kind_ == FilterKind::Emboss)
        TheSettings().colorEmboss = colour;
    // A match means the image already holds this request's preview, so OK keeps it instead of
    // computing again.
    if (request == computed_) {
        commit_.accept(nullptr); // the image holds this result already
    } else {
        commit_.accept([request](const ConstPixelView& source, const PixelView& destination) {
            RunFilter(request, source, destination);
        });
    }
    computed_ = request;
    return request.size;
}

bool ApplyNeighbourhoodFilter(FilterKind kind, int size, int integerParameter,
                              double realParameter) {
    // Script forms pass false for the emboss flag; only ApplyEmboss sets it.
    return CommitRequest(FilterRequest{kind, size, integerParameter, realParameter, false});
}

bool ApplySharpen(int size, double factor) {
    return CommitRequest(FilterRequest{FilterKind::Sharpen, size, 0, factor, false});
}

bool ApplyEmboss(int size, bool colour) {
    return CommitRequest(FilterRequest{FilterKind::Emboss, size, 0, 0.0, colour});
}
