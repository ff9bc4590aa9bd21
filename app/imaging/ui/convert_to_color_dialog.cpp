/*
 * Provides a drop-down that shows each colour scheme as a painted strip instead of text, and the
 * Convert to Color dialog built on it. SchemeComboBox keeps a shift that both its closed face and
 * its popup entries pass to PaintSchemeSwatch. PaintSchemeSwatch renders SchemeSwatch at device
 * resolution. The dialog starts both controls from the command's current scheme and shift and
 * sends changes through a LivePreview that forwards only what differs. It keeps the combo's shift
 * in step with the slider and hands Reset, OK and Cancel to the command.
 */
#include "imaging/ui/convert_to_color_dialog.h"

#include "imaging/color_scheme_strip.h"
#include "shell/help_topics.h"
#include "widgets/dialog_help.h"

#include <QAbstractItemView>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStylePainter>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Entries are drawn as strips; no text.
class SchemeDelegate : public QStyledItemDelegate {
public:
    // Owned by the list: a combo box does not own its delegate.
    explicit SchemeDelegate(SchemeComboBox& box) : QStyledItemDelegate(&box), box_(box) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        // The entry background is the highlight colour when selected, the base colour otherwise.
        // The strip is inset 3 pixels left and right and 2 top and bottom.
        const bool current = option.state & QStyle::State_Selected;
        painter->fillRect(option.rect,
                          option.palette.color(current ? QPalette::Highlight : QPalette::Base));
        // The box's current shift is read on every paint, so open popup entries follow the slider.
        PaintSchemeSwatch(*painter, option.rect.adjusted(3, 2, -3, -2), index.row(), box_.shift());
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
        // The size is eight font heights wide and one font height plus 6 tall; with a 16-pixel
        // font, 128 x 22.
        return {option.fontMetrics.height() * 8, option.fontMetrics.height() + 6};
    }

private:
    const SchemeComboBox& box_;
};

} // namespace

void PaintSchemeSwatch(QPainter& painter, const QRect& target, int scheme, int shift) {
    if (target.isEmpty())
        return;
    // With no paint device the ratio is 1. A 100 x 20 target at ratio 2 gives a 200 x 40 swatch,
    // which setDevicePixelRatio draws back at 100 x 20 logical pixels.
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    QImage swatch =
        SchemeSwatch(scheme, shift, static_cast<int>(std::lround(target.width() * ratio)),
                     static_cast<int>(std::lround(target.height() * ratio)));
    // If SchemeSwatch returns a null image, nothing is drawn.
    if (swatch.isNull())
        return;
    swatch.setDevicePixelRatio(ratio);
    painter.drawImage(target.topLeft(), swatch);
}

SchemeComboBox::SchemeComboBox(QWidget* parent) : QComboBox(parent) {
    // Item index equals scheme number. The text stays empty, and the accessible name "Scheme 1",
    // "Scheme 2" and so on gives each entry a readable name.
    for (int scheme = 0; scheme < ColorSchemeCount; ++scheme) {
        addItem(QString());
        setItemData(scheme, QStringLiteral("Scheme %1").arg(scheme + 1), Qt::AccessibleTextRole);
    }
    setItemDelegate(new SchemeDelegate(*this));
    setMinimumContentsLength(16);
}

void SchemeComboBox::setShift(int shift) {
    // An unchanged shift skips both repaints.
    if (shift == shift_)
        return;
    shift_ = shift;
    update();
    // The popup is a separate view, so its viewport is repainted along with the closed box.
    view()->viewport()->update();
}

QRect SchemeComboBox::swatchRect() const {
    QStyleOptionComboBox option;
    initStyleOption(&option);
    return style()
        ->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this)
        .adjusted(1, 2, -1, -2);
}

void SchemeComboBox::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    // The text is cleared so the style draws only the frame and arrow; the swatch is painted over
    // the edit field.
    option.currentText.clear();
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    // An empty box has index -1 and gets no swatch.
    if (currentIndex() >= 0)
        PaintSchemeSwatch(painter, swatchRect(), currentIndex(), shift_);
}

ConvertToColorDialog::ConvertToColorDialog(ConvertToColorCommand& command, QWidget* parent)
    : QDialog(parent), command_(command) {
    setWindowTitle(QStringLiteral("Convert to Color"));
    scheme_ = new SchemeComboBox;
    // The controls are set before any connection exists, so setting them starts no preview.
    scheme_->setCurrentIndex(command_.scheme());
    scheme_->setShift(command_.shift());
    shift_ = new PreviewSlider(0, ColorSchemePositions, command_.shift());
    shift_->setMinimumWidth(256);

    // One control changes at a time; a preview waiting behind another may
    // find both changed and then computes twice, the newest values last.
    preview_ = std::make_unique<LivePreview>(std::vector<PreviewSlider*>{shift_}, [this] {
        // Only the setter whose control differs from the command is called, so a request finding
        // nothing changed does no work.
        if (scheme_->currentIndex() != command_.scheme())
            command_.setScheme(scheme_->currentIndex());
        if (shift_->value() != command_.shift())
            command_.setShift(shift_->value());
    });
    // The combo box is not among LivePreview's sliders, so its changes ask for a preview directly.
    connect(scheme_, &QComboBox::currentIndexChanged, this, [this] { preview_->request(); });
    connect(shift_, &QSlider::valueChanged, this, [this](int shift) {
        // The shift reaches the combo before the preview request, so the strips repaint without
        // waiting for the image.
        scheme_->setShift(shift);
        preview_->request();
    });

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Scheme:"), scheme_);
    form->addRow(QStringLiteral("Shift:"), shift_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    reset_ = buttons->addButton(QStringLiteral("&Reset"), QDialogButtonBox::ResetRole);
    connect(reset_, &QPushButton::clicked, this, &ConvertToColorDialog::reset);
    connect(buttons, &QDialogButtonBox::accepted, this, &ConvertToColorDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &ConvertToColorDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    SetDialogHelpTopic(this, help_topic::ConvertToColor);
}

void ConvertToColorDialog::reset() {
    // The command resets first, and the controls then read back its settings; the blockers stop
    // these updates from asking for another preview.
    command_.reset();
    const QSignalBlocker quietScheme(scheme_);
    const QSignalBlocker quietShift(shift_);
    scheme_->setCurrentIndex(command_.scheme());
    shift_->setValue(command_.shift());
    // Set by hand because the blocked slider does not run the handler that would set it.
    scheme_->setShift(command_.shift());
}

void ConvertToColorDialog::accept() {
    command_.accept();
    QDialog::accept();
}

void ConvertToColorDialog::reject() {
    command_.cancel();
    QDialog::reject();
}
