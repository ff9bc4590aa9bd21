// Shared pieces of the benchmarks: the 20-megapixel test photograph and the
// process's peak resident memory.
#pragma once

#include <benchmark/benchmark.h>

#include <QImage>
#include <QString>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

namespace bench {

// Runs the registered benchmarks; main first makes the Qt application object
// they need.
inline int RunBenchmarks(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

inline constexpr int PhotoWidth = 5477;
inline constexpr int PhotoHeight = 3651;

// A photograph-like image: the sample micrograph scaled up (smooth areas and
// edges) with a little sensor noise, so it compresses and filters like a
// camera image rather than a synthetic pattern. `shading` adds an uneven
// illumination, darker left and lighter right by that many levels in all.
inline QImage PhotoLikeImage(int shading = 0) {
    const std::filesystem::path sample =
        std::filesystem::path(__FILE__).parent_path().parent_path() /
        "app/resources/sample-images/ihc-micrograph.jpg";
    QImage image(QString::fromStdString(sample.string()));
    if (image.isNull()) {
        image = QImage(64, 64, QImage::Format_RGB32);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                image.setPixel(x, y, qRgb(x * 4, y * 4, (x + y) * 2));
    }
    image = image.scaled(PhotoWidth, PhotoHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                .convertToFormat(QImage::Format_BGR888);
    uint32_t state = 12345;
    for (int y = 0; y < PhotoHeight; ++y) {
        uchar* row = image.scanLine(y);
        for (int x = 0; x < PhotoWidth; ++x) {
            const int shade = shading * x / PhotoWidth - shading / 2;
            for (int c = 0; c < 3; ++c) {
                state = state * 1664525u + 1013904223u;
                const int value = row[3 * x + c] + shade + static_cast<int>(state >> 29) - 3;
                row[3 * x + c] = static_cast<uchar>(value < 0 ? 0 : value > 255 ? 255 : value);
            }
        }
    }
    return image;
}

// VmHWM of /proc/self/status in megabytes; 0 when it cannot be read.
inline double PeakResidentMegabytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0; // kB
    return 0;
}

} // namespace bench
