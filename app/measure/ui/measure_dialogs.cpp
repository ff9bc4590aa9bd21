/*
 * Installs the hooks through which the measuring code asks for the Unit, Set Coordinates and Set
 * intensity dialogs. Each hook runs its dialog modally and returns the dialog's value on OK, or
 * nullopt on Cancel.
 */
#include "measure/ui/measure_dialogs.h"

#include "measure/calibration_operations.h"
#include "measure/intensity_calibration.h"
#include "measure/ui/set_coordinates_dialog.h"
#include "measure/ui/set_intensity_dialog.h"
#include "measure/ui/unit_dialog.h"

#include <QApplication>
#include <QPointer>

namespace {
// A QPointer turns null once its widget is destroyed, so hooks that outlive the parent fall back
// to the active window.
QWidget* Owner(const QPointer<QWidget>& parent) {
    return parent ? parent.data() : QApplication::activeWindow();
}
} // namespace

void InstallMeasureDialogs(QWidget* parent) {
    // Each lambda captures this QPointer by value, so it can tell later whether the parent still
    // exists.
    const QPointer<QWidget> owner(parent);
    SetUnitDialogHook([owner](const UnitDialogRequest& request) {
        UnitDialog dialog(request, Owner(owner));
        // The dialog lives on the stack; its choice is read before it is destroyed.
        return dialog.exec() == QDialog::Accepted ? std::optional(dialog.choice()) : std::nullopt;
    });
    SetPointCoordinatesDialogHook([owner](const PointCoordinatesRequest& request) {
        SetCoordinatesDialog dialog(request, Owner(owner));
        return dialog.exec() == QDialog::Accepted ? std::optional(dialog.coordinates())
                                                  : std::nullopt;
    });
    SetIntensityDialogHook([owner](const IntensityDialogRequest& request) {
        SetIntensityDialog dialog(request, Owner(owner));
        return dialog.exec() == QDialog::Accepted ? std::optional(dialog.reference())
                                                  : std::nullopt;
    });
}
