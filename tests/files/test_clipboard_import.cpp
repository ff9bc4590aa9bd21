// New Image from Clipboard: a copied picture becomes a new document; a copied
// image or document file opens in replace mode; anything else is ignored.
#include "test_image_import_fixture.h"

#include "document/clipboard_import.h"

#include <QFile>
#include <QMimeData>
#include <QUrl>

#include <memory>
#include <vector>

using namespace image_test;

namespace {

// The fixture's callbacks count each save-changes question, answer it with the answer field, and
// collect every title passed to showDocument.
class ClipboardImportTest : public ImageFileTest {
protected:
    OpenImageCallbacks Callbacks() {
        OpenImageCallbacks callbacks;
        callbacks.discard.askSaveChanges = [this] {
            ++questions;
            return answer;
        };
        callbacks.showDocument = [this](const QString& title) { titles.append(title); };
        return callbacks;
    }

    // The clipboard content holds a single local file URL, as copying a file puts it.
    static std::unique_ptr<QMimeData> CopiedFile(const QString& path) {
        auto data = std::make_unique<QMimeData>();
        data->setUrls({QUrl::fromLocalFile(path)});
        return data;
    }

    // No lets the import go ahead without saving, as the first test shows; Cancel stops it.
    DiscardAnswer answer = DiscardAnswer::No;
    int questions = 0;
    QStringList titles;
};

TEST_F(ClipboardImportTest, APictureReplacesTheWholeDocument) {
    // The document is modified and holds one object, so the import must ask exactly once before
    // discarding it.
    MakeDocumentWithObject();
    TheDocument().modified = true;
    QMimeData data;
    data.setImageData(ManyColours(7, 4));
    EXPECT_TRUE(NewImageFromClipboard(Callbacks(), &data));
    EXPECT_EQ(questions, 1);
    // A clipboard picture gets a fixed title, no file name, no objects and pixel calibration.
    EXPECT_EQ(titles, QStringList{"From clipboard"});
    EXPECT_TRUE(TheDocument().objects.empty());
    EXPECT_EQ(TheDocument().calibration.unitName, "pixels");
    EXPECT_EQ(TheDocument().image.size(), QSize(7, 4));
    EXPECT_EQ(TheDocument().image.format(), QImage::Format_BGR888);
    EXPECT_TRUE(TheDocument().fileName.isEmpty());
}

TEST_F(ClipboardImportTest, ACopiedImageFileOpensInReplaceModeAskingOnce) {
    // The upper-case extension must still be recognised as an image file.
    const QString path = PathOf("copied.PNG");
    ASSERT_TRUE(ManyColours(5, 3).save(path, "PNG"));
    MakeDocumentWithObject();
    TheDocument().modified = true;
    EXPECT_TRUE(NewImageFromClipboard(Callbacks(), CopiedFile(path).get()));
    EXPECT_EQ(questions, 1);
    EXPECT_EQ(TheDocument().image.size(), QSize(5, 3));
    EXPECT_EQ(TheDocument().objects.size(), 1u); // replace mode keeps the objects
    // For a copied file, the title shown is its path.
    EXPECT_EQ(titles, QStringList{path});
}

TEST_F(ClipboardImportTest, NothingUsableDoesNothing) {
    const QString text = PathOf("notes.txt");
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not an image");
    file.close();
    MakeDocumentWithObject();
    const QSize before = TheDocument().image.size();

    // A plain text, a non-image file and a missing file all return false without asking a
    // question. So the check for usable content comes before any question, and the document keeps
    // its image and its object.
    std::vector<std::unique_ptr<QMimeData>> contents;
    contents.push_back(std::make_unique<QMimeData>());
    contents.back()->setText("only text");
    contents.push_back(CopiedFile(text));              // a file of another kind
    contents.push_back(CopiedFile(PathOf("gone.png"))); // a missing file
    for (const auto& data : contents)
        EXPECT_FALSE(NewImageFromClipboard(Callbacks(), data.get()));
    EXPECT_EQ(questions, 0);
    EXPECT_EQ(TheDocument().image.size(), before);
    EXPECT_EQ(TheDocument().objects.size(), 1u);
}

TEST_F(ClipboardImportTest, CancellingTheQuestionKeepsTheDocument) {
    MakeDocumentWithObject();
    TheDocument().modified = true;
    // Cancelling the question makes the call return false and leave the objects in place.
    answer = DiscardAnswer::Cancel;
    QMimeData data;
    data.setImageData(ManyColours(7, 4));
    EXPECT_FALSE(NewImageFromClipboard(Callbacks(), &data));
    EXPECT_EQ(TheDocument().objects.size(), 1u);
}

} // namespace
