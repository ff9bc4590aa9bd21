/*
 * Dialog that collects the calibrated x and y a clicked image point is to have. The fields start
 * from request.start. accept parses both fields and asks OriginXPuttingPointAt and
 * OriginYPuttingPointAt whether an origin can put imagePoint_ at those values with pixelsPerUnit_.
 * The dialog closes only when all four checks pass, and coordinates_ then holds the values the
 * hook reads.
 */
#include "measure/ui/set_coordinates_dialog.h"

#include "lists/cell_text.h"
#include "shell/help_topics.h"
#include "utilkit/utilkit.h"
#include "widgets/dialog_help.h"
#include "widgets/program_prompts.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <optional>

namespace {
// The text is trimmed, so surrounding spaces do not fail the parse; any failure gives nullopt.
std::optional<double> Number(const QLineEdit* field) {
    const QString text = field->text().trimmed();
    double value = 0;
    // QString::utf16 is zero-terminated, and char16_t has the size of its units, so StrToDouble
    // receives the whole text.
    if (!StrToDouble(reinterpret_cast<const char16_t*>(text.utf16()), &value))
        return std::nullopt;
    return value;
}

QLineEdit* CoordinateField(double value, const QString& name) {
    auto* field = new QLineEdit(ValueText(value, -1));
    field->setAccessibleName(name);
    return field;
}
} // namespace

SetCoordinatesDialog::SetCoordinatesDialog(const PointCoordinatesRequest& request, QWidget* parent)
    : QDialog(parent), imagePoint_(request.imagePoint), pixelsPerUnit_(request.pixelsPerUnit) {
    setWindowTitle(QStringLiteral("Set Coordinates"));
    SetDialogHelpTopic(this, help_topic::SetCoordinates);
    x_ = CoordinateField(request.start.x(), QStringLiteral("x-coordinate"));
    y_ = CoordinateField(request.start.y(), QStringLiteral("y-coordinate"));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("x:"), x_);
    form->addRow(QStringLiteral("y:"), y_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &SetCoordinatesDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &SetCoordinatesDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    // The x text starts selected, so typing replaces it at once.
    x_->setFocus();
    x_->selectAll();
}

void SetCoordinatesDialog::accept() {
    const std::optional<double> x = Number(x_);
    // Checks run in this order: x parses, y parses, x in range, y in range. The first failure
    // shows a balloon on its field and returns before QDialog::accept, so the dialog stays open
    // and coordinates_ is unchanged.
    if (!x) {
        ShowFieldAlert(x_, QString::fromUtf8(EnterXCoordinateText));
        return;
    }
    const std::optional<double> y = Number(y_);
    if (!y) {
        ShowFieldAlert(y_, QString::fromUtf8(EnterYCoordinateText));
        return;
    }
    // Only the success of these calls is used here; the origin they compute is not kept.
    if (!OriginXPuttingPointAt(imagePoint_.x(), pixelsPerUnit_, *x)) {
        ShowFieldAlert(x_, QString::fromUtf8(XCoordinateOutOfRangeText));
        return;
    }
    if (!OriginYPuttingPointAt(imagePoint_.y(), pixelsPerUnit_, *y)) {
        ShowFieldAlert(y_, QString::fromUtf8(YCoordinateOutOfRangeText));
        return;
    }
    // Set only after every check has passed.
    coordinates_ = QPointF(*x, *y);
    QDialog::accept();
}
