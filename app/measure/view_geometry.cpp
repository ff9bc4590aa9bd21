/*
 * Free functions turn zoom, scroll and client sizes into new zooms, scroll positions, grid
 * positions and info-box rectangles; they keep no state, and the caller stores what they return.
 * Image and client pixels convert as client = image × zoom / 100 − scroll and back, and each
 * function picks its own rounding. CoverageGrid splits an area into square cells stored row by
 * row: cover marks the cells a rectangle fills whole, and covered and uncoveredBounds read those
 * marks, so only rectangles covered earlier count.
 */
#include "measure/view_geometry.h"

#include "model/pixel_coordinates.h"
#include "utilkit/utilkit.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// Client coordinates stay within the range the object drawing clamps to.
constexpr int64_t MaxClient = int64_t{1} << 26;

// Pulls a 64-bit coordinate into ±2^26, so it fits an int and adding a small shift or a clamped
// size to it cannot overflow.
int ClampClientCoordinate(int64_t value) {
    return static_cast<int>(std::clamp(value, -MaxClient, MaxClient));
}

// Rounds halves up for non-negative values: 2.5 gives 3 and 2.4 gives 2.
int TruncatedHalfUp(double value) {
    return TruncatedToInt(value + 0.5);
}

} // namespace

// Checked first because std::clamp passes NaN through unchanged, since every comparison with it is
// false.
double ClampZoom(double percent) {
    if (std::isnan(percent))
        return 100.0;
    return std::clamp(percent, MinZoomPercent, MaxZoomPercent);
}

// The negated test also rejects a NaN zoom. Example: 101 px at 50 % gives trunc(5050) / 100 = 50.
int ZoomedSize(int imageSize, double zoomPercent) {
    if (imageSize <= 0 || !(zoomPercent > 0))
        return 0;
    const double product = std::trunc(static_cast<double>(imageSize) * zoomPercent);
    return ClampedToInt(static_cast<int64_t>(product) / 100);
}

// The early return also keeps std::clamp from getting an upper bound below its lower one. Example:
// content 500 and client 300 allow 0 to 200.
int ClampScroll(int scroll, int contentSize, int clientSize) {
    if (contentSize <= clientSize)
        return 0;
    return std::clamp(scroll, 0, contentSize - clientSize);
}

QPoint ClampScroll(QPoint scroll, QSize content, QSize client) {
    return QPoint(ClampScroll(scroll.x(), content.width(), client.width()),
                  ClampScroll(scroll.y(), content.height(), client.height()));
}

QPointF ClientToImage(QPointF client, double zoomPercent, QPoint scroll) {
    return QPointF((client.x() + scroll.x()) * 100 / zoomPercent,
                   (client.y() + scroll.y()) * 100 / zoomPercent);
}

// Example: image 800 × 600, client 401 × 301: the ratios 800/600 and 400/300 are equal, so the
// height decides and 300 × 100 / 600 gives 50.
std::optional<double> FitZoomPercent(QSize image, QSize client) {
    if (image.isEmpty() || client.isEmpty())
        return std::nullopt;
    const double clientWidth = client.width() - 1;
    const double clientHeight = client.height() - 1;
    // A client area one pixel high has no room; the width then decides.
    const bool widthDecides =
        clientHeight <= 0 ||
        static_cast<double>(image.width()) / image.height() > clientWidth / clientHeight;
    const double zoom =
        widthDecides ? clientWidth * 100 / image.width() : clientHeight * 100 / image.height();
    return ClampZoom(zoom);
}

double SteppedZoom(double oldZoom, int direction) {
    return ClampZoom(oldZoom + ZoomStepPercent * direction);
}

// The width is taken in 64 bits, so x values at opposite ends of the int range cannot overflow.
// Example: client 800 wide, zoom 100, rectangle 200 wide gives 400.
std::optional<double> RectangleZoom(double oldZoom, int clientWidth, int x0, int x1) {
    const int64_t width = std::abs(int64_t{x1} - x0);
    if (width == 0)
        return std::nullopt;
    return ClampZoom(clientWidth * oldZoom / static_cast<double>(width));
}

// Example: client 400 × 300, scroll (100, 0), zoom 100 to 200: cx = 300, and the new x is
// trunc(600 + 0.5) − 200 = 400.
QPoint ScrollKeepingCentre(QPoint scroll, QSize client, double oldZoom, double newZoom) {
    const int halfWidth = client.width() / 2, halfHeight = client.height() / 2;
    const double cx = (halfWidth + scroll.x()) * 100.0 / oldZoom;
    const double cy = (halfHeight + scroll.y()) * 100.0 / oldZoom;
    return QPoint(TruncatedHalfUp(newZoom * cx / 100) - halfWidth,
                  TruncatedHalfUp(newZoom * cy / 100) - halfHeight);
}

// Routes through ScrollKeepingPoint with the integer client centre, so the product is formed in
// that function's order.
QPoint ScrollKeepingCentreForStep(QPoint scroll, QSize client, double oldZoom, double newZoom) {
    return ScrollKeepingPoint(scroll, QPoint(client.width() / 2, client.height() / 2), oldZoom,
                              newZoom);
}

QPoint ScrollKeepingPoint(QPoint scroll, QPoint at, double oldZoom, double newZoom) {
    // Example: at 50, scroll 0, zoom 100 to 200: trunc(100 + 0.5) − 50 = 50.
    const auto axis = [&](int a, int s) {
        return TruncatedHalfUp((static_cast<double>(a) + s) * 100 / oldZoom * newZoom / 100) - a;
    };
    return QPoint(axis(at.x(), scroll.x()), axis(at.y(), scroll.y()));
}

// Example: image 1000 high, client 500, zoom 100: 1000 × 6 / 500 = 12 pixels.
int WheelScrollStep(int imageHeight, int clientHeight, double zoomPercent) {
    if (clientHeight <= 0)
        return 0;
    return TruncatedToInt(static_cast<double>(imageHeight) * 6 / clientHeight * zoomPercent / 100);
}

QPoint PanKeyScroll(QPoint scroll, PanKey key, bool ctrlHeld) {
    const int s = ctrlHeld ? 5 : 1;
    switch (key) {
    case PanKey::Home:
        return QPoint(0, 0);
    case PanKey::Left:
        return scroll + QPoint(s, 0);
    case PanKey::Right:
        return scroll - QPoint(s, 0);
    case PanKey::Up:
        return scroll - QPoint(0, s);
    case PanKey::Down:
        return scroll + QPoint(0, s);
    }
    // Reached only for a key value outside the enumerators, which leaves the scroll unchanged.
    return scroll;
}

// A negative client size counts as 0. Example: 500 gives 400.
int ScrollPageStep(int clientSize) {
    return std::max(0, clientSize) * 4 / 5;
}

// Example: origin 0, image 400, zoom 100, scroll 0, range 0 to 299: low −1, high 300, k from 0 to
// 3, giving lines at image x 0, 80, 160 and 240.
std::vector<int> GridLinePositions(double origin, int imageSize, double zoomPercent, int scroll,
                                   int first, int last) {
    std::vector<int> positions;
    const int zoomed = ZoomedSize(imageSize, zoomPercent);
    if (!std::isfinite(origin) || zoomed <= 0 || first > last)
        return positions;
    // The image coordinates that can land inside both ranges, one pixel wider
    // on each side for the rounding; every candidate is checked exactly below.
    const int64_t lowClient = std::max<int64_t>(first, -int64_t{scroll});
    const int64_t highClient = std::min<int64_t>(last, int64_t{zoomed} - 1 - scroll);
    if (lowClient > highClient)
        return positions;
    // low and high convert the client bounds to image coordinates; kLow and kHigh are the lowest
    // and highest k whose line falls between them.
    const double low = (static_cast<double>(lowClient) + scroll - 1) * 100 / zoomPercent;
    const double high = (static_cast<double>(highClient) + scroll + 1) * 100 / zoomPercent;
    const double kLow = std::ceil((low - origin) / GridSpacing);
    const double kHigh = std::floor((high - origin) / GridSpacing);
    if (!(kLow <= kHigh))
        return positions;
    const ViewMapping mapping{zoomPercent, scroll, 0};
    // Far from the origin (beyond 2^53 grid steps) ++k no longer changes k,
    // and kLow and kHigh may lie many steps apart through rounding alone:
    // count the lines, never more than fit between low and high.
    const double count = std::min(kHigh - kLow, std::floor((high - low) / GridSpacing) + 1);
    for (int64_t i = 0; i <= count; ++i) {
        const double k = kLow + static_cast<double>(i);
        // Each candidate goes through ViewMapping::toClient and is kept only inside [lowClient,
        // highClient], so rounding near the bounds cannot add a position outside them.
        const int position = mapping.toClient(QPointF(origin + k * GridSpacing, 0)).x();
        if (position >= lowClient && position <= highClient)
            positions.push_back(position);
    }
    return positions;
}

// The anchor is clamped before the shift is added. The text size, with negative sizes counting as
// 0, sets the bottom-right corner, which QRect treats as inclusive.
std::optional<QRect> InfoBoxClientRect(const MeasureObject& object, const ViewMapping& mapping) {
    if (object.infoBoxText.isEmpty())
        return std::nullopt;
    QPoint shift;
    switch (object.toolType) {
    case tool::Angle:
    case tool::Perpendicular:
    case tool::Ellipse:
        shift = QPoint(2, -2);
        break;
    case tool::Unit:
    case tool::Length:
    case tool::Middle:
    case tool::Area:
        shift = QPoint(2, 0);
        break;
    default:
        break;
    }
    const QPoint client = mapping.toClient(QPointF(object.infoAnchorX, object.infoAnchorY));
    const QPoint anchor(ClampClientCoordinate(int64_t{client.x()}) + shift.x(),
                        ClampClientCoordinate(int64_t{client.y()}) + shift.y());
    const int64_t width = std::max(0, object.infoTextSize.right());
    const int64_t height = std::max(0, object.infoTextSize.bottom());
    return QRect(anchor, QPoint(ClampClientCoordinate(anchor.x() + width),
                                ClampClientCoordinate(anchor.y() + height)));
}

// The strict comparisons leave the box's border out. Example: right 100, top 20, size 10 accept x
// 91 to 99 and y 21 to 29.
bool InsideCloseBox(const QRect& infoBoxRect, QPoint point, int closeBoxSize) {
    const int right = infoBoxRect.right(), top = infoBoxRect.top();
    return point.x() > right - closeBoxSize && point.x() < right && point.y() > top &&
           point.y() < top + closeBoxSize;
}

namespace {

// Rounds toward negative infinity, where C++ division truncates toward zero: −7 / 4 gives quotient
// −1, and −4 > −7, so the result is −2. The divisor must be positive; callers pass cellSize_,
// which is at least 1.
int FloorDivide(int64_t value, int divisor) {
    const int64_t quotient = value / divisor;
    return static_cast<int>(quotient * divisor > value ? quotient - 1 : quotient);
}

} // namespace

// A cell size below 1 becomes 1, so no division by zero can occur. Columns and rows round up:
// width 100 with cell 32 gives 4 columns, the last only 4 pixels wide. Every cell starts at 0,
// meaning not covered.
CoverageGrid::CoverageGrid(const QRect& area, int cellSize)
    : area_(area), cellSize_(std::max(1, cellSize)) {
    columns_ = area_.isEmpty() ? 0 : (area_.width() + cellSize_ - 1) / cellSize_;
    rows_ = area_.isEmpty() ? 0 : (area_.height() + cellSize_ - 1) / cellSize_;
    cells_.assign(static_cast<size_t>(columns_) * rows_, 0);
}

void CoverageGrid::cover(const QRect& rectangle) {
    if (rectangle.isEmpty() || columns_ == 0)
        return;
    // Cells wholly inside: the first cell starting at or after the left edge
    // up to the last cell ending at or before the right edge. The area's last
    // cells may be cut short by its edge; they count as whole cells there.
    const int64_t left = int64_t{rectangle.left()} - area_.left();
    const int64_t top = int64_t{rectangle.top()} - area_.top();
    // The +1 makes right and bottom exclusive, because QRect's right() and bottom() are inclusive.
    const int64_t right =
        std::min<int64_t>(int64_t{rectangle.right()} - area_.left() + 1, area_.width());
    const int64_t bottom =
        std::min<int64_t>(int64_t{rectangle.bottom()} - area_.top() + 1, area_.height());
    // −FloorDivide(−x) is a ceiling division. Example: cell 32, area left 0, rectangle x 10 to 79:
    // left 10 gives first column 1, right 80 gives last column 80 / 32 − 1 = 1, so only cell
    // 32..63 is marked.
    const int firstColumn = std::max(0, -FloorDivide(-left, cellSize_));
    const int firstRow = std::max(0, -FloorDivide(-top, cellSize_));
    const int lastColumn = std::min(
        columns_ - 1, right == area_.width() ? columns_ - 1 : FloorDivide(right, cellSize_) - 1);
    const int lastRow = std::min(
        rows_ - 1, bottom == area_.height() ? rows_ - 1 : FloorDivide(bottom, cellSize_) - 1);
    for (int row = firstRow; row <= lastRow; ++row)
        for (int column = firstColumn; column <= lastColumn; ++column)
            cells_[static_cast<size_t>(row) * columns_ + column] = 1;
}

// Works on the part of the rectangle inside the area, where offsets are never negative, so plain
// division finds the cells. Every cell the rectangle touches, even partly, must be marked.
bool CoverageGrid::covered(const QRect& rectangle) const {
    const QRect visible = rectangle.intersected(area_);
    if (visible.isEmpty())
        return true;
    const int firstColumn = (visible.left() - area_.left()) / cellSize_;
    const int lastColumn = (visible.right() - area_.left()) / cellSize_;
    const int firstRow = (visible.top() - area_.top()) / cellSize_;
    const int lastRow = (visible.bottom() - area_.top()) / cellSize_;
    for (int row = firstRow; row <= lastRow; ++row)
        for (int column = firstColumn; column <= lastColumn; ++column)
            if (!cells_[static_cast<size_t>(row) * columns_ + column])
                return false;
    return true;
}

QRect CoverageGrid::uncoveredBounds(const QRect& rectangle) const {
    const QRect visible = rectangle.intersected(area_);
    if (visible.isEmpty())
        return QRect();
    const int firstColumn = (visible.left() - area_.left()) / cellSize_;
    const int lastColumn = (visible.right() - area_.left()) / cellSize_;
    const int firstRow = (visible.top() - area_.top()) / cellSize_;
    const int lastRow = (visible.bottom() - area_.top()) / cellSize_;
    // The bounds start inverted, so left > right afterwards means no uncovered cell was found.
    int left = lastColumn + 1, right = firstColumn - 1, top = lastRow + 1, bottom = firstRow - 1;
    for (int row = firstRow; row <= lastRow; ++row)
        for (int column = firstColumn; column <= lastColumn; ++column)
            if (!cells_[static_cast<size_t>(row) * columns_ + column]) {
                left = std::min(left, column);
                right = std::max(right, column);
                top = std::min(top, row);
                bottom = std::max(bottom, row);
            }
    if (left > right)
        return QRect();
    // Turns the cell indices back into pixels, then cuts the result to the visible part, since
    // edge cells may reach past the rectangle or the area.
    const QRect cells(QPoint(area_.left() + left * cellSize_, area_.top() + top * cellSize_),
                      QPoint(area_.left() + (right + 1) * cellSize_ - 1,
                             area_.top() + (bottom + 1) * cellSize_ - 1));
    return cells.intersected(visible);
}
