/*
 * Applies 256-entry look-up tables to 24-bit pixel views and to QImages. MappedImage reads the
 * source, creates an image of the same size, locks it for writing and hands both views to
 * MapAllChannels or MapChannels. Those functions check the sizes and then map each row's channel
 * bytes, never touching row padding.
 */
#include "imaging/channel_tables.h"

namespace {

// Both views must have pixels, so a null firstRow fails, and they must have equal width and
// height.
bool SameSize(const ConstPixelView& a, const PixelView& b) {
    return a.firstRow && b.firstRow && a.width == b.width && a.height == b.height;
}

} // namespace

LevelTable IdentityTable() {
    LevelTable table{};
    for (int v = 0; v < 256; ++v)
        table[v] = static_cast<uint8_t>(v);
    return table;
}

bool MapAllChannels(const ConstPixelView& source, const PixelView& destination,
                    const LevelTable& table) {
    if (!SameSize(source, destination))
        return false;
    // A row's pixels are 3 * width consecutive bytes: one flat loop per row.
    const int bytes = 3 * source.width;
    for (int y = 0; y < source.height; ++y) {
        const uint8_t* in = source.row(y);
        uint8_t* out = destination.row(y);
        for (int i = 0; i < bytes; ++i)
            out[i] = table[in[i]];
    }
    return true;
}

bool MapChannels(const ConstPixelView& source, const PixelView& destination, const LevelTable& blue,
                 const LevelTable& green, const LevelTable& red) {
    if (!SameSize(source, destination))
        return false;
    for (int y = 0; y < source.height; ++y) {
        const uint8_t* in = source.row(y);
        uint8_t* out = destination.row(y);
        for (int x = 0; x < source.width; ++x) {
            out[3 * x] = blue[in[3 * x]];
            out[3 * x + 1] = green[in[3 * x + 1]];
            out[3 * x + 2] = red[in[3 * x + 2]];
        }
    }
    return true;
}

QImage MappedImage(const QImage& source, const LevelTable& table) {
    return MappedImage(source, table, table, table);
}

QImage MappedImage(const QImage& source, const LevelTable& blue, const LevelTable& green,
                   const LevelTable& red) {
    const std::optional<ConstPixelView> in = ReadPixels(source);
    if (!in)
        return QImage();
    QImage result = NewImage(in->width, in->height);
    std::optional<PixelView> out = LockPixels(result, PixelAccess::Write);
    if (!out)
        return QImage();
    // The one-table overload passes the same table three times, so equal addresses pick the flat
    // byte loop. Separate tables with equal contents take the per-channel loop and give the same
    // result.
    if (&blue == &green && &green == &red)
        MapAllChannels(*in, *out, blue);
    else
        MapChannels(*in, *out, blue, green, red);
    return result;
}
