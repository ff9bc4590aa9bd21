/*
 * Helpers for the annotation editor's character formatting: testing whether a format carries bold,
 * italic or underline, building a format that sets only one of them, and setting the text's
 * margins on the root frame. A format from WithAttribute leaves every other property unset, so
 * merging it into text changes only that one attribute.
 */
#include "document/ui/annotation_formatting.h"

#include <QTextFrame>

void SetTextMargins(QTextDocument& document) {
    QTextFrameFormat format = document.rootFrame()->frameFormat();
    format.setLeftMargin(8);
    format.setTopMargin(4);
    format.setRightMargin(2);
    format.setBottomMargin(2);
    document.rootFrame()->setFrameFormat(format);
}

bool HasAttribute(const QTextCharFormat& format, TextAttribute attribute) {
    switch (attribute) {
    case TextAttribute::Bold:
        // Any weight from DemiBold up counts as bold, so pasted semibold or heavier text shows as
        // bold, while WithAttribute only ever writes Normal or Bold.
        return format.fontWeight() >= QFont::DemiBold;
    case TextAttribute::Italic:
        return format.fontItalic();
    case TextAttribute::Underline:
        return format.fontUnderline();
    }
    return false;
}

QTextCharFormat WithAttribute(TextAttribute attribute, bool on) {
    QTextCharFormat format;
    switch (attribute) {
    case TextAttribute::Bold:
        format.setFontWeight(on ? QFont::Bold : QFont::Normal);
        break;
    case TextAttribute::Italic:
        format.setFontItalic(on);
        break;
    case TextAttribute::Underline:
        format.setFontUnderline(on);
        break;
    }
    return format;
}
