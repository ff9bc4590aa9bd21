// The tools' status-bar readouts: the band's while drawing, a dragged
// object's while its point moves, the selection's after a click.
#include "measure/tool_interaction.h"

#include "measure/tool_readouts.h"
#include "model/document.h"

void ToolInteraction::showDrawingReadouts(QPoint pointer) {
    const Document& document = TheDocument();
    if (!document.objectUnderConstruction || document.objectUnderConstruction->points.empty())
        return;
    const MeasureObject& object = *document.objectUnderConstruction;
    const Readouts readouts = DrawingReadouts(object.toolType, object.points, object.points.back(),
                                              toImage(pointer), document.calibration);
    port_.showReadouts(readouts.parts);
}

void ToolInteraction::showObjectReadouts(const MeasureObject& object) {
    port_.showReadouts(ObjectReadouts(object, TheDocument().calibration).parts);
}

void ToolInteraction::showSelectionReadouts() {
    port_.showReadouts(SelectionStatusTexts(TheDocument()).readouts.parts);
}
