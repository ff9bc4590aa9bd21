// The status bar's texts that follow the document: the cursor position in
// the user's units (part 1), the selection count (part 2) and the total area
// of the selected objects (part 3). Numbers carry the user's decimal
// separator.
#pragma once

#include <QPointF>
#include <QString>

struct Document;

// "X: 12.345  Y: 6.789" in calibrated units (origin and pixels per unit of
// the document) for an image point.
QString CursorPositionText(const Document& document, QPointF imagePoint);

// "1 object selected", "%i objects selected", or empty for none.
QString SelectionCountText(int count);

// "Total area: %.3f (%.1f%%)": the summed Area of the selected objects that
// have one, and its share of the image's area; empty when none has one.
QString TotalAreaText(const Document& document);
