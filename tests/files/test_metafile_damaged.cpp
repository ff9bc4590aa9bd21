// Damaged and hostile metafiles fail cleanly: no image, a reason, no crash and
// no allocation beyond what the bytes justify.
#include "files/test_metafile_builder.h"
#include "formats/metafile_player.h"

#include <gtest/gtest.h>

#include <QFile>

namespace {

using namespace metafile_test;

// A file that fails to open is reported as a failure, and an empty array is returned; later checks
// such as ASSERT_FALSE(whole.isEmpty()) then stop on it.
QByteArray Fixture(const char* name) {
    QFile file(QStringLiteral(ORVALIS_SOURCE_DIR "/tests/files/fixtures/") + QLatin1String(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll();
}

// bytes is taken by value, so the caller's array is left unchanged. Every written position, from
// at to at plus the number of values, must lie inside the array.
QByteArray Patched(QByteArray bytes, qsizetype at, std::initializer_list<uint8_t> values) {
    for (uint8_t v : values)
        bytes[at++] = static_cast<char>(v);
    return bytes;
}

TEST(MetafileDamaged, EveryDamageFailsWithoutAnImage) {
    const std::vector<uint8_t> dib =
        Dib(4, 4, 24, {}, std::vector<std::vector<uint8_t>>(4, std::vector<uint8_t>(12, 0)));
    // A DIB whose header claims more rows than the record holds.
    std::vector<uint8_t> tallDib = dib;
    // Byte 8 is the low byte of the header's height, after the size and width fields. The height
    // becomes 200, while the bits still hold 4 rows of 12 bytes.
    tallDib[8] = 200;

    WmfBuilder polygonBeyondRecord;
    // The point count says 500, but the record carries only the words for two points.
    polygonBeyondRecord.Record(wmf::POLYGON, {500, 1, 1, 5, 5});
    WmfBuilder selectOutsideTable;
    // Index 9 lies beyond the table of 4 objects that this case is built with.
    selectOutsideTable.Record(wmf::SELECTOBJECT, {9});
    WmfBuilder deleteOutsideTable;
    deleteOutsideTable.Record(wmf::CREATEPENINDIRECT, {0, 1, 0, 0, 0})
        .Record(wmf::DELETEOBJECT, {40});
    WmfBuilder zeroSizedRecord;
    // The size field is 0 words, and the function bytes 1B 04 read as RECTANGLE.
    zeroSizedRecord.Raw({0, 0, 0, 0, 0x1B, 0x04});
    WmfBuilder recordBeyondFile;
    // The size field claims 0xFFFF words, far more than the file holds.
    recordBeyondFile.Raw({0xFF, 0xFF, 0, 0, 0x1B, 0x04});
    WmfBuilder dibBeyondRecord;
    dibBeyondRecord.Record(wmf::STRETCHDIB, {0x0020, 0x00CC, 0, 4, 4, 0, 0, 4, 4, 0, 0}, tallDib);
    WmfBuilder rectangleCut;
    // The rectangle gets only 2 parameter words, so the record is shorter than a rectangle's own
    // parameters.
    rectangleCut.Record(wmf::RECTANGLE, {10, 10});

    EmfBuilder emfSelectOutside;
    emfSelectOutside.Record(emr::SELECTOBJECT, {20});
    EmfBuilder emfCreateOutside;
    emfCreateOutside.Record(emr::CREATEBRUSHINDIRECT, {500, 0, 0, 0});
    EmfBuilder emfCreateSlotZero;
    emfCreateSlotZero.Record(emr::CREATEPEN, {0, 0, 1, 0, 0});
    EmfBuilder emfPolylineCount;
    emfPolylineCount.Record(emr::POLYLINE16, {0, 0, 10, 10, 1000000, 0});
    EmfBuilder emfDibOffsets;
    // The header and values take 8 + 18 * 4 = 80 bytes, so the bitmap header sits at offset 80
    // with size 40 and the bits at 120. The bits size of 100000 reaches far past the record's end.
    emfDibOffsets.Record(emr::STRETCHDIBITS,
                         {0, 0, 9, 9, 0, 0, 0, 0, 4, 4, 80, 40, 120, 100000, 0, 0x00CC0020, 4, 4},
                         dib);
    EmfBuilder emfDibTooTall;
    // The bits size here, 48, matches the 4 rows present; the damage is the header's height of
    // 200.
    emfDibTooTall.Record(emr::STRETCHDIBITS,
                         {0, 0, 9, 9, 0, 0, 0, 0, 4, 4, 80, 40, 120, 48, 0, 0x00CC0020, 4, 4},
                         tallDib);
    EmfBuilder emfTextBeyond;
    // The string offset of 76 equals the record's own size (8 + 17 * 4), so all 4000 claimed
    // characters lie beyond the record.
    emfTextBeyond.Record(emr::EXTTEXTOUTW, {0, 0, 9, 9, 1, 0, 0, 1, 1, 4000, 76, 0, 0, 0, 0, 0, 0});

    // Both undamaged originals are 48 x 48 pixels, and the patched cases below alter bytes in
    // them.
    const QByteArray goodWmf = WmfBuilder().Placeable(0, 0, 48, 48, 96);
    const QByteArray goodEmf = EmfBuilder().Build(48, 48);

    struct Case {
        const char* name;
        QByteArray bytes;
    };
    const std::vector<Case> cases = {
        {"empty", QByteArray()},
        {"not a metafile", QByteArray("GIF89a this is not a metafile at all, not at all")},
        {"placeable key without a WMF header", goodWmf.left(22) + QByteArray(18, '\0')},
        {"WMF cut inside its header", goodWmf.left(30)},
        {"WMF shorter than its declared size", goodWmf.left(goodWmf.size() - 6)},
        {"WMF with zero units per inch", Patched(goodWmf, 14, {0, 0})},
        {"WMF of 100,000 pixels a side", WmfBuilder().Placeable(-32000, -32000, 32000, 32000, 20)},
        {"WMF of zero size", WmfBuilder().Placeable(10, 10, 10, 40, 96)},
        {"plain WMF without a window", WmfBuilder().Plain()},
        {"polygon with more points than its record",
         polygonBeyondRecord.Placeable(0, 0, 48, 48, 96)},
        {"select outside the object table", selectOutsideTable.Placeable(0, 0, 48, 48, 96, 4)},
        {"delete outside the object table", deleteOutsideTable.Placeable(0, 0, 48, 48, 96, 4)},
        {"record of size zero", zeroSizedRecord.Placeable(0, 0, 48, 48, 96)},
        {"record larger than the file", recordBeyondFile.Placeable(0, 0, 48, 48, 96)},
        {"WMF DIB taller than its record", dibBeyondRecord.Placeable(0, 0, 48, 48, 96)},
        {"rectangle with half its parameters", rectangleCut.Placeable(0, 0, 48, 48, 96)},
        {"EMF cut inside its header", goodEmf.left(60)},
        {"EMF shorter than its declared size", goodEmf.left(goodEmf.size() - 20)},
        {"EMF record size not a multiple of 4", Patched(goodEmf, 92, {21})},
        {"EMF of 100,000 pixels a side", Patched(goodEmf, 32, {0x60, 0xE3, 0x16, 0x00})},
        {"EMF without frame or bounds",
         Patched(Patched(goodEmf, 16, {0xFF, 0xFF, 0xFF, 0xFF}), 32, {0, 0, 0, 0})},
        {"EMF select outside the handle table", emfSelectOutside.Build(48, 48, 4)},
        {"EMF create outside the handle table", emfCreateOutside.Build(48, 48, 4)},
        {"EMF create in slot zero", emfCreateSlotZero.Build(48, 48, 4)},
        {"EMF polyline count beyond its record", emfPolylineCount.Build(48, 48)},
        {"EMF DIB bits beyond the record", emfDibOffsets.Build(48, 48)},
        {"EMF DIB taller than its bits", emfDibTooTall.Build(48, 48)},
        {"EMF text longer than its record", emfTextBeyond.Build(48, 48)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a non-null image, so the later isNull check shows that a failed
        // play clears it.
        QImage image(4, 4, QImage::Format_BGR888);
        QString error;
        EXPECT_FALSE(PlayMetafile(c.bytes, image, &error));
        EXPECT_TRUE(image.isNull());
        EXPECT_FALSE(error.isEmpty());
    }
    // The undamaged originals play.
    QImage image;
    EXPECT_TRUE(PlayMetafile(goodWmf, image, nullptr));
    EXPECT_TRUE(PlayMetafile(goodEmf, image, nullptr));
}

TEST(MetafileDamaged, EveryTruncationOfRealFilesFails) {
    // Files cut anywhere are shorter than their headers say, whether the cut
    // falls inside a record or between two.
    for (const char* name : {"metafile-shapes.wmf", "metafile-shapes.emf", "metafile-bitmap.wmf",
                             "metafile-bitmap.emf"}) {
        SCOPED_TRACE(name);
        const QByteArray whole = Fixture(name);
        ASSERT_FALSE(whole.isEmpty());
        // The lengths run 0, 5, 10 and so on, always short of the whole file. That places cuts
        // inside headers, inside records and between them.
        for (qsizetype length = 0; length < whole.size(); length += 5) {
            QImage image;
            EXPECT_FALSE(PlayMetafile(whole.left(length), image, nullptr)) << length;
            EXPECT_TRUE(image.isNull());
        }
    }
}

TEST(MetafileDamaged, CorruptedBytesNeverCrash) {
    // Every byte of the real files set in turn to values that break sizes,
    // counts and indices. Whether a file still plays depends on the byte; it
    // must only end, with an image of the header's size or none.
    for (const char* name : {"metafile-shapes.wmf", "metafile-bitmap.emf", "metafile-bitmap.wmf"}) {
        SCOPED_TRACE(name);
        const QByteArray whole = Fixture(name);
        for (qsizetype at = 0; at < whole.size(); at += 3) {
            // Every third byte in turn is set to each of three values, one at a time, on a fresh
            // copy of the whole file.
            for (uint8_t value : {uint8_t(0x00), uint8_t(0x7F), uint8_t(0xFF)}) {
                QByteArray bytes = whole;
                bytes[at] = static_cast<char>(value);
                QImage image;
                const bool played = PlayMetafile(bytes, image, nullptr);
                // An image exists exactly when playing succeeds. When it does, the image must take
                // the size reported for the same damaged bytes.
                EXPECT_EQ(played, !image.isNull());
                if (played) {
                    EXPECT_EQ(std::optional(image.size()), MetafileImageSize(bytes));
                }
            }
        }
    }
}

} // namespace
