// The image view: shows the document's image (with its display adjustments
// and binary overlay), its measurement objects and their info boxes, at a
// zoom from 1 to 2000 %, with scroll bars, wheel and keyboard scrolling and an
// optional grid through the user origin.
//
// The main window embeds one ImageView as its central widget and routes the
// zoom and scroll commands of its menus to the public slots below.
#pragma once

#include <QAbstractScrollArea>
#include <QPointF>

class ImageView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit ImageView(QWidget* parent = nullptr);
    ~ImageView() override;

public slots:
    void zoomIn();
    void zoomOut();
    void zoomToFit();
    void setZoomPercent(double percent);
    // The image or the objects changed: recompute the scroll range, repaint.
    void documentChanged();

signals:
    void zoomChanged(double percent);
    // The cursor's position in image pixels; inside is false outside the image.
    void cursorMoved(QPointF imagePoint, bool inside);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
};
