// Printing: the measurements list and statistics pages, and the image with
// its objects on one page. The system print dialog is only one way to get a
// configured QPrinter; everything after it takes the printer as it is, so
// tests print to PDF files without any dialog.
#pragma once

#include <QByteArray>
#include <QMarginsF>
#include <QSize>
#include <QString>

#include <functional>

class QPrinter;
class QWidget;

// ---- HTML pages ------------------------------------------------------------

// Page margins in millimetres: 20 left, top and bottom, 10 right.
QMarginsF PageMarginsMillimetres();

// Renders a page file (UTF-16 little-endian, as lists/html_pages.h writes
// it) on the printer with the page margins and no header or footer. False
// when the file cannot be read or the printer cannot be painted on.
bool PrintPageFile(const QString& path, QPrinter& printer);

struct PagePrintHooks {
    // Configures the printer (the print dialog); false: cancelled.
    std::function<bool(QPrinter& printer)> choosePrinter;
    // Tests: called with the temporary page's path once it is written.
    std::function<void(const QString& path)> pageWritten;
};

// Writes the page bytes to a temporary ".htm" file, lets the hooks choose
// the printer, prints the page and deletes the file whatever happened. True
// when the page was printed.
bool PrintHtmlPage(const QByteArray& pageBytes, const PagePrintHooks& hooks);

// ---- the image -------------------------------------------------------------

// The print scale in percent for an image of w x h pixels on a printable
// area of W x H device pixels, and the printed size (truncated).
struct ImagePrintLayout {
    int scalePercent = 100;
    QSize printedSize;
};
ImagePrintLayout LayoutImageForPrint(QSize image, QSize printable);

// How printing the image ended.
enum class ImagePrintResult {
    Printed,
    NotStarted, // the print job could not begin: nothing is shown
    Cancelled,  // Cancel in the printing dialog: the job is aborted
    Failed,     // the page could not be finished: a message was shown
};

// Qt reports a failed page only as a failure: a full disk under a file
// output is told apart; everything else is a general error.
QString PrintFailureText(QPrinter& printer);

struct ImagePrintHooks {
    // Tests: called once the printing dialog is up and the main window
    // disabled, before the page is drawn.
    std::function<void(QWidget* printingDialog)> printingStarted;
};

// Prints the document's display image with its objects on one page of the
// configured printer: 25 mm margins, scaled to fit, the document named
// "Orvalis document". While it runs the main window is disabled and the
// modeless "Orvalis printing" dialog offers Cancel.
ImagePrintResult PrintImageOn(QPrinter& printer, QWidget* mainWindow,
                              const ImagePrintHooks& hooks = {});

// The Print Image command: the print dialog, starting from the settings
// chosen last in this run, then PrintImageOn.
void PrintImageCommand(QWidget* mainWindow);
