// orvalis-cli info IMAGE...: what the image reader makes of each file.
#include "cli_commands.h"

#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QTextStream>

namespace {

// Greyscale is checked first, so a grey image is reported as grey whether or not it has alpha;
// only colour images are split by alpha.
QString DescribeColours(const QImage& image) {
    if (image.isGrayscale())
        return QStringLiteral("grey");
    return image.hasAlphaChannel() ? QStringLiteral("colour with alpha")
                                   : QStringLiteral("colour");
}

} // namespace

// Each path is handled on its own: a failed read goes to stderr and is counted, and the loop goes
// on. The result is 2 with no paths, 1 if any file failed, otherwise 0.
int RunImageInfo(const QStringList& arguments) {
    QTextStream out(stdout);
    QTextStream err(stderr);
    if (arguments.isEmpty()) {
        err << "usage: orvalis-cli info IMAGE...\n";
        return 2;
    }
    int failures = 0;
    for (const QString& path : arguments) {
        QImageReader reader(path);
        const QByteArray format = reader.format();
        const QImage image = reader.read();
        if (image.isNull()) {
            err << path << ": cannot read the image (" << reader.errorString() << ")\n";
            ++failures;
            continue;
        }
        // Only the file name is printed here, while errors show the path as given; the format,
        // such as "png", is upper-cased.
        out << QFileInfo(path).fileName() << ": " << QString::fromLatin1(format).toUpper()
            << ", " << image.width() << " x " << image.height() << " pixels, "
            << DescribeColours(image) << ", " << image.depth() << " bits per pixel\n";
    }
    return failures == 0 ? 0 : 1;
}
