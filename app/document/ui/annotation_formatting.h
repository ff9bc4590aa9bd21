// Character formatting of the annotation text: the attributes its editor
// toggles and the runs of one format in a selection.
#pragma once

#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

enum class TextAttribute { Bold, Italic, Underline };

bool HasAttribute(const QTextCharFormat& format, TextAttribute attribute);
// A format that sets only the attribute, on or off.
QTextCharFormat WithAttribute(TextAttribute attribute, bool on);

// The text starts 8 pixels from the left edge and 4 from the top.
void SetTextMargins(QTextDocument& document);

// Calls `visit(position, length, format)` for each piece of text of one
// format inside the selection.
template <typename Visit> void ForEachSelectedRun(const QTextCursor& cursor, Visit visit) {
    const int start = cursor.selectionStart();
    const int end = cursor.selectionEnd();
    const QTextDocument* document = cursor.document();
    for (QTextBlock block = document->findBlock(start); block.isValid() && block.position() < end;
         block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const int from = std::max(start, fragment.position());
            const int to = std::min(end, fragment.position() + fragment.length());
            if (from < to)
                visit(from, to - from, fragment.charFormat());
        }
    }
}
