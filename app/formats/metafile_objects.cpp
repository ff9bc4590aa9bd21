// GDI objects built from the fields metafile records store. WMF and EMF keep
// the same logical pens, brushes and fonts, only with integers of other
// widths, so both players build them here.
#include "formats/metafile_state.h"

namespace metafile {

QColor ColorFromRef(uint32_t colorRef) {
    return QColor(colorRef & 0xFF, (colorRef >> 8) & 0xFF, (colorRef >> 16) & 0xFF);
}

Pen PenFromStyle(uint32_t style, double width, uint32_t color) {
    Pen pen;
    pen.style = style & 0x0F;
    pen.null = pen.style == 5;
    pen.width = width;
    pen.color = ColorFromRef(color);
    switch (style & 0x0F00) {
    case 0x0100:
        pen.cap = Qt::SquareCap;
        break;
    case 0x0200:
        pen.cap = Qt::FlatCap;
        break;
    default:
        break;
    }
    switch (style & 0xF000) {
    case 0x1000:
        pen.join = Qt::BevelJoin;
        break;
    case 0x2000:
        pen.join = Qt::MiterJoin;
        break;
    default:
        break;
    }
    return pen;
}

Brush BrushFromStyle(uint32_t style, uint32_t color, uint32_t hatch) {
    Brush brush;
    brush.color = ColorFromRef(color);
    brush.hatch = static_cast<int>(hatch);
    switch (style) {
    case 1:
        brush.kind = Brush::Kind::Null;
        break;
    case 2:
        brush.kind = Brush::Kind::Hatched;
        break;
    default:
        brush.kind = Brush::Kind::Solid; // patterns come through their own records
        break;
    }
    return brush;
}

Brush PatternBrush(const DecodedDib& dib) {
    Brush brush;
    if (dib.status == DibStatus::Ok) {
        brush.kind = Brush::Kind::Pattern;
        brush.pattern = dib.image;
    } else {
        brush.color = Qt::gray;
    }
    return brush;
}

Font FontFromLog(RecordReader& r, size_t at, LogFontForm form) {
    // height, width, escapement, orientation, weight, then bytes: italic,
    // underline, strike-out, character set, four more, and the face name.
    const bool wide = form == LogFontForm::Emf;
    const size_t integerSize = wide ? 4 : 2;
    const auto integer = [&](size_t index) -> int {
        const size_t offset = at + index * integerSize;
        return wide ? r.i32(offset) : r.i16(offset);
    };
    Font font;
    font.height = integer(0);
    font.escapement = integer(2);
    font.weight = integer(4);
    const size_t flagsAt = at + 5 * integerSize;
    font.italic = r.u8(flagsAt) != 0;
    font.underline = r.u8(flagsAt + 1) != 0;
    font.strikeOut = r.u8(flagsAt + 2) != 0;
    font.charSet = r.u8(flagsAt + 3);
    // The face name: up to 32 characters, ending at a zero or the record's end.
    const size_t faceAt = flagsAt + 8;
    if (wide) {
        for (size_t i = 0; i < 32 && r.has(faceAt + 2 * i, 2); ++i) {
            const uint16_t unit = r.u16(faceAt + 2 * i);
            if (unit == 0)
                break;
            font.face.append(QChar(unit));
        }
    } else {
        std::vector<uint8_t> face;
        for (size_t i = faceAt; i < faceAt + 32 && r.has(i, 1); ++i) {
            const uint8_t c = r.u8(i);
            if (c == 0)
                break;
            face.push_back(c);
        }
        font.face = DecodeAnsiText(face);
    }
    return font;
}

QString DecodeAnsiText(std::span<const uint8_t> bytes) {
    // Code page 1252 differs from Latin-1 only in 0x80..0x9F.
    static constexpr char16_t High[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    QString text;
    text.reserve(static_cast<qsizetype>(bytes.size()));
    for (uint8_t byte : bytes)
        text.append(QChar(byte >= 0x80 && byte < 0xA0 ? High[byte - 0x80] : char16_t(byte)));
    return text;
}

} // namespace metafile
