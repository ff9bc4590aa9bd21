// How the binary layer shows over the image: the overlay and hide flags, the
// commands that switch them, and the composite image the view paints.
#pragma once

#include "model/binary_layer.h"

#include <QImage>

// Layer pixels are painted in this colour.
inline constexpr QRgb LayerColour = 0xFFFF0000; // pure red

// The composite of `display` (Format_BGR888) and `layer`:
// - no layer, or hide set: `display` itself (sharing its pixels);
// - a layer and overlay set: a copy of `display` with every layer byte 255
//   painted red;
// - a layer, overlay and hide clear: the layer alone, red on white.
// A layer whose size is not the display's counts as no layer. Null when
// `display` is null or memory runs out. `reuse`, an earlier composite of the
// same size that nothing else shares, is written over instead of a new image.
QImage CompositeOf(const QImage& display, const BinaryLayer& layer, bool overlay, bool hide,
                   QImage reuse = QImage());

// Rebuilds the document's compositeImage from its displayImage (built first
// when missing), its layer and the two flags of the settings.
void BuildComposite();

// After the layer or a flag changed: rebuild the composite and repaint the
// view; without an image window the composite is only dropped.
void ShowLayerChange();

// The menu a display command came from: Overlay of the Binary menu records
// no undo entry, the other three do.
enum class DisplayMenu { Binary, View };

// Overlay Binary Image (1271 Binary, 1332 View): inverts the overlay flag;
// turning it on clears the hide flag. Hide Binary Layer (1270 Binary, 1333
// View): inverts the hide flag. Both do nothing (false) without a layer;
// otherwise they record the undo entry the menu asks for (none while a script
// runs), rebuild the composite and set `modified`.
bool ToggleOverlay(DisplayMenu menu);
bool ToggleHide();

// The toggle buttons of the Binarization dialog: set a flag from the button's
// state (overlay on also clears hide) and rebuild the composite. No undo
// entry, `modified` unchanged.
void SetOverlayFlag(bool on);
void SetHideFlag(bool on);
