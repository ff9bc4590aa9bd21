// The script interpreter reads the text directly, without a syntax tree, so
// its speed is the speed of reading: statements per second for a tight
// arithmetic loop, and a FOREACH OBJECT pass over 100,000 objects that reads
// and writes properties (the run's undo entry and the clean-up included).
#include "model/document.h"
#include "model/tool_type.h"
#include "model/undo_stack.h"
#include "script/script_run.h"
#include "script/script_variables.h"

#include <benchmark/benchmark.h>

#include <QImage>
#include <QUuid>

namespace {

void ArithmeticLoop(benchmark::State& state) {
    TheDocument() = Document();
    const int iterations = static_cast<int>(state.range(0));
    // Two statements per pass, plus the condition.
    const QString script =
        QStringLiteral("{ i = 0; x = 0; WHILE (i < %1) { i++; x = x + i * 2 / 3 } }")
            .arg(iterations);
    for (auto _ : state) {
        const ScriptRunResult result = RunScript(script, {}, false);
        if (result.errorCode != 0)
            state.SkipWithError("the script failed");
    }
    state.counters["statements/s"] =
        benchmark::Counter(2.0 * iterations, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(ArithmeticLoop)->Arg(100000)->Unit(benchmark::kMillisecond);

void ForeachOverObjects(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const QString script =
        QStringLiteral("{ n = 0; FOREACH OBJECT { OBJ.CUSTOM1 = OBJ.LENGTH * 2; "
                       "IF (OBJ.TYPE == T.LENGTH) { n++ } OBJ.LABEL = 'L' + n } }");
    for (auto _ : state) {
        state.PauseTiming();
        ClearUndo();
        Document& document = TheDocument();
        document = Document();
        document.image = QImage(64, 64, QImage::Format_BGR888);
        document.image.fill(Qt::gray);
        document.width = document.height = 64;
        document.view.imageWindowExists = true;
        for (int i = 0; i < count; ++i) {
            MeasureObject object;
            object.toolType = i % 3 == 0 ? tool::Length : tool::Marker1;
            object.guid = QUuid::createUuid();
            object.points = {QPointF(i % 64, 1), QPointF(3, i % 60)};
            object.measures[slot::Length] = i * 0.5;
            document.objects.push_back(object);
        }
        state.ResumeTiming();
        const ScriptRunResult result = RunScript(script, {}, false);
        if (result.errorCode != 0)
            state.SkipWithError("the script failed");
    }
    state.counters["objects/s"] =
        benchmark::Counter(count, benchmark::Counter::kIsIterationInvariantRate);
    ClearUndo();
    TheDocument() = Document();
}
BENCHMARK(ForeachOverObjects)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
