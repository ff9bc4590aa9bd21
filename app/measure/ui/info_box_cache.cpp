/*
 * Keeps one rendered picture per info box, keyed by its text, colour and size, so that a frame
 * copies pixels instead of laying the text out again. A frame runs beginFrame, then entry and draw
 * for each box, then endFrame. beginFrame advances the frame counter that entry stamps into
 * lastUse, and it empties the map when the font, close-box size or pixel ratio change. draw
 * renders a missing picture and adds its bytes to bytes_; endFrame releases unused pictures once
 * bytes_ passes the budget. Released entries stay in the map, with their textFits.
 */
#include "measure/ui/info_box_cache.h"

#include "model/measure_object.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <utility>
#include <vector>

void InfoBoxCache::beginFrame(const DrawResources& resources, qreal devicePixelRatio) {
    // Advanced before any entry call, so boxes used in this frame carry a lastUse no earlier frame
    // has; endFrame relies on this to spare them.
    ++frame_;
    const QString fontKey = resources.infoFont.key();
    // Every picture was rendered with the old font, close-box size and ratio, so the whole map and
    // the byte count are reset rather than checked entry by entry.
    if (fontKey != fontKey_ || resources.closeBoxSize != closeBoxSize_ ||
        devicePixelRatio != devicePixelRatio_) {
        entries_.clear();
        bytes_ = 0;
        fontKey_ = fontKey;
        closeBoxSize_ = resources.closeBoxSize;
        devicePixelRatio_ = devicePixelRatio;
    }
}

InfoBoxCache::Entry* InfoBoxCache::entry(const MeasureObject& object, const QRect& box,
                                         const QFont& font) {
    // draw computes the size the same way, right − left and bottom − top, so the picture always
    // matches its key.
    const QSize size(box.right() - box.left(), box.bottom() - box.top());
    // A box larger than MaxSide on either side, for example 5000 pixels wide, is never cached.
    if (size.isEmpty() || size.width() > MaxSide || size.height() > MaxSide)
        return nullptr;
    // The font is left out of the key because beginFrame empties the map whenever it changes.
    const Key key{object.infoBoxText, object.color, size.width(), size.height()};
    // try_emplace default-constructs the Entry only for a new key, so the text is measured once
    // per key.
    auto [found, inserted] = entries_.try_emplace(key);
    Entry& entry = found->second;
    if (inserted) {
        QString text = object.infoBoxText;
        // CRLF is replaced first: replacing lone CR first would turn "a\r\nb" into "a\n\nb", two
        // line breaks.
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        // An empty rectangle with TextDontClip gives the text's own extent from the origin, across
        // every line.
        const QRect extent = QFontMetrics(font).boundingRect(
            QRect(), Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, text);
        // Fits only when the text, shifted by TextLeft and TextTop, stays strictly inside the box.
        // For width 100, an extent right of 92 gives 7 + 92 = 99 < 100 and fits; 93 does not.
        entry.textFits = TextLeft + extent.right() < size.width() &&
                         TextTop + extent.bottom() < size.height() &&
                         TextLeft + extent.left() >= 0 && TextTop + extent.top() >= 0;
    }
    entry.lastUse = frame_;
    return &entry;
}

void InfoBoxCache::draw(QPainter& painter, Entry& entry, const MeasureObject& object,
                        const QRect& box, const QRect& shown, const ViewMapping& mapping,
                        const DrawResources& resources) {
    // Rendering waits until the first draw, so an entry that is only measured holds no pixels.
    if (entry.picture.isNull()) {
        const QSize size(box.right() - box.left(), box.bottom() - box.top());
        // The picture is in device pixels: a 100×20 box at ratio 1.5 becomes 150×30. The ratio set
        // on it lets painting keep logical coordinates.
        QImage picture((QSizeF(size) * devicePixelRatio_).toSize(), QImage::Format_RGB32);
        picture.setDevicePixelRatio(devicePixelRatio_);
        {
            QPainter boxPainter(&picture);
            // Shifting by minus the box's top-left puts that corner at the picture's origin.
            DrawInfoBox(boxPainter, object, DrawMode::Screen, QPointF(-box.topLeft()), mapping,
                        resources);
        }
        // The same sizeInBytes is subtracted in endFrame, so bytes_ counts only pictures still
        // held.
        bytes_ += picture.sizeInBytes();
        entry.picture = std::move(picture);
    }
    // The source is in device pixels. With the box at (10,10), shown at (30,10) sized 50×20, and
    // ratio 2, the source is (40,0) sized 100×40.
    const QRectF source(QPointF(shown.topLeft() - box.topLeft()) * devicePixelRatio_,
                        QSizeF(shown.size()) * devicePixelRatio_);
    painter.drawImage(QRectF(shown), entry.picture, source);
}

void InfoBoxCache::endFrame() {
    if (bytes_ <= BudgetBytes)
        return;
    // Pictures used in this frame are skipped, so bytes_ may stay over budget when the current
    // frame alone exceeds it.
    std::vector<std::pair<quint64, Entry*>> old;
    for (auto& [key, entry] : entries_)
        if (!entry.picture.isNull() && entry.lastUse != frame_)
            old.emplace_back(entry.lastUse, &entry);
    std::sort(old.begin(), old.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    // Eviction stops at three quarters of the budget, 48 MiB of 64, so the next frames have room
    // before it runs again.
    for (auto& [lastUse, entry] : old) {
        if (bytes_ <= BudgetBytes * 3 / 4)
            break;
        bytes_ -= entry->picture.sizeInBytes();
        entry->picture = QImage();
    }
}

// The font key, close-box size, ratio and frame counter are kept, so the next beginFrame clears
// again only if they change.
void InfoBoxCache::clear() {
    entries_.clear();
    bytes_ = 0;
}
