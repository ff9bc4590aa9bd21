#include "shell/ui/printing.h"

#include "lists/html_pages.h"
#include "measure/object_drawing.h"
#include "model/document.h"
#include "widgets/program_prompts.h"
#include "widgets/theme_icons.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPageLayout>
#include <QPainter>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QStorageInfo>
#include <QTextDocument>
#include <QVBoxLayout>

#include <memory>

namespace {

// Pages are laid out at 96 pixels per inch (the style sheet sizes its fonts
// in pixels) and scaled onto the printer's page.
constexpr double PageLayoutDpi = 96.0;

constexpr double ImageMarginMillimetres = 25.0;

// The printer settings chosen last in this run; the next Print Image starts
// from them. Released with the application, while the print plugins are
// still loaded.
std::unique_ptr<QPrinter>& LastImagePrinterSlot() {
    static std::unique_ptr<QPrinter> printer;
    return printer;
}

QPrinter& LastImagePrinter() {
    std::unique_ptr<QPrinter>& printer = LastImagePrinterSlot();
    if (!printer) {
        printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        qAddPostRoutine([] { LastImagePrinterSlot().reset(); });
    }
    return *printer;
}

// The modeless dialog shown while the image prints. Cancel (or closing it
// some other way) sets the stop flag.
class PrintingDialog : public QDialog {
public:
    explicit PrintingDialog(QWidget* mainWindow) {
        setObjectName(QStringLiteral("printingDialog"));
        setWindowTitle(QStringLiteral("Orvalis printing"));
        setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
        const QIcon printIcon = ThemeIcon("document-print");
        setWindowIcon(printIcon.isNull() ? ProgramIcon() : printIcon);
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(new QLabel(QStringLiteral("Click Cancel to interrupt printing."), this));
        auto* buttons = new QHBoxLayout;
        buttons->addStretch();
        auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
        cancel->setObjectName(QStringLiteral("cancelButton"));
        buttons->addWidget(cancel);
        buttons->addStretch();
        layout->addLayout(buttons);
        connect(cancel, &QPushButton::clicked, this, [this] { stopped_ = true; });
        adjustSize();
        if (mainWindow)
            move(mainWindow->geometry().center() - rect().center());
    }
    bool stopped() const { return stopped_; }

protected:
    void reject() override { stopped_ = true; } // Escape: as Cancel

private:
    bool stopped_ = false;
};

// Lets the printing dialog react between drawing steps; true once the user
// has cancelled.
bool PrintingStopped(const PrintingDialog& dialog) {
    QApplication::processEvents();
    return dialog.stopped();
}

} // namespace

// ---- HTML pages ------------------------------------------------------------

QMarginsF PageMarginsMillimetres() {
    return QMarginsF(20, 20, 10, 20);
}

bool PrintPageFile(const QString& path, QPrinter& printer) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QString html = DecodePageBytes(file.readAll());
    file.close();

    printer.setFullPage(false);
    printer.setPageMargins(PageMarginsMillimetres(), QPageLayout::Millimeter);
    QPainter painter;
    if (!painter.begin(&printer))
        return false;

    // The page is laid out at 96 dpi on pages the size of the printer's
    // paint rectangle, then each page is scaled onto the printer: no header,
    // no footer, no page number.
    QTextDocument page;
    page.setDocumentMargin(0);
    page.setHtml(html);
    const double scaleX = printer.logicalDpiX() / PageLayoutDpi;
    const double scaleY = printer.logicalDpiY() / PageLayoutDpi;
    const QSizeF pageSize(printer.width() / scaleX, printer.height() / scaleY);
    page.setPageSize(pageSize);
    const int pageCount = page.pageCount();
    for (int index = 0; index < pageCount; ++index) {
        if (index > 0 && !printer.newPage())
            break;
        const QRectF shown(QPointF(0, index * pageSize.height()), pageSize);
        painter.save();
        painter.scale(scaleX, scaleY);
        painter.translate(0, -shown.top());
        painter.setClipRect(shown);
        QAbstractTextDocumentLayout::PaintContext context;
        context.clip = shown;
        page.documentLayout()->draw(&painter, context);
        painter.restore();
    }
    return painter.end() && printer.printerState() != QPrinter::Error;
}

bool PrintHtmlPage(const QByteArray& pageBytes, const PagePrintHooks& hooks) {
    const QString path = WritePageToTempFile(pageBytes);
    if (path.isEmpty())
        return false; // nothing printed, nothing said
    if (hooks.pageWritten)
        hooks.pageWritten(path);
    bool printed = false;
    {
        QPrinter printer(QPrinter::HighResolution);
        if (!hooks.choosePrinter || hooks.choosePrinter(printer))
            printed = PrintPageFile(path, printer);
    }
    QFile::remove(path);
    return printed;
}

// ---- the image -------------------------------------------------------------

ImagePrintLayout LayoutImageForPrint(QSize image, QSize printable) {
    ImagePrintLayout layout;
    const int64_t w = image.width();
    const int64_t h = image.height();
    const int64_t W = printable.width();
    const int64_t H = printable.height();
    if (w <= 0 || h <= 0 || W <= 0 || H <= 0) {
        layout.scalePercent = 0;
        return layout;
    }
    const int64_t scale = h * W < H * w ? W * 100 / w : H * 100 / h;
    layout.scalePercent = static_cast<int>(scale);
    layout.printedSize =
        QSize(static_cast<int>(w * scale / 100), static_cast<int>(h * scale / 100));
    return layout;
}

QString PrintFailureText(QPrinter& printer) {
    const QString output = printer.outputFileName();
    if (!output.isEmpty()) {
        const QStorageInfo storage(QFileInfo(output).absolutePath());
        if (storage.isValid() && storage.bytesAvailable() == 0)
            return QStringLiteral("Insufficient disk space.");
    }
    return QStringLiteral("General print error.");
}

ImagePrintResult PrintImageOn(QPrinter& printer, QWidget* mainWindow,
                              const ImagePrintHooks& hooks) {
    const Document& document = TheDocument();
    if (!document.hasImage())
        return ImagePrintResult::NotStarted;

    // The dialog is a window of its own so that disabling the main window
    // leaves its Cancel button working.
    auto dialog = std::make_unique<PrintingDialog>(mainWindow);
    dialog->show();
    if (mainWindow)
        mainWindow->setEnabled(false);
    const auto finish = [&] {
        if (mainWindow)
            mainWindow->setEnabled(true);
        dialog.reset();
    };

    printer.setDocName(QStringLiteral("Orvalis document"));
    printer.setFullPage(true);
    QPainter painter;
    if (!painter.begin(&printer)) {
        finish();
        return ImagePrintResult::NotStarted;
    }
    if (hooks.printingStarted)
        hooks.printingStarted(dialog.get());

    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The margin in device pixels from the paper's size in pixels and in
    // millimetres, as a printer's resolution and size report it.
    const QRect paper = printer.paperRect(QPrinter::DevicePixel).toRect();
    const QRectF paperMillimetres = printer.paperRect(QPrinter::Millimeter);
    const int marginX =
        static_cast<int>(ImageMarginMillimetres * paper.width() / paperMillimetres.width());
    const int marginY =
        static_cast<int>(ImageMarginMillimetres * paper.height() / paperMillimetres.height());
    const QSize printable(paper.width() - 2 * marginX, paper.height() - 2 * marginY);
    const QImage& image = document.displayImage.isNull() ? document.image : document.displayImage;
    const ImagePrintLayout layout = LayoutImageForPrint(image.size(), printable);

    bool stopped = PrintingStopped(*dialog);
    if (!stopped && !layout.printedSize.isEmpty()) {
        painter.translate(marginX, marginY);
        painter.drawImage(QRect(QPoint(0, 0), layout.printedSize), image);
        stopped = PrintingStopped(*dialog);
    }
    if (!stopped && !layout.printedSize.isEmpty()) {
        // The objects as the export drawing draws them, at the print scale;
        // the info-box font keeps its screen size on paper.
        DrawResources resources = ScreenDrawResources();
        const double screenDpi = QGuiApplication::primaryScreen()
                                     ? QGuiApplication::primaryScreen()->logicalDotsPerInchY()
                                     : PageLayoutDpi;
        const int dpiY = printer.logicalDpiY();
        resources.infoFont =
            InfoFontForHeight(static_cast<int>(12.0 * dpiY / (screenDpi > 0 ? screenDpi : 96)));
        resources.printScale = dpiY / PageLayoutDpi;
        const ViewMapping mapping{static_cast<double>(layout.scalePercent), 0, 0};
        painter.setClipRect(QRect(QPoint(0, 0), layout.printedSize));
        for (const MeasureObject& object : document.objects) {
            DrawObject(painter, object, DrawMode::Print, QPointF(), mapping, resources);
            if (PrintingStopped(*dialog)) {
                stopped = true;
                break;
            }
        }
    }

    ImagePrintResult result = ImagePrintResult::Printed;
    QString failure;
    if (stopped) {
        printer.abort();
        painter.end();
        result = ImagePrintResult::Cancelled;
    } else if (!painter.end() || printer.printerState() == QPrinter::Error) {
        result = ImagePrintResult::Failed;
        failure = PrintFailureText(printer);
    }
    finish();
    QApplication::restoreOverrideCursor();
    if (!failure.isEmpty())
        TheProgramPrompts().warning(failure);
    return result;
}

void PrintImageCommand(QWidget* mainWindow) {
    if (!TheDocument().hasImage())
        return;
    QPrinter& printer = LastImagePrinter();
    printer.setCopyCount(1);
    printer.setFromTo(1, 1);
    QPrintDialog dialog(&printer, mainWindow);
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    dialog.setMinMax(1, 1);
    if (dialog.exec() != QDialog::Accepted)
        return;
    if (mainWindow)
        mainWindow->repaint();
    PrintImageOn(printer, mainWindow);
}
