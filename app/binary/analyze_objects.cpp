/*
 * Runs object analysis over the document's binary layer and wraps it as a menu command. The
 * two-argument form picks a thread count from the core count and hands on to the three-argument
 * form. That form checks the layer against the image size, sets aside any object being drawn,
 * scans, then restores it, and notifies statistics observers when objects were made. The command
 * records undo before the dialog shows and stores accepted settings before analysing with them.
 */
#include "binary/analyze_objects.h"

#include "binary/analysis_scan.h"
#include "binary/binary_display.h"
#include "model/document.h"
#include "model/document_events.h"
#include "model/settings.h"
#include "model/undo_stack.h"

#include <algorithm>
#include <optional>
#include <thread>

namespace {

// At most this many threads measure, the scanning one included.
constexpr int MostThreads = 4;

} // namespace

int AnalyzeObjects(ToolType type, const AnalysisSettings& settings) {
    const int cores = static_cast<int>(std::thread::hardware_concurrency());
    // hardware_concurrency may report 0. The clamp turns that into one thread, and caps 16 cores
    // at four.
    return AnalyzeObjects(type, settings, std::clamp(cores, 1, MostThreads));
}

int AnalyzeObjects(ToolType type, const AnalysisSettings& settings, int threads) {
    Document& document = TheDocument();
    BinaryLayer& layer = document.binaryLayer;
    if (!layer.exists() || document.width <= 0 || document.height <= 0 ||
        layer.pixels.size() !=
            static_cast<std::size_t>(document.width) * static_cast<std::size_t>(document.height))
        return 0;
    // Objects are finalised through the slot of the object being drawn; one
    // the user has begun (a script can run mid-drawing) waits aside.
    std::optional<MeasureObject> drawing = std::move(document.objectUnderConstruction);
    document.objectUnderConstruction.reset();
    // The slot is empty during the scan, so finalising new objects cannot disturb the user's
    // unfinished drawing.
    const int made = ScanAndListObjects(type, settings, layer, document.width, document.height,
                                        std::max(threads, 1));
    document.objectUnderConstruction = std::move(drawing);
    // Observers hear that statistics are invalid only when objects were actually added.
    if (made > 0)
        NotifyDocumentObservers(&DocumentObserver::statisticsInvalidated, true);
    return made;
}

bool AnalyzeObjectsCommand(const AnalysisDialog& dialog) {
    Document& document = TheDocument();
    if (!document.binaryLayer.exists())
        return false;
    RecordUndo(UndoKind::BinaryLayerChange);
    const std::optional<AnalysisSettings> chosen =
        dialog ? dialog(TheSettings().analysis) : std::nullopt;
    if (chosen) {
        TheSettings().analysis = *chosen;
        AnalyzeObjects(chosen->objectType, *chosen);
    }
    ShowLayerChange();
    document.modified = true;
    return true;
}
