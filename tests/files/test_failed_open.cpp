// A file that fails to open costs nothing: whichever way it is opened, the
// open document keeps its image, objects, calibration, file name, unsaved
// changes and undo history, and the user sees why.
#include "files/test_document_file_support.h"
#include "files/test_image_import_fixture.h"

#include "document/clipboard_import.h"
#include "document/image_import.h"
#include "model/image_messages.h"
#include "model/undo_stack.h"

#include <QFile>
#include <QMimeData>
#include <QUrl>

#include <functional>
#include <vector>

namespace {

using image_test::ManyColours;

// Everything of the document a failed open must leave alone.
struct DocumentState {
    // Taken with image.copy(), so the snapshot holds its own pixels and a later change to the
    // document's image cannot reach it through shared data.
    QImage image;
    // Object identities and their point lists are kept as two parallel vectors in document order.
    // ExpectSame can then compare them with plain vector equality, without needing MeasureObject
    // to be comparable.
    std::vector<QUuid> objects;
    std::vector<std::vector<QPointF>> points;
    Calibration calibration;
    QString fileName;
    FileType fileType = FileType::NotRecognised;
    bool modified = false;
    QByteArray annotationText;
    // The number of entries on the undo stack when the snapshot was taken; MakeWorkedOnDocument
    // asserts that it leaves three.
    int undoDepth = 0;

    // Fills the first fields in declaration order through aggregate initialisation. It leaves
    // objects and points empty for the loop below, so the order of the members above must match
    // this list.
    static DocumentState Now() {
        const Document& d = TheDocument();
        DocumentState state{d.image.copy(), {},         {},         d.calibration,
                            d.fileName,     d.fileType, d.modified, d.annotationText,
                            UndoDepth()};
        for (const MeasureObject& object : d.objects) {
            state.objects.push_back(object.guid);
            state.points.push_back(object.points);
        }
        return state;
    }
};

// Uses one EXPECT_EQ per field rather than ASSERT, so a failed open that disturbs several things
// reports every one of them. Calibration is compared through its two fields because the whole
// struct is not compared.
void ExpectSame(const DocumentState& before, const DocumentState& after) {
    EXPECT_EQ(after.image, before.image);
    EXPECT_EQ(after.objects, before.objects);
    EXPECT_EQ(after.points, before.points);
    EXPECT_EQ(after.calibration.pixelsPerUnit, before.calibration.pixelsPerUnit);
    EXPECT_EQ(after.calibration.unitName, before.calibration.unitName);
    EXPECT_EQ(after.fileName, before.fileName);
    EXPECT_EQ(after.fileType, before.fileType);
    EXPECT_EQ(after.modified, before.modified);
    EXPECT_EQ(after.annotationText, before.annotationText);
    EXPECT_EQ(after.undoDepth, before.undoDepth);
}

// The ways a file reaches the document.
enum class Via { OpenFile, ReplaceFile, OpenCommand, ReplaceCommand, Clipboard };

// The label that SCOPED_TRACE adds to each failure, telling which of the five ways the file came
// in.
const char* Name(Via via) {
    switch (via) {
    case Via::OpenFile:
        return "OpenFileIntoDocument";
    case Via::ReplaceFile:
        return "OpenFileIntoDocument, replace";
    case Via::OpenCommand:
        return "Open";
    case Via::ReplaceCommand:
        return "Replace Image";
    case Via::Clipboard:
        return "New Image from Clipboard";
    }
    // Reached only for a value outside the enumerators, since the switch returns for each listed
    // case.
    return "";
}

// Both the file hooks and the image message sink of the base fixtures push into `messages`, so one
// vector collects whatever the user would be shown, whichever reader produced it.
class FailedOpen : public ImportMessagesTest {
protected:
    // A calibrated document with two drawn objects, an annotation and unsaved
    // changes: three undo entries.
    static void MakeWorkedOnDocument() {
        // Starts from a fresh document and an empty undo stack, so the depth check below counts
        // only the entries made here.
        ResetProcessDocument();
        ClearUndo();
        OpenImage(64, 48);
        Document& d = document();
        d.calibration.pixelsPerUnit = 4.0;
        d.calibration.unitName = QStringLiteral("micrometre");
        d.fileName = QStringLiteral("/work/slides/current.orz");
        d.fileType = FileType::Document;
        d.annotationText = QByteArray("{\\rtf1 kept}");
        // The assertion at the end requires the two drawings and the recorded image change
        // together to leave exactly three undo entries.
        Draw(tool::Length, {QPointF(3, 4), QPointF(40, 30)});
        Draw(tool::Rectangle, {QPointF(10, 10), QPointF(20, 25)});
        RecordUndo(UndoKind::ImageChange);
        // Set last, so the snapshot sees unsaved changes whatever the earlier steps left in the
        // flag.
        d.modified = true;
        ASSERT_EQ(UndoDepth(), 3);
    }

    // The save-changes question is answered No and counted, so a discard goes ahead without
    // saving. The file chooser always offers `file`, and every title passed to showDocument is
    // recorded.
    OpenImageCallbacks Callbacks(const QString& file) {
        OpenImageCallbacks callbacks;
        callbacks.discard.askSaveChanges = [this] {
            ++questions;
            return DiscardAnswer::No;
        };
        // Captures the path by value, because the callbacks can outlive the caller's argument.
        callbacks.chooseImageFile = [file]() -> std::optional<QString> { return file; };
        callbacks.showDocument = [this](const QString& title) { shown.push_back(title); };
        return callbacks;
    }

    // Opens `file` one way; whether the open went ahead (true for a command
    // that ran, failed file or not).
    bool Open(const QString& file, Via via) {
        // The two file functions return their own success. The three commands return whether they
        // ran, which the test expects to be true even when the file itself fails.
        switch (via) {
        case Via::OpenFile:
            return OpenFileIntoDocument(file, false);
        case Via::ReplaceFile:
            return OpenFileIntoDocument(file, true);
        case Via::OpenCommand:
            return OpenImageCommand(file, false, Callbacks(file));
        case Via::ReplaceCommand:
            // No path is passed, so the file reaches the command only through the chooseImageFile
            // callback.
            return OpenImageCommand(std::nullopt, true, Callbacks(file));
        case Via::Clipboard: {
            // Puts the file on the clipboard as a local-file URL, the form a file copied from a
            // file manager takes.
            QMimeData copied;
            copied.setUrls({QUrl::fromLocalFile(file)});
            return NewImageFromClipboard(Callbacks(file), &copied);
        }
        }
        // Reached only for a value outside the enumerators.
        return false;
    }

    // A failed ASSERT inside this void helper ends only the helper, not the test that called it.
    void Write(const QString& file, const QByteArray& bytes) {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        ASSERT_EQ(out.write(bytes), bytes.size());
    }

    // Encodes a 40×30 ManyColours image in memory. The table cuts the result with left() to make
    // files that start like the format but stop early.
    QByteArray Encoded(const char* format) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        EXPECT_TRUE(ManyColours(40, 30).save(&buffer, format));
        return bytes;
    }

    int questions = 0;
    std::vector<QString> shown;
};

struct BadFile {
    const char* name;
    // Writes the file at the path (nothing: the file is missing).
    std::function<void(const QString& path)> make;
    const char* message; // the start of the message shown, "%1" for the path
};

TEST_F(FailedOpen, LeavesTheDocumentAndItsUndoAsTheyWere) {
    const QByteArray text("Measurements of slide 4: 12.5 um, 13.1 um\n");
    // The same text is written under .txt, .png and .orz names. The extension therefore decides
    // which reader rejects the file, and the expected messages differ accordingly.
    const std::vector<BadFile> files{
        {"missing.png", nullptr, "Cannot open file\n%1\nReason: "},
        {"notes.txt", [&](const QString& p) { Write(p, text); },
         "File %1\ndoes not contain image data."},
        {"notes.png", [&](const QString& p) { Write(p, text); },
         "File %1\ndoes not contain image data."},
        {"empty.jpg", [this](const QString& p) { Write(p, {}); },
         "File %1\ndoes not contain image data."},
        {"truncated.png", [this](const QString& p) { Write(p, Encoded("PNG").left(60)); },
         "File %1\ndoes not contain image data."},
        {"truncated.jpg", [this](const QString& p) { Write(p, Encoded("JPEG").left(120)); },
         "File %1\ndoes not contain image data."},
        {"bad.dcm", [this](const QString& p) { Write(p, QByteArray(300, 'x')); },
         "This is not a DICOM image file"},
        {"bad.wmf",
         [this](const QString& p) {
             // A few fixed leading bytes followed by filler. Only the message shown is checked
             // here, not how far the reader got.
             Write(p, QByteArray("\xD7\xCD\xC6\x9A", 4) + QByteArray(40, '\x7f'));
         },
         "File %1\ndoes not contain image data."},
        {"bad.emf",
         [this](const QString& p) {
             // 88 zero bytes, with byte 0 set to 1 and " EMF" placed at offset 40.
             QByteArray bytes(88, '\0');
             bytes[0] = 1;
             bytes.replace(40, 4, " EMF");
             Write(p, bytes);
         },
         "File %1\ndoes not contain image data."},
        {"text.orz", [&](const QString& p) { Write(p, text); }, "Cannot open Storage file."},
        {"no-data.orz",
         [](const QString& p) {
             // A valid compound file that has an image stream but no data stream.
             WriteStreams(p, {{ImageStreamName, Png(ManyColours(8, 8))}});
         },
         "Cannot open Data Stream."},
        {"no-image.orz",
         [](const QString& p) {
             // The data stream is present but empty, and there is no image stream.
             WriteStreams(p, {{DataStreamName, QByteArray()}});
         },
         "Cannot open Image Stream B."},
        {"bad-image.orz",
         [](const QString& p) {
             // Both streams are present, with the PNG cut to its first 50 bytes. The expected
             // message is the same as when the image stream is absent.
             WriteStreams(p, {{DataStreamName, QByteArray()},
                              {ImageStreamName, Png(ManyColours(8, 8)).left(50)}});
         },
         "Cannot open Image Stream B."},
    };
    for (const BadFile& bad : files) {
        const QString file = path(QString::fromLatin1(bad.name));
        // A null make leaves nothing at the path, which gives the missing-file case.
        if (bad.make)
            bad.make(file);
        for (Via via : {Via::OpenFile, Via::ReplaceFile, Via::OpenCommand, Via::ReplaceCommand,
                        Via::Clipboard}) {
            SCOPED_TRACE(std::string(bad.name) + " through " + Name(via));
            // Rebuilt before every attempt, so a disturbance from one way cannot hide or cause a
            // failure in the next.
            MakeWorkedOnDocument();
            const DocumentState before = DocumentState::Now();
            messages.clear();
            shown.clear();
            // The same mime data the clipboard way builds, used to ask first whether the clipboard
            // would offer this file at all.
            QMimeData copied;
            copied.setUrls({QUrl::fromLocalFile(file)});
            // Some bad files are not offered by the clipboard, for example when their type is
            // rejected up front. For those, the only requirement is that nothing happens and no
            // message appears.
            if (via == Via::Clipboard && !UsableClipboardContent(&copied).usable()) {
                // Not offered at all: nothing happens.
                EXPECT_FALSE(Open(file, via));
                EXPECT_TRUE(messages.empty());
            } else {
                // The file functions fail outright on a bad file, while a command that ran counts
                // as done even though the file failed.
                const bool command = via != Via::OpenFile && via != Via::ReplaceFile;
                EXPECT_EQ(Open(file, via), command); // a command that ran is done
                ASSERT_EQ(messages.size(), 1u);
                QString expected = QString::fromLatin1(bad.message);
                // The path is put in for %1, and startsWith leaves room for the rest, such as the
                // system's reason after "Reason: " for a missing file.
                expected.replace(QLatin1String("%1"), file);
                EXPECT_TRUE(messages[0].startsWith(expected)) << messages[0].toStdString();
                // No document title was shown, so the window never switched to a new document.
                EXPECT_TRUE(shown.empty());
            }
            ExpectSame(before, DocumentState::Now());
        }
    }
}

// The history belongs to the document it was made on: an open that succeeds
// starts a new one, and only then.
TEST_F(FailedOpen, ASuccessfulOpenStartsANewUndoHistory) {
    const QString file = path(QStringLiteral("good.png"));
    ASSERT_TRUE(ManyColours(12, 9).save(file, "PNG"));
    // The file functions are left out because they take no callbacks through which to count
    // questions or titles.
    for (Via via : {Via::OpenCommand, Via::ReplaceCommand, Via::Clipboard}) {
        SCOPED_TRACE(Name(via));
        MakeWorkedOnDocument();
        questions = 0;
        shown.clear();
        EXPECT_TRUE(Open(file, via));
        // One question each time, because MakeWorkedOnDocument leaves the document with unsaved
        // changes.
        EXPECT_EQ(questions, 1);
        EXPECT_EQ(shown, std::vector<QString>{file});
        EXPECT_EQ(TheDocument().image.size(), QSize(12, 9));
        // Open starts with no objects. Replace Image and a file from the clipboard keep the two
        // drawn objects on the new image.
        EXPECT_EQ(TheDocument().objects.size(), via == Via::OpenCommand ? 0u : 2u);
        EXPECT_FALSE(TheDocument().modified);
        // The history is emptied even when the objects are kept, because it belongs to the old
        // image.
        EXPECT_EQ(UndoDepth(), 0);
    }

    MakeWorkedOnDocument();
    QMimeData picture;
    // Picture data instead of a file URL, taking the clipboard's other path.
    picture.setImageData(ManyColours(7, 4));
    EXPECT_TRUE(NewImageFromClipboard(Callbacks(file), &picture));
    EXPECT_EQ(TheDocument().image.size(), QSize(7, 4));
    EXPECT_TRUE(TheDocument().objects.empty());
    EXPECT_EQ(UndoDepth(), 0);

    // Cancelling the question keeps everything, the history included.
    MakeWorkedOnDocument();
    OpenImageCallbacks cancelled = Callbacks(file);
    cancelled.discard.askSaveChanges = [] { return DiscardAnswer::Cancel; };
    const DocumentState before = DocumentState::Now();
    // Cancel stops the command, so it reports that it did not go ahead.
    EXPECT_FALSE(OpenImageCommand(file, false, cancelled));
    ExpectSame(before, DocumentState::Now());
}

} // namespace
