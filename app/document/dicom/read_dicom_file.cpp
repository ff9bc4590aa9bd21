/*
 * Exposes a C entry point that decodes a DICOM file and writes it as a bitmap file. It returns 1
 * on success, or 0 with a message in the caller's error buffer. Each output pointer may be null.
 */
#include "orvdicom.h"

#include <gdcmTrace.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

void CopyError(const std::string& text, char* error) {
    if (!error)
        return;
    // Text longer than the buffer is cut to DicomErrorCapacity - 1 bytes, which leaves room for
    // the terminator.
    const size_t length = std::min(text.size(), size_t(DicomErrorCapacity - 1));
    std::memcpy(error, text.data(), length);
    error[length] = '\0';
}

} // namespace

extern "C" uint8_t ReadDicomFile(const char* dicomPath, const char* bitmapPath, int64_t* reserved,
                                 double* contrast, double* spacingX, double* spacingY,
                                 char* error) {
    if (reserved)
        *reserved = 0;
    if (!bitmapPath || !*bitmapPath) {
        CopyError("No bitmap file name.", error);
        return 0;
    }
    // GDCM reports problems of damaged files on the standard error stream;
    // callers get them as the error text instead.
    gdcm::Trace::SetWarning(false);
    gdcm::Trace::SetError(false);
    const DicomDecodeResult result = DecodeDicomFile(dicomPath);
    if (!result.ok) {
        CopyError(result.error, error);
        return 0;
    }
    if (!WriteBitmapFile(result.image, bitmapPath)) {
        // A partly written bitmap is removed so no broken file stays behind.
        std::remove(bitmapPath);
        CopyError("The converted image cannot be written.", error);
        return 0;
    }
    // The outputs are set only on success.
    if (contrast)
        *contrast = result.image.contrast;
    if (spacingX)
        *spacingX = result.image.spacingX;
    if (spacingY)
        *spacingY = result.image.spacingY;
    return 1;
}
