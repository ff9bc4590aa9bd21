// How the measurements list follows the open document: rows follow objects
// as they are measured, retyped, deleted and undone, and the list's row
// commands (select, rename, delete) act on the objects of the open image.
// An entry whose object is not in the open image keeps its values; it cannot
// be renamed and selecting it selects nothing in the image.
#pragma once

#include <QString>
#include <QUuid>

struct MeasureObject;

// Subscribes the process list and statistics to the document's
// notifications; idempotent. Disconnect undoes it (tests).
void ConnectListToDocument();
void DisconnectListFromDocument();

// The open image's object with this identifier, or null.
MeasureObject* FindObjectOfRow(const QUuid& identifier);

// A row's selected state changed in the view: the row and its object follow.
void SelectListRow(int row, bool selected);
// A change over a range of rows (first to last, inclusive): each row and its
// object follow, in one pass over the image's objects.
void SelectListRowRange(int first, int last, bool selected);
// Select All: every row, and every object of those rows in the open image.
void SelectAllListRows();

// Delete: the selected objects leave the image (one undo step), then the
// selected rows and their entries the list; the statistics are recomputed.
void DeleteSelectedListRows();

// The end of a label edit: the text (cut to 63 characters) becomes the
// object's label and the entry's; the object is measured again when its info
// box shows labels. Refused (false) for an empty text or a row whose object
// is not in the open image.
bool RenameListRow(int row, const QString& text);
