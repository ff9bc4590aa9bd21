// Large photographs open; files whose header claims an impossible size are
// refused from the header, before any pixel is allocated, and the open
// document stays.
#include "files/test_document_file_support.h"
#include "files/test_image_import_fixture.h"

#include "document/image_import.h"
#include "model/image_messages.h"

#include <QBuffer>
#include <QFile>
#include <QPainter>

#include <zlib.h>

#include <functional>

namespace {

// Big-endian 32-bit value at `at`.
void PutBigEndian32(QByteArray& bytes, qsizetype at, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<char>(value >> (24 - 8 * i));
}

QByteArray Encoded(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, format));
    return bytes;
}

QImage Small() {
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    return image;
}

// A small PNG whose header says width x height; the header's checksum is
// made right, so only the size is wrong.
QByteArray PngClaiming(uint32_t width, uint32_t height) {
    QByteArray png = Encoded(Small(), "PNG");
    EXPECT_EQ(png.mid(12, 4), QByteArray("IHDR"));
    PutBigEndian32(png, 16, width);
    PutBigEndian32(png, 20, height);
    const uint32_t crc =
        static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(png.constData() + 12), 17));
    PutBigEndian32(png, 29, crc);
    return png;
}

// A small baseline JPEG whose frame header says width x height.
QByteArray JpegClaiming(uint16_t width, uint16_t height) {
    QByteArray jpeg = Encoded(Small(), "JPEG");
    const qsizetype frame = jpeg.indexOf(QByteArray("\xFF\xC0", 2));
    EXPECT_GT(frame, 0);
    jpeg[frame + 5] = static_cast<char>(height >> 8);
    jpeg[frame + 6] = static_cast<char>(height & 0xFF);
    jpeg[frame + 7] = static_cast<char>(width >> 8);
    jpeg[frame + 8] = static_cast<char>(width & 0xFF);
    return jpeg;
}

class LargeImage : public ImportMessagesTest {
protected:
    void Write(const QString& file, const QByteArray& bytes) {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        ASSERT_EQ(out.write(bytes), bytes.size());
    }
};

// 6,000 x 6,000 pixels are 144 MB as Qt decodes them: above Qt's default
// allocation limit, well within a desktop's memory.
TEST_F(LargeImage, AThirtySixMegapixelPhotographOpens) {
    QImage photograph(6000, 6000, QImage::Format_RGB32);
    photograph.fill(QColor(90, 90, 90));
    {
        QPainter painter(&photograph);
        painter.fillRect(QRect(4000, 5000, 800, 600), QColor(230, 40, 30));
    }
    const QString file = path(QStringLiteral("photograph.jpg"));
    ASSERT_TRUE(photograph.save(file, "JPEG", 90));
    photograph = QImage();

    ASSERT_TRUE(OpenFileIntoDocument(file, false))
        << (messages.empty() ? "" : messages[0].toStdString());
    EXPECT_TRUE(messages.empty());
    const Document& d = document();
    ASSERT_EQ(d.image.size(), QSize(6000, 6000));
    EXPECT_EQ(d.image.format(), QImage::Format_BGR888);
    const QColor red = d.image.pixelColor(4400, 5300);
    const QColor grey = d.image.pixelColor(100, 100);
    EXPECT_NEAR(red.red(), 230, 6);
    EXPECT_NEAR(red.green(), 40, 6);
    EXPECT_NEAR(grey.blue(), 90, 6);
    EXPECT_EQ(d.fileName, file);
}

// A file of a few hundred bytes that claims 60,000 x 60,000 pixels (14 GB
// decoded) is refused with its size named, and what was open stays.
TEST_F(LargeImage, AnImpossibleSizeInTheHeaderIsRefused) {
    const struct {
        const char* name;
        std::function<void(const QString&)> make;
    } cases[] = {
        {"huge.png", [this](const QString& p) { Write(p, PngClaiming(60000, 60000)); }},
        {"huge.jpg", [this](const QString& p) { Write(p, JpegClaiming(60000, 60000)); }},
        {"huge.orz",
         [](const QString& p) {
             WriteStreams(
                 p, {{DataStreamName, QByteArray()}, {ImageStreamName, PngClaiming(60000, 60000)}});
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = path(QString::fromLatin1(c.name));
        c.make(file);
        ResetProcessDocument();
        OpenImage(30, 20);
        document().fileName = QStringLiteral("/work/kept.png");
        messages.clear();
        EXPECT_FALSE(OpenFileIntoDocument(file, false));
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_TRUE(messages[0].contains(QStringLiteral("60000 x 60000 pixels")))
            << messages[0].toStdString();
        EXPECT_EQ(document().image.size(), QSize(30, 20));
        EXPECT_EQ(document().fileName, QStringLiteral("/work/kept.png"));
    }
}

} // namespace
