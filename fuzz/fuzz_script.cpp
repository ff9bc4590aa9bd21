// libFuzzer target: script text, block or command list, run on a small image
// with objects and a binary layer. Endless loops end as Escape ends them.
#include "fuzz_offscreen_gui.h"
#include "model/document.h"
#include "model/tool_type.h"
#include "model/undo_stack.h"
#include "script/script_run.h"
#include "script/script_variables.h"

#include <QImage>

#include <cstddef>
#include <cstdint>

namespace {

// The shared document is rebuilt from nothing for each input, so no run sees state left by an
// earlier one. Undo is cleared first. The image is 24 x 16 BGR888, so each row holds 72 bytes,
// three per pixel, filled with a pattern that varies with the row.
void FreshDocument() {
    ClearUndo();
    Document& document = TheDocument();
    document = Document();
    document.image = QImage(24, 16, QImage::Format_BGR888);
    for (int y = 0; y < 16; ++y) {
        uchar* row = document.image.scanLine(y);
        for (int i = 0; i < 72; ++i)
            row[i] = static_cast<uchar>(i * 11 + y * 29);
    }
    document.width = 24;
    document.height = 16;
    document.origin = QPointF(0, 16);
    document.view.imageWindowExists = true;
    // The layer holds one byte per pixel, 384 in all. A 7 x 6 block covering x 5 to 11 and y 4 to
    // 9 is set to 255.
    document.binaryLayer.pixels.assign(24 * 16, 0);
    for (int y = 4; y < 10; ++y)
        for (int x = 5; x < 12; ++x)
            document.binaryLayer.pixels[static_cast<size_t>(y * 24 + x)] = 255;
    // Three Length objects, each with a new GUID and two points.
    for (int i = 0; i < 3; ++i) {
        MeasureObject object;
        object.toolType = tool::Length;
        object.guid = QUuid::createUuid();
        object.points = {QPointF(i, 1), QPointF(10, 2 + i)};
        document.objects.push_back(object);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FreshDocument();
    // Variables are reset as well, so values set by an earlier input do not carry over.
    ResetScriptVariables();
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    int polls = 0;
    ScriptRunHooks hooks;
    // Escape reads as pressed from the 201st poll on, so a script that never ends is stopped as a
    // user's Escape would stop it.
    hooks.escapePressed = [&polls] { return ++polls > 200; };
    RunScript(text, hooks, true);
    return 0;
}
