// Info boxes as pictures, for the image view. Laying out a box's text costs far more than
// copying its pixels, and at a small zoom thousands of boxes are on screen, so
// each box is drawn once into a picture and copied from then on. A box's
// look depends only on its text, colour and size (and the screen font), which
// make the key; the pictures of boxes not seen lately are dropped when the
// cache grows past its budget.
#pragma once

#include "measure/object_drawing.h"

#include <QImage>
#include <QString>

#include <unordered_map>

class QFont;
class QPainter;
class QRect;
struct MeasureObject;

class InfoBoxCache {
public:
    struct Entry {
        QImage picture;        // null until the box is first drawn
        bool textFits = false; // the text stays inside the box: the box hides what is under it
        quint64 lastUse = 0;
    };

    // Starts a frame drawn with these resources on a surface with this many
    // device pixels per screen pixel.
    void beginFrame(const DrawResources& resources, qreal devicePixelRatio);

    // The entry of an object's box (its size from its client rectangle),
    // measuring whether its text fits on first use. Null for a box too large
    // to keep as a picture.
    Entry* entry(const MeasureObject& object, const QRect& box, const QFont& font);

    // Draws the box from its picture, drawing the picture first when needed.
    // Only the part `shown` of the box (client pixels) is copied.
    void draw(QPainter& painter, Entry& entry, const MeasureObject& object, const QRect& box,
              const QRect& shown, const ViewMapping& mapping, const DrawResources& resources);

    // Drops the pictures not used in this frame, oldest first, while the
    // cache is over its budget.
    void endFrame();

    void clear();

private:
    // Where DrawInfoBox puts the text inside the box.
    static constexpr int TextLeft = 7;
    static constexpr int TextTop = 3;
    static constexpr int MaxSide = 4096;
    static constexpr qsizetype BudgetBytes = qsizetype{64} << 20;

    struct Key {
        QString text;
        ColorRef color;
        int width;
        int height;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        size_t operator()(const Key& key) const {
            return qHashMulti(0, key.text, key.color, key.width, key.height);
        }
    };

    std::unordered_map<Key, Entry, KeyHash> entries_;
    qsizetype bytes_ = 0;
    quint64 frame_ = 0;
    QString fontKey_;
    int closeBoxSize_ = 0;
    qreal devicePixelRatio_ = 1;
};
