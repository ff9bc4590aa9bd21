// Shared set-up of the image import, export and DICOM tests: a fresh
// document and settings, captured messages, a private folder, and helpers that
// run ImageMagick and compare pixels.
#pragma once

#include "document/image_import.h"
#include "measure/object_operations.h"
#include "model/document.h"
#include "model/image_messages.h"
#include "model/settings.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>

namespace image_test {

inline const QString PydicomFiles =
    QStringLiteral("/usr/lib/python3/dist-packages/pydicom/data/test_files/");

struct ProcessResult {
    int exitCode = -1;
    QByteArray output; // standard output
    QByteArray errors; // standard error
};

inline ProcessResult RunTool(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    ProcessResult result;
    if (!process.waitForFinished(60000))
        return result;
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.output = process.readAllStandardOutput();
    result.errors = process.readAllStandardError();
    return result;
}

// A deterministic picture with many colours, different in every channel.
inline QImage ManyColours(int width, int height) {
    QImage image(width, height, QImage::Format_RGB888);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y,
                           qRgb((x * 37 + y * 11) % 256, (x * 5 + y * 71 + 13) % 256,
                                (x * y * 3 + 200) % 256));
    return image;
}

// A picture of at most 16 colours, which GIF stores exactly.
inline QImage FewColours(int width, int height) {
    QImage image(width, height, QImage::Format_RGB888);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int k = (x * 3 + y * 5) % 16;
            image.setPixel(x, y, qRgb(k * 16, 255 - k * 13, (k * 91) % 256));
        }
    return image;
}

// Largest difference of any channel of any pixel; -1 when the sizes differ.
inline int MaxChannelDifference(const QImage& a, const QImage& b) {
    if (a.size() != b.size())
        return -1;
    const QImage ra = a.convertToFormat(QImage::Format_RGB888);
    const QImage rb = b.convertToFormat(QImage::Format_RGB888);
    int worst = 0;
    for (int y = 0; y < ra.height(); ++y) {
        const uchar* pa = ra.constScanLine(y);
        const uchar* pb = rb.constScanLine(y);
        for (int i = 0; i < ra.width() * 3; ++i)
            worst = std::max(worst, std::abs(int(pa[i]) - int(pb[i])));
    }
    return worst;
}

class ImageFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetProcessSettings();
        ResetProcessDocument();
        TheImportHooks() = ImportHooks{};
        SetImageMessageSink([this](const QString& text) { messages.append(text); });
        ASSERT_TRUE(folder.isValid());
    }
    void TearDown() override {
        SetImageMessageSink(nullptr);
        TheImportHooks() = ImportHooks{};
        ResetProcessDocument();
        ResetProcessSettings();
    }

    QString PathOf(const QString& name) const { return folder.filePath(name); }

    // Writes `image` as PNG and converts it with ImageMagick to `name`
    // (extra options before the output name).
    QString MakeWithImageMagick(const QImage& image, const QString& name,
                                const QStringList& options = {}) {
        const QString source = PathOf(QStringLiteral("source-%1.png").arg(name));
        EXPECT_TRUE(image.save(source, "PNG"));
        const QString target = PathOf(name);
        const ProcessResult result =
            RunTool(QStringLiteral("convert"), QStringList{source} + options + QStringList{target});
        EXPECT_EQ(result.exitCode, 0) << result.errors.toStdString();
        return target;
    }

    static void WriteBytes(const QString& path, const QByteArray& bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }

    // A document with an image, one Length object and a calibration, to see
    // what an open keeps and what it clears.
    static void MakeDocumentWithObject() {
        SetImageFromBitmap(ManyColours(20, 10));
        Document& document = TheDocument();
        document.calibration.pixelsPerUnit = 4.0;
        document.calibration.unitName = QStringLiteral("millimeter (mm)");
        document.calibration.unitAbbreviation = QStringLiteral(" mm");
        MeasureObject object;
        object.toolType = tool::Length;
        object.points = {QPointF(1, 1), QPointF(5, 5)};
        document.objects.push_front(object);
        document.fileName = QStringLiteral("/somewhere/current.png");
    }

    QStringList messages;
    QTemporaryDir folder;
};

} // namespace image_test
