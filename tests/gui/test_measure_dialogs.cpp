// The Unit, Set Coordinates and Set intensity dialogs: what they show on
// opening, what OK accepts and refuses, and what their commands do with the
// answers when the dialogs are installed as the commands' hooks.
#include "test_main_window_support.h"

#include "measure/calibration_operations.h"
#include "measure/compute_measures.h"
#include "measure/intensity_calibration.h"
#include "measure/ui/measure_dialogs.h"
#include "measure/ui/set_coordinates_dialog.h"
#include "measure/ui/set_intensity_dialog.h"
#include "measure/ui/unit_dialog.h"
#include "model/document.h"
#include "support/environment_locale.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <span>

namespace {

// The fixture adds only the teardown: ParentWindow installs the measure dialogs as the commands'
// hooks, and all three hooks are set back to nullptr here, so no later test opens a dialog over a
// window that was local to an earlier test.
class MeasureDialogsTest : public ProgramStateTest {
protected:
    void TearDown() override {
        SetUnitDialogHook(nullptr);
        SetPointCoordinatesDialogHook(nullptr);
        SetIntensityDialogHook(nullptr);
        ProgramStateTest::TearDown();
    }

    // A document with a width x height image of one grey and no objects.
    static void UseGreyImage(int width, int height, int grey) {
        Document& document = TheDocument();
        document.image = QImage(width, height, QImage::Format_BGR888);
        document.image.fill(QColor(grey, grey, grey));
        // The display copy is taken from the filled image so that what is drawn and what is
        // measured hold the same grey.
        document.displayImage = document.image;
        document.width = width;
        document.height = height;
        // The origin goes to the image's bottom-left corner. For 400 x 300 and 4 pixels per unit,
        // the pixel (122, 80) reads X = (122 - 0) / 4 = 30.5 and Y = (300 - 80) / 4 = 55, which
        // the Set Coordinates test expects in its fields.
        document.origin = QPointF(0, height);
    }

    // The new object goes to the front of the document's objects, and its measures are computed at
    // once so infoBoxText and measure() have values before any command runs. The reference
    // returned is that front element, and tests read it again after a command has changed the
    // calibration.
    static MeasureObject& AddObject(ToolType type, std::vector<QPointF> points) {
        MeasureObject object;
        object.toolType = type;
        object.guid = QUuid::createUuid();
        object.points = std::move(points);
        TheDocument().objects.push_front(std::move(object));
        ComputeMeasures(TheDocument().objects.front());
        return TheDocument().objects.front();
    }
};

// Replaces the field's text by typing.
void Type(QLineEdit* field, const char* text) {
    // Typing through key events feeds the field as a user would, so its length limit applies. The
    // "typing stops at 16 characters" case relies on this.
    field->clear();
    QTest::keyClicks(field, QString::fromUtf8(text));
}

void Press(QDialog& dialog, QDialogButtonBox::StandardButton which) {
    // A failed ASSERT here returns only from Press, not from the calling test, so the test goes on
    // and reports its own expectations.
    auto* buttons = dialog.findChild<QDialogButtonBox*>();
    ASSERT_NE(buttons, nullptr);
    QTest::mouseClick(buttons->button(which), Qt::LeftButton);
}

// Runs `act` on the dialog of type D once it is open and modal. A dialog the
// action leaves open is cancelled, so a failing test never hangs.
template <typename D> void WhenOpen(std::function<void(D&)> act) {
    // The timer fires only once the event loop runs again, which is inside the modal dialog's
    // loop, because the command that opens the dialog blocks until it closes. So WhenOpen has to
    // be called before that command. `act` is captured by value because it outlives this call.
    QTimer::singleShot(0, [act] {
        // A modal widget of another type casts to null and counts as the dialog not having opened.
        auto* dialog = qobject_cast<D*>(QApplication::activeModalWidget());
        if (!dialog) {
            ADD_FAILURE() << "the dialog did not open";
            // Any other modal widget is closed so that the blocking command returns instead of
            // waiting forever.
            if (QWidget* other = QApplication::activeModalWidget())
                other->close();
            return;
        }
        act(*dialog);
        // Rejecting a dialog that the action left open lets the command's call return, and the
        // command then reports Cancel.
        if (dialog->isVisible())
            dialog->reject();
    });
}

// The parent the dialogs open over, away from the screen's centre.
class ParentWindow {
public:
    ParentWindow() {
        // The window gets a fixed geometry well off any screen centre, so a dialog centred on the
        // screen fails centres().
        window.setGeometry(40, 60, 900, 700);
        window.show();
        // With this call the commands' dialog hooks open the real dialogs over this window. The
        // fixture's TearDown clears those hooks again.
        InstallMeasureDialogs(&window);
    }
    // Whether the dialog's centre is the window's (within a pixel of rounding).
    bool centres(const QWidget& dialog) const {
        const QPoint offset = dialog.geometry().center() - window.geometry().center();
        // Integer halving can shift each centre by a pixel in each axis, so a Manhattan distance
        // of 2 still counts as centred. An offset of (1, 1) passes; (3, 0) fails.
        return offset.manhattanLength() <= 2;
    }
    QWidget window;
};

// --- Unit ------------------------------------------------------------------------

TEST_F(MeasureDialogsTest, UnitDialogStartsFromTheRequest) {
    struct Case {
        const char* name;
        const char* locale;
        double value;
        const char* unitName;
        const char* field;
        const char* unit; // the combo's text; empty: none chosen
    };
    // A value of zero or below leaves the field empty. The unit text is matched so that "MILLI"
    // selects millimeter and "m" selects meter, while a name with no match leaves the combo
    // without a choice. The third request field is the same unit-line length in pixels for every
    // case.
    const Case cases[] = {
        {"decimal value, name prefix in capitals", "C.UTF-8", 2.5, "MILLI", "2.5",
         "millimeter (mm)"},
        {"comma locale", "de_DE.UTF-8", 1234.0625, "inch (in)", "1234,0625", "inch (in)"},
        {"zero shows nothing", "C.UTF-8", 0, "units (u)", "", "units (u)"},
        {"negative shows nothing", "C.UTF-8", -4, "m", "", "meter (m)"},
        {"unknown unit chooses none", "C.UTF-8", 1, "pixels", "1", ""},
        {"a stored value longer than 16 characters is shown whole", "C.UTF-8", 1048576.0009765625,
         "meter (m)", "1048576.0009765625", "meter (m)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The locale lasts for one case only, so "1234,0625" comes from de_DE and the other cases
        // read with a dot.
        const EnvironmentLocale locale(c.locale);
        UnitDialog dialog(UnitDialogRequest{c.value, QString::fromUtf8(c.unitName), 100});
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Unit"));
        EXPECT_EQ(dialog.valueField()->text(), QString::fromUtf8(c.field));
        EXPECT_EQ(dialog.unitBox()->currentText(), QString::fromUtf8(c.unit));
        // The combo always lists the whole UnitList, whatever unit was requested.
        EXPECT_EQ(dialog.unitBox()->count(), static_cast<int>(UnitList().size()));
        EXPECT_FALSE(dialog.useAsDefaultBox()->isChecked());
        EXPECT_EQ(dialog.useAsDefaultBox()->text(),
                  QStringLiteral("Use this as the default calibration"));
    }
}

TEST_F(MeasureDialogsTest, UnitDialogOkChecksTheValueThenTheUnit) {
    enum class At { Nowhere, Value, Unit }; // where the alert points
    struct Case {
        const char* name;
        const char* locale;
        const char* typed;
        const char* unit;  // null: none chosen
        const char* alert; // null: the dialog closes with OK
        At at;
        double value;
    };
    // Alert texts are compared exactly, including the trailing spaces of "Select unit.". The
    // 16-character case types twenty digits, of which only "1234567890123456" reaches the field.
    // The last case shows that the value is checked before the unit.
    const Case cases[] = {
        {"ten millimetres", "C.UTF-8", "10", "millimeter (mm)", nullptr, At::Nowhere, 10},
        {"comma in a comma locale", "de_DE.UTF-8", "2,5", "inch (in)", nullptr, At::Nowhere, 2.5},
        {"spaces around the number", "C.UTF-8", " 7 ", "foot (ft)", nullptr, At::Nowhere, 7},
        {"typing stops at 16 characters", "C.UTF-8", "12345678901234567890", "meter (m)", nullptr,
         At::Nowhere, 1234567890123456},
        {"comma in a dot locale", "C.UTF-8", "2,5", "inch (in)", "Enter a number.", At::Value, 0},
        {"letters", "C.UTF-8", "ten", "inch (in)", "Enter a number.", At::Value, 0},
        {"empty", "C.UTF-8", "", "inch (in)", "Enter a number.", At::Value, 0},
        {"zero", "C.UTF-8", "0", "inch (in)", "Value must be more than 0.", At::Value, 0},
        {"negative", "C.UTF-8", "-3.5", "inch (in)", "Value must be more than 0.", At::Value, 0},
        {"no unit", "C.UTF-8", "12", nullptr, "Select unit.           ", At::Unit, 0},
        {"a wrong value is reported before a missing unit", "C.UTF-8", "x", nullptr,
         "Enter a number.", At::Value, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const EnvironmentLocale locale(c.locale);
        ClearFieldAlert();
        // Every case starts from a value of 1, no unit and a 250-pixel line. The typed text
        // replaces the 1.
        UnitDialog dialog(UnitDialogRequest{1, QString(), 250});
        dialog.show();
        Type(dialog.valueField(), c.typed);
        // An index of -1 leaves the combo with nothing chosen, which is the "no unit" case.
        dialog.unitBox()->setCurrentIndex(
            c.unit ? dialog.unitBox()->findText(QString::fromUtf8(c.unit)) : -1);
        Press(dialog, QDialogButtonBox::Ok);
        if (c.alert) {
            EXPECT_EQ(LastFieldAlert(), QString::fromUtf8(c.alert));
            EXPECT_TRUE(dialog.isVisible());
            // The cast gives both branches the common type QWidget*, since the unit box and the
            // value field are different widget types.
            const QWidget* field =
                c.at == At::Unit ? static_cast<QWidget*>(dialog.unitBox()) : dialog.valueField();
            // A refused OK moves the focus to the field that the alert names.
            EXPECT_EQ(dialog.focusWidget(), field);
        } else {
            EXPECT_EQ(LastFieldAlert(), QString());
            EXPECT_FALSE(dialog.isVisible());
            EXPECT_EQ(dialog.result(), QDialog::Accepted);
            EXPECT_EQ(dialog.choice().value, c.value);
            EXPECT_EQ(dialog.choice().unitName, QString::fromUtf8(c.unit));
        }
    }
}

// A value that leaves the line no positive finite pixels per unit is refused
// in the dialog: OK either calibrates or says why not.
TEST_F(MeasureDialogsTest, UnitDialogRefusesAValueThatLeavesNoPixelsPerUnit) {
    struct Case {
        const char* name;
        double pixelLength;
        const char* typed;
        const char* alert; // null: the dialog closes with OK
        double value;
    };
    // Pixels per unit is the line length divided by the value. 250 / 1e-300 = 2.5e302 is finite.
    // 250 / 1e-307 = 2.5e309 exceeds the largest double, and 250 / 1e-320 overflows too, so both
    // are "too small". 1e-20 / 1e305 = 1e-325 lies below the smallest positive double and becomes
    // 0, which is "too large". Zero is refused before any division.
    const Case cases[] = {
        {"1e-300: 2.5e302 pixels per unit", 250, "1e-300", nullptr, 1e-300},
        {"1e300: 2.5e-298 pixels per unit", 250, "1e300", nullptr, 1e300},
        {"nearly the largest double", 250, "1.7976931348e308", nullptr, 1.7976931348e308},
        {"1e-320 overflows", 250, "1e-320", "Value is too small for this unit line.", 0},
        {"1e-307 overflows", 250, "1e-307", "Value is too small for this unit line.", 0},
        {"a sub-pixel line as 1e305 units underflows", 1e-20, "1e305",
         "Value is too large for this unit line.", 0},
        {"zero is still zero", 1e-20, "0", "Value must be more than 0.", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearFieldAlert();
        UnitDialog dialog(UnitDialogRequest{1, QStringLiteral("meter (m)"), c.pixelLength});
        dialog.show();
        Type(dialog.valueField(), c.typed);
        Press(dialog, QDialogButtonBox::Ok);
        if (c.alert) {
            EXPECT_EQ(LastFieldAlert(), QString::fromUtf8(c.alert));
            EXPECT_TRUE(dialog.isVisible());
            EXPECT_EQ(dialog.focusWidget(), dialog.valueField());
        } else {
            EXPECT_EQ(LastFieldAlert(), QString());
            EXPECT_EQ(dialog.result(), QDialog::Accepted);
            EXPECT_EQ(dialog.choice().value, c.value);
        }
    }
}

// 1e-320 used to close the dialog and then count as Cancel, the new unit line
// kept without a word. Now the dialog says so and stays for another value.
TEST_F(MeasureDialogsTest, ATinyUnitValueIsRefusedInTheDialogNotLostAfterIt) {
    // The length object runs from (0, 0) to (0, 100), so it is 100 pixels long. The unit line is
    // 250 pixels long.
    UseGreyImage(400, 300, 90);
    MeasureObject& length = AddObject(tool::Length, {{0, 0}, {0, 100}});
    MeasureObject line;
    line.toolType = tool::Unit;
    line.points = {{50, 100}, {300, 100}};
    ParentWindow parent;
    QString alert;
    bool stayedOpen = false;
    // Both entries happen in one opening of the dialog: the refused 1e-300's predecessor leaves it
    // open, so the second OK is the one the command receives.
    WhenOpen<UnitDialog>([&](UnitDialog& dialog) {
        ClearFieldAlert();
        Type(dialog.valueField(), "1e-320");
        Press(dialog, QDialogButtonBox::Ok);
        alert = LastFieldAlert();
        stayedOpen = dialog.isVisible();
        Type(dialog.valueField(), "1e-300");
        Press(dialog, QDialogButtonBox::Ok);
    });
    // SetUnitFromLine blocks in the dialog and returns true only on OK.
    ASSERT_TRUE(SetUnitFromLine(line, false));
    EXPECT_EQ(alert, QStringLiteral("Value is too small for this unit line."));
    EXPECT_TRUE(stayedOpen);
    const Calibration& calibration = TheDocument().calibration;
    EXPECT_EQ(calibration.unitValue, 1e-300);
    EXPECT_EQ(calibration.pixelsPerUnit, 250 / 1e-300);
    // The length object held from before the command now reads in the new unit: 100 pixels / (250
    // / 1e-300) pixels per unit.
    EXPECT_EQ(length.measure(column::Length), 100 / (250 / 1e-300));
    EXPECT_EQ(TheSettings().lastUnitValue, 1e-300);
}

// A unit line of 250 pixels declared as 10 mm with the tick: 25 pixels per
// millimetre for this image and, from now on, for new images.
TEST_F(MeasureDialogsTest, UnitLineThroughTheDialogWithTheDefaultTick) {
    UseGreyImage(400, 300, 90);
    // A segment from (0, 0) to (60, 80) is 100 pixels long, and 100 / 25 pixels per millimetre
    // gives the 4.000 mm below.
    MeasureObject& length = AddObject(tool::Length, {{0, 0}, {60, 80}});
    MeasureObject line;
    line.toolType = tool::Unit;
    line.points = {{50, 100}, {300, 100}};
    ParentWindow parent;
    bool centred = false;
    WhenOpen<UnitDialog>([&](UnitDialog& dialog) {
        centred = parent.centres(dialog);
        // With fresh settings the dialog opens at 1 and "units (u)".
        EXPECT_EQ(dialog.valueField()->text(), QStringLiteral("1")); // the program's start
        EXPECT_EQ(dialog.unitBox()->currentText(), QStringLiteral("units (u)"));
        Type(dialog.valueField(), "10");
        dialog.unitBox()->setCurrentIndex(dialog.unitBox()->findText("millimeter (mm)"));
        // Ticking the box makes OK store the calibration as the default for new images as well,
        // which the settings checks below confirm.
        QTest::mouseClick(dialog.useAsDefaultBox(), Qt::LeftButton);
        Press(dialog, QDialogButtonBox::Ok);
    });
    ASSERT_TRUE(SetUnitFromLine(line, false));
    EXPECT_TRUE(centred);

    const Calibration& calibration = TheDocument().calibration;
    // 250 pixels / 10 mm gives 25 pixels per millimetre.
    EXPECT_EQ(calibration.pixelsPerUnit, 25);
    EXPECT_EQ(calibration.unitAbbreviation, QStringLiteral(" mm"));
    EXPECT_EQ(length.infoBoxText, QStringLiteral("Length: 4.000 mm"));
    const Settings& settings = TheSettings();
    EXPECT_TRUE(settings.defaultCalibrationOn);
    EXPECT_EQ(settings.defaultPixelsPerUnit, 25);
    EXPECT_EQ(settings.defaultUnitName, QStringLiteral("millimeter (mm)"));
    EXPECT_EQ(settings.defaultUnitAbbreviation, QStringLiteral(" mm"));

    // The next unit line's dialog starts from this answer.
    WhenOpen<UnitDialog>([](UnitDialog& dialog) {
        EXPECT_EQ(dialog.valueField()->text(), QStringLiteral("10"));
        EXPECT_EQ(dialog.unitBox()->currentText(), QStringLiteral("millimeter (mm)"));
        EXPECT_FALSE(dialog.useAsDefaultBox()->isChecked());
        Press(dialog, QDialogButtonBox::Cancel);
    });
    EXPECT_FALSE(SetUnitFromLine(line, false));
}

TEST_F(MeasureDialogsTest, CancellingTheUnitDialogChangesNothing) {
    UseGreyImage(400, 300, 90);
    // The calibration holds unitValue 2 and 8 pixels per unit, so the 80-pixel length reads 80 / 8
    // = 10.
    TheDocument().calibration =
        Calibration{2, 8, QStringLiteral("meter (m)"), QStringLiteral(" m")};
    MeasureObject& length = AddObject(tool::Length, {{0, 0}, {80, 0}});
    MeasureObject line;
    line.toolType = tool::Unit;
    line.points = {{0, 0}, {100, 0}};
    ParentWindow parent;
    // Typing 99 and ticking the default box before Cancel shows that nothing from an unconfirmed
    // dialog is kept.
    WhenOpen<UnitDialog>([](UnitDialog& dialog) {
        Type(dialog.valueField(), "99");
        QTest::mouseClick(dialog.useAsDefaultBox(), Qt::LeftButton);
        Press(dialog, QDialogButtonBox::Cancel);
    });
    EXPECT_FALSE(SetUnitFromLine(line, false));
    const Calibration& calibration = TheDocument().calibration;
    EXPECT_EQ(calibration.pixelsPerUnit, 8);
    EXPECT_EQ(calibration.unitValue, 2);
    EXPECT_EQ(calibration.unitName, QStringLiteral("meter (m)"));
    EXPECT_EQ(length.measure(column::Length), 10);
    EXPECT_FALSE(TheSettings().defaultCalibrationOn);
    // The last unit value stays at its start of 1 and does not become 99.
    EXPECT_EQ(TheSettings().lastUnitValue, 1.0);
}

// --- Set Coordinates -------------------------------------------------------------

struct CoordinatesCase {
    // A case gives either an alert, with atX naming the field that must hold the focus, or, when
    // alert is null, the coordinates that the dialog must return.
    const char* name;
    double pixelsPerUnit;
    const char* x;
    const char* y;
    const char* alert; // null: OK closes
    bool atX;
    QPointF result;
};

// Types each case's coordinates into the dialog and presses OK: either the
// alert at its field with the dialog still open, or the dialog accepted with
// the coordinates typed.
void ExpectCoordinatesOutcomes(std::span<const CoordinatesCase> cases) {
    for (const CoordinatesCase& c : cases) {
        SCOPED_TRACE(c.name);
        ClearFieldAlert();
        // The request is the same for every case and only pixels per unit changes. The typed text
        // replaces whatever the fields opened with.
        SetCoordinatesDialog dialog(
            PointCoordinatesRequest{QPointF(30, 55.25), {120, 80}, c.pixelsPerUnit});
        dialog.show();
        Type(dialog.xField(), c.x);
        Type(dialog.yField(), c.y);
        Press(dialog, QDialogButtonBox::Ok);
        if (c.alert) {
            EXPECT_EQ(LastFieldAlert(), QString::fromUtf8(c.alert));
            EXPECT_TRUE(dialog.isVisible());
            EXPECT_EQ(dialog.focusWidget(), c.atX ? dialog.xField() : dialog.yField());
        } else {
            EXPECT_EQ(LastFieldAlert(), QString());
            EXPECT_EQ(dialog.result(), QDialog::Accepted);
            EXPECT_EQ(dialog.coordinates(), c.result);
        }
    }
}

TEST_F(MeasureDialogsTest, SetCoordinatesDialogNeedsANumberInEachField) {
    // 1e999 lies beyond the range of a double, so it is refused as not a number. When both fields
    // are wrong, x is reported first.
    const CoordinatesCase cases[] = {
        {"numbers", 4, "1.5", "-2", nullptr, false, {1.5, -2}},
        {"zeros", 4, "0", "0", nullptr, false, {0, 0}},
        {"x not a number",
         4,
         "east",
         "2",
         "Enter the x-coordinate of the selected point.",
         true,
         {}},
        {"x empty", 4, "", "2", "Enter the x-coordinate of the selected point.", true, {}},
        {"y not a number",
         4,
         "2",
         "1e999",
         "Enter the y-coordinate of the selected point.",
         false,
         {}},
        {"both wrong: x first",
         4,
         "a",
         "b",
         "Enter the x-coordinate of the selected point.",
         true,
         {}},
    };
    ExpectCoordinatesOutcomes(cases);
}

// A coordinate whose origin would overflow the calibration is refused at its
// field; the origin is x - pixels per unit X and y + pixels per unit Y.
TEST_F(MeasureDialogsTest, SetCoordinatesDialogRefusesCoordinatesOutOfRange) {
    // At 4 pixels per unit, 4 x 1e308 exceeds the largest double, so 1e308 is out of range. At 1
    // pixel per unit it still fits. A missing number is reported before a range problem, even when
    // that range problem is in the other field.
    const CoordinatesCase cases[] = {
        {"x 1e308 at 4 pixels per unit",
         4,
         "1e308",
         "0",
         "The x-coordinate is out of range.",
         true,
         {}},
        {"y -1e308 at 4 pixels per unit",
         4,
         "0",
         "-1e308",
         "The y-coordinate is out of range.",
         false,
         {}},
        {"both out of range: x first",
         4,
         "-1e308",
         "1e308",
         "The x-coordinate is out of range.",
         true,
         {}},
        {"1e308 at 1 pixel per unit", 1, "1e308", "-1e308", nullptr, false, {1e308, -1e308}},
        {"1e-320 is a number like any other",
         4,
         "1e-320",
         "-1e-320",
         nullptr,
         false,
         {1e-320, -1e-320}},
        {"a missing number is reported first",
         4,
         "1e308",
         "",
         "Enter the y-coordinate of the selected point.",
         false,
         {}},
    };
    ExpectCoordinatesOutcomes(cases);
}

// Set Point Coordinates with 0, 0 makes the point the origin: a marker there
// reads X = 0 and Y = 0.
TEST_F(MeasureDialogsTest, SetPointCoordinatesThroughTheDialog) {
    // In the German locale the fields show a decimal comma: x = (122 - 0) / 4 = 30,5 and y = (300
    // - 80) / 4 = 55 for the grey image's bottom-left origin.
    const EnvironmentLocale locale("de_DE.UTF-8");
    UseGreyImage(400, 300, 90);
    TheDocument().calibration.pixelsPerUnit = 4;
    MeasureObject& marker = AddObject(tool::Marker1, {{122, 80}});
    ParentWindow parent;
    bool centred = false;
    WhenOpen<SetCoordinatesDialog>([&](SetCoordinatesDialog& dialog) {
        centred = parent.centres(dialog);
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Set Coordinates"));
        EXPECT_EQ(dialog.xField()->text(), QStringLiteral("30,5"));
        EXPECT_EQ(dialog.yField()->text(), QStringLiteral("55"));
        Type(dialog.xField(), "0");
        Type(dialog.yField(), "0");
        Press(dialog, QDialogButtonBox::Ok);
    });
    // The command takes the point in pixels and returns true only on OK.
    ASSERT_TRUE(SetPointCoordinatesCommand({122, 80}));
    EXPECT_TRUE(centred);
    EXPECT_EQ(TheDocument().origin, QPointF(122, 80));
    EXPECT_EQ(marker.measure(column::X), 0);
    EXPECT_EQ(marker.measure(column::Y), 0);

    // Cancel, after a refused entry, leaves the new origin.
    TheDocument().modified = false;
    WhenOpen<SetCoordinatesDialog>([](SetCoordinatesDialog& dialog) {
        Type(dialog.xField(), "zero");
        Press(dialog, QDialogButtonBox::Ok);
        EXPECT_TRUE(dialog.isVisible());
        Press(dialog, QDialogButtonBox::Cancel);
    });
    // Cancel still returns false after a refused OK, and the origin stays where the first block
    // put it.
    EXPECT_FALSE(SetPointCoordinatesCommand({10, 10}));
    EXPECT_EQ(TheDocument().origin, QPointF(122, 80));
    EXPECT_FALSE(TheDocument().modified);

    // 1e308 used to close the dialog and leave the origin without a word.
    QString alert;
    WhenOpen<SetCoordinatesDialog>([&alert](SetCoordinatesDialog& dialog) {
        ClearFieldAlert();
        Type(dialog.xField(), "1e308");
        Press(dialog, QDialogButtonBox::Ok);
        alert = LastFieldAlert();
        EXPECT_TRUE(dialog.isVisible());
        Type(dialog.xField(), "1e300");
        Press(dialog, QDialogButtonBox::Ok);
    });
    ASSERT_TRUE(SetPointCoordinatesCommand({122, 80}));
    EXPECT_EQ(alert, QStringLiteral("The x-coordinate is out of range."));
    // The y field opens at 0 because the point is already the origin, so y stays at 80 while x
    // becomes 122 - 4 x 1e300.
    EXPECT_EQ(TheDocument().origin, QPointF(122 - 4e300, 80));
    EXPECT_EQ(marker.measure(column::X), 1e300);
}

// --- Set intensity ---------------------------------------------------------------

TEST_F(MeasureDialogsTest, SetIntensityDialogShowsTheRawValueAndTheSuggestion) {
    struct Case {
        const char* locale;
        double raw;
        IntensityReference suggested;
        const char* field;
    };
    // The raw value is shown with five decimals, rounded (0.8123456 becomes 0.81235), in the
    // locale's number format, and negative values are shown as well.
    const Case cases[] = {
        {"C.UTF-8", 0.2, IntensityReference::Black, "0.20000"},
        {"C.UTF-8", 0.8123456, IntensityReference::White, "0.81235"},
        {"de_DE.UTF-8", 1.5, IntensityReference::White, "1,50000"},
        {"C.UTF-8", -0.25, IntensityReference::Black, "-0.25000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        const EnvironmentLocale locale(c.locale);
        SetIntensityDialog dialog(IntensityDialogRequest{c.raw, c.suggested});
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Set intensity (intensity calibration)"));
        EXPECT_EQ(dialog.currentIntensityField()->text(), QString::fromUtf8(c.field));
        EXPECT_TRUE(dialog.currentIntensityField()->isReadOnly());
        EXPECT_EQ(dialog.minimumButton()->text(), QStringLiteral("Minimum intensity (black = 0)"));
        EXPECT_EQ(dialog.maximumButton()->text(), QStringLiteral("Maximum intensity (white = 1)"));
        // The minimum button is checked exactly when black is suggested, and reference() reports
        // the same choice.
        EXPECT_EQ(dialog.minimumButton()->isChecked(), c.suggested == IntensityReference::Black);
        EXPECT_EQ(dialog.reference(), c.suggested);
    }
}

// Black on a 0.2 square and white on a 0.8 square, each through the dialog:
// the references read 0 and 1.
TEST_F(MeasureDialogsTest, SetAverageIntensityThroughTheDialog) {
    UseGreyImage(200, 100, 0);
    Document& document = TheDocument();
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x) {
            // Grey 51 is 51 / 255 = 0.2 and grey 204 is 0.8. Each rectangle below lies inside one
            // half, so each sees a single grey.
            const int grey = x < 100 ? 51 : 204;
            document.image.setPixelColor(x, y, QColor(grey, grey, grey));
        }
    // setPixelColor detaches the image from the copy that UseGreyImage shared with displayImage,
    // so the display copy has to be taken again.
    document.displayImage = document.image;
    MeasureObject& dark = AddObject(tool::Rectangle, {{10, 10}, {90, 10}, {90, 90}, {10, 90}});
    MeasureObject& light = AddObject(tool::Rectangle, {{110, 10}, {190, 10}, {190, 90}, {110, 90}});
    ParentWindow parent;

    // The command reads the selected object, which here is the dark square.
    dark.selected = true;
    bool centred = false;
    WhenOpen<SetIntensityDialog>([&](SetIntensityDialog& dialog) {
        centred = parent.centres(dialog);
        EXPECT_EQ(dialog.currentIntensityField()->text(), QStringLiteral("0.20000"));
        EXPECT_TRUE(dialog.minimumButton()->isChecked());
        Press(dialog, QDialogButtonBox::Ok);
    });
    ASSERT_TRUE(SetAverageIntensityCommand());
    EXPECT_TRUE(centred);

    // The user overrides the suggestion of a light object once, then takes it.
    dark.selected = false;
    light.selected = true;
    WhenOpen<SetIntensityDialog>([](SetIntensityDialog& dialog) {
        EXPECT_EQ(dialog.currentIntensityField()->text(), QStringLiteral("0.80000"));
        EXPECT_TRUE(dialog.maximumButton()->isChecked());
        // Clicking minimum overrides the white suggestion, but the Cancel that follows discards
        // the choice.
        QTest::mouseClick(dialog.minimumButton(), Qt::LeftButton);
        EXPECT_EQ(dialog.reference(), IntensityReference::Black);
        Press(dialog, QDialogButtonBox::Cancel);
    });
    EXPECT_FALSE(SetAverageIntensityCommand());
    // The black reference of 0.2 from the first run is kept, and white stays at its start of 1.
    EXPECT_NEAR(document.intensityCalibration.blackLevel, 0.2, 1e-12);
    EXPECT_EQ(document.intensityCalibration.whiteLevel, 1.0);

    // Pressing OK without touching the buttons takes the suggestion, which is white for the light
    // square.
    WhenOpen<SetIntensityDialog>(
        [](SetIntensityDialog& dialog) { Press(dialog, QDialogButtonBox::Ok); });
    ASSERT_TRUE(SetAverageIntensityCommand());
    EXPECT_NEAR(document.intensityCalibration.whiteLevel, 0.8, 1e-12);
    // With black at 0.2 and white at 0.8, the dark square's 0.2 reads 0 and the light square's 0.8
    // reads 1.
    EXPECT_NEAR(dark.measure(column::AvgIntensity), 0, 1e-12);
    EXPECT_NEAR(light.measure(column::AvgIntensity), 1, 1e-12);
}

} // namespace
