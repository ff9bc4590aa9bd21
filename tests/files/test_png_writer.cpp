// The PNG writer of the document's image stream against independent readers:
// Qt's decoder, ImageMagick (`convert ... rgb:-`) and pngcheck, which checks
// every chunk's CRC and the zlib stream. Chunk structure and CRCs are also
// checked here with zlib's own crc32.
#include "formats/png_writer.h"

#include "support/run_program.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <zlib.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

namespace {

std::vector<uint8_t> Encode(const QImage& image) {
    std::vector<uint8_t> png;
    const std::optional<EncodedPng> encoded = EncodePng(image);
    if (!encoded) {
        ADD_FAILURE() << "not encoded";
        return png;
    }
    EXPECT_TRUE(WritePng(*encoded, [&png](std::span<const uint8_t> bytes) {
        png.insert(png.end(), bytes.begin(), bytes.end());
        return true;
    }));
    return png;
}

uint32_t BigEndian32(const uint8_t* at) {
    return uint32_t(at[0]) << 24 | uint32_t(at[1]) << 16 | uint32_t(at[2]) << 8 | at[3];
}

struct Chunk {
    std::string type;
    std::vector<uint8_t> data;
};

// The chunks after the signature; a failure for a bad signature, a chunk
// running past the end or a CRC that zlib does not agree with.
std::vector<Chunk> Chunks(const std::vector<uint8_t>& png) {
    static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<Chunk> chunks;
    if (png.size() < 8 || std::memcmp(png.data(), signature, 8) != 0) {
        ADD_FAILURE() << "no PNG signature";
        return chunks;
    }
    size_t at = 8;
    while (at < png.size()) {
        if (png.size() - at < 12) {
            ADD_FAILURE() << "a chunk is cut off at " << at;
            return chunks;
        }
        const uint32_t length = BigEndian32(&png[at]);
        if (png.size() - at - 12 < length) {
            ADD_FAILURE() << "a chunk runs past the end at " << at;
            return chunks;
        }
        const uint8_t* typeAndData = &png[at + 4];
        Chunk chunk{std::string(reinterpret_cast<const char*>(typeAndData), 4),
                    std::vector<uint8_t>(typeAndData + 4, typeAndData + 4 + length)};
        const uint32_t crc = static_cast<uint32_t>(crc32(0, typeAndData, length + 4));
        EXPECT_EQ(BigEndian32(typeAndData + 4 + length), crc) << "CRC of " << chunk.type;
        chunks.push_back(std::move(chunk));
        at += 12 + length;
    }
    return chunks;
}

// The rows of image without their padding, in the byte order of format.
QByteArray PackedRows(const QImage& image, QImage::Format format) {
    const QImage converted = image.convertToFormat(format);
    const int rowBytes = converted.width() * converted.depth() / 8;
    QByteArray bytes;
    for (int y = 0; y < converted.height(); ++y)
        bytes.append(reinterpret_cast<const char*>(converted.constScanLine(y)), rowBytes);
    return bytes;
}

// Random pixels, brought into format; random alpha too when the format has
// an alpha channel.
QImage RandomImage(QImage::Format format, int width, int height, quint32 seed) {
    const bool alpha = QImage(1, 1, format).hasAlphaChannel();
    QImage image(width, height, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    const quint32 opaque = alpha ? 0 : 0xFF000000u;
    QRandomGenerator random(seed);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<quint32*>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            row[x] = random.generate() | opaque;
    }
    return image.convertToFormat(format);
}

struct FormatCase {
    const char* name;
    QImage::Format format;
    uint8_t colourType;          // what IHDR must say
    QImage::Format packedFormat; // the byte order of the rows as stored
    const char* magickFormat;    // ImageMagick's raw format of the same bytes
};

void PrintTo(const FormatCase& c, std::ostream* out) {
    *out << c.name;
}

const FormatCase FormatCases[] = {
    {"BGR888", QImage::Format_BGR888, 2, QImage::Format_RGB888, "rgb"},
    {"RGB888", QImage::Format_RGB888, 2, QImage::Format_RGB888, "rgb"},
    {"Grayscale8", QImage::Format_Grayscale8, 0, QImage::Format_Grayscale8, "gray"},
    {"Grayscale16", QImage::Format_Grayscale16, 0, QImage::Format_Grayscale8, "gray"},
    {"RGB32", QImage::Format_RGB32, 2, QImage::Format_RGB888, "rgb"},
    {"ARGB32", QImage::Format_ARGB32, 6, QImage::Format_RGBA8888, "rgba"},
    {"ARGB32_Premultiplied", QImage::Format_ARGB32_Premultiplied, 6, QImage::Format_RGBA8888,
     "rgba"},
    {"Indexed8", QImage::Format_Indexed8, 2, QImage::Format_RGB888, "rgb"},
};

// One pixel; a column and a row, where the filter has only the byte above or
// only the byte to the left; an odd width whose rows Qt pads; more rows than
// the writer converts at a time, so the row above comes from another band.
const QSize Sizes[] = {{1, 1}, {1, 5}, {5, 1}, {61, 37}, {7, 130}};

class PngWriterFormats : public testing::TestWithParam<FormatCase> {};

TEST_P(PngWriterFormats, EveryReaderGetsThePixelsBackByteForByte) {
    const FormatCase& c = GetParam();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    quint32 seed = 1;
    for (const QSize size : Sizes) {
        SCOPED_TRACE(testing::Message() << size.width() << " x " << size.height());
        const QImage source = RandomImage(c.format, size.width(), size.height(), seed++);
        ASSERT_EQ(source.format(), c.format);
        const QByteArray expected = PackedRows(source, c.packedFormat);
        const std::vector<uint8_t> png = Encode(source);

        const std::vector<Chunk> chunks = Chunks(png);
        ASSERT_FALSE(chunks.empty());
        ASSERT_EQ(chunks[0].type, "IHDR");
        ASSERT_EQ(chunks[0].data.size(), 13u);
        EXPECT_EQ(BigEndian32(&chunks[0].data[0]), uint32_t(size.width()));
        EXPECT_EQ(BigEndian32(&chunks[0].data[4]), uint32_t(size.height()));
        EXPECT_EQ(chunks[0].data[8], 8);             // bit depth
        EXPECT_EQ(chunks[0].data[9], c.colourType);  // colour type
        EXPECT_EQ(chunks[0].data[12], 0);            // not interlaced

        const QByteArray bytes(reinterpret_cast<const char*>(png.data()),
                               static_cast<qsizetype>(png.size()));
        QImage decoded;
        ASSERT_TRUE(decoded.loadFromData(bytes, "PNG"));
        EXPECT_EQ(decoded.size(), size);
        EXPECT_EQ(PackedRows(decoded, c.packedFormat), expected) << "Qt";

        const QString file = folder.filePath(QStringLiteral("%1.png").arg(seed));
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        ASSERT_EQ(out.write(bytes), bytes.size());
        out.close();
        RunProgram(QStringLiteral("/usr/bin/pngcheck"), {QStringLiteral("-q"), file});
        EXPECT_EQ(RunProgram(QStringLiteral("/usr/bin/convert"),
                             {QStringLiteral("png:") + file, QStringLiteral("-depth"),
                              QStringLiteral("8"), QString::fromLatin1(c.magickFormat) + ":-"}),
                  expected)
            << "ImageMagick";
    }
}

INSTANTIATE_TEST_SUITE_P(ImageFormats, PngWriterFormats, testing::ValuesIn(FormatCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Noise does not compress, so 700 x 700 RGB takes two IDAT chunks; each one
// but the last is full, and the readers join them into one zlib stream.
TEST(PngWriter, TheStreamIsCutIntoIdatChunksThatEveryReaderJoins) {
    QImage noise = RandomImage(QImage::Format_RGB888, 700, 700, 99);
    noise.setDotsPerMeterX(5000);
    noise.setDotsPerMeterY(4000);
    const std::vector<uint8_t> png = Encode(noise);
    const std::vector<Chunk> chunks = Chunks(png);
    ASSERT_GE(chunks.size(), 5u);
    EXPECT_EQ(chunks[0].type, "IHDR");
    EXPECT_EQ(chunks[1].type, "pHYs");
    EXPECT_EQ(chunks.back().type, "IEND");
    EXPECT_TRUE(chunks.back().data.empty());
    std::vector<uint8_t> stream;
    for (size_t i = 2; i + 1 < chunks.size(); ++i) {
        EXPECT_EQ(chunks[i].type, "IDAT");
        if (i + 2 < chunks.size()) {
            EXPECT_EQ(chunks[i].data.size(), PngIdatChunkBytes);
        }
        stream.insert(stream.end(), chunks[i].data.begin(), chunks[i].data.end());
    }
    EXPECT_GT(stream.size(), PngIdatChunkBytes);

    // zlib takes the joined chunks as one stream of filter byte and row.
    std::vector<uint8_t> rows(700 * (1 + 700 * 3) + 1);
    uLongf rowsSize = rows.size();
    ASSERT_EQ(uncompress(rows.data(), &rowsSize, stream.data(), stream.size()), Z_OK);
    EXPECT_EQ(rowsSize, 700u * (1 + 700 * 3));

    QImage decoded;
    ASSERT_TRUE(decoded.loadFromData(png.data(), static_cast<int>(png.size()), "PNG"));
    EXPECT_EQ(PackedRows(decoded, QImage::Format_RGB888),
              PackedRows(noise, QImage::Format_RGB888));
    EXPECT_EQ(decoded.dotsPerMeterX(), 5000);
    EXPECT_EQ(decoded.dotsPerMeterY(), 4000);
}

// A sink that refuses a piece ends the writing there, wherever that is:
// nothing more is offered, and the result says so.
TEST(PngWriter, ASinkThatRefusesAPieceEndsTheWriting) {
    const std::optional<EncodedPng> noise =
        EncodePng(RandomImage(QImage::Format_BGR888, 700, 700, 7));
    ASSERT_TRUE(noise);
    int pieces = 0;
    ASSERT_TRUE(WritePng(*noise, [&pieces](std::span<const uint8_t>) { return ++pieces > 0; }));
    ASSERT_GT(pieces, 8); // signature, IHDR, pHYs, two IDAT, IEND
    for (int refused = 1; refused <= pieces; ++refused) {
        int offered = 0;
        EXPECT_FALSE(WritePng(*noise, [&offered, refused](std::span<const uint8_t>) {
            return ++offered != refused;
        })) << "refused piece "
            << refused;
        EXPECT_EQ(offered, refused);
    }
}

TEST(PngWriter, ANullImageIsNotEncoded) {
    EXPECT_FALSE(EncodePng(QImage()));
}

} // namespace
