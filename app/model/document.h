// The single open document: one image with its measurement objects,
// calibration, binary layer, display adjustments and annotation text.
#pragma once

#include "model/binary_layer.h"
#include "model/calibration.h"
#include "model/measure_object.h"

#include <QByteArray>
#include <QImage>
#include <QPointF>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>

// File type codes of a document's file name.
enum class FileType : int32_t {
    NotRecognised = 0,
    Document = 1,
    Jpeg = 2,
    Gif = 3,
    Bmp = 4,
    Tiff = 5,
    Png = 6,
    Wmf = 7,
    Emf = 8,
    Dicom = 9,
};

inline constexpr int PathCapacity = 260;

// The annotation window's placement: left and top relative to the main
// window, outer width and height. Kept across documents.
struct AnnotationPlacement {
    int32_t left = 50;
    int32_t top = 160;
    int32_t width = 360;
    int32_t height = 300;
};

// State of the image view and the tools that lives beside the document and is
// reset with it.
struct ViewState {
    int32_t scrollX = 0;
    int32_t scrollY = 0;
    int32_t selectedCount = 0;
    bool imageWindowExists = false; // the image view sets it; undo needs the window
    bool modalOperation = false;    // a drag or dialog of the view is in progress
    double fitZoomPercent = 100.0;  // the zoom the view shows while zoomPercent is -1 (fit)
};

struct Document {
    QImage image;          // Format_BGR888 once loaded; null: no document
    QImage displayImage;   // image with brightness and contrast applied
    QImage compositeImage; // displayImage with the binary overlay
    BinaryLayer binaryLayer;
    QString fileName;
    FileType fileType = FileType::NotRecognised;
    bool modified = false;
    ToolType currentTool = tool::Selection;
    double zoomPercent = 100.0; // -1: zoom to fit
    float brightness = 0.0f;
    float contrast = 1.0f;
    bool lockMode = false;
    Calibration calibration;
    IntensityCalibration intensityCalibration;
    std::array<QPointF, 4> frameCorners{}; // top-left, top-right, bottom-left, bottom-right
    QPointF origin;                        // user origin, image pixels
    int32_t width = 0;
    int32_t height = 0;
    ObjectList objects; // newest first
    std::optional<MeasureObject> objectUnderConstruction;
    QByteArray annotationText; // RTF bytes; empty: no annotations
    bool annotationHasFocus = false;
    bool annotationChanged = false;
    AnnotationPlacement annotationPlacement;
    ColorRef drawingColor = MakeColorRef(255, 255, 0);
    ViewState view;

    bool hasImage() const { return !image.isNull(); }
    // The zoom that maps screen distances to image pixels right now.
    double effectiveZoomPercent() const {
        const double zoom = zoomPercent > 0 ? zoomPercent : view.fitZoomPercent;
        return zoom > 0 ? zoom : 100.0;
    }
};

// The process-wide document. Tests reset it with ResetProcessDocument().
Document& TheDocument();
void ResetProcessDocument();
