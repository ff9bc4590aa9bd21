/*
 * Reduces an image to at most 256 colours and writes it as a one-frame GIF into memory through
 * giflib. QuantiseColours converts to RGB888 and keeps the exact colours when there are at most
 * 256 of them. Otherwise it builds a median-cut palette from a 6-bit-per-channel histogram and
 * maps each pixel through a cached nearest-colour search, optionally with Floyd–Steinberg
 * dithering. EncodeGif pads that palette to a power of two and streams the index rows through a
 * callback that appends to a QByteArray.
 */
#include "formats/gif_encoder.h"

#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <unordered_map>

namespace {

constexpr int MaximumColours = 256;
// Histogram and nearest-colour cache work on 6 bits per channel.
constexpr int CacheBits = 6;
// CacheShift is 2, so the low 2 bits of each channel are dropped. CacheSize is 2^18 = 262144
// cells.
constexpr int CacheShift = 8 - CacheBits;
constexpr int CacheSize = 1 << (3 * CacheBits);

// Packs the channels as 0xRRGGBB.
uint32_t Pack(int red, int green, int blue) {
    return uint32_t(red) << 16 | uint32_t(green) << 8 | uint32_t(blue);
}

int Red(uint32_t colour) {
    return int(colour >> 16) & 255;
}
int Green(uint32_t colour) {
    return int(colour >> 8) & 255;
}
int Blue(uint32_t colour) {
    return int(colour) & 255;
}

// Pixels of a Format_RGB888 image (R, G, B bytes).
uint32_t PixelAt(const QImage& rgb, int x, int y) {
    const uchar* p = rgb.constScanLine(y) + x * 3;
    return Pack(p[0], p[1], p[2]);
}

// Exact per-channel sums are kept so that the means, both of a bin and of a merged box, are not
// rounded twice.
struct HistogramColour {
    uint32_t colour; // full 8-bit colour of the bin's mean
    uint64_t count;
    std::array<uint64_t, 3> sums;
};

// A box is the half-open range [begin, end) into the colour array plus the total pixel count of
// those colours.
struct Box {
    size_t begin;
    size_t end; // into the colour array
    uint64_t count;
};

int Channel(const HistogramColour& entry, int channel) {
    const uint32_t c = entry.colour;
    return channel == 0 ? Red(c) : channel == 1 ? Green(c) : Blue(c);
}

std::vector<uint32_t> MedianCutPalette(const QImage& rgb) {
    // Bins of 6 bits per channel, keeping the exact sums for the means.
    std::vector<HistogramColour> bins(CacheSize, HistogramColour{0, 0, {0, 0, 0}});
    for (int y = 0; y < rgb.height(); ++y) {
        const uchar* p = rgb.constScanLine(y);
        for (int x = 0; x < rgb.width(); ++x, p += 3) {
            // The bin index is r6 << 12 | g6 << 6 | b6; for example, (255, 0, 4) goes to 63 << 12
            // | 1 = 258049.
            HistogramColour& bin = bins[(p[0] >> CacheShift) << (2 * CacheBits) |
                                        (p[1] >> CacheShift) << CacheBits | (p[2] >> CacheShift)];
            ++bin.count;
            bin.sums[0] += p[0];
            bin.sums[1] += p[1];
            bin.sums[2] += p[2];
        }
    }
    std::vector<HistogramColour> colours;
    for (HistogramColour& bin : bins) {
        if (bin.count == 0)
            continue;
        bin.colour = Pack(int(bin.sums[0] / bin.count), int(bin.sums[1] / bin.count),
                          int(bin.sums[2] / bin.count));
        colours.push_back(bin);
    }

    std::vector<Box> boxes{{0, colours.size(), 0}};
    for (const HistogramColour& c : colours)
        boxes[0].count += c.count;
    // Stops at 256 boxes, or when every box has fewer than 2 colours or no spread, since a score
    // of 0 never beats bestScore.
    while (boxes.size() < MaximumColours) {
        // Split the box whose longest side, weighted by its pixels, is largest.
        int best = -1;
        int bestChannel = 0;
        double bestScore = 0;
        for (size_t i = 0; i < boxes.size(); ++i) {
            const Box& box = boxes[i];
            if (box.end - box.begin < 2)
                continue;
            for (int channel = 0; channel < 3; ++channel) {
                int low = 255, high = 0;
                for (size_t j = box.begin; j < box.end; ++j) {
                    low = std::min(low, Channel(colours[j], channel));
                    high = std::max(high, Channel(colours[j], channel));
                }
                // For example, a red spread of 100 over 50 pixels scores 5000.
                const double score = double(high - low) * double(box.count);
                if (score > bestScore) {
                    bestScore = score;
                    best = int(i);
                    bestChannel = channel;
                }
            }
        }
        if (best < 0)
            break;
        // Copied, because the push_back below may reallocate boxes.
        Box box = boxes[size_t(best)];
        std::sort(colours.begin() + box.begin, colours.begin() + box.end,
                  [&](const HistogramColour& a, const HistogramColour& b) {
                      return Channel(a, bestChannel) < Channel(b, bestChannel);
                  });
        // The median by pixel count, keeping at least one colour on each side.
        uint64_t seen = 0;
        size_t split = box.begin + 1;
        // Stops one short of the end so that the second half is never empty. Counts {10, 1, 1}
        // (total 12) split after the first colour, since 2 × 10 ≥ 12.
        for (size_t j = box.begin; j < box.end - 1; ++j) {
            seen += colours[j].count;
            split = j + 1;
            if (seen * 2 >= box.count)
                break;
        }
        Box first{box.begin, split, 0};
        Box second{split, box.end, 0};
        for (size_t j = first.begin; j < first.end; ++j)
            first.count += colours[j].count;
        second.count = box.count - first.count;
        boxes[size_t(best)] = first;
        boxes.push_back(second);
    }

    std::vector<uint32_t> palette;
    for (const Box& box : boxes) {
        std::array<uint64_t, 3> sums{0, 0, 0};
        for (size_t j = box.begin; j < box.end; ++j)
            for (int channel = 0; channel < 3; ++channel)
                sums[channel] += colours[j].sums[channel];
        // Each box's colour is its pixel-weighted mean, rounded to nearest. Only a box with no
        // pixels is skipped.
        if (box.count > 0)
            palette.push_back(Pack(int((sums[0] + box.count / 2) / box.count),
                                   int((sums[1] + box.count / 2) / box.count),
                                   int((sums[2] + box.count / 2) / box.count)));
    }
    return palette;
}

// Gives each 6-bit cell one palette index, found once at the cell centre and then reused. A cache
// value of −1 means not yet searched. Only a reference to the palette is kept, so the palette must
// outlive this object.
class NearestColour {
public:
    explicit NearestColour(const std::vector<uint32_t>& palette)
        : palette_(palette), cache_(CacheSize, -1) {}

    // The nearest palette entry to the centre of the colour's cache cell.
    uint8_t operator()(int red, int green, int blue) {
        const int key = (red >> CacheShift) << (2 * CacheBits) |
                        (green >> CacheShift) << CacheBits | (blue >> CacheShift);
        int16_t& cached = cache_[size_t(key)];
        if (cached < 0)
            cached = int16_t(Search(red, green, blue));
        return uint8_t(cached);
    }

private:
    int Search(int red, int green, int blue) const {
        const int half = (1 << CacheShift) / 2;
        // Moves each channel to its cell centre; for example, red 201 becomes 200 + 2 = 202.
        red = (red & ~((1 << CacheShift) - 1)) + half;
        green = (green & ~((1 << CacheShift) - 1)) + half;
        blue = (blue & ~((1 << CacheShift) - 1)) + half;
        int best = 0;
        int bestDistance = INT32_MAX;
        for (size_t i = 0; i < palette_.size(); ++i) {
            const int dr = Red(palette_[i]) - red;
            const int dg = Green(palette_[i]) - green;
            const int db = Blue(palette_[i]) - blue;
            // Squared distance; on a tie the lower index is kept.
            const int distance = dr * dr + dg * dg + db * db;
            if (distance < bestDistance) {
                bestDistance = distance;
                best = int(i);
            }
        }
        return best;
    }

    const std::vector<uint32_t>& palette_;
    std::vector<int16_t> cache_;
};

// The exact colours when there are at most 256 of them.
bool ExactPalette(const QImage& rgb, PalettedImage& out) {
    std::unordered_map<uint32_t, uint8_t> index;
    out.indexes.resize(size_t(rgb.width()) * size_t(rgb.height()));
    size_t at = 0;
    for (int y = 0; y < rgb.height(); ++y) {
        for (int x = 0; x < rgb.width(); ++x) {
            const uint32_t colour = PixelAt(rgb, x, y);
            auto found = index.find(colour);
            if (found == index.end()) {
                if (out.palette.size() == MaximumColours)
                    return false;
                found = index.emplace(colour, uint8_t(out.palette.size())).first;
                out.palette.push_back(colour);
            }
            out.indexes[at++] = found->second;
        }
    }
    return true;
}

// giflib's write callback. UserData is the QByteArray given to EGifOpen, and returning count
// reports every byte as written.
int OutputToByteArray(GifFileType* gif, const GifByteType* bytes, int count) {
    static_cast<QByteArray*>(gif->UserData)->append(reinterpret_cast<const char*>(bytes), count);
    return count;
}

} // namespace

PalettedImage QuantiseColours(const QImage& image, GifDithering dithering) {
    PalettedImage out;
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    out.width = rgb.width();
    out.height = rgb.height();
    // A null image returns the size with an empty palette, which EncodeGif rejects.
    if (rgb.isNull())
        return out;
    // The median cut runs only for images with more than 256 distinct colours.
    if (ExactPalette(rgb, out))
        return out;

    out.palette = MedianCutPalette(rgb);
    out.indexes.assign(size_t(out.width) * size_t(out.height), 0);
    NearestColour nearest(out.palette);
    if (dithering == GifDithering::None) {
        size_t at = 0;
        for (int y = 0; y < out.height; ++y) {
            const uchar* p = rgb.constScanLine(y);
            for (int x = 0; x < out.width; ++x, p += 3)
                out.indexes[at++] = nearest(p[0], p[1], p[2]);
        }
        return out;
    }

    // Floyd-Steinberg: 7/16 right, 3/16 below left, 5/16 below, 1/16 below
    // right, errors in sixteenths carried in two rows.
    const size_t rowLength = size_t(out.width + 2) * 3;
    std::vector<int> current(rowLength, 0), next(rowLength, 0);
    for (int y = 0; y < out.height; ++y) {
        std::fill(next.begin(), next.end(), 0);
        const uchar* p = rgb.constScanLine(y);
        for (int x = 0; x < out.width; ++x) {
            int wanted[3];
            for (int c = 0; c < 3; ++c)
                wanted[c] = std::clamp(p[x * 3 + c] + current[size_t(x + 1) * 3 + c] / 16, 0, 255);
            const uint8_t index = nearest(wanted[0], wanted[1], wanted[2]);
            out.indexes[size_t(y) * size_t(out.width) + size_t(x)] = index;
            const uint32_t chosen = out.palette[index];
            const int got[3] = {Red(chosen), Green(chosen), Blue(chosen)};
            for (int c = 0; c < 3; ++c) {
                const int error = wanted[c] - got[c];
                current[size_t(x + 2) * 3 + c] += error * 7;
                next[size_t(x) * 3 + c] += error * 3;
                next[size_t(x + 1) * 3 + c] += error * 5;
                next[size_t(x + 2) * 3 + c] += error;
            }
        }
        // The row that was being accumulated becomes current; the old row is cleared at the top of
        // the loop.
        std::swap(current, next);
    }
    return out;
}

std::optional<QByteArray> EncodeGif(const QImage& image, GifDithering dithering) {
    // GIF stores width and height in 16 bits.
    if (image.isNull() || image.width() > 65535 || image.height() > 65535)
        return std::nullopt;
    const PalettedImage paletted = QuantiseColours(image, dithering);
    if (paletted.palette.empty())
        return std::nullopt;

    // GIF colour tables have a power-of-two size of at least 2 entries.
    int bits = 1;
    while ((1 << bits) < int(paletted.palette.size()))
        ++bits;
    ColorMapObject* colourMap = GifMakeMapObject(1 << bits, nullptr);
    if (!colourMap)
        return std::nullopt;
    for (int i = 0; i < colourMap->ColorCount; ++i) {
        const uint32_t colour = i < int(paletted.palette.size()) ? paletted.palette[size_t(i)] : 0;
        colourMap->Colors[i] = {GifByteType(Red(colour)), GifByteType(Green(colour)),
                                GifByteType(Blue(colour))};
    }

    QByteArray bytes;
    int error = 0;
    GifFileType* gif = EGifOpen(&bytes, OutputToByteArray, &error);
    bool ok = gif != nullptr;
    if (ok) {
        // Marks the file as GIF89a.
        EGifSetGifVersion(gif, true);
        // Writes a global colour table of 2^bits entries with background index 0, then one
        // full-size, non-interlaced image with no local table.
        ok =
            EGifPutScreenDesc(gif, paletted.width, paletted.height, bits, 0, colourMap) == GIF_OK &&
            EGifPutImageDesc(gif, 0, 0, paletted.width, paletted.height, false, nullptr) == GIF_OK;
        // Each row is copied into a mutable buffer for EGifPutLine.
        std::vector<GifPixelType> row(size_t(paletted.width));
        for (int y = 0; ok && y < paletted.height; ++y) {
            std::memcpy(row.data(), paletted.indexes.data() + size_t(y) * size_t(paletted.width),
                        row.size());
            ok = EGifPutLine(gif, row.data(), paletted.width) == GIF_OK;
        }
        // The file is closed even after an earlier failure, so the giflib handle is always
        // released.
        if (EGifCloseFile(gif, &error) != GIF_OK)
            ok = false;
    }
    GifFreeMapObject(colourMap);
    if (!ok)
        return std::nullopt;
    return bytes;
}
