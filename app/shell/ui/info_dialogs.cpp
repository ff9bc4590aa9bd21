/*
 * Builds the Image Properties and About dialogs and supplies the program's window icon. The
 * properties dialog reads the current document once, in its constructor, and lays out read-only
 * fields through AddRow, naming each "pixels " or "units " plus its row label so that pixelText
 * and calibratedText can later find them by object name. Calibrated values are pixel values
 * divided by the pixels per unit, shown with five decimals. The icon comes from the desktop theme,
 * else the compiled-in resource, else ProgramIcon.
 */
#include "shell/ui/info_dialogs.h"

#include "model/document.h"
#include "shell/help_topics.h"
#include "utilkit/utilkit.h"
#include "widgets/dialog_help.h"
#include "widgets/theme_icons.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include <cmath>

namespace {
QString FiveDecimals(double value) {
    // The zeroed buffer keeps the text terminated; fromUtf16 reads up to the first zero.
    char16_t text[64] = {};
    DoubleToStr(text, 64, value, 5);
    return QString::fromUtf16(text);
}

QLineEdit* ReadOnlyField(const QString& text, const QString& name) {
    auto* field = new QLineEdit(text);
    field->setReadOnly(true);
    // The same name serves as object name and accessible name, for lookup and for screen readers.
    field->setObjectName(name);
    field->setAccessibleName(name);
    return field;
}

// One row: label, pixels, "px", calibrated value, unit. An empty pixel text
// leaves the pixel columns empty.
void AddRow(QGridLayout* grid, int row, const QString& label, const QString& pixels,
            double calibrated, const QString& unit) {
    auto* caption = new QLabel(label);
    grid->addWidget(caption, row, 0);
    // The test is isNull, so only a default-constructed QString leaves out the pixel columns; an
    // empty but non-null text still gets a field.
    if (!pixels.isNull()) {
        QLineEdit* field = ReadOnlyField(pixels, QStringLiteral("pixels ") + label);
        caption->setBuddy(field);
        grid->addWidget(field, row, 1);
        grid->addWidget(new QLabel(QStringLiteral("px")), row, 2);
    }
    QLineEdit* value = ReadOnlyField(FiveDecimals(calibrated), QStringLiteral("units ") + label);
    // Without a pixel field, the label's shortcut moves focus to the calibrated field.
    if (pixels.isNull())
        caption->setBuddy(value);
    grid->addWidget(value, row, 3);
    grid->addWidget(new QLabel(unit.trimmed()), row, 4);
}
} // namespace

ImagePropertiesDialog::ImagePropertiesDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Image properties"));
    const Document& document = TheDocument();
    // A pixels-per-unit of zero or less counts as 1, so calibrated values equal pixel values
    // instead of dividing by zero. At 2.5, a width of 800 shows 320.00000.
    const double ppu =
        document.calibration.pixelsPerUnit > 0 ? document.calibration.pixelsPerUnit : 1.0;
    const QString& unit = document.calibration.unitAbbreviation;

    auto* sizeGroup = new QGroupBox(QStringLiteral("Image size"));
    auto* sizeGrid = new QGridLayout(sizeGroup);
    AddRow(sizeGrid, 0, QStringLiteral("&Width:"), QString::number(document.width),
           document.width / ppu, unit);
    AddRow(sizeGrid, 1, QStringLiteral("&Height:"), QString::number(document.height),
           document.height / ppu, unit);
    // "&&" shows a literal ampersand with no shortcut; at 2.5 px per unit the row shows 0.40000.
    AddRow(sizeGrid, 2, QStringLiteral("Pixel width && height:"), QString(), 1.0 / ppu, unit);

    auto* originGroup = new QGroupBox(QStringLiteral("Origin"));
    auto* originGrid = new QGridLayout(originGroup);
    const double originX = document.origin.x();
    // Y counts up from the bottom edge: origin y 100 in a 600-pixel-high image gives 500.
    const double originY = document.height - document.origin.y();
    // The pixel column truncates toward zero (12.7 shows 12), while the calibrated column keeps
    // the fraction.
    AddRow(originGrid, 0, QStringLiteral("X:"), QString::number(std::trunc(originX), 'f', 0),
           originX / ppu, unit);
    AddRow(originGrid, 1, QStringLiteral("Y:"), QString::number(std::trunc(originY), 'f', 0),
           originY / ppu, unit);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    // The Close button emits rejected, so closing maps to reject.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(sizeGroup);
    layout->addWidget(originGroup);
    layout->addWidget(buttons);
}

QString ImagePropertiesDialog::pixelText(const QString& label) const {
    // An absent row gives a null string, for example pixelText("Pixel width && height:"), whose
    // row has no pixel field.
    const auto* field = findChild<QLineEdit*>(QStringLiteral("pixels ") + label);
    return field ? field->text() : QString();
}

QString ImagePropertiesDialog::calibratedText(const QString& label) const {
    const auto* field = findChild<QLineEdit*>(QStringLiteral("units ") + label);
    return field ? field->text() : QString();
}

QIcon ProgramWindowIcon() {
    // The resources live in a static library whose initialiser nothing
    // refers to, so the linker would leave them out without this call.
    static const bool registered = [] {
        Q_INIT_RESOURCE(orvalis);
        return true;
    }();
    Q_UNUSED(registered);
    QIcon icon = QIcon::fromTheme(QStringLiteral("orvalis"));
    if (icon.isNull())
        icon = QIcon(QStringLiteral(":/icons/orvalis.svg"));
    // An icon that cannot render a 32x32 pixmap, as with an SVG that no image plugin reads, falls
    // back to ProgramIcon.
    return icon.pixmap(32, 32).isNull() ? ProgramIcon() : icon;
}

AboutDialog::AboutDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("About Orvalis"));
    SetDialogHelpTopic(this, help_topic::About);
    auto* icon = new QLabel;
    const QIcon programIcon = ProgramWindowIcon();
    // The icon is drawn at twice the style's message-box icon size.
    const int size = style()->pixelMetric(QStyle::PM_MessageBoxIconSize) * 2;
    icon->setPixmap(programIcon.pixmap(size, size));
    auto* version = new QLabel(QStringLiteral("Orvalis Version %1").arg(ProgramVersionWord));
    QFont bold = version->font();
    bold.setBold(true);
    version->setFont(bold);
    auto* link = new QLabel(QStringLiteral("<a href=\"%1\">%1</a>").arg(ProgramWebAddress));
    // Clicking the link opens it in the desktop's browser instead of emitting a signal.
    link->setOpenExternalLinks(true);
    link->setTextInteractionFlags(Qt::TextBrowserInteraction);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* text = new QVBoxLayout;
    text->addWidget(version);
    text->addWidget(link);
    auto* row = new QHBoxLayout;
    row->addWidget(icon, 0, Qt::AlignTop);
    row->addLayout(text, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(buttons);
}
