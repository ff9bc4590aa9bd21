// Windows metafiles (WMF, placeable or plain, and EMF) played onto a QPainter,
// so that WMF and EMF images open like any other picture.
//
// The picture's size in pixels:
// - placeable WMF: the header's bounding box in its units per inch, at 96 dpi;
// - plain WMF: the first window extent, one logical unit per pixel, scaled
//   down proportionally when a side exceeds 4096 pixels;
// - EMF: the header's frame (0.01 mm) at 96 dpi; a file without a usable
//   frame uses its bounds in device pixels.
// The picture is drawn onto white, shapes without antialiasing (as GDI draws
// them), text with it.
//
// Bad input fails cleanly: every record and every count inside it is checked
// against the bytes that hold it, object indices against the object table,
// and a picture of more than 16384 pixels a side or 64 megapixels is refused
// before anything is allocated.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <optional>

inline constexpr int MetafileMaxSide = 16384;
inline constexpr qint64 MetafileMaxPixels = qint64(64) * 1024 * 1024;

enum class MetafileFormat { None, PlaceableWmf, PlainWmf, Emf };

// The format of bytes, judged from their header alone.
MetafileFormat DetectMetafileFormat(const QByteArray& bytes);

// The size PlayMetafile renders bytes at, without drawing anything. Nothing
// for bytes that are not a metafile, a header that is damaged, a picture of
// size 0 or one beyond the limits above.
std::optional<QSize> MetafileImageSize(const QByteArray& bytes);

// Renders the metafile in bytes into out, a QImage::Format_BGR888 image of
// MetafileImageSize. Returns false, with out null and a reason in error (when
// given), for bytes that are not a metafile, a damaged file, or a picture of
// size 0 or beyond the limits. Records this player does not know are
// skipped.
bool PlayMetafile(const QByteArray& bytes, QImage& out, QString* error);
