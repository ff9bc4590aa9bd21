// The annotation text as RTF bytes, as the document file keeps it.
//
// The writer produces RTF 1.x for the formatting the annotation editor
// offers: paragraphs, bold, italic, underline, font size, text colour and
// the font family, with characters outside ASCII as \uN plus a code-page
// 1252 (or "?") fallback for readers that do not know \u.
//
// The reader is a tokenizer over control words, control symbols and groups.
// It restores everything the writer writes and, from RTF written by other
// programs (word processors, other rich-edit controls), at least the plain
// text: ignorable destinations ({\*...}), font and colour tables, style
// sheets, document information, pictures, objects and field instructions
// are skipped; \'hh is read in code page 1252; \uN honours \ucN. Damaged
// input (unbalanced braces, a cut-off end, absurd numbers, deep nesting)
// yields the text that can be recovered; nothing it contains can make the
// reader allocate more than a small multiple of its own size.
#pragma once

#include <QByteArray>

class QTextDocument;

QByteArray RtfFromDocument(const QTextDocument& document);

// Replaces the content of `document` by the text of `rtf`. Bytes that do not
// start with "{\rtf" are taken as plain UTF-8 text.
void RtfToDocument(const QByteArray& rtf, QTextDocument& document);
