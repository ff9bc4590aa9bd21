// Printing to PDF files: the image's place and size on the page, read back
// from the page rasterised at 50 dpi with pdftoppm; the list page's text with
// pdftotext; cancelling and failing jobs.
#include "test_main_window_support.h"

#include "lists/html_pages.h"
#include "measure/compute_measures.h"
#include "shell/ui/printing.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>

#include <cmath>

namespace {

// Prints documents to PDF files through the program's print functions and reads the result back
// with poppler's command-line tools: pdftoppm rasterises the first page at 50 dpi, pdfinfo gives
// the title and page count, and pdftotext gives the text. Positions on the raster are compared
// with millimetre values converted by ToRasterPixels, and PixelsWhere finds the bounding box of
// the pixels in a colour class. The fixture shows a plain 400 x 300 widget as the parent window
// for image printing, and SetRedImage and AddBlueLine fill the document before each print. Hooks
// passed to the print functions let a test inspect the progress dialog, stand in for the printer
// dialog and see the temporary page file.
constexpr int RasterDpi = 50;
constexpr double MillimetresPerInch = 25.4;

// Converts a length on paper to pixels of the rasterised page: 25 mm gives 25 x 50 / 25.4, about
// 49.2 pixels.
double ToRasterPixels(double millimetres) {
    return millimetres * RasterDpi / MillimetresPerInch;
}

// Runs a poppler tool; its standard output, or nothing when it failed.
std::optional<QByteArray> RunTool(const QString& program, const QStringList& arguments) {
    // A tool that is missing, crashes, exits non-zero or runs past 60 seconds gives nullopt, so
    // callers assert on failure instead of reading partial output.
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        return std::nullopt;
    return process.readAllStandardOutput();
}

// The first page of a PDF file at 50 dpi.
QImage Rasterise(const QString& pdf, const QString& prefix) {
    // With -singlefile, pdftoppm writes only the first page to exactly prefix.png, with no page
    // number added, which is the name the next line reads.
    if (!RunTool(QStringLiteral("pdftoppm"),
                 {QStringLiteral("-r"), QString::number(RasterDpi), QStringLiteral("-png"),
                  QStringLiteral("-singlefile"), pdf, prefix}))
        return QImage();
    // Converted to RGB32 so that PixelsWhere can read every scan line as 32-bit QRgb values; a
    // failed read gives a null image, which the tests assert against.
    return QImage(prefix + QStringLiteral(".png")).convertToFormat(QImage::Format_RGB32);
}

// The bounding box of the pixels that pass the test; empty when none does.
QRect PixelsWhere(const QImage& page, const std::function<bool(QRgb)>& test) {
    // QRect's union with a null rectangle yields the other rectangle, so the first matching pixel
    // starts the box and later ones widen it; with no match the box stays null and isEmpty is
    // true.
    QRect box;
    for (int y = 0; y < page.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(page.constScanLine(y));
        for (int x = 0; x < page.width(); ++x)
            if (test(line[x]))
                box |= QRect(x, y, 1, 1);
    }
    return box;
}

// Strong red with weak green and blue: the grey image (128 in each channel) and the white page
// never match.
bool Reddish(QRgb pixel) {
    return qRed(pixel) > 180 && qGreen(pixel) < 80 && qBlue(pixel) < 80;
}
// The red display image has red 255 and blue 0, so it fails both the blue and the red limit and
// only the drawn objects match.
bool Bluish(QRgb pixel) {
    return qBlue(pixel) > 150 && qRed(pixel) < 100 && qGreen(pixel) < 100;
}

class PrintingTest : public ProgramStateTest {
protected:
    void SetUp() override {
        ProgramStateTest::SetUp();
        // This widget is the parent passed to PrintImageOn; the cancel test expects it disabled
        // while printing and enabled again afterwards.
        window_ = std::make_unique<QWidget>();
        window_->resize(400, 300);
        window_->show();
    }
    void TearDown() override {
        window_.reset();
        ProgramStateTest::TearDown();
    }

    // A document whose display image is all red (the image itself is grey,
    // so a print of the wrong one shows).
    static void SetRedImage(QSize size) {
        // The image and the display image differ on purpose: the first test asserts red on the
        // page and no grey, so only the display image may be printed.
        QImage image(size, QImage::Format_BGR888);
        image.fill(QColor(128, 128, 128));
        TheDocument().image = image;
        QImage display(size, QImage::Format_BGR888);
        display.fill(QColor(255, 0, 0));
        TheDocument().displayImage = display;
    }

    // A blue length object from (x0, y) to (x1, y), its info box hidden.
    static void AddBlueLine(double x0, double x1, double y) {
        // Points are in image pixels; push_front puts the object first in the document's list.
        MeasureObject object;
        object.toolType = tool::Length;
        object.guid = QUuid::createUuid();
        object.color = MakeColorRef(0, 0, 255);
        object.points = {QPointF(x0, y), QPointF(x1, y)};
        object.infoBoxVisible = false;
        TheDocument().objects.push_front(object);
    }

    std::unique_ptr<QPrinter> PdfPrinter(const QString& path,
                                         QPageLayout::Orientation orientation) {
        // A4 is set explicitly because the expected margins and sizes in the tests are worked out
        // from 210 x 297 mm.
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(path);
        printer->setPageSize(QPageSize(QPageSize::A4));
        printer->setPageOrientation(orientation);
        return printer;
    }

    // Finds progress dialogs by object name among top-level widgets; after printing returns the
    // tests expect none left.
    static std::vector<QWidget*> PrintingDialogs() {
        std::vector<QWidget*> found;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget->objectName() == QStringLiteral("printingDialog"))
                found.push_back(widget);
        return found;
    }

    std::unique_ptr<QWidget> window_;
};

TEST_F(PrintingTest, PrintImageFitsTheImageInsideTheMargins) {
    struct Case {
        const char* what;
        QSize image;
        QPageLayout::Orientation orientation;
        double widthMm; // the printed size the page must show
        double heightMm;
    };
    // A4 is 210 x 297 mm; 25 mm margins leave 160 x 247 (portrait) and
    // 247 x 160 (landscape).
    const Case cases[] = {
        {"portrait image on a landscape page: page height minus 50 mm",
         {200, 400},
         QPageLayout::Landscape,
         80,
         160},
        {"landscape image on a portrait page: page width minus 50 mm",
         {600, 300},
         QPageLayout::Portrait,
         160,
         80},
        {"small square image grows to the width", {50, 50}, QPageLayout::Portrait, 160, 160},
    };
    for (const Case& c : cases) {
        SetRedImage(c.image);
        const QString pdf = temporaryPath(QStringLiteral("image.pdf"));
        auto printer = PdfPrinter(pdf, c.orientation);
        ASSERT_EQ(PrintImageOn(*printer, window_.get()), ImagePrintResult::Printed) << c.what;
        const QImage page = Rasterise(pdf, temporaryPath(QStringLiteral("image")));
        ASSERT_FALSE(page.isNull()) << c.what;
        const QRect red = PixelsWhere(page, Reddish);
        ASSERT_FALSE(red.isEmpty()) << c.what << ": the display image is not on the page";
        // 25 mm is about 49.2 raster pixels; the box must start there within 1.5 pixels on both
        // axes.
        const double margin = ToRasterPixels(25);
        EXPECT_NEAR(red.left(), margin, 1.5) << c.what;
        EXPECT_NEAR(red.top(), margin, 1.5) << c.what;
        // For the first case 80 x 160 mm gives about 157.5 x 315 pixels, checked within 2 pixels.
        EXPECT_NEAR(red.width(), ToRasterPixels(c.widthMm), 2) << c.what;
        EXPECT_NEAR(red.height(), ToRasterPixels(c.heightMm), 2) << c.what;
        // Nothing of the grey image itself.
        EXPECT_TRUE(PixelsWhere(page,
                                [](QRgb p) {
                                    return std::abs(qRed(p) - 128) < 10 &&
                                           std::abs(qGreen(p) - 128) < 10 &&
                                           std::abs(qBlue(p) - 128) < 10;
                                })
                        .isEmpty())
            << c.what;
        // warnings_ comes from the fixture; a correct print logs nothing.
        EXPECT_TRUE(warnings_.isEmpty()) << c.what;
    }
}

TEST_F(PrintingTest, PrintImageDrawsObjectsAtThePrintScale) {
    // A line across the middle of the left half of a 200 x 400 image on a
    // landscape page: 80 x 160 mm printed, so the line runs 40 mm from the
    // margin at 80 mm down.
    SetRedImage({200, 400});
    // Scale is 80 mm per 200 pixels, 0.4 mm a pixel, so x from 0 to 100 ends 40 mm right of the
    // margin and y 200 lies 80 mm down.
    AddBlueLine(0, 100, 200);
    const QString pdf = temporaryPath(QStringLiteral("objects.pdf"));
    auto printer = PdfPrinter(pdf, QPageLayout::Landscape);
    ASSERT_EQ(PrintImageOn(*printer, window_.get()), ImagePrintResult::Printed);
    const QImage page = Rasterise(pdf, temporaryPath(QStringLiteral("objects")));
    ASSERT_FALSE(page.isNull());
    const QRect blue = PixelsWhere(page, Bluish);
    ASSERT_FALSE(blue.isEmpty()) << "the object is not on the page";
    const double margin = ToRasterPixels(25);
    // Expected centre row: about 49.2 + 157.5 = 206.7 pixels.
    EXPECT_NEAR(blue.center().y(), margin + ToRasterPixels(80), 2);
    EXPECT_NEAR(blue.left(), margin, 3);
    EXPECT_NEAR(blue.right(), margin + ToRasterPixels(40), 3);
    // 10 mm is about 19.7 pixels; a thin line stays well below it.
    EXPECT_LT(blue.height(), ToRasterPixels(10)) << "a line, not a box";
}

TEST_F(PrintingTest, PrintImageNamesTheDocument) {
    SetRedImage({10, 10});
    const QString pdf = temporaryPath(QStringLiteral("named.pdf"));
    auto printer = PdfPrinter(pdf, QPageLayout::Portrait);
    ASSERT_EQ(PrintImageOn(*printer, window_.get()), ImagePrintResult::Printed);
    // pdfinfo prints one "Name: value" line per field; mid(6) skips the six characters of
    // "Title:".
    const std::optional<QByteArray> info = RunTool(QStringLiteral("pdfinfo"), {pdf});
    ASSERT_TRUE(info);
    QString title;
    for (const QString& line : QString::fromUtf8(*info).split(QLatin1Char('\n')))
        if (line.startsWith(QStringLiteral("Title:")))
            title = line.mid(6).trimmed();
    EXPECT_EQ(title, QStringLiteral("Orvalis document")) << info->toStdString();
}

TEST_F(PrintingTest, PrintImageCancelAbortsWithoutAMessage) {
    SetRedImage({300, 200});
    const QString pdf = temporaryPath(QStringLiteral("cancelled.pdf"));
    auto printer = PdfPrinter(pdf, QPageLayout::Portrait);
    bool windowEnabledMeanwhile = true;
    QString title;
    QStringList texts;
    ImagePrintHooks hooks;
    // Called with the progress dialog while printing runs, so the window state, title, icon,
    // labels and Cancel button are captured at that moment.
    hooks.printingStarted = [&](QWidget* dialog) {
        windowEnabledMeanwhile = window_->isEnabled();
        title = dialog->windowTitle();
        EXPECT_FALSE(dialog->windowIcon().isNull());
        EXPECT_FALSE(dialog->windowFlags() & Qt::WindowCloseButtonHint);
        for (const QLabel* label : dialog->findChildren<QLabel*>())
            texts << label->text();
        auto* cancel = dialog->findChild<QPushButton*>(QStringLiteral("cancelButton"));
        ASSERT_NE(cancel, nullptr);
        EXPECT_EQ(cancel->text(), QStringLiteral("Cancel"));
        EXPECT_TRUE(cancel->isEnabled());
        // The click arrives through the event loop, as the user's would.
        QMetaObject::invokeMethod(cancel, &QPushButton::click, Qt::QueuedConnection);
    };
    // After Cancel the result is Cancelled, the window is enabled again, no progress dialog
    // remains and no warning is logged.
    EXPECT_EQ(PrintImageOn(*printer, window_.get(), hooks), ImagePrintResult::Cancelled);
    EXPECT_FALSE(windowEnabledMeanwhile);
    EXPECT_EQ(title, QStringLiteral("Orvalis printing"));
    EXPECT_EQ(texts, QStringList{QStringLiteral("Click Cancel to interrupt printing.")});
    EXPECT_TRUE(window_->isEnabled());
    EXPECT_TRUE(PrintingDialogs().empty());
    EXPECT_TRUE(warnings_.isEmpty()) << warnings_.join(QLatin1Char('\n')).toStdString();
}

TEST_F(PrintingTest, PrintImageThatCannotStartIsSilent) {
    SetRedImage({30, 20});
    // The folder does not exist, so the printer cannot start; the expected outcome is NotStarted,
    // with the window left enabled, no dialog shown and no warning.
    auto printer =
        PdfPrinter(temporaryPath(QStringLiteral("no/such/folder/x.pdf")), QPageLayout::Portrait);
    EXPECT_EQ(PrintImageOn(*printer, window_.get()), ImagePrintResult::NotStarted);
    EXPECT_TRUE(window_->isEnabled());
    EXPECT_TRUE(PrintingDialogs().empty());
    EXPECT_TRUE(warnings_.isEmpty());
}

TEST_F(PrintingTest, PrintLayoutFollowsTheScaleRule) {
    struct Case {
        QSize image, printable;
        int scale;
        QSize printed;
    };
    // Worked rows: 200 x 400 in 2000 x 1000 gives 1000 x 100 / 400 = 250 %, width 200 x 250 / 100
    // = 500; 300 x 300 in 1000 x 1000 gives 100000 / 300 = 333 (truncated) and 300 x 333 / 100 =
    // 999; 3000 x 7 gives 33 %, then 990 and 7 x 33 / 100 = 2.31, truncated to 2.
    const Case cases[] = {
        {{200, 400}, {2000, 1000}, 250, {500, 1000}}, // height limits: H x 100 / h
        {{400, 200}, {1000, 2000}, 250, {1000, 500}}, // width limits: W x 100 / w
        {{300, 300}, {1000, 1000}, 333, {999, 999}},  // equal ratios: height rule, truncated
        {{3000, 7}, {1000, 1000}, 33, {990, 2}},      // sizes truncated
    };
    for (const Case& c : cases) {
        const ImagePrintLayout layout = LayoutImageForPrint(c.image, c.printable);
        EXPECT_EQ(layout.scalePercent, c.scale) << c.image.width() << "x" << c.image.height();
        EXPECT_EQ(layout.printedSize, c.printed) << c.image.width() << "x" << c.image.height();
    }
}

TEST_F(PrintingTest, PrintListPageHasItsTextsAndLeavesNoTemporaryFile) {
    ListEntry entry;
    entry.identifier = QUuid::createUuid();
    entry.toolType = tool::Length;
    // The label holds HTML-special characters and the micro sign, which must come out of the
    // printed page as plain characters.
    entry.label = QString::fromUtf8("A<B & \u00b5");
    entry.values = AllMissing();
    entry.values[slot::Length] = 12.5;
    TheMeasurementsList().addOrUpdate(entry);
    TheMeasurementsList().writeRow(entry.identifier, false);
    const QByteArray page = ListPageBytes(TheMeasurementsList(), TheSettings());

    const QString pdf = temporaryPath(QStringLiteral("list.pdf"));
    QString written;
    PagePrintHooks hooks;
    // Records the temporary page file and checks it exists while printing; once PrintHtmlPage
    // returns it must be gone.
    hooks.pageWritten = [&](const QString& path) {
        written = path;
        EXPECT_TRUE(QFile::exists(path));
    };
    // Stands in for the printer dialog: it sends output to the PDF file, and returning true
    // accepts.
    hooks.choosePrinter = [&](QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return true;
    };
    ASSERT_TRUE(PrintHtmlPage(page, hooks));
    EXPECT_TRUE(written.endsWith(QStringLiteral(".htm")));
    EXPECT_FALSE(QFile::exists(written));
    const std::optional<QByteArray> text = RunTool(QStringLiteral("pdftotext"), {pdf, "-"});
    ASSERT_TRUE(text);
    const QString shown = QString::fromUtf8(*text);
    for (const QString& expected :
         {QStringLiteral("Orvalis - Measurements list"), QStringLiteral("Measurements List File:"),
          // "&mu;" is the Greek letter mu, which looks like the micro sign.
          QStringLiteral("Measurement"), QString::fromUtf8("A<B & \u03bc"),
          QStringLiteral("12.500")})
        EXPECT_TRUE(shown.contains(expected)) << expected.toStdString() << " in\n"
                                              << shown.toStdString();
    EXPECT_FALSE(shown.contains(QStringLiteral("&amp;"))) << "escapes print as characters";

    // The page's left margin is 20 mm: the title starts there, not further left.
    const QImage raster = Rasterise(pdf, temporaryPath(QStringLiteral("list")));
    ASSERT_FALSE(raster.isNull());
    const QRect ink = PixelsWhere(raster, [](QRgb p) { return qGray(p) < 128; });
    ASSERT_FALSE(ink.isEmpty());
    // 20 mm is about 39.4 pixels; the darkest ink must begin at the page's margin on both axes.
    EXPECT_NEAR(ink.left(), ToRasterPixels(20), 3);
    EXPECT_NEAR(ink.top(), ToRasterPixels(20), 4);
}

TEST_F(PrintingTest, PrintLongListPageGoesOnOverPagesWithoutLosingRows) {
    // 160 rows are more than one A4 page holds, so the page must break without dropping rows.
    constexpr int RowCount = 160;
    for (int index = 0; index < RowCount; ++index) {
        ListEntry entry;
        entry.identifier = QUuid::createUuid();
        entry.toolType = tool::Length;
        entry.label = QStringLiteral("Row%1").arg(index);
        entry.values = AllMissing();
        TheMeasurementsList().addOrUpdate(entry);
        TheMeasurementsList().writeRow(entry.identifier, false);
    }
    const QString pdf = temporaryPath(QStringLiteral("long.pdf"));
    PagePrintHooks hooks;
    hooks.choosePrinter = [&](QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        printer.setPageSize(QPageSize(QPageSize::A4));
        return true;
    };
    ASSERT_TRUE(PrintHtmlPage(ListPageBytes(TheMeasurementsList(), TheSettings()), hooks));
    const std::optional<QByteArray> info = RunTool(QStringLiteral("pdfinfo"), {pdf});
    ASSERT_TRUE(info);
    int pages = 0;
    for (const QString& line : QString::fromUtf8(*info).split(QLatin1Char('\n')))
        if (line.startsWith(QStringLiteral("Pages:")))
            pages = line.mid(6).trimmed().toInt();
    EXPECT_GE(pages, 2);
    const std::optional<QByteArray> text = RunTool(QStringLiteral("pdftotext"), {pdf, "-"});
    ASSERT_TRUE(text);
    // Splitting on whitespace makes contains an exact word match, so "Row1" is not found inside
    // "Row10".
    const QStringList words =
        QString::fromUtf8(*text).split(QRegularExpression(QStringLiteral("\\s+")));
    for (int index = 0; index < RowCount; ++index)
        EXPECT_TRUE(words.contains(QStringLiteral("Row%1").arg(index))) << index;
}

TEST_F(PrintingTest, PrintPageFileIsDeletedWhenCancelledOrFailing) {
    const QByteArray page = StatisticsPageBytes(TheStatistics(), QString());
    struct Case {
        const char* what;
        bool accept;
        QString output;
    };
    // One case refuses in the printer dialog, the other accepts a printer whose file cannot be
    // created; both must return false, remove the written page file and leave no PDF.
    const Case cases[] = {
        {"cancelled in the dialog", false, temporaryPath(QStringLiteral("never.pdf"))},
        {"printer cannot be painted on", true,
         temporaryPath(QStringLiteral("no/such/folder/x.pdf"))},
    };
    for (const Case& c : cases) {
        QString written;
        PagePrintHooks hooks;
        hooks.pageWritten = [&](const QString& path) { written = path; };
        hooks.choosePrinter = [&](QPrinter& printer) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(c.output);
            return c.accept;
        };
        EXPECT_FALSE(PrintHtmlPage(page, hooks)) << c.what;
        // The page file must have been written before the failure, or the deletion check below
        // would prove nothing.
        ASSERT_FALSE(written.isEmpty()) << c.what;
        EXPECT_FALSE(QFile::exists(written)) << c.what;
        EXPECT_FALSE(QFile::exists(c.output)) << c.what;
    }
}

} // namespace
