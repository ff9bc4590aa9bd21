// The annotation window: a resizable tool window "Annotations", owned by the
// main window, holding one rich-text editor for the document's annotation
// text. The text lives in the document as RTF bytes (formats/rtf_text.h);
// the window reads them when it opens and writes them back when asked
// (`FetchAnnotationText`): before the document is saved and when it closes.
//
// The editor offers bold, italic and underline (Ctrl+B, Ctrl+I, Ctrl+U and
// the context menu), font sizes and text colours (context-menu submenus),
// and the edit commands of the main window while it has the focus.
#pragma once

#include "document/ui/annotation_edit_widget.h"
#include "model/document_events.h"

#include <QWidget>

#include <cstdint>

class AnnotationWindow : public QWidget, public DocumentObserver {
    Q_OBJECT
public:
    // Placed from the document's annotationPlacement relative to `owner`,
    // with the document's annotation text.
    explicit AnnotationWindow(QWidget* owner);
    ~AnnotationWindow() override;

    AnnotationEdit* edit() const { return edit_; }
    // Shows the window; from now on its moves and sizes are the user's.
    void showPlaced();

    // The commands the main window passes on and the context menu's: Delete,
    // Select All, Copy, Paste, Cut and Undo; other ids do nothing.
    void runEditCommand(int32_t id);
    // Takes the editor's text into the document's annotationText.
    void fetchText();

    // DocumentObserver: a reset closes the window without taking its text.
    void documentReset() override;

protected:
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void place();
    void storePlacement(bool position, bool size);

    QWidget* owner_;
    AnnotationEdit* edit_;
    bool placing_ = true; // the window is being placed: its moves are not the user's
};

// Opens the annotation window over `owner` (the main window), or brings the
// open one to the top; the caret goes to the start of the text.
void OpenAnnotationWindow(QWidget* owner);
// Takes the text of an open annotation window into annotationText (an empty
// window empties it); nothing when no window is open.
void FetchAnnotationText();
// The open annotation window, or null.
AnnotationWindow* TheAnnotationWindow();

// The edit commands routed to the annotation window while it has the focus.
bool IsAnnotationEditCommand(int32_t id);
// Runs an edit command in the annotation window when it has the focus; true
// when the command was its (done or ignored there).
bool RouteCommandToAnnotationWindow(int32_t id);
