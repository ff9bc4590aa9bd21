// Reads whose size comes from the file grow linearly with it: a path of 0.8,
// 1.6 and 3.2 million points (stored in thousands of continuation records)
// through the document reader, and a WMF creating 16,384 to 65,535 pens
// (each taking the lowest free slot) through the metafile player. The
// per-item time (items/s) should stay level from one size to the next.
#include "bench_support.h"

#include "document/document_file.h"
#include "document/document_operations.h"
#include "document/image_import.h"
#include "formats/metafile_player.h"
#include "model/document.h"
#include "model/tool_type.h"
#include "tests/files/test_metafile_builder.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>

namespace {

void ReadPathOfPoints(benchmark::State& state) {
    const auto count = static_cast<int>(state.range(0));
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("path.orz"));
    {
        Document& document = TheDocument();
        document = Document();
        document.image = QImage(64, 64, QImage::Format_BGR888);
        document.image.fill(Qt::white);
        document.width = document.height = 64;
        MeasureObject object;
        object.toolType = tool::Path;
        object.points.reserve(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i)
            object.points.emplace_back(i % 64, (i / 64) % 64);
        document.objects.push_back(std::move(object));
        if (!SaveDocumentFile(path))
            state.SkipWithError("the document was not saved");
        document = Document();
    }
    for (auto _ : state) {
        if (!OpenFileIntoDocument(path, false) || TheDocument().objects.empty() ||
            TheDocument().objects.front().points.size() != static_cast<size_t>(count))
            state.SkipWithError("the path did not come back whole");
    }
    TheDocument() = Document();
    state.SetItemsProcessed(state.iterations() * count);
}

void PlayManyPens(benchmark::State& state) {
    const auto count = static_cast<int>(state.range(0));
    metafile_test::WmfBuilder builder;
    for (int i = 0; i < count; ++i)
        builder.Record(0x02FA, {0, 1, 0, i & 0xFF, 0}); // CREATEPENINDIRECT: solid, width 1
    const QByteArray bytes = builder.Placeable(0, 0, 100, 100, 1440, count);
    for (auto _ : state) {
        QImage image;
        QString error;
        if (!PlayMetafile(bytes, image, &error))
            state.SkipWithError(qPrintable(error));
    }
    state.SetItemsProcessed(state.iterations() * count);
}

} // namespace

BENCHMARK(ReadPathOfPoints)->Arg(800000)->Arg(1600000)->Arg(3200000)->Unit(benchmark::kMillisecond);
BENCHMARK(PlayManyPens)->Arg(16384)->Arg(32768)->Arg(65535)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    return bench::RunBenchmarks(argc, argv);
}
