// The image view: shows the document's image (with its display adjustments
// and binary overlay), its measurement objects and their info boxes, at a
// zoom from 1 to 2000 %, with scroll bars, wheel and keyboard scrolling and an
// optional grid through the user origin.
//
// The main window embeds one ImageView as its image panel and routes the
// commands of its menus and toolbar to the public slots:
//   Zoom In (1213) zoomIn(), Zoom Out (1214) zoomOut(), Zoom to Fit (1215,
//   toolbar 3207) zoomToFit(), 800% ... 10% (1216-1224), 100 % and the zoom
//   box setZoomPercent(), Grid (1277) toggleGrid(), Show all info boxes
//   (1344) / Hide all info boxes (1346) showAllInfoBoxes(true / false).
// The measuring tools use zoomAt() (Zoom In and Zoom Out tool clicks) and
// zoomToRectangle() (the Zoom In tool's rectangle).
//
// Mouse and key input goes to the tools' interaction (tool_interaction.h),
// which draws, selects and drags; the view shows its rubber band over the
// picture, sets the tool's cursor and opens the object context menu, whose
// commands it hands to the main window (commandRequested).
//
// The zoom lives in the document (zoomPercent, -1 until the first fit) and the
// scroll position in its ViewState, so the model and the tools map points the
// same way the view draws them. The view subscribes to the document's
// notifications and repaints by itself after a model change.
#pragma once

#include <QAbstractScrollArea>
#include <QColor>
#include <QImage>
#include <QPointF>
#include <QRect>
#include <QStringList>
#include <QUuid>

#include <functional>
#include <memory>

struct MeasureObject;
class QMenu;
class InfoBoxCache;
class ToolInteraction;
class ToolViewPort;

class ImageView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit ImageView(QWidget* parent = nullptr);
    ~ImageView() override;

    // The zoomed image size in screen pixels and the scroll position.
    QSize contentSize() const;
    QPoint scrollPosition() const;

    // Repaints where the object shows: its screen box grown by 8 pixels, and
    // its info box when shown.
    void invalidateObject(const MeasureObject& object);

    // Paints the part `exposed` of the viewport (client pixels) onto a
    // painter over the viewport: what a paint event draws. Public for the
    // benchmark.
    void paintView(QPainter& painter, const QRect& exposed);

    // The measuring tools working in this view.
    ToolInteraction& interaction() const { return *interaction_; }
    // The object context menu as last opened (null before the first).
    QMenu* contextMenu() const { return contextMenu_; }
    // Whether a command of the context menu can run now; the main window
    // answers. Without it every command counts as available.
    void setCommandStateQuery(std::function<bool(int)> query) { commandState_ = std::move(query); }
    // The cursor the current tool shows over the image.
    void updateToolCursor();
    // While an image command computes its pixels on a worker thread, the view
    // keeps showing the picture it showed when the command began.
    void freezeFrame();
    void thawFrame();

public slots:
    void zoomIn();
    void zoomOut();
    void zoomToFit();
    // 1 to 2000, keeping the image point at the centre of the view in place.
    void setZoomPercent(double percent);
    // Ctrl + wheel: 5 points in (direction 1) or out (-1), centre kept.
    void zoomStep(int direction);
    // The zoom tools: change the zoom by delta points keeping the image point
    // under the client point `at` in place.
    void zoomAt(QPoint at, double delta);
    // The zoom tool's rectangle (client pixels): its width fills the view.
    void zoomToRectangle(const QRect& rectangle);
    // Scrolls to a position (screen pixels of the zoomed image), clamped.
    void scrollTo(QPoint position);
    void toggleGrid();
    void setGridShown(bool shown);
    void showAllInfoBoxes(bool on);
    // The image or the objects changed: recompute the scroll range, repaint.
    void documentChanged();

signals:
    void zoomChanged(double percent);
    // The cursor's position in image pixels; inside is false outside the
    // zoomed image and when the cursor left the view.
    void cursorMoved(QPointF imagePoint, bool inside);
    // An info box was closed by its close box.
    void infoBoxClosed();
    // A command chosen in the object context menu.
    void commandRequested(int id);
    // The status bar's parts 3 to 6 while drawing or for the selection.
    void readoutsChanged(const QStringList& texts);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    class Observer;
    class ToolPort;

    // Input (image_input_view.cpp).
    void createInteraction();
    bool closeInfoBoxAt(QPoint at);
    void openContextMenu(QPoint at, Qt::KeyboardModifiers modifiers);
    void paintOverlay(QPainter& painter);
    void flashInfoBox(const MeasureObject& object);
    void flashStep();

    // Zoom and scrolling (image_zoom_view.cpp).
    double zoom() const;
    // Runs the pending fit of a zoom of -1 so every zoom command starts from
    // the zoom on screen.
    void settleZoom();
    void applyZoom(double newZoom, QPoint newScroll);
    void updateScrollBars();
    // Painting (image_painting_view.cpp).
    void drawImage(QPainter& painter, const QRect& exposed);
    void drawGrid(QPainter& painter, const QRect& exposed);
    void drawObjects(QPainter& painter, const QRect& exposed);
    const QImage& sourceImage() const;
    // Commands that change the image, its display or its layer drop the
    // composite; it is built again when it is next shown or outlined.
    static void EnsureComposite();

    std::unique_ptr<Observer> observer_;
    std::unique_ptr<InfoBoxCache> infoBoxes_;
    bool updatingScrollBars_ = false;
    int wheelRemainder_ = 0;
    // The displayed image scaled down to a zoom below 100 %: rebuilt when the
    // image or the zoom changes, so a frame only copies screen pixels.
    QImage scaledImage_;
    qint64 scaledImageKey_ = 0;
    double scaledImageZoom_ = 0;
    QColor scaledImageBackground_;
    // The viewport as painted when an image command began (null otherwise).
    QImage frozenFrame_;

    std::unique_ptr<ToolViewPort> toolPort_;
    std::unique_ptr<ToolInteraction> interaction_;
    QMenu* contextMenu_ = nullptr;
    std::function<bool(int)> commandState_;
    // The info box flashing after a double-click: its object and how many
    // inversions are left.
    QUuid flashingObject_;
    int flashesLeft_ = 0;
    // The tool cursor shown now (-1: none yet).
    int shownCursor_ = -1;
};
