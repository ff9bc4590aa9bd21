/*
 * Decodes the first image of a DICOM file with GDCM into 8-bit RGB, together with the stored grey
 * values, the rescale, a contrast value and the pixel spacing. DecodeDicomFile reads the file and
 * expands palette colour through its lookup table. It makes colour samples interleaved, checks the
 * pixel format, the dimensions and the buffer size against the file's size, and copies out the
 * decoded buffer. It then passes the buffer to DecodeGrey or DecodeColour and reads the spacing
 * last. Each failure returns early with an error text saying why.
 */
#include "orvdicom.h"

#include <gdcmDataSet.h>
#include <gdcmImage.h>
#include <gdcmImageApplyLookupTable.h>
#include <gdcmImageChangePlanarConfiguration.h>
#include <gdcmImageReader.h>
#include <gdcmTag.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <sstream>
#include <sys/stat.h>

namespace {

// A decoded buffer may be larger than the file (compressed transfer syntaxes),
// but never by more than a lossless coder can achieve; above this the header's
// dimensions are not believed.
constexpr uint64_t MaximumExpansion = 1100;
// Buffers over 1 GiB are refused whatever the file's size.
constexpr uint64_t MaximumBufferBytes = uint64_t(1) << 30;

DicomDecodeResult Failure(std::string text) {
    DicomDecodeResult result;
    result.error = std::move(text);
    return result;
}

// The backslash-separated decimal values of a DS or IS element.
std::vector<double> DecimalValues(const gdcm::DataSet& dataSet, const gdcm::Tag& tag) {
    std::vector<double> values;
    if (!dataSet.FindDataElement(tag))
        return values;
    // An element that is absent, has no byte value, is empty or is longer than 1024 bytes gives no
    // values.
    const gdcm::ByteValue* bytes = dataSet.GetDataElement(tag).GetByteValue();
    if (!bytes || bytes->GetLength() == 0 || bytes->GetLength() > 1024)
        return values;
    std::string text(bytes->GetPointer(), bytes->GetLength());
    // Backslashes become spaces so the stream reads one value per item: "0.5\0.25" gives 0.5 and
    // 0.25.
    std::replace(text.begin(), text.end(), '\\', ' ');
    std::istringstream stream(text);
    // The classic locale keeps '.' as the decimal point whatever the user's locale.
    stream.imbue(std::locale::classic());
    double value = 0;
    // Reading stops at the first text that is not a number, and later values are dropped.
    while (stream >> value)
        values.push_back(value);
    return values;
}

// Pixel spacing (row spacing, column spacing): the spacing in the patient, or
// the detector's when only that is stated.
void ReadSpacing(const gdcm::DataSet& dataSet, DicomImage& image) {
    // Both spacings stay NaN when neither tag gives two values.
    image.spacingX = image.spacingY = std::numeric_limits<double>::quiet_NaN();
    // The first tag with at least two values wins; its first value is the row spacing, so it goes
    // to spacingY.
    for (const gdcm::Tag& tag : {gdcm::Tag(0x0028, 0x0030), gdcm::Tag(0x0018, 0x1164)}) {
        const std::vector<double> values = DecimalValues(dataSet, tag);
        if (values.size() >= 2) {
            image.spacingY = values[0];
            image.spacingX = values[1];
            return;
        }
    }
}

uint64_t FileSize(const char* path) {
    struct stat status {};
    // A file that cannot be stat'ed gives 0, which makes FitsTheFile's limit 0 and refuses any
    // image.
    return stat(path, &status) == 0 ? uint64_t(status.st_size) : 0;
}

// Reads sample `index` of a buffer of `bitsAllocated`-bit little-endian samples.
int64_t Sample(const std::vector<char>& buffer, size_t index, int bitsAllocated, bool isSigned,
               int bitsStored) {
    uint64_t raw = 0;
    // The caller allows only 8, 16 and 32 bits, so the default case reads 32-bit samples.
    switch (bitsAllocated) {
    case 8:
        raw = uint8_t(buffer[index]);
        break;
    case 16: {
        uint16_t value;
        std::memcpy(&value, buffer.data() + index * 2, 2);
        raw = value;
        break;
    }
    default: {
        uint32_t value;
        std::memcpy(&value, buffer.data() + index * 4, 4);
        raw = value;
        break;
    }
    }
    // Only the stored bits count; the rest may hold overlays or garbage.
    const int bits = std::clamp(bitsStored, 1, bitsAllocated);
    raw &= bits >= 64 ? ~uint64_t(0) : (uint64_t(1) << bits) - 1;
    if (isSigned && (raw >> (bits - 1)) & 1)
        return int64_t(raw) - (int64_t(1) << bits);
    return int64_t(raw);
}

// The linear VOI function of the DICOM standard (window centre c, width w)
// onto 0..255.
uint8_t Window(double value, double centre, double width) {
    // For example, centre 40 and width 400 give low −160 and high 239. A value of 40 scales to
    // ((0.5 / 399) + 0.5) × 255 ≈ 127.8, which rounds to 128.
    const double low = centre - 0.5 - (width - 1) / 2;
    const double high = centre - 0.5 + (width - 1) / 2;
    // A width of 1 makes low equal high, so every value takes one of the two early returns and the
    // division by width − 1 is never reached.
    if (value <= low)
        return 0;
    if (value > high)
        return 255;
    const double scaled = ((value - (centre - 0.5)) / (width - 1) + 0.5) * 255.0;
    return uint8_t(std::clamp(std::lround(scaled), 0L, 255L));
}

bool DecodeGrey(const gdcm::Image& pixels, const gdcm::DataSet& dataSet,
                const std::vector<char>& buffer, DicomImage& image, std::string& error) {
    const gdcm::PixelFormat& format = pixels.GetPixelFormat();
    const int bitsAllocated = format.GetBitsAllocated();
    const size_t count = size_t(image.width) * size_t(image.height);
    image.storedValues.resize(count);
    image.slope = pixels.GetSlope();
    image.intercept = pixels.GetIntercept();
    // A slope of 0, or a slope or intercept that is not finite, is replaced by the identity
    // rescale.
    if (!std::isfinite(image.slope) || image.slope == 0)
        image.slope = 1.0;
    if (!std::isfinite(image.intercept))
        image.intercept = 0.0;
    const bool isSigned = format.GetPixelRepresentation() == 1;
    double minimum = std::numeric_limits<double>::max();
    double maximum = std::numeric_limits<double>::lowest();
    std::vector<double> values(count);
    for (size_t i = 0; i < count; ++i) {
        const int64_t stored = Sample(buffer, i, bitsAllocated, isSigned, format.GetBitsStored());
        // Stored values outside the int32 range, possible with 32-bit unsigned samples, are
        // clamped into it.
        image.storedValues[i] = int32_t(std::clamp<int64_t>(stored, INT32_MIN, INT32_MAX));
        values[i] = stored * image.slope + image.intercept;
        minimum = std::min(minimum, values[i]);
        maximum = std::max(maximum, values[i]);
    }
    if (count == 0) {
        error = "The image has no pixels.";
        return false;
    }

    const std::vector<double> centres = DecimalValues(dataSet, gdcm::Tag(0x0028, 0x1050));
    const std::vector<double> widths = DecimalValues(dataSet, gdcm::Tag(0x0028, 0x1051));
    // Only the first window centre and width are used, and only when both are finite and the width
    // is at least 1.
    const bool windowed = !centres.empty() && !widths.empty() && std::isfinite(centres[0]) &&
                          std::isfinite(widths[0]) && widths[0] >= 1.0;
    const bool inverted =
        pixels.GetPhotometricInterpretation() == gdcm::PhotometricInterpretation::MONOCHROME1;

    image.rgb.resize(count * 3);
    for (size_t i = 0; i < count; ++i) {
        // Without a window, plain unscaled unsigned 8-bit samples are used as they are. Otherwise
        // the range is stretched from minimum to maximum: with a minimum of −1000 and a maximum of
        // 3000, the value 1000 gives 127.5, which rounds to 128. An image with a single value is
        // black.
        uint8_t grey;
        if (windowed)
            grey = Window(values[i], centres[0], widths[0]);
        else if (bitsAllocated == 8 && image.slope == 1.0 && image.intercept == 0.0 && !isSigned)
            grey = uint8_t(values[i]);
        else if (maximum > minimum)
            grey = uint8_t(std::lround((values[i] - minimum) * 255.0 / (maximum - minimum)));
        else
            grey = 0;
        // MONOCHROME1 stores its lowest values as white, so grey is inverted after every one of
        // the mappings above.
        if (inverted)
            grey = uint8_t(255 - grey);
        image.rgb[i * 3] = image.rgb[i * 3 + 1] = image.rgb[i * 3 + 2] = grey;
    }
    // Without a window the program stretches the levels itself.
    image.contrast = windowed ? widths[0] : 0.0;
    return true;
}

// How colour samples are stored: RGB, YBR_FULL (what JPEG decoders hand
// back for YBR data too), or 4:2:2 pairs Y1 Y2 Cb Cr of stored YBR_FULL_422.
enum class ColourSamples { Rgb, Ybr, YbrPairs };

uint8_t ClampToByte(double value) {
    return uint8_t(std::clamp(std::lround(value), 0L, 255L));
}

// The full-range conversion of the DICOM standard (BT.601 without the
// studio offsets).
void YbrToRgb(double luma, double cb, double cr, uint8_t* out) {
    cb -= 128.0;
    cr -= 128.0;
    out[0] = ClampToByte(luma + 1.402 * cr);
    out[1] = ClampToByte(luma - 0.344136 * cb - 0.714136 * cr);
    out[2] = ClampToByte(luma + 1.772 * cb);
}

void DecodeColour(const gdcm::Image& pixels, const std::vector<char>& buffer, ColourSamples samples,
                  DicomImage& image) {
    const gdcm::PixelFormat& format = pixels.GetPixelFormat();
    const int bitsAllocated = format.GetBitsAllocated();
    const int bitsStored = format.GetBitsStored();
    const size_t count = size_t(image.width) * size_t(image.height);
    image.rgb.resize(count * 3);
    // Colour images always report a contrast of 1.0, whatever they hold.
    image.contrast = 1.0;
    const auto* bytes = reinterpret_cast<const uint8_t*>(buffer.data());
    if (samples == ColourSamples::YbrPairs) {
        // Each pair of pixels takes 4 bytes and an odd width rounds up to a whole pair: a width of
        // 5 gives 12 bytes per row.
        const size_t rowBytes = (size_t(image.width) + 1) / 2 * 4;
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x) {
                // Both pixels of a pair share its Cb and Cr; the even pixel takes the first Y and
                // the odd pixel the second.
                const uint8_t* pair = bytes + rowBytes * size_t(y) + size_t(x / 2) * 4;
                YbrToRgb(pair[x % 2], pair[2], pair[3],
                         image.rgb.data() + (size_t(y) * size_t(image.width) + size_t(x)) * 3);
            }
        return;
    }
    if (samples == ColourSamples::Ybr) {
        for (size_t i = 0; i < count; ++i)
            YbrToRgb(bytes[i * 3], bytes[i * 3 + 1], bytes[i * 3 + 2], image.rgb.data() + i * 3);
        return;
    }
    // Wider samples keep their top eight stored bits.
    const int shift = std::max(0, bitsStored - 8);
    for (size_t i = 0; i < count * 3; ++i) {
        const int64_t value = Sample(buffer, i, bitsAllocated, false, bitsStored);
        image.rgb[i] = uint8_t(std::clamp<int64_t>(value >> shift, 0, 255));
    }
}

bool FitsTheFile(uint64_t bufferBytes, uint64_t neededBytes, const char* path) {
    // A 100,000-byte file allows at most 110,000,000 bytes of decoded buffer, and never more than
    // MaximumBufferBytes.
    const uint64_t limit = std::min(MaximumBufferBytes, FileSize(path) * MaximumExpansion);
    return bufferBytes >= neededBytes && bufferBytes <= limit;
}

} // namespace

DicomDecodeResult DecodeDicomFile(const char* dicomPath) {
    if (!dicomPath || !*dicomPath)
        return Failure("No file name.");
    gdcm::ImageReader reader;
    reader.SetFileName(dicomPath);
    if (!reader.Read())
        return Failure("This is not a DICOM image file, or its image cannot be read.");

    // GDCM's filters keep their input and output by reference count, so the
    // image they work on must live on the heap.
    gdcm::SmartPointer<gdcm::Image> current = new gdcm::Image(reader.GetImage());
    const gdcm::DataSet& dataSet = reader.GetFile().GetDataSet();

    // The palette is applied first, so the photometric read below describes the expanded colours.
    if (current->GetPhotometricInterpretation() == gdcm::PhotometricInterpretation::PALETTE_COLOR) {
        gdcm::ImageApplyLookupTable lookup;
        lookup.SetInput(*current);
        if (!lookup.Apply())
            return Failure("The colour palette of the image cannot be applied.");
        current = new gdcm::Image(lookup.GetOutput());
    }
    const gdcm::PhotometricInterpretation::PIType photometric =
        current->GetPhotometricInterpretation();
    // Colour stored as separate planes is converted to interleaved samples, which is the layout
    // DecodeColour reads.
    if (current->GetPixelFormat().GetSamplesPerPixel() == 3 &&
        current->GetPlanarConfiguration() != 0) {
        gdcm::ImageChangePlanarConfiguration change;
        change.SetInput(*current);
        change.SetPlanarConfiguration(0);
        if (!change.Change())
            return Failure("The colour planes of the image cannot be read.");
        current = new gdcm::Image(change.GetOutput());
    }
    const gdcm::Image& pixels = *current;

    const gdcm::PixelFormat& format = pixels.GetPixelFormat();
    const int samples = format.GetSamplesPerPixel();
    const int bitsAllocated = format.GetBitsAllocated();
    // Only 1 or 3 integer samples per pixel of 8, 16 or 32 bits are accepted, so Sample's reads
    // stay within those widths.
    if ((samples != 1 && samples != 3) ||
        (bitsAllocated != 8 && bitsAllocated != 16 && bitsAllocated != 32) ||
        format.GetScalarType() == gdcm::PixelFormat::FLOAT32 ||
        format.GetScalarType() == gdcm::PixelFormat::FLOAT64)
        return Failure("The pixel format of the image is not supported.");

    DicomDecodeResult result;
    DicomImage& image = result.image;
    image.width = int(pixels.GetColumns());
    image.height = int(pixels.GetRows());
    // Columns and rows are capped at 65535 so the int dimensions and the size products stay in
    // range.
    if (image.width <= 0 || image.height <= 0 || image.width > 65535 || image.height > 65535)
        return Failure("The image has no pixels.");

    const bool ybr = photometric == gdcm::PhotometricInterpretation::YBR_FULL ||
                     photometric == gdcm::PhotometricInterpretation::YBR_FULL_422;
    // YBR is converted only from 8-bit samples with three per pixel; YbrToRgb reads one byte per
    // sample.
    if (ybr && (samples != 3 || bitsAllocated != 8))
        return Failure("The pixel format of the image is not supported.");
    // For example, a 512 × 512 single-sample 16-bit image needs 524,288 bytes.
    uint64_t frameBytes =
        uint64_t(image.width) * uint64_t(image.height) * uint64_t(samples) * (bitsAllocated / 8);
    const uint64_t bufferBytes = pixels.GetBufferLength();
    // Stored 4:2:2 data stays subsampled in GDCM's buffer.
    const bool pairs =
        photometric == gdcm::PhotometricInterpretation::YBR_FULL_422 && bufferBytes < frameBytes;
    // The needed size is recomputed for subsampled pairs: a 5 × 2 image needs 12 × 2 = 24 bytes.
    if (pairs)
        frameBytes = (uint64_t(image.width) + 1) / 2 * 4 * uint64_t(image.height);
    if (!FitsTheFile(bufferBytes, frameBytes, dicomPath))
        return Failure("The image is larger than its file can hold.");

    std::vector<char> buffer;
    // A failed allocation is reported as a decoding failure instead of escaping as an exception.
    try {
        buffer.resize(bufferBytes);
    } catch (const std::bad_alloc&) {
        return Failure("Not enough memory for the image.");
    }
    if (!pixels.GetBuffer(buffer.data()))
        return Failure("The pixel data of the image cannot be decoded.");

    // On failure, DecodeGrey writes its error into result.error and the result is returned as it
    // stands.
    if (samples == 1) {
        if (!DecodeGrey(pixels, dataSet, buffer, image, result.error))
            return result;
    } else {
        DecodeColour(pixels, buffer,
                     pairs ? ColourSamples::YbrPairs
                           : (ybr ? ColourSamples::Ybr : ColourSamples::Rgb),
                     image);
    }
    // Spacing is read only after the pixels have decoded, and the result is marked ok last.
    ReadSpacing(dataSet, image);
    result.ok = true;
    return result;
}
