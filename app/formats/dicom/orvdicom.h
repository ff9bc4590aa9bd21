// orvdicom: reads the first frame of a DICOM image and hands it to the
// program as a 24-bit Windows bitmap file, with the pixel spacing and a hint
// whether the grey levels were already windowed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#if defined(ORVDICOM_BUILDING)
#define ORVDICOM_API __attribute__((visibility("default")))
#else
#define ORVDICOM_API
#endif

inline constexpr int DicomErrorCapacity = 255;

extern "C" {

// Decodes `dicomPath` and writes a bottom-up 24-bit BMP to `bitmapPath`; the
// decoding runs in a child process, so a decoder crash on a damaged file is
// an error, not the end of the program.
// `contrast` receives the window width applied to grey images (> 0), 0 when
// the grey levels were only spread over their own range and the program
// should stretch them itself, and 1 for colour images, which are written as
// stored. `spacingX` and `spacingY` receive the pixel spacing in millimetres
// between columns and between rows, NaN when the file states none.
// `reserved` is set to 0. On failure `error` (DicomErrorCapacity bytes, zeroed
// by the caller) receives a text for the user and no bitmap is left behind.
// Returns nonzero on success.
ORVDICOM_API uint8_t ReadDicomFile(const char* dicomPath, const char* bitmapPath, int64_t* reserved,
                                   double* contrast, double* spacingX, double* spacingY,
                                   char* error);
}

// The decoded first frame, as ReadDicomFile writes it.
struct DicomImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;          // top-down rows of R, G, B bytes, no padding
    std::vector<int32_t> storedValues; // grey images: stored sample values, row after row
    double slope = 1.0;                // modality rescale of the stored values
    double intercept = 0.0;
    double contrast = 0.0;
    double spacingX = 0.0;
    double spacingY = 0.0;
};

struct DicomDecodeResult {
    bool ok = false;
    std::string error; // for the user when !ok
    DicomImage image;
};

ORVDICOM_API DicomDecodeResult DecodeDicomFile(const char* dicomPath);

// Writes `image.rgb` as a bottom-up BI_RGB 24-bit BMP. False on a write error.
ORVDICOM_API bool WriteBitmapFile(const DicomImage& image, const char* bitmapPath);
