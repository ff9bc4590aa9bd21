// The annotation window: formatted text kept through a save and a reopen,
// no record for an empty text, its placement, the edit commands while it has
// the focus, the formatting keys, the context menu and the undo limit.
#include "document/document_file.h"
#include "document/ui/annotation_window.h"
#include "measure/object_operations.h"
#include "measure/ui/image_view.h"
#include "model/document.h"
#include "shell/command_table.h"
#include "shell/ui/main_window.h"
#include "support/text_runs.h"
#include "test_main_window_support.h"
#include "utilkit/utilkit.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QKeySequence>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <QTextFrame>

#include <memory>
#include <set>

namespace {

using namespace text_runs;

// These are the record tags the tests look for in a saved document's data stream: AnnotationTag
// for the annotation text and PlacementTag for the window placement.
constexpr uint16_t AnnotationTag = 4000;
constexpr uint16_t PlacementTag = 4002;

// The tags of a saved document's data stream, read record by record: a
// 2-byte length, a 2-byte tag and the data.
std::vector<uint16_t> SavedTags(const QString& path) {
    std::vector<uint16_t> tags;
    bool isStorage = false;
    // If the file cannot be opened, the test fails and gets an empty list back, so every Contains
    // check on it then reports the tag as absent.
    UKStorage* storage = OpenStorage(path.toStdU16String().c_str(), &isStorage);
    if (!storage) {
        ADD_FAILURE() << "cannot open " << path.toStdString();
        return tags;
    }
    QByteArray bytes;
    if (UKStream* stream = OpenStream(storage, u"OrvalisData")) {
        // The buffer is first sized to the stream's full size and then cut to what the read
        // returned. A short read therefore leaves no zero bytes at the end to be read as records.
        bytes.resize(FIOLEFileSize(stream));
        bytes.resize(FIOLERead(stream, bytes.data(), static_cast<uint32_t>(bytes.size())));
        CloseStream(&stream);
    }
    CloseStorage(&storage);
    // This reads a little-endian 16-bit value, low byte first. For example, the bytes 0x0A 0x00
    // give 10.
    const auto u16 = [&bytes](qsizetype at) {
        return uint16_t(uint8_t(bytes[at]) | uint8_t(bytes[at + 1]) << 8);
    };
    // The loop ends when fewer than four bytes remain for a header. A record's tag is recorded
    // even if its length runs past the end; the next step then leaves the loop. For example, a
    // record of length 6 at offset 0 puts the next header at offset 10.
    for (qsizetype at = 0; at + 4 <= bytes.size();) {
        const uint16_t length = u16(at);
        tags.push_back(u16(at + 2));
        at += 4 + length;
    }
    EXPECT_FALSE(tags.empty()) << "no records in " << path.toStdString();
    return tags;
}

bool Contains(const std::vector<uint16_t>& tags, uint16_t tag) {
    return std::find(tags.begin(), tags.end(), tag) != tags.end();
}

// This builds a horizontal Length measurement from x 10 to x 60 at height y. Each object gets a
// fresh guid, so two objects made here are never the same object.
MeasureObject LengthObject(double y, bool selected) {
    MeasureObject object;
    object.toolType = tool::Length;
    object.guid = QUuid::createUuid();
    object.points = {QPointF(10, y), QPointF(60, y)};
    object.selected = selected;
    return object;
}

// Objects whose deleted flag is set are still in the list but are not counted. A test can
// therefore compare this count with objects.size().
int LiveObjects() {
    int count = 0;
    for (const MeasureObject& object : TheDocument().objects)
        count += !object.deleted;
    return count;
}

class AnnotationWindowTest : public ProgramStateTest {
protected:
    // Each test starts with an empty clipboard and a shown main window holding a sample image.
    // Clearing the clipboard first keeps Paste and the context menu from seeing text left by an
    // earlier test.
    void SetUp() override {
        ProgramStateTest::SetUp();
        QGuiApplication::clipboard()->clear();
        window_ = std::make_unique<MainWindow>();
        window_->resize(1000, 700);
        window_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
        open(SampleImage("cell-scale-bar.png"));
        ASSERT_TRUE(TheDocument().hasImage());
    }
    void TearDown() override {
        window_.reset();
        ProgramStateTest::TearDown();
    }

    // This opens a file as if it were named on the command line. Processing events afterwards lets
    // the events posted while opening run before the test looks at the document.
    void open(const QString& path) {
        window_->openCommandLine({QStringLiteral("orvalis"), path});
        QApplication::processEvents();
    }

    // This runs the Image Annotations command and returns the window's edit. If there is no
    // window, it records a failure and returns null, so callers assert on the result.
    AnnotationEdit* openAnnotations() {
        EXPECT_TRUE(window_->runCommand(command::ImageAnnotations));
        AnnotationWindow* annotations = TheAnnotationWindow();
        if (!annotations) {
            ADD_FAILURE() << "no annotation window";
            return nullptr;
        }
        EXPECT_TRUE(QTest::qWaitForWindowExposed(annotations));
        return annotations->edit();
    }

    // Gives the edit the keyboard focus, as a click into it would.
    static void focus(QWidget* widget) {
        // The window is activated first. Qt gives a widget in an inactive window no keyboard
        // focus, and annotationHasFocus would then stay unset.
        widget->window()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(widget->window()));
        widget->setFocus(Qt::MouseFocusReason);
        QApplication::processEvents();
    }

    // The anchor stays at `from` and the cursor ends `length` characters later. For example,
    // select(edit, 6, 4) in "Plain bold italic" selects "bold".
    static void select(AnnotationEdit* edit, int from, int length) {
        QTextCursor cursor = edit->textCursor();
        cursor.setPosition(from);
        cursor.setPosition(from + length, QTextCursor::KeepAnchor);
        edit->setTextCursor(cursor);
    }

    // This finds a context-menu item by its object name and triggers it. The menu is deleted when
    // the function returns.
    static void trigger(AnnotationEdit* edit, const char* action) {
        const std::unique_ptr<QMenu> menu(edit->prepareContextMenu());
        QAction* item = menu->findChild<QAction*>(QString::fromLatin1(action));
        ASSERT_NE(item, nullptr) << action;
        item->trigger();
    }

    // The runs of the text holding `text`.
    static TextRun RunWith(const QTextDocument& document, const QString& text) {
        for (const Paragraph& paragraph : Paragraphs(document)) {
            for (const TextRun& run : paragraph) {
                if (run.text.contains(text))
                    return run;
            }
        }
        ADD_FAILURE() << "no run holds " << text.toStdString();
        return {};
    }

    // Plain, bold, italic, a larger red word, an underlined one, and
    // characters outside ASCII, in three paragraphs.
    static void WriteFormattedText(AnnotationEdit* edit) {
        QTest::keyClicks(edit, QStringLiteral("Plain bold italic"));
        // In "Plain bold italic", "bold" covers 6 to 9 and "italic" covers 11 to 16.
        select(edit, 6, 4);
        QTest::keyClick(edit, Qt::Key_B, Qt::ControlModifier);
        select(edit, 11, 6);
        QTest::keyClick(edit, Qt::Key_I, Qt::ControlModifier);
        edit->moveCursor(QTextCursor::End);
        QTest::keyClick(edit, Qt::Key_Return);
        QTest::keyClicks(edit, QStringLiteral("Big red underlined"));
        // The first paragraph has 17 characters plus one separator, so the second starts at 18.
        // "Big" is at 18, "red" at 22 and "underlined" at 26, with 10 letters.
        const int second = 18;
        select(edit, second, 3);
        trigger(edit, "annotationFontSize20");
        select(edit, second + 4, 3);
        trigger(edit, "annotationColorRed");
        select(edit, second + 8, 10);
        QTest::keyClick(edit, Qt::Key_U, Qt::ControlModifier);
        edit->moveCursor(QTextCursor::End);
        QTest::keyClick(edit, Qt::Key_Return);
        edit->insertPlainText(QString::fromUtf8("Grüße, € 5 😀 {\\}"));
    }

    std::unique_ptr<MainWindow> window_;
};

TEST_F(AnnotationWindowTest, FormattedTextComesBackAfterSaveResetAndReopen) {
    AnnotationEdit* edit = openAnnotations();
    ASSERT_NE(edit, nullptr);
    // A window just opened over an image has nothing unsaved.
    EXPECT_FALSE(TheDocument().annotationChanged);
    WriteFormattedText(edit);
    EXPECT_TRUE(TheDocument().annotationChanged);
    const std::vector<Paragraph> written = Paragraphs(*edit->document());

    // The save takes the window's text itself.
    const QString file = temporaryPath(QStringLiteral("annotated.orz"));
    ASSERT_TRUE(SaveDocumentFile(file));
    EXPECT_FALSE(TheDocument().annotationChanged);
    EXPECT_TRUE(Contains(SavedTags(file), AnnotationTag));
    // The document is marked as the saved file, so Close treats it as that file with nothing left
    // to save.
    TheDocument().fileName = file;
    TheDocument().fileType = FileType::Document;

    // Nothing is unsaved: closing asks no question, and the reset closes
    // the window.
    ASSERT_TRUE(window_->runCommand(command::Close));
    EXPECT_EQ(saveQuestions_, 0);
    EXPECT_EQ(TheAnnotationWindow(), nullptr);
    EXPECT_TRUE(TheDocument().annotationText.isEmpty());
    QApplication::processEvents();
    // The closed window is only scheduled for deletion. Sending the posted DeferredDelete events
    // deletes it, so findChildren can show that it is gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window_->findChildren<AnnotationWindow*>().isEmpty());

    // Opening the document opens its annotations.
    open(file);
    ASSERT_NE(TheAnnotationWindow(), nullptr);
    const QTextDocument& read = *TheAnnotationWindow()->edit()->document();
    ExpectSameParagraphs(written, Paragraphs(read));
    EXPECT_TRUE(RunWith(read, QStringLiteral("bold")).bold);
    EXPECT_TRUE(RunWith(read, QStringLiteral("italic")).italic);
    EXPECT_EQ(RunWith(read, QStringLiteral("Big")).points, 20);
    EXPECT_EQ(RunWith(read, QStringLiteral("red")).color, QColor(255, 0, 0));
    EXPECT_TRUE(RunWith(read, QStringLiteral("underlined")).underline);
    EXPECT_FALSE(RunWith(read, QStringLiteral("Plain")).bold);
    EXPECT_EQ(read.toPlainText(),
              QString::fromUtf8("Plain bold italic\nBig red underlined\nGrüße, € 5 😀 {\\}"));
    // Reading the saved text back into the window counts neither as an edit nor as a document
    // change.
    EXPECT_FALSE(TheDocument().annotationChanged);
    EXPECT_FALSE(TheDocument().modified);

    // An edit after the save is a change to ask about.
    QTest::keyClicks(TheAnnotationWindow()->edit(), QStringLiteral("!"));
    // saveQuestions_ counts the times a save was asked for. One typed character is enough to raise
    // it to 1.
    ASSERT_TRUE(window_->runCommand(command::Close));
    EXPECT_EQ(saveQuestions_, 1);
}

TEST_F(AnnotationWindowTest, AnEmptiedTextStoresNoAnnotationRecord) {
    AnnotationEdit* edit = openAnnotations();
    ASSERT_NE(edit, nullptr);
    QTest::keyClicks(edit, QStringLiteral("to be removed"));
    const QString withText = temporaryPath(QStringLiteral("with-text.orz"));
    ASSERT_TRUE(SaveDocumentFile(withText));
    EXPECT_TRUE(Contains(SavedTags(withText), AnnotationTag));

    // Selecting all and pressing Delete leaves an empty document in the edit.
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    TheAnnotationWindow()->close(); // the close box takes the text
    QApplication::processEvents();
    EXPECT_EQ(TheAnnotationWindow(), nullptr);
    EXPECT_TRUE(TheDocument().annotationText.isEmpty());

    // With the text empty, the save writes no annotation record. It still writes the placement
    // record.
    const QString empty = temporaryPath(QStringLiteral("emptied.orz"));
    ASSERT_TRUE(SaveDocumentFile(empty));
    const std::vector<uint16_t> tags = SavedTags(empty);
    EXPECT_FALSE(Contains(tags, AnnotationTag));
    EXPECT_TRUE(Contains(tags, PlacementTag));

    // Opening the window again shows the empty text.
    edit = openAnnotations();
    ASSERT_NE(edit, nullptr);
    EXPECT_TRUE(edit->document()->isEmpty());
}

TEST_F(AnnotationWindowTest, PlacementFollowsTheWindowAcrossDocumentsAndComesWithAFile) {
    ASSERT_NE(openAnnotations(), nullptr);
    AnnotationWindow* annotations = TheAnnotationWindow();
    const QPoint origin = window_->frameGeometry().topLeft();
    // By default the frame sits 50 right and 160 down from the main window's frame corner, and is
    // 360 by 300.
    EXPECT_EQ(annotations->frameGeometry(), QRect(origin + QPoint(50, 160), QSize(360, 300)));

    // The placement is the outside of the window, frame included.
    const QSize frame = annotations->frameGeometry().size() - annotations->size();
    annotations->move(origin + QPoint(70, 120));
    annotations->resize(QSize(400, 250) - frame);
    QApplication::processEvents();
    // Moving and resizing alone update the document's placement; no save or close is needed.
    const AnnotationPlacement moved = TheDocument().annotationPlacement;
    EXPECT_EQ(moved.left, 70);
    EXPECT_EQ(moved.top, 120);
    EXPECT_EQ(moved.width, 400);
    EXPECT_EQ(moved.height, 250);

    // Another document: the window reopens where it was.
    QTest::keyClicks(annotations->edit(), QStringLiteral("note"));
    const QString file = temporaryPath(QStringLiteral("placed.orz"));
    ASSERT_TRUE(SaveDocumentFile(file));
    // Opening another image closes the window. Reopening it then uses the last placement, 70 by
    // 120, not the default.
    open(SampleImage("ihc-micrograph.jpg"));
    ASSERT_EQ(TheAnnotationWindow(), nullptr);
    ASSERT_NE(openAnnotations(), nullptr);
    EXPECT_EQ(TheAnnotationWindow()->frameGeometry(),
              QRect(origin + QPoint(70, 120), QSize(400, 250)));

    // Moved again; the saved document brings back its own placement.
    TheAnnotationWindow()->move(origin + QPoint(5, 6));
    QApplication::processEvents();
    EXPECT_EQ(TheDocument().annotationPlacement.left, 5);
    // The saved file restores its own placement of 70 by 120, replacing the left of 5 set just
    // before.
    open(file);
    ASSERT_NE(TheAnnotationWindow(), nullptr);
    EXPECT_EQ(TheAnnotationWindow()->frameGeometry(),
              QRect(origin + QPoint(70, 120), QSize(400, 250)));
}

TEST_F(AnnotationWindowTest, ADamagedPlacementGivesAWindowOnTheScreen) {
    // The left and top are far off the screen, the width is the largest int and the height is
    // negative.
    TheDocument().annotationPlacement = {2000000000, -2000000000, 2147483647, -5};
    ASSERT_NE(openAnnotations(), nullptr);
    const QRect frame = TheAnnotationWindow()->frameGeometry();
    const QSize screen = window_->screen()->availableVirtualGeometry().size();
    // The bounds allow at least 200 by 150 even when the available screen is smaller.
    EXPECT_LE(frame.width(), std::max(screen.width(), 200));
    EXPECT_LE(frame.height(), std::max(screen.height(), 150));
    EXPECT_GT(frame.height(), 0);
}

TEST_F(AnnotationWindowTest, EditCommandsGoToTheWindowWhileItHasTheFocus) {
    Document& document = TheDocument();
    // After the two push_front calls, the unselected object at y 40 comes first and the selected
    // one at y 20 second.
    document.objects.push_front(LengthObject(20, true));
    document.objects.push_front(LengthObject(40, false));
    AnnotationEdit* edit = openAnnotations();
    ASSERT_NE(edit, nullptr);
    QTest::keyClicks(edit, QStringLiteral("hello world"));
    focus(edit);
    // annotationHasFocus follows the keyboard focus. The commands below rely on it to reach the
    // edit.
    ASSERT_TRUE(document.annotationHasFocus);
    // Its menu items are enabled, whatever the panels would say.
    for (const CommandId id : {command::Delete, command::Duplicate, command::SelectAll,
                               command::Copy, command::Paste, command::Cut, command::Undo})
        EXPECT_TRUE(window_->commandEnabled(id)) << id;
    QClipboard* clipboard = QGuiApplication::clipboard();

    ASSERT_TRUE(window_->runCommand(command::SelectAll));
    EXPECT_EQ(edit->textCursor().selectedText(), QStringLiteral("hello world"));
    EXPECT_EQ(CountSelected(), 1); // the objects are not selected
    ASSERT_TRUE(window_->runCommand(command::Copy));
    EXPECT_EQ(clipboard->text(), QStringLiteral("hello world"));
    ASSERT_TRUE(window_->runCommand(command::Delete));
    EXPECT_TRUE(edit->document()->isEmpty());
    EXPECT_EQ(LiveObjects(), 2); // Delete took the text, not the object
    ASSERT_TRUE(window_->runCommand(command::Paste));
    EXPECT_EQ(edit->toPlainText(), QStringLiteral("hello world"));
    // Undo reverses only the paste, which leaves the text empty again.
    ASSERT_TRUE(window_->runCommand(command::Undo));
    EXPECT_TRUE(edit->document()->isEmpty());
    QTest::keyClicks(edit, QStringLiteral("cut me"));
    ASSERT_TRUE(window_->runCommand(command::SelectAll));
    ASSERT_TRUE(window_->runCommand(command::Cut));
    EXPECT_TRUE(edit->document()->isEmpty());
    EXPECT_EQ(clipboard->text(), QStringLiteral("cut me"));
    // Duplicate succeeds while the edit has the focus but adds no object, so the list still holds
    // 2.
    ASSERT_TRUE(window_->runCommand(command::Duplicate)); // nothing to do there
    EXPECT_EQ(static_cast<int>(document.objects.size()), 2);

    // With the focus back in the image, Delete deletes the selected object.
    focus(window_->imageView());
    EXPECT_FALSE(document.annotationHasFocus);
    // With the focus in the image view, Delete removes the one selected object. The emptied text
    // stays as it was.
    ASSERT_TRUE(window_->runCommand(command::Delete));
    EXPECT_EQ(LiveObjects(), 1);
    EXPECT_TRUE(edit->document()->isEmpty());
}

TEST_F(AnnotationWindowTest, FormattingKeysInvertAUniformSelectionAndSwitchOnAMixedOne) {
    struct Case {
        Qt::Key key;
        // This is a pointer to a TextRun member. It lets one loop check bold, italic and underline
        // alike.
        bool TextRun::*attribute;
    };
    const Case cases[] = {
        {Qt::Key_B, &TextRun::bold},
        {Qt::Key_I, &TextRun::italic},
        {Qt::Key_U, &TextRun::underline},
    };
    AnnotationEdit* edit = openAnnotations();
    ASSERT_NE(edit, nullptr);
    for (const Case& c : cases) {
        edit->clear();
        QTest::keyClicks(edit, QStringLiteral("plain marked"));
        // This reads the case's attribute from the first run that contains the word.
        const auto has = [&](const QString& word) {
            return RunWith(*edit->document(), word).*c.attribute;
        };
        // This selects "marked", characters 6 to 11 of "plain marked".
        select(edit, 6, 6);
        QTest::keyClick(edit, c.key, Qt::ControlModifier);
        ASSERT_TRUE(has(QStringLiteral("marked"))) << char(c.key);
        ASSERT_FALSE(has(QStringLiteral("plain"))) << char(c.key);
        // Partly on: all of it goes on.
        edit->selectAll();
        QTest::keyClick(edit, c.key, Qt::ControlModifier);
        EXPECT_TRUE(has(QStringLiteral("plain"))) << char(c.key);
        EXPECT_TRUE(has(QStringLiteral("marked"))) << char(c.key);
        // All on: all of it goes off.
        QTest::keyClick(edit, c.key, Qt::ControlModifier);
        EXPECT_FALSE(has(QStringLiteral("plain"))) << char(c.key);
        EXPECT_FALSE(has(QStringLiteral("marked"))) << char(c.key);
        // Without a selection the key sets how the next letters are typed.
        edit->moveCursor(QTextCursor::End);
        // With no selection, the key changes only the cursor's character format. The letters typed
        // next take that format.
        QTest::keyClick(edit, c.key, Qt::ControlModifier);
        QTest::keyClicks(edit, QStringLiteral(" typed"));
        EXPECT_TRUE(has(QStringLiteral("typed"))) << char(c.key);
    }
}

TEST_F(AnnotationWindowTest, ContextMenuItemsFollowTheEditorsState) {
    struct Case {
        const char* name;
        // A null `text` makes the window open over the stored RTF. An empty string types nothing.
        const char* text; // typed; null: the document's stored text
        bool selectWord;
        const char* clipboard;
        std::set<int> enabled;
    };
    const Case cases[] = {
        {"empty", "", false, "", {}},
        {"empty, clipboard text", "", false, "x", {command::Paste}},
        {"typed", "some words", false, "", {command::Undo, command::SelectAll}},
        {"typed and selected",
         "some words",
         true,
         "x",
         {command::Undo, command::Cut, command::Copy, command::Delete, command::Paste,
          command::SelectAll}},
        {"loaded", nullptr, false, "", {command::SelectAll}},
    };
    for (const Case& c : cases) {
        // Closing any window left by the previous case makes the next open read annotationText
        // again.
        if (TheAnnotationWindow())
            TheAnnotationWindow()->close();
        // Typed cases start from empty stored text. The loaded case starts from a small RTF
        // document, and loading it leaves nothing to undo, so only Select All is enabled.
        TheDocument().annotationText = c.text ? QByteArray() : QByteArray("{\\rtf1 stored}");
        AnnotationEdit* edit = openAnnotations();
        ASSERT_NE(edit, nullptr);
        if (c.text)
            QTest::keyClicks(edit, QString::fromLatin1(c.text));
        if (c.selectWord)
            select(edit, 0, 4);
        // An empty clipboard string means the clipboard is cleared. Paste is then disabled in
        // every case.
        if (c.clipboard[0])
            QGuiApplication::clipboard()->setText(QString::fromLatin1(c.clipboard));
        else
            QGuiApplication::clipboard()->clear();
        const std::unique_ptr<QMenu> menu(edit->prepareContextMenu());
        for (const int id : {command::Undo, command::Cut, command::Copy, command::Paste,
                             command::Delete, command::SelectAll}) {
            QAction* action =
                menu->findChild<QAction*>(QStringLiteral("annotationCommand%1").arg(id));
            ASSERT_NE(action, nullptr) << id;
            // Each of the six commands must be enabled exactly when it is in the case's set.
            EXPECT_EQ(action->isEnabled(), c.enabled.count(id) == 1) << c.name << ": " << id;
        }
    }
}

TEST_F(AnnotationWindowTest, ContextMenuCommandsReadAsTheirMenuBarItemsWithTheirKeys) {
    AnnotationEdit* edit = openAnnotations();
    ASSERT_NE(edit, nullptr);
    const std::unique_ptr<QMenu> menu(edit->prepareContextMenu());
    for (const int id : {command::Undo, command::Cut, command::Copy, command::Paste,
                         command::Delete, command::SelectAll}) {
        const CommandInfo* info = FindCommand(id);
        ASSERT_NE(info, nullptr) << id;
        // The expected label is the command's text. If the command has a shortcut, a tab and the
        // shortcut in native notation follow.
        QString expected = QString::fromUtf8(info->text);
        if (info->shortcut[0])
            expected +=
                QLatin1Char('\t') +
                QKeySequence(QString::fromUtf8(info->shortcut)).toString(QKeySequence::NativeText);
        QAction* item = menu->findChild<QAction*>(QStringLiteral("annotationCommand%1").arg(id));
        ASSERT_NE(item, nullptr) << id;
        EXPECT_EQ(item->text(), expected) << id;
        ASSERT_NE(window_->commandAction(id), nullptr) << id;
        // The context-menu item must also read exactly as the menu bar's action for the same
        // command.
        EXPECT_EQ(item->text(), window_->commandAction(id)->text()) << id;
    }
}

TEST_F(AnnotationWindowTest, PastedTextKeepsOnlyTheFormattingTheFileKeeps) {
    struct Case {
        const char* name;
        const char* rtf;  // null: not offered
        const char* html; // null: not offered
        const char* text;
        const char* expected;
        const char* italicWord; // null: nothing italic
    };
    // The first case offers RTF, HTML and text, and the RTF wins. The second case's highlight must
    // be dropped and its table cell must become a plain paragraph after a line break.
    const Case cases[] = {
        {"rtf first", "{\\rtf1 plain {\\i slanted}}", "<b>other</b>", "other", "plain slanted",
         "slanted"},
        {"html: a table becomes paragraphs", nullptr,
         "<p><i>tilted</i> <span style=\"background-color:#ffff00\">marked</span></p>"
         "<table><tr><td>cell</td></tr></table>",
         "x", "tilted marked\ncell\n", "tilted"},
        {"plain text", nullptr, nullptr, "just text", "just text", nullptr},
    };
    AnnotationEdit* edit = openAnnotations();
    ASSERT_NE(edit, nullptr);
    for (const Case& c : cases) {
        edit->clear();
        // The clipboard takes ownership of the mime data. The test never deletes it.
        auto* data = new QMimeData;
        if (c.rtf)
            data->setData(QStringLiteral("text/rtf"), c.rtf);
        if (c.html)
            data->setHtml(QString::fromUtf8(c.html));
        data->setText(QString::fromUtf8(c.text));
        QGuiApplication::clipboard()->setMimeData(data);
        TheAnnotationWindow()->runEditCommand(command::Paste);
        EXPECT_EQ(edit->toPlainText(), QString::fromUtf8(c.expected)) << c.name;
        bool italicSeen = false;
        for (QTextBlock block = edit->document()->begin(); block.isValid(); block = block.next()) {
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextCharFormat format = it.fragment().charFormat();
                // No background brush is kept, so the yellow highlight from the HTML case is gone.
                EXPECT_FALSE(format.hasProperty(QTextFormat::BackgroundBrush)) << c.name;
                const bool italic = format.fontItalic();
                if (italic)
                    italicSeen = true;
                // A fragment must be italic exactly when it is the case's italic word.
                EXPECT_EQ(italic,
                          c.italicWord && it.fragment().text() == QLatin1String(c.italicWord))
                    << c.name << ": " << it.fragment().text().toStdString();
            }
        }
        EXPECT_EQ(italicSeen, c.italicWord != nullptr) << c.name;
        // No table comes in: every block belongs to the text itself.
        EXPECT_EQ(edit->document()->rootFrame()->childFrames().size(), 0) << c.name;
    }
}

TEST_F(AnnotationWindowTest, OnlyTheNewestSixteenStepsCanBeUndone) {
    AnnotationEdit* edit = openAnnotations();
    ASSERT_NE(edit, nullptr);
    // Twenty separate edits, each at the start of the text.
    std::vector<QString> texts = {QString()};
    // Each step inserts a digit at the start through a new cursor, so every step is a separate
    // undo entry. After step k the text is texts[k + 1]; texts[0] is the empty start.
    for (int step = 0; step < 20; ++step) {
        QTextCursor start(edit->document());
        start.insertText(QString::number(step % 10));
        texts.push_back(edit->toPlainText());
    }
    int undone = 0;
    // The limit of 100 stops the loop if canUndoStep never turns false.
    while (edit->canUndoStep() && undone < 100) {
        TheAnnotationWindow()->runEditCommand(command::Undo);
        ++undone;
        // After n undos, the text must be the one from before the last n steps, texts[20 - n].
        EXPECT_EQ(edit->toPlainText(), texts[20 - undone]);
    }
    // Only the last 16 of the 20 steps can be undone, which leaves the text after the first four
    // steps, texts[4].
    EXPECT_EQ(undone, 16);
    EXPECT_EQ(edit->toPlainText(), texts[4]);
    TheAnnotationWindow()->runEditCommand(command::Undo); // out of reach
    EXPECT_EQ(edit->toPlainText(), texts[4]);
}

TEST_F(AnnotationWindowTest, ImageAnnotationsBringsTheOpenWindowForward) {
    ASSERT_NE(openAnnotations(), nullptr);
    AnnotationWindow* first = TheAnnotationWindow();
    QTest::keyClicks(first->edit(), QStringLiteral("kept"));
    // Running the command again must bring the existing window forward, not make a second one, and
    // the typed text must stay.
    ASSERT_NE(openAnnotations(), nullptr);
    EXPECT_EQ(TheAnnotationWindow(), first);
    EXPECT_EQ(window_->findChildren<AnnotationWindow*>().size(), 1);
    EXPECT_EQ(first->edit()->toPlainText(), QStringLiteral("kept"));
}

TEST_F(AnnotationWindowTest, Screenshot) {
    ASSERT_TRUE(QDir().mkpath(QStringLiteral(ORVALIS_SCREENSHOT_DIR)));
    AnnotationEdit* edit = openAnnotations();
    ASSERT_NE(edit, nullptr);
    WriteFormattedText(edit);
    edit->moveCursor(QTextCursor::End);
    QApplication::processEvents();
    const QImage picture =
        TheAnnotationWindow()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QString path = QStringLiteral(ORVALIS_SCREENSHOT_DIR "/annotation-window.png");
    ASSERT_TRUE(picture.save(path));
    // Reading the saved PNG back must give the same pixels, which shows the file holds exactly the
    // grabbed picture.
    EXPECT_EQ(QImage(path).convertToFormat(QImage::Format_RGB32), picture);

    // The pale yellow page, with dark and red letters on it.
    int page = 0, dark = 0, red = 0;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const QColor colour = picture.pixelColor(x, y);
            // Only exact page-colour pixels count as page. Dark and red are loose ranges, so
            // anti-aliased letter edges still count.
            page += colour == QColor(255, 255, 232);
            dark += colour.lightness() < 80;
            red += colour.red() > 200 && colour.green() < 80 && colour.blue() < 80;
        }
    }
    // More than half the picture must be page colour, with more than 100 dark pixels and more than
    // 10 red pixels.
    EXPECT_GT(page, picture.width() * picture.height() / 2);
    EXPECT_GT(dark, 100);
    EXPECT_GT(red, 10);
}

} // namespace
