/*
 * Ties the view's lifetime and the document's notifications to repainting and scroll-range
 * updates. The constructor marks the image window as existing, builds the tools' interaction, sets
 * up the viewport and the scroll bars, and takes the document's current size into the scroll
 * range; the destructor clears the mark again. An Observer member subscribes for as long as the
 * view lives and hands each notification to the view. The grid and info-box commands change the
 * settings or the objects and only request a repaint.
 */
#include "measure/ui/image_view.h"

#include "measure/tool_interaction.h"
#include "measure/ui/info_box_cache.h"
#include "measure/view_geometry.h"
#include "model/document.h"
#include "model/document_events.h"
#include "model/settings.h"

#include <QScrollBar>

// The document's notifications, forwarded to the view.
class ImageView::Observer : public DocumentObserver {
public:
    // Registered here and removed in the destructor, so notifications reach the view exactly while
    // observer_ exists; copies are forbidden because each one would have to register itself.
    explicit Observer(ImageView& view) : view_(view) { AddDocumentObserver(this); }
    ~Observer() override { RemoveDocumentObserver(this); }
    Observer(const Observer&) = delete;
    Observer& operator=(const Observer&) = delete;

    void viewInvalidated(const QRectF&) override { view_.viewport()->update(); }
    void displayImagesInvalidated() override { view_.viewport()->update(); }
    void documentChanged() override { view_.documentChanged(); }
    void currentToolChanged(ToolType) override { view_.updateToolCursor(); }
    // A new document drops every per-document state the view keeps: the tools' interaction, a
    // running info-box flash, a partial wheel turn, the cached info-box pictures and the
    // scaled-down image. documentChanged then recomputes the scroll range and repaints.
    void documentReset() override {
        view_.interaction_->reset();
        view_.flashesLeft_ = 0;
        view_.wheelRemainder_ = 0;
        view_.infoBoxes_->clear();
        view_.scaledImage_ = QImage();
        view_.documentChanged();
    }

private:
    ImageView& view_;
};

// The image window exists while this view does: undo runs only then.
ImageView::~ImageView() {
    TheDocument().view.imageWindowExists = false;
}

ImageView::ImageView(QWidget* parent)
    : QAbstractScrollArea(parent), observer_(std::make_unique<Observer>(*this)),
      infoBoxes_(std::make_unique<InfoBoxCache>()) {
    TheDocument().view.imageWindowExists = true;
    createInteraction();
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setMouseTracking(true);
    // Every pixel of the viewport is painted in paintView.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    horizontalScrollBar()->setSingleStep(ScrollLineStep);
    verticalScrollBar()->setSingleStep(ScrollLineStep);
    // A scroll-bar page is 4/5 of the view while the thumb shows the whole
    // view: the page step Qt uses for the thumb is replaced when paging.
    for (QScrollBar* bar : {horizontalScrollBar(), verticalScrollBar()}) {
        // Qt has already moved the slider position for the action when this runs, and the value is
        // applied after it, so setting the position here replaces Qt's full-page step with
        // ScrollPageStep(client).
        connect(bar, &QAbstractSlider::actionTriggered, this, [this, bar](int action) {
            const int client =
                bar == horizontalScrollBar() ? viewport()->width() : viewport()->height();
            if (action == QAbstractSlider::SliderPageStepAdd)
                bar->setSliderPosition(bar->value() + ScrollPageStep(client));
            else if (action == QAbstractSlider::SliderPageStepSub)
                bar->setSliderPosition(bar->value() - ScrollPageStep(client));
        });
    }
    // Takes the range from the document that is current when the view is created.
    updateScrollBars();
}

void ImageView::toggleGrid() {
    setGridShown(!TheSettings().gridShown);
}

void ImageView::setGridShown(bool shown) {
    TheSettings().gridShown = shown;
    viewport()->update();
}

// Deleted objects get the flag as well; drawObjects skips them anyway.
void ImageView::showAllInfoBoxes(bool on) {
    for (MeasureObject& object : TheDocument().objects)
        object.infoBoxVisible = on;
    viewport()->update();
}

void ImageView::documentChanged() {
    updateScrollBars();
    viewport()->update();
}
