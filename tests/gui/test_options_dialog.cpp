/*
 * Exercises the Options dialog both directly and through the main window's Options command. OK
 * checks the calibration and zoom fields only while their check boxes are on, each check box
 * enables the fields that depend on it, and accepted choices land in the process settings. Those
 * choices survive SaveOptions and LoadOptions and show again in a new dialog. The options file
 * sits in the fixture's temporary config folder, so saving and loading leave the real options
 * alone.
 */
#include "test_main_window_support.h"

#include "shell/options_file.h"
#include "shell/ui/main_window.h"
#include "shell/ui/options_dialog.h"
#include "support/environment_locale.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace {

class OptionsDialogTest : public ProgramStateTest {};

// Fills the dialog as a user would and presses OK.
struct Entries {
    // The defaults give a dialog with both boxes off, no calibration value and zoom at 100. Brace
    // lists in the cases fill these fields in order.
    bool calibrationOn = false;
    const char* value = "";
    const char* unit = nullptr; // null: no unit chosen
    bool zoomOn = false;
    const char* zoom = "100";
};

// setText fills the fields without key events, so no typing limit applies here. A unit of null
// sets the index to -1, which leaves no unit chosen.
void Fill(OptionsDialog& dialog, const Entries& entries) {
    dialog.defaultCalibrationBox()->setChecked(entries.calibrationOn);
    dialog.defaultCalibrationValueField()->setText(QString::fromUtf8(entries.value));
    dialog.defaultUnitBox()->setCurrentIndex(
        entries.unit ? dialog.defaultUnitBox()->findText(QString::fromUtf8(entries.unit)) : -1);
    dialog.defaultZoomBox()->setChecked(entries.zoomOn);
    dialog.defaultZoomField()->setText(QString::fromUtf8(entries.zoom));
}

TEST_F(OptionsDialogTest, OkRefusesWrongFieldsWithTheirAlertsAndKeepsTheDialogOpen) {
    struct Case {
        const char* name;
        const char* locale;
        Entries entries;
        const char* alert; // null: the dialog closes
    };
    // Fields behind an unchecked box are ignored, whatever they hold. Zoom is accepted from 1 to
    // 2000 inclusive, so 2000 passes and 2001 is refused.
    const Case cases[] = {
        {"comma accepted in a comma locale",
         "de_DE.UTF-8",
         {true, "0,5", "millimeter (mm)"},
         nullptr},
        {"comma refused in a dot locale",
         "C.UTF-8",
         {true, "0,5", "millimeter (mm)"},
         "Enter a number."},
        {"not a number", "C.UTF-8", {true, "ten", "inch (in)"}, "Enter a number."},
        {"zero", "C.UTF-8", {true, "0", "inch (in)"}, "Value must be more than 0."},
        {"negative", "C.UTF-8", {true, "-3.5", "inch (in)"}, "Value must be more than 0."},
        {"no unit", "C.UTF-8", {true, "2.5", nullptr}, "Select unit.           "},
        {"calibration off ignores its fields", "C.UTF-8", {false, "abc", nullptr}, nullptr},
        {"zoom off ignores letters", "C.UTF-8", {false, "", nullptr, false, "abc"}, nullptr},
        {"zoom on refuses letters",
         "C.UTF-8",
         {false, "", nullptr, true, "abc"},
         "Enter default zoom (1 to 2000)."},
        {"zoom on refuses 2001",
         "C.UTF-8",
         {false, "", nullptr, true, "2001"},
         "Enter default zoom (1 to 2000)."},
        {"zoom on accepts 2000", "C.UTF-8", {false, "", nullptr, true, "2000"}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const EnvironmentLocale locale(c.locale);
        // Settings are reset for each case because an accepted case writes its choices into them.
        ResetProcessSettings();
        ClearFieldAlert();
        OptionsDialog dialog;
        dialog.show();
        Fill(dialog, c.entries);
        // accept() is called directly so that the dialog's own checks run. When they refuse, the
        // result stays at QDialog's initial Rejected.
        dialog.accept();
        if (c.alert) {
            EXPECT_EQ(LastFieldAlert(), QString::fromUtf8(c.alert));
            EXPECT_TRUE(dialog.isVisible());
            EXPECT_EQ(dialog.result(), QDialog::Rejected);
        } else {
            EXPECT_EQ(LastFieldAlert(), QString());
            EXPECT_FALSE(dialog.isVisible());
            EXPECT_EQ(dialog.result(), QDialog::Accepted);
        }
    }
}

TEST_F(OptionsDialogTest, ZoomOffKeepsTheOldPercentAndFieldsFollowTheirCheckBoxes) {
    TheSettings().defaultZoomPercent = 250;
    OptionsDialog dialog;
    // The field shows the stored 250 even though zoom is off, and stays disabled until its box is
    // checked.
    EXPECT_EQ(dialog.defaultZoomField()->text(), QStringLiteral("250"));
    EXPECT_FALSE(dialog.defaultZoomField()->isEnabled());
    EXPECT_FALSE(dialog.defaultCalibrationValueField()->isEnabled());
    EXPECT_FALSE(dialog.defaultUnitBox()->isEnabled());
    EXPECT_FALSE(dialog.barcodeAsFileNameBox()->isEnabled());
    // The barcode boxes form a chain: checking barcodes enables "as file name", which in turn
    // enables the folder field and its button.
    dialog.checkBarcodesBox()->setChecked(true);
    EXPECT_TRUE(dialog.barcodeAsFileNameBox()->isEnabled());
    EXPECT_FALSE(dialog.barcodeFolderField()->isEnabled());
    dialog.barcodeAsFileNameBox()->setChecked(true);
    EXPECT_TRUE(dialog.barcodeFolderField()->isEnabled());
    EXPECT_TRUE(dialog.modifyFolderButton()->isEnabled());

    // Letters in the disabled zoom field do not block OK and do not replace the stored 250.
    dialog.defaultZoomField()->setText(QStringLiteral("abc"));
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(TheSettings().defaultZoomPercent, 250);
    EXPECT_TRUE(TheSettings().checkNewImagesForBarcodes);
}

// What the dialog stores survives the options file and shows again.
TEST_F(OptionsDialogTest, ChoicesGoThroughTheOptionsFileAndBack) {
    const EnvironmentLocale locale("de_DE.UTF-8");
    {
        OptionsDialog dialog;
        Fill(dialog, {true, "2,5", "millimeter (mm)", true, "250"});
        // Index 2 of the info-box combo is stored as InfoBoxContent::LabelOnly. The check boxes
        // are found by their text, including the & of the shortcut.
        dialog.infoBoxIncludesBox()->setCurrentIndex(2);
        dialog.checkBoxWithText(QStringLiteral("Show &circle quadrants"))->setChecked(true);
        dialog.checkBoxWithText(QStringLiteral("Show &area centroid"))->setChecked(false);
        dialog.checkBoxWithText(QStringLiteral("&Invert image after scanning"))->setChecked(true);
        dialog.checkBoxWithText(QStringLiteral("&Do not ask to save unnamed measurements lists"))
            ->setChecked(true);
        dialog.checkBarcodesBox()->setChecked(true);
        dialog.barcodeAsFileNameBox()->setChecked(true);
        dialog.barcodeFolderField()->setText(QStringLiteral("/srv/barcodes"));
        dialog.accept();
        ASSERT_EQ(dialog.result(), QDialog::Accepted) << LastFieldAlert().toStdString();
    }
    // The settings are copied before the reset below wipes them.
    const Settings stored = TheSettings();
    EXPECT_DOUBLE_EQ(stored.defaultPixelsPerUnit, 2.5);
    EXPECT_EQ(stored.defaultUnitAbbreviation, QStringLiteral(" mm"));
    EXPECT_EQ(stored.infoBoxIncludes, InfoBoxContent::LabelOnly);
    EXPECT_FALSE(stored.askToSaveUnnamedLists);

    // The settings make a round trip through the options file in the temporary config folder, and
    // every choice is compared after loading.
    ASSERT_TRUE(SaveOptions());
    ResetProcessSettings();
    ASSERT_TRUE(LoadOptions());
    const Settings& loaded = TheSettings();
    EXPECT_TRUE(loaded.defaultCalibrationOn);
    EXPECT_DOUBLE_EQ(loaded.defaultPixelsPerUnit, 2.5);
    EXPECT_EQ(loaded.defaultUnitName, QStringLiteral("millimeter (mm)"));
    EXPECT_EQ(loaded.defaultUnitAbbreviation, QStringLiteral(" mm"));
    EXPECT_EQ(loaded.infoBoxIncludes, InfoBoxContent::LabelOnly);
    EXPECT_TRUE(loaded.showCircleQuadrants);
    EXPECT_FALSE(loaded.showAreaCentroid);
    EXPECT_TRUE(loaded.defaultZoomOn);
    EXPECT_EQ(loaded.defaultZoomPercent, 250);
    EXPECT_TRUE(loaded.invertAfterScanning);
    EXPECT_TRUE(loaded.barcodeAsFileName);
    EXPECT_EQ(loaded.barcodeDocumentFolder, QStringLiteral("/srv/barcodes"));
    EXPECT_FALSE(loaded.askToSaveUnnamedLists);

    OptionsDialog reopened;
    EXPECT_TRUE(reopened.defaultCalibrationBox()->isChecked());
    // The value stored as 2.5 shows as "2,5" again in the German locale.
    EXPECT_EQ(reopened.defaultCalibrationValueField()->text(), QStringLiteral("2,5"));
    EXPECT_EQ(reopened.defaultUnitBox()->currentText(), QStringLiteral("millimeter (mm)"));
    EXPECT_EQ(reopened.infoBoxIncludesBox()->currentIndex(), 2);
    EXPECT_EQ(reopened.defaultZoomField()->text(), QStringLiteral("250"));
    EXPECT_EQ(reopened.barcodeFolderField()->text(), QStringLiteral("/srv/barcodes"));
}

// After OK the main window applies a default calibration to a document that
// has no objects yet.
TEST_F(OptionsDialogTest, TheMainWindowAppliesTheDefaultCalibrationAfterOk) {
    MainWindow window;
    window.show();
    window.openCommandLine({QStringLiteral("orvalis"), SampleImage("ihc-micrograph.jpg")});
    ASSERT_TRUE(TheDocument().hasImage());
    // The Options command blocks in its modal dialog, so the answer is queued before runCommand.
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<OptionsDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        Fill(*dialog, {true, "4", "micrometer (µm)"});
        dialog->accept();
    });
    ASSERT_TRUE(window.runCommand(command::Options));
    EXPECT_DOUBLE_EQ(TheDocument().calibration.pixelsPerUnit, 4.0);
    EXPECT_EQ(TheDocument().calibration.unitName, QStringLiteral("micrometer (µm)"));
    // The abbreviation begins with a space, as the other stored abbreviations do.
    EXPECT_EQ(TheDocument().calibration.unitAbbreviation, QStringLiteral(" µm"));
    EXPECT_EQ(window.lastCommand(), command::Options);
}

} // namespace
