/*
 * Turns the dialog's three field texts into checked detector parameters, and runs one use of the
 * dialog over a computed commit. open clears the remembered parameters and begins the commit.
 * preview and accept get a computation from computationFor, which returns one only when the
 * parameters differ from those it last returned. That computation makes a grey copy of the source,
 * detects edges and writes them into the destination.
 */
#include "imaging/canny_command.h"

#include "utilkit/utilkit.h"

#include <vector>

namespace {

std::optional<double> NumberOf(const QString& text) {
    double value = 0;
    // Text that StrToDouble refuses gives no value, which Positive then rejects.
    if (!StrToDouble(reinterpret_cast<const char16_t*>(text.utf16()), &value))
        return std::nullopt;
    return value;
}

bool Positive(const std::optional<double>& value) {
    return value && *value > 0;
}

bool SameParameters(const CannyParameters& a, const CannyParameters& b) {
    return a.sigma == b.sigma && a.low == b.low && a.high == b.high;
}

} // namespace

CannyFieldsCheck ReadCannyFields(const QString& sigmaText, const QString& lowText,
                                 const QString& highText) {
    CannyFieldsCheck check;
    const std::optional<double> sigma = NumberOf(sigmaText);
    const std::optional<double> low = NumberOf(lowText);
    const std::optional<double> high = NumberOf(highText);
    // Fields are tested in dialog order and only the first refused one is reported; e.g. sigma 150
    // with low 0 reports Sigma.
    if (!Positive(sigma) || *sigma > MaxCannySigma) {
        check.field = CannyField::Sigma;
        check.message = QString::fromLatin1(CannySigmaMessage);
    } else if (!Positive(low)) {
        check.field = CannyField::Low;
        check.message = QString::fromLatin1(CannyLowMessage);
    } else if (!Positive(high)) {
        check.field = CannyField::High;
        check.message = QString::fromLatin1(CannyHighMessage);
    } else {
        check.parameters = CannyParameters{*sigma, *low, *high};
    }
    return check;
}

bool DetectEdgesInto(const ConstPixelView& source, const PixelView& destination,
                     const CannyParameters& parameters) {
    const GreyBuffer grey = ExtractFirstByte(source);
    GreyBuffer edges{grey.width, grey.height, std::vector<uint8_t>(grey.bytes.size())};
    if (!CannyEdges(grey.bytes.data(), grey.width, grey.height, edges.bytes.data(),
                    parameters.sigma, parameters.low, parameters.high))
        return false;
    return WriteGreyBuffer(destination, edges);
}

bool CannyCommand::open() {
    // ReadCannyFields never accepts a sigma of -1, so the first preview or accept after open
    // computes.
    computed_ = CannyParameters{-1.0, -1.0, -1.0};
    return commit_.begin();
}

CommitComputed::Compute CannyCommand::computationFor(const CannyParameters& parameters) {
    // An empty Compute means the image already holds the result of these parameters.
    if (SameParameters(parameters, computed_))
        return {};
    computed_ = parameters;
    return [parameters](const ConstPixelView& source, const PixelView& destination) {
        DetectEdgesInto(source, destination, parameters);
    };
}

void CannyCommand::preview(const CannyParameters& parameters) {
    if (!commit_.active())
        return;
    if (CommitComputed::Compute compute = computationFor(parameters))
        commit_.preview(compute);
}

void CannyCommand::accept(const CannyParameters& parameters) {
    if (!commit_.active())
        return;
    commit_.accept(computationFor(parameters));
}
