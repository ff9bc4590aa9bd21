// The main window's part of the measuring tools: the tool choice, the object
// commands of the image's context menu and Format menu, and the status-bar
// readouts the tools write.
#include "shell/ui/main_window.h"

#include "measure/calibration_operations.h"
#include "measure/hit_test.h"
#include "measure/intensity_calibration.h"
#include "measure/object_operations.h"
#include "measure/path_edits.h"
#include "measure/tool_interaction.h"
#include "measure/ui/image_view.h"
#include "model/document.h"
#include "shell/ui/status_bar_widget.h"
#include "shell/ui/tool_strip_widget.h"

#include <QStringList>

namespace {
// The parts the tools' readouts fill.
constexpr int FirstReadoutPart = 3;
// With the first at 3, the readouts fill the status bar's parts 3 to 6, counting from zero.
constexpr int ReadoutPartCount = 4;
} // namespace

void MainWindow::connectToolView() {
    connect(imageView_, &ImageView::commandRequested, this, [this](int id) { runCommand(id); });
    connect(imageView_, &ImageView::readoutsChanged, this, [this](const QStringList& texts) {
        // Fewer than four texts clear the remaining readout parts, and texts beyond the fourth are
        // dropped.
        for (int part = 0; part < ReadoutPartCount; ++part)
            statusBar_->setPartText(FirstReadoutPart + part,
                                    part < texts.size() ? texts[part] : QString());
    });
    // The view asks the window whether a command is enabled, for example before it offers it in
    // the context menu.
    imageView_->setCommandStateQuery([this](int id) { return commandEnabled(id); });
    // The hook captures this, so disconnectToolView must clear it before the window goes away.
    TheSelectionHooks().showObjectColor = [this](ColorRef color) {
        if (toolStrip_)
            toolStrip_->showColor(color);
    };
}

void MainWindow::disconnectToolView() {
    TheSelectionHooks().showObjectColor = nullptr;
}

void MainWindow::registerToolHandlers() {
    auto& h = handlers_;
    // The point and path commands act on the object last clicked or
    // right-clicked; without one they do nothing.
    const auto onLastHit = [this](bool (*command)(const HitResult&)) {
        // The hit is read when the command runs, not when it is registered; the command's result
        // is ignored and the view is told of a change either way.
        return [this, command] {
            command(imageView_->interaction().lastHit());
            imageView_->documentChanged();
        };
    };
    h[command::AddPoint] = onLastHit(AddPointAt);
    h[command::DeletePoint] = onLastHit(DeletePointAt);
    h[command::BreakPath] = onLastHit(BreakPathAt);
    h[command::ClosePath] = onLastHit(ClosePath);
    h[command::CombinePaths] = [this] {
        CombineSelectedPaths();
        imageView_->documentChanged();
    };
    h[command::SetUnit] = [this] {
        MeasureObject* line = imageView_->interaction().hitObject();
        // Only a line drawn with the unit tool sets the unit; anything else falls through to a
        // refresh.
        if (line && line->toolType == tool::Unit)
            SetUnitFromLine(*line, true);
        imageView_->documentChanged();
    };
    h[command::SetPointCoordinates] = [this] {
        const Document& document = TheDocument();
        const QPoint at = imageView_->interaction().state().contextPoint;
        const double zoom = document.effectiveZoomPercent();
        // Converts the context-menu point from viewport to image pixels: a click at (50, 20) with
        // scroll (100, 0) at 200 % zoom gives image point (75, 10).
        const QPointF image((at.x() + document.view.scrollX) * 100.0 / zoom,
                            (at.y() + document.view.scrollY) * 100.0 / zoom);
        SetPointCoordinatesCommand(image);
        imageView_->documentChanged();
    };
    h[command::SetAverageIntensity] = [this] {
        SetAverageIntensityCommand();
        imageView_->documentChanged();
    };
}

void MainWindow::chooseTool(int id) {
    imageView_->interaction().chooseTool(id);
    imageView_->updateToolCursor();
    imageView_->viewport()->update();
}

void MainWindow::liveReadoutsCleared() {
    // Clears the same four parts the readoutsChanged connection fills.
    for (int part = 0; part < ReadoutPartCount; ++part)
        statusBar_->setPartText(FirstReadoutPart + part, QString());
}
