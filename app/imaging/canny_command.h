// The Canny Edge Detector command (1318): the three fields of its dialog, their
// check, and the preview, OK and Cancel of the dialog as a computed commit
// (image_commit.h). The dialog and the script engine call these; the detector
// itself is canny_edges.h.
#pragma once

#include "imaging/canny_edges.h"
#include "imaging/image_commit.h"

#include <QString>

#include <optional>

// The dialog's fields by control id.
enum class CannyField { Sigma = 3343, Low = 3344, High = 3345 };

// What the dialog shows at a refused field.
inline constexpr char CannySigmaMessage[] =
    "Sigma must be a number greater than 0 and at most 100.";
inline constexpr char CannyLowMessage[] = "Low threshold must be a number greater than 0.";
inline constexpr char CannyHighMessage[] = "High threshold must be a number greater than 0.";

struct CannyFieldsCheck {
    std::optional<CannyParameters> parameters; // set when every field is accepted
    CannyField field = CannyField::Sigma;      // otherwise the first refused field
    QString message;                           // and what to show there
};

// Reads the three field texts as the user's number text (StrToDouble). Empty
// or non-numeric text, a value that is not positive, and a sigma above
// MaxCannySigma are refused, the first such field in dialog order reported.
CannyFieldsCheck ReadCannyFields(const QString& sigma, const QString& low, const QString& high);

// One use of the dialog. Destroying it without OK cancels.
class CannyCommand {
public:
    // Takes the working copy; the parameters of the last computation are
    // forgotten. False without an image: the dialog should not open.
    bool open();
    bool active() const { return commit_.active(); }
    // Preview: detects edges in the working copy into the image, unless the
    // image already holds the result of these parameters.
    void preview(const CannyParameters& parameters);
    // OK: the image from before the dialog goes to undo, the result (computed
    // only when the parameters differ from the last computation) stays.
    void accept(const CannyParameters& parameters);
    // Cancel: the image as it was when the dialog opened, bit for bit.
    void cancel() { commit_.cancel(); }

private:
    CommitComputed::Compute computationFor(const CannyParameters& parameters);

    CommitComputed commit_;
    CannyParameters computed_{-1.0, -1.0, -1.0};
};

// The edge map of the working copy's FirstByteGrey written as grey into all
// three channels of `destination` (same size). False, with nothing written,
// when the detector fails.
bool DetectEdgesInto(const ConstPixelView& source, const PixelView& destination,
                     const CannyParameters& parameters);
