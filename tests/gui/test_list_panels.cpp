// The measurements-list and statistics panels driven as a user drives them:
// rows follow the objects of the image, header clicks sort, labels are edited
// in place, the selection is mirrored both ways, Copy fills the clipboard and
// the Columns dialog changes the columns of both panels.
#include "document/undo_command.h"
#include "lists/list_fixture.h"

#include "lists/cell_text.h"
#include "lists/ui/columns_dialog.h"
#include "lists/list_columns.h"
#include "lists/list_table_model.h"
#include "lists/ui/columns_dialog.h"
#include "lists/ui/measurements_list_panel.h"
#include "lists/ui/statistics_panel.h"
#include "measure/compute_measures.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTest>
#include <QToolTip>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <numeric>
#include <ostream>

// Readable failure messages.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace {

// Builds on ListTest. The static helpers here read a panel's cells and headers through its model
// and drive it with mouse clicks and keys.
class ListPanelTest : public ListTest {
protected:
    void SetUp() override {
        ListTest::SetUp();
        // The clipboard is shared between tests. Clearing it lets the Copy test tell an empty copy
        // from text left over.
        QGuiApplication::clipboard()->clear();
    }

    // Every cell text of a view, row by row.
    static std::vector<QStringList> Cells(const QAbstractItemView& view) {
        // Reads display text through the model rather than the painted view, so rows scrolled out
        // of sight are included too.
        const QAbstractItemModel* model = view.model();
        std::vector<QStringList> rows;
        for (int row = 0; row < model->rowCount(); ++row) {
            QStringList cells;
            for (int column = 0; column < model->columnCount(); ++column)
                cells << model->index(row, column).data().toString();
            rows.push_back(cells);
        }
        return rows;
    }
    static QStringList Headers(const QAbstractItemView& view) {
        QStringList headers;
        for (int column = 0; column < view.model()->columnCount(); ++column)
            headers << view.model()->headerData(column, Qt::Horizontal).toString();
        return headers;
    }
    static QStringList Column(const QAbstractItemView& view, int column) {
        QStringList texts;
        for (int row = 0; row < view.model()->rowCount(); ++row)
            texts << view.model()->index(row, column).data().toString();
        return texts;
    }
    // Sorted, so comparisons do not depend on the order in which the selection model reports the
    // rows.
    static std::vector<int> SelectedViewRows(const QAbstractItemView& view) {
        std::vector<int> rows;
        for (const QModelIndex& index : view.selectionModel()->selectedRows())
            rows.push_back(index.row());
        std::sort(rows.begin(), rows.end());
        return rows;
    }
    static void ClickHeader(QTableView& view, int section) {
        QHeaderView* header = view.horizontalHeader();
        // Clicks 4 pixels in from the section's left edge and 4 from the header's top.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(section) + 4, 4));
    }
    static void ClickRow(QTableView& view, int row, Qt::KeyboardModifiers modifiers = {}) {
        // Clicks the centre of the row's cell in column 1, so the row is selected without the
        // click landing on the label cell in column 0.
        QTest::mouseClick(view.viewport(), Qt::LeftButton, modifiers,
                          view.visualRect(view.model()->index(row, 1)).center());
    }
    // A length line of the given length along the x axis, at height y.
    static MeasureObject* DrawLength(double length, double y = 10) {
        // The line runs from (1, y) to (1 + length, y), so its measured length is exactly length.
        // Different y values keep several lines apart.
        return Draw(tool::Length, {{1, y}, {1 + length, y}});
    }
    // A fresh document and list for one case of a table, as SetUp makes them.
    static void StartCase() {
        // Each case of a table-driven test starts on an empty document and list, with the list
        // connected again to the new document.
        ResetProcessDocument();
        ResetProcessList();
        ConnectListToDocument();
    }
    static void Show(QWidget& widget) {
        // Waiting for exposure gives the widget real geometry, which visualRect and the header
        // positions used for clicks depend on.
        widget.resize(640, 260);
        widget.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
    }
    static QString Decimals(double value, int decimals) {
        // 5 with 3 decimals gives 5.000, the form the panels show values in.
        return QString::number(value, 'f', decimals);
    }
};

TEST_F(ListPanelTest, RowsFollowObjectsThroughAddEditDeleteAndUndo) {
    OpenImage();
    MeasurementsListPanel panel;
    Show(panel);
    ASSERT_EQ(Headers(panel), (QStringList{"Measurement", "Area", "Perimeter", "Length", "Angle",
                                           "Radius", "Unit"}));

    // A 3-4-5 line: the Length cell shows 5.000, and the unit cell reads " px" with a leading
    // space.
    MeasureObject* length = Draw(tool::Length, {{0, 0}, {3, 4}});
    const QUuid circleId = Draw(tool::Circle, {{20, 20}, {22, 20}})->guid;
    ASSERT_EQ(panel.model()->rowCount(), 2);
    EXPECT_EQ(Cells(panel)[0], (QStringList{"Length", "", "", "5.000", "", "", " px"}));

    // Hovering a row shows its info text.
    length->infoText = QStringLiteral("a note");
    // The note is passed to the list through ListObject before the tooltip is asked for.
    ListObject(*length);
    const QPoint at = panel.visualRect(panel.model()->index(0, 3)).center();
    // A ToolTip help event at the centre of the Length cell shows the row's info text. hideText
    // keeps the tooltip from carrying into later checks.
    QHelpEvent hover(QEvent::ToolTip, at, panel.viewport()->mapToGlobal(at));
    QApplication::sendEvent(panel.viewport(), &hover);
    EXPECT_EQ(QToolTip::text(), QStringLiteral("a note"));
    QToolTip::hideText();
    // A circle of radius 2: area 4 pi, perimeter 4 pi.
    EXPECT_EQ(Cells(panel)[1][0], QStringLiteral("Circle"));
    EXPECT_EQ(Cells(panel)[1][1], Decimals(4 * M_PI, 3));
    EXPECT_EQ(Cells(panel)[1][2], Decimals(4 * M_PI, 3));
    EXPECT_EQ(Cells(panel)[1][5], Decimals(2, 3));

    // An edit of the object rewrites its row in place.
    length->points[1] = QPointF(6, 8);
    // Moving the end to (6, 8) makes the length 10. The row is rewritten rather than a new one
    // added, so the count stays 2.
    RecomputeAll(true);
    ASSERT_EQ(panel.model()->rowCount(), 2);
    EXPECT_EQ(Cells(panel)[0][3], QStringLiteral("10.000"));

    // Delete in the list deletes the object, as one undo step.
    ClickRow(panel, 1);
    QTest::keyClick(&panel, Qt::Key_Delete);
    EXPECT_EQ(document().objects.size(), 1u);
    ASSERT_EQ(panel.model()->rowCount(), 1);
    EXPECT_EQ(Cells(panel)[0][0], QStringLiteral("Length"));

    // A single Undo brings the circle back at row 1 with its radius, so the delete was one undo
    // step.
    Undo();
    ASSERT_EQ(panel.model()->rowCount(), 2);
    EXPECT_EQ(list().rowOf(circleId), 1);
    EXPECT_EQ(Cells(panel)[1][5], Decimals(2, 3));
}

TEST_F(ListPanelTest, HeaderClicksSortWithMissingValuesLastAndAlternateDirection) {
    struct Row {
        const char* label;
        double area;
        double length;
    };
    // Two rows miss an Area value and two miss a Length value, so missing values are ordered in
    // both columns.
    const Row rows[] = {{"b", 3, 1}, {"c", MissingValue, 7}, {"a", 1, MissingValue},
                        {"d", 2, 4}, {"e", MissingValue, 2}, {"f", 2, MissingValue}};
    for (const Row& row : rows)
        AddEntries({Entry(tool::Area, QString::fromLatin1(row.label),
                          {{slot::Area, row.area}, {slot::Length, row.length}})});
    MeasurementsListPanel panel;
    Show(panel);

    // The oracle: a stable sort of the order shown before each click, missing
    // values counted as larger than every number.
    std::vector<Row> expected(std::begin(rows), std::end(rows));
    struct Click {
        const char* header;
        double Row::*field;
        bool ascending;
    };
    // The direction alternates whichever column is clicked.
    const Click clicks[] = {{"Area", &Row::area, true},
                            {"Length", &Row::length, false},
                            {"Length", &Row::length, true},
                            {"Area", &Row::area, false},
                            {"Measurement", nullptr, true}};
    for (const Click& click : clicks) {
        // Sections are found by header text, so the clicks do not depend on column positions.
        const int section = static_cast<int>(Headers(panel).indexOf(click.header));
        ASSERT_GE(section, 0) << click.header;
        ClickHeader(panel, section);
        std::stable_sort(expected.begin(), expected.end(), [&](const Row& x, const Row& y) {
            // The Measurement column compares labels without regard to case, through qstricmp.
            if (!click.field)
                return click.ascending ? qstricmp(x.label, y.label) < 0
                                       : qstricmp(x.label, y.label) > 0;
            // INFINITY stands in for a missing value. It sorts after every number when ascending
            // and before every number when descending.
            const double a = x.*click.field == MissingValue ? INFINITY : x.*click.field;
            const double b = y.*click.field == MissingValue ? INFINITY : y.*click.field;
            return click.ascending ? a < b : b < a;
        });
        QStringList labels;
        for (const Row& row : expected)
            labels << QString::fromLatin1(row.label);
        EXPECT_EQ(Column(panel, 0), labels)
            << click.header << (click.ascending ? " ascending" : " descending");
    }
}

TEST_F(ListPanelTest, LabelsAreEditedInPlaceAndRefusalsKeepTheOldLabel) {
    // 80 characters, more than the 63 a label keeps.
    const QString long80(80, QLatin1Char('x'));
    struct Case {
        const char* name;
        bool byF2; // else a double click on the label
        bool objectInImage;
        QString typed;
        QString expected;
    };
    // The cases cover double click and F2, an 80-character text cut to its first 63 characters,
    // and an empty text refused so the default label Length stays. The last is an entry with no
    // object in the image, whose label Elsewhere stays unchanged.
    const Case cases[] = {
        {"double click", false, true, QStringLiteral("Nucleus"), QStringLiteral("Nucleus")},
        {"F2", true, true, QStringLiteral("Cell 2"), QStringLiteral("Cell 2")},
        {"cut to 63 characters", true, true, long80, long80.left(63)},
        {"empty text refused", false, true, QString(), QStringLiteral("Length")},
        {"object not in the image", true, false, QStringLiteral("Moved"),
         QStringLiteral("Elsewhere")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartCase();
        OpenImage();
        MeasureObject* object = nullptr;
        // Without an object, the row comes from an entry added to the list alone.
        if (c.objectInImage)
            object = DrawLength(5);
        else
            AddEntries({Entry(tool::Length, QStringLiteral("Elsewhere"), {{slot::Length, 5}})});
        MeasurementsListPanel panel;
        Show(panel);
        panel.setFocus();
        ASSERT_EQ(panel.model()->rowCount(), 1);
        const QModelIndex label = panel.model()->index(0, 0);
        if (c.byF2) {
            ClickRow(panel, 0);
            QTest::keyClick(&panel, Qt::Key_F2);
        } else {
            // A click and then a double click on the label cell open the editor. F2 opens it on
            // the current row after a click.
            const QPoint at = panel.visualRect(label).center();
            QTest::mouseClick(panel.viewport(), Qt::LeftButton, {}, at);
            QTest::mouseDClick(panel.viewport(), Qt::LeftButton, {}, at);
        }
        // The editor is found as the focused widget, which must be a QLineEdit.
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_NE(editor, nullptr);
        editor->selectAll();
        // An empty text is entered as Delete over the selected old label.
        if (c.typed.isEmpty())
            QTest::keyClick(editor, Qt::Key_Delete);
        else
            QTest::keyClicks(editor, c.typed);
        QTest::keyClick(editor, Qt::Key_Return);
        // The delegate commits the edit from the event loop.
        QApplication::processEvents();
        // Once Return is handled, the editor has lost focus. The model cell, the list entry and,
        // when there is one, the object all carry the expected label.
        EXPECT_NE(QApplication::focusWidget(), editor);
        EXPECT_EQ(label.data().toString(), c.expected);
        EXPECT_EQ(list().entryAt(0)->label, c.expected);
        if (object) {
            EXPECT_EQ(object->label, c.expected);
        }
    }
}

TEST_F(ListPanelTest, SelectionIsMirroredBetweenRowsAndObjects) {
    OpenImage();
    std::vector<MeasureObject*> objects;
    // Lines of length 5, 10, 15 and 20 at heights 10, 15, 20 and 25. Rows 0 to 3 are expected in
    // this order.
    for (double length : {5.0, 10.0, 15.0, 20.0})
        objects.push_back(DrawLength(length, 5 + length));
    // Everything is deselected before the panel is built, so the first click starts from no
    // selection.
    SelectNone();
    MeasurementsListPanel panel;
    Show(panel);
    const auto selectedObjects = [&objects] {
        std::vector<int> selected;
        for (size_t i = 0; i < objects.size(); ++i)
            if (objects[i]->selected)
                selected.push_back(static_cast<int>(i));
        return selected;
    };

    // Rows to objects: a click, a shift click, a control click.
    ClickRow(panel, 1);
    EXPECT_EQ(selectedObjects(), (std::vector<int>{1}));
    // Shift extends the selection from row 1 to row 3. Control then toggles row 2 off, leaving
    // rows 1 and 3.
    ClickRow(panel, 3, Qt::ShiftModifier);
    EXPECT_EQ(selectedObjects(), (std::vector<int>{1, 2, 3}));
    ClickRow(panel, 2, Qt::ControlModifier);
    EXPECT_EQ(selectedObjects(), (std::vector<int>{1, 3}));
    EXPECT_EQ(panel.selectedRowCount(), 2);

    // Objects to rows.
    SelectNone();
    EXPECT_TRUE(SelectedViewRows(panel).empty());
    EXPECT_EQ(panel.selectedRowCount(), 0);
    SelectAll();
    EXPECT_EQ(SelectedViewRows(panel), (std::vector<int>{0, 1, 2, 3}));
    SelectNone();
    // Selecting one object and listing it again selects just its row.
    objects[2]->selected = true;
    ListObject(*objects[2]);
    EXPECT_EQ(SelectedViewRows(panel), (std::vector<int>{2}));

    // Select All in the view selects every row and object; Delete removes
    // the selected objects and their rows.
    QTest::keyClick(&panel, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(selectedObjects(), (std::vector<int>{0, 1, 2, 3}));
    // A plain click replaces the full selection with row 0, and Control adds row 2, so Delete
    // removes objects 0 and 2.
    ClickRow(panel, 0);
    ClickRow(panel, 2, Qt::ControlModifier);
    const QUuid kept1 = objects[1]->guid;
    const QUuid kept3 = objects[3]->guid;
    QTest::keyClick(&panel, Qt::Key_Delete);
    // Both helpers keep only objects 1 and 3, and they are expected to report them in opposite
    // orders.
    EXPECT_EQ(RowIdentifiers(), (std::vector<QUuid>{kept1, kept3}));
    EXPECT_EQ(ListedGuids(), (std::vector<QUuid>{kept3, kept1}));
    EXPECT_EQ(panel.model()->rowCount(), 2);
    EXPECT_TRUE(SelectedViewRows(panel).empty());
}

TEST_F(ListPanelTest, AnObjectSelectedInTheImageScrollsItsRowIntoView) {
    // A 64 x 200 image holds 40 lines at heights 2 to 158, four pixels apart. 40 rows overflow the
    // 260-pixel-high panel, so row 37 starts out of view.
    OpenImage(64, 200);
    std::vector<MeasureObject*> objects;
    for (int i = 0; i < 40; ++i)
        objects.push_back(DrawLength(10, 2 + 4 * i));
    SelectNone();
    MeasurementsListPanel panel;
    Show(panel);
    const auto visible = [&panel](int row) {
        return panel.viewport()->rect().contains(panel.visualRect(panel.model()->index(row, 0)));
    };
    ASSERT_TRUE(visible(0));
    ASSERT_FALSE(visible(37));
    // Selecting object 37 in the image and listing it again must scroll its row into the viewport
    // and make it the only selected row.
    objects[37]->selected = true;
    ListObject(*objects[37]);
    EXPECT_TRUE(visible(37));
    EXPECT_EQ(SelectedViewRows(panel), (std::vector<int>{37}));
}

TEST_F(ListPanelTest, CopyPutsTheSelectedRowsOfBothPanelsOnTheClipboard) {
    // Only the label and Length columns are shown, so each copied row has two fields.
    std::array<bool, ListColumnCount> columns{};
    columns[0] = true;
    columns[column::Length - column::First] = true;
    ApplyColumnChoices(columns);
    OpenImage();
    DrawLength(5)->label = QStringLiteral("first");
    DrawLength(2.5, 20);
    Draw(tool::Length, {{0, 0}, {3, 4}})->label = QStringLiteral("third");
    // The labels set above reach the list with the next measure.
    RecomputeAll(true);
    MeasurementsListPanel panel;
    StatisticsPanel statistics;
    Show(panel);

    // With no row selected, Ctrl+C leaves the clipboard as empty as SetUp made it.
    QTest::keyClick(&panel, Qt::Key_C, Qt::ControlModifier);
    EXPECT_TRUE(QGuiApplication::clipboard()->text().isEmpty()) << "nothing selected";
    ClickRow(panel, 0);
    ClickRow(panel, 2, Qt::ControlModifier);
    QTest::keyClick(&panel, Qt::Key_C, Qt::ControlModifier);
    // Copied rows are tab-separated and end in CRLF. They carry six decimals where the panel shows
    // three, and the unselected 2.5 row in the middle is left out.
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              QStringLiteral("first\t5.000000\r\nthird\t5.000000\r\n"));

    // Select all and copy in the statistics panel gives one row: Tool, Measure and n, then mean
    // and SD with four decimals, then min and max with three.
    Show(statistics);
    QTest::keyClick(&statistics, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(&statistics, Qt::Key_C, Qt::ControlModifier);
    // Lengths 5, 2.5 and 5: mean 12.5 / 3, SD sqrt(((5 - m)^2 * 2 + (2.5 - m)^2) / 2).
    const double mean = 12.5 / 3;
    // The mean 12.5 / 3 is about 4.1667. The squares are 0.8333^2 * 2 + 1.6667^2 = 4.1667; divided
    // by n - 1 = 2 they give an SD of about 1.4434.
    const double sd = std::sqrt((2 * (5 - mean) * (5 - mean) + (2.5 - mean) * (2.5 - mean)) / 2);
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              QStringLiteral("Length\tLength\t3\t%1\t%2\t2.500\t5.000\r\n")
                  .arg(Decimals(mean, 4), Decimals(sd, 4)));
}

TEST_F(ListPanelTest, StatisticsShowCountMeanDeviationAndRange) {
    struct Case {
        const char* name;
        std::vector<double> lengths;
    };
    // For {2, 4, 4} the mean is 10 / 3, the squares are 1.7778 + 0.4444 * 2 = 2.6667, and the SD
    // is sqrt(2.6667 / 2), about 1.1547. One value gives an empty SD, and three equal values give
    // 0.0000.
    const Case cases[] = {
        {"one value: no deviation", {5}},
        {"sample deviation over n - 1", {2, 4, 4}},
        {"equal values: deviation exactly zero", {3, 3, 3}},
        {"spread", {1.25, 7.5, 3, 12}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartCase();
        OpenImage();
        StatisticsPanel panel;
        // The panel exists before the lines are drawn, so it must pick up objects that arrive
        // later.
        for (size_t i = 0; i < c.lengths.size(); ++i)
            DrawLength(c.lengths[i], 5 + 3 * static_cast<double>(i));
        // The panel recomputes once the event loop is idle.
        EXPECT_EQ(panel.model()->rowCount(), 0);
        QApplication::processEvents();

        const double n = static_cast<double>(c.lengths.size());
        const double mean = std::accumulate(c.lengths.begin(), c.lengths.end(), 0.0) / n;
        double squares = 0;
        for (double value : c.lengths)
            squares += (value - mean) * (value - mean);
        const auto [low, high] = std::minmax_element(c.lengths.begin(), c.lengths.end());
        // SD is the sample deviation over n - 1. It is left empty for a single value, where n - 1
        // is zero.
        const QString sd =
            c.lengths.size() == 1 ? QString() : Decimals(std::sqrt(squares / (n - 1)), 4);
        ASSERT_EQ(Headers(panel),
                  (QStringList{"Tool", "Measure", "n", "Mean", "SD", "Min", "Max"}));
        ASSERT_EQ(panel.model()->rowCount(), 1);
        EXPECT_EQ(Cells(panel)[0],
                  (QStringList{"Length", "Length", QString::number(c.lengths.size()),
                               Decimals(mean, 4), sd, Decimals(*low, 3), Decimals(*high, 3)}));
    }
}

TEST_F(ListPanelTest, ColumnsDialogChangesTheColumnsOfBothPanels) {
    OpenImage();
    // Two markers, at x 10 and 30 and y 20 and 8. The list panel shows two rows whatever the
    // columns.
    Draw(tool::Marker1, {{10, 20}});
    Draw(tool::Marker1, {{30, 8}});
    MeasurementsListPanel panel;
    StatisticsPanel statistics;
    // Markers have only X and Y, both hidden: the type shows its count.
    ASSERT_EQ(Cells(statistics),
              (std::vector<QStringList>{{"Marker Style 1", "", "2", "", "", "", ""}}));

    struct Case {
        const char* name;
        std::vector<std::pair<MeasureColumn, bool>> boxes;
        QDialogButtonBox::StandardButton button;
        QStringList headers;
        int statisticsRows;
    };
    // Every checkbox the dialog offers, each set to unchecked.
    const std::vector<std::pair<MeasureColumn, bool>> allOff = [] {
        std::vector<std::pair<MeasureColumn, bool>> boxes;
        for (const ColumnChoice& choice : ColumnsDialogChoices())
            boxes.emplace_back(choice.column, false);
        return boxes;
    }();
    // The cases run in order and build on each other, since each new dialog starts from the
    // columns the previous case applied. So Cancel keeps X and Info, and the next case adds Y and
    // unchecks 6034 while X stays checked.
    const Case cases[] = {
        {"everything unchecked leaves the label", allOff, QDialogButtonBox::Ok, {"Measurement"}, 1},
        {"X and Info",
         {{column::X, true}, {6034, true}},
         QDialogButtonBox::Ok,
         {"Measurement", "X", "Info"},
         1},
        {"cancel changes nothing",
         {{column::Y, true}},
         QDialogButtonBox::Cancel,
         {"Measurement", "X", "Info"},
         1},
        {"X and Y",
         {{column::Y, true}, {6034, false}},
         QDialogButtonBox::Ok,
         {"Measurement", "X", "Y"},
         2},
        {"defaults",
         {},
         QDialogButtonBox::RestoreDefaults,
         {"Measurement", "Area", "Perimeter", "Length", "Angle", "Radius", "Unit"},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ColumnsDialog dialog(&panel);
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Columns"));
        // In every case the label box is checked and disabled, so no choice can hide the label
        // column.
        QCheckBox* label = dialog.columnBox(column::First);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(), QStringLiteral("&Measurement Label"));
        EXPECT_TRUE(label->isChecked());
        EXPECT_FALSE(label->isEnabled());
        // Disabled boxes are skipped, as a user could not change them.
        for (const auto& [column, on] : c.boxes)
            if (dialog.columnBox(column)->isEnabled())
                dialog.columnBox(column)->setChecked(on);
        auto* buttons = dialog.findChild<QDialogButtonBox*>();
        ASSERT_NE(buttons, nullptr);
        // Defaults is followed by OK, which applies the restored choices.
        if (c.button == QDialogButtonBox::RestoreDefaults) {
            EXPECT_EQ(buttons->button(c.button)->text(), QStringLiteral("&Defaults"));
            QTest::mouseClick(buttons->button(c.button), Qt::LeftButton);
            QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
        } else {
            QTest::mouseClick(buttons->button(c.button), Qt::LeftButton);
        }
        EXPECT_EQ(Headers(panel), c.headers);
        EXPECT_EQ(panel.model()->rowCount(), 2);
        // The statistics panel shows one row per shown marker measure: two once X and Y both show,
        // one with only X, and one count row when neither shows.
        EXPECT_EQ(statistics.model()->rowCount(), c.statisticsRows);
    }
    // Showing X and Y turned the count row into one row per measure.
    ApplyColumnChoices([] {
        std::array<bool, ListColumnCount> columns{};
        columns[0] = columns[column::X - column::First] = true;
        return columns;
    }());
    EXPECT_EQ(Cells(statistics),
              (std::vector<QStringList>{{"Marker Style 1", "X", "2", Decimals(20, 4),
                                         Decimals(std::sqrt(200.0), 4), "10.000", "30.000"}}));
}

TEST_F(ListPanelTest, ColumnWidthsComeFromTheSettingsAndGoBackToThem) {
    struct Case {
        MeasureColumn column;
        int stored;
        int shown;
    };
    // Stored widths of 0 and -4 are expected to show as 8, while a stored 1 shows as 1. Here only
    // the non-positive widths are replaced.
    const Case cases[] = {
        {column::First, 80, 80}, {column::Area, 95, 95}, {column::Length, 0, 8},
        {column::Angle, -4, 8},  {6033, 1, 1},
    };
    Settings& settings = TheSettings();
    for (const Case& c : cases)
        settings.listColumnWidths[static_cast<size_t>(c.column - column::First)] = c.stored;
    // In the statistics panel the stored 10 and 0 are expected to show as 20, and the other widths
    // are kept.
    settings.statisticsColumnWidths = {100, 10, 40, 0, 60, 61, 62};
    {
        MeasurementsListPanel panel;
        StatisticsPanel statistics;
        const QStringList headers = Headers(panel);
        for (const Case& c : cases) {
            const int section = static_cast<int>(headers.indexOf(MeasureColumnHeader(c.column)));
            ASSERT_GE(section, 0);
            EXPECT_EQ(panel.columnWidth(section), c.shown) << c.column;
        }
        const std::array<int, StatisticsColumnCount> shown{100, 20, 40, 20, 60, 61, 62};
        for (int section = 0; section < StatisticsColumnCount; ++section)
            EXPECT_EQ(statistics.columnWidth(section), shown[static_cast<size_t>(section)]);

        // Widths the user gives survive a column change and the panel.
        panel.setColumnWidth(static_cast<int>(headers.indexOf("Area")), 123);
        statistics.setColumnWidth(3, 77);
        std::array<bool, ListColumnCount> columns = settings.listColumnVisible;
        columns[column::Perimeter - column::First] = false;
        ASSERT_TRUE(ApplyColumnChoices(columns));
        EXPECT_EQ(panel.columnWidth(static_cast<int>(Headers(panel).indexOf("Area"))), 123);
    }
    // After both panels are destroyed, the settings hold the user widths 123 and 77. The Length
    // column has 8, the width it was shown with in place of the stored 0.
    EXPECT_EQ(settings.listColumnWidths[column::Area - column::First], 123);
    EXPECT_EQ(settings.listColumnWidths[column::Length - column::First], 8);
    EXPECT_EQ(settings.statisticsColumnWidths[3], 77);
}

// Out of the box every column shows its whole header and a typical figure,
// five integer digits with the column's decimals, in the panel's own font:
// the factory widths, made for a small bitmap font, cut "Measurement" to
// "leasurement" and "1250.125" to "1250.". The widths shown go into the
// settings, so that resizing one column later keeps the others.
TEST_F(ListPanelTest, FactoryWidthsFitTheHeadersAndTypicalFigures) {
    Settings& settings = TheSettings();
    settings.listColumnVisible.fill(true); // every column that can be shown
    // The factory list widths, copied before the panels can widen and store them.
    const std::array<int32_t, ListColumnCount> factoryList = settings.listColumnWidths;
    MeasurementsListPanel panel;
    StatisticsPanel statistics;
    Show(panel);
    Show(statistics);
    const auto list = static_cast<const MeasurementsListModel*>(panel.model());
    // The decimals a list column shows its values with, or -1 for text columns.
    const auto listDecimals = [list](int section) {
        const MeasureColumn column = list->columnAt(section);
        if (column == column::First || column == 6033 || column == 6034)
            return -1; // label, unit and info texts
        return column >= 6006 && column <= 6009 ? 4 : 3;
    };
    const auto statisticsDecimals = [](int section) {
        // Tool and Measure are text, n is a whole count, mean and SD have four decimals, and min
        // and max have three.
        constexpr int Decimals[StatisticsColumnCount] = {-1, -1, 0, 4, 4, 3, 3};
        return Decimals[section];
    };
    struct View {
        QTableView* view;
        std::function<int(int)> decimals;
    };
    for (const View& v : {View{&panel, listDecimals}, View{&statistics, statisticsDecimals}}) {
        QTableView& view = *v.view;
        const QFontMetrics metrics = view.fontMetrics();
        // The item delegate's text margins on both sides.
        const int margins =
            2 * (view.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &view) + 1);
        for (int section = 0; section < view.model()->columnCount(); ++section) {
            const QString header = view.model()->headerData(section, Qt::Horizontal).toString();
            SCOPED_TRACE(header.toStdString());
            // The header text must fit its section.
            EXPECT_GE(view.columnWidth(section), view.horizontalHeader()->sectionSizeHint(section));
            const int decimals = v.decimals(section);
            if (decimals >= 0) {
                // A five-digit figure with the column's decimals, plus the delegate's margins,
                // must fit the column.
                const QString figure = ValueText(12345.6789, decimals);
                EXPECT_GE(view.columnWidth(section), metrics.horizontalAdvance(figure) + margins)
                    << figure.toStdString();
            }
        }
    }
    // Never narrower than the factory's, and kept in the settings.
    for (int section = 0; section < panel.model()->columnCount(); ++section) {
        // Each section maps back to its column's slot in the settings arrays, which are indexed
        // from column::First.
        const size_t index = static_cast<size_t>(list->columnAt(section) - column::First);
        EXPECT_GE(panel.columnWidth(section), factoryList[index]);
        EXPECT_EQ(settings.listColumnWidths[index], panel.columnWidth(section));
    }
    for (int section = 0; section < StatisticsColumnCount; ++section)
        EXPECT_EQ(settings.statisticsColumnWidths[static_cast<size_t>(section)],
                  statistics.columnWidth(section));
}

TEST_F(ListPanelTest, FactoryStatisticsWidthsWidenOnceToShowTheFirstFigures) {
    // Lengths whose mean has four decimals and three integer digits, the
    // texts the factory's 60 pixels cut.
    const std::vector<double> lengths{101.25, 110.5, 108.4};
    struct Case {
        const char* name;
        std::array<int32_t, StatisticsColumnCount> stored;
        bool factory;
    };
    // The factory case takes the widths of a default-constructed Settings. The user case stores
    // widths that differ from the factory's and must be left exactly as set.
    const Case cases[] = {
        {"factory widths", Settings().statisticsColumnWidths, true},
        {"widths the user set", {81, 80, 40, 60, 60, 60, 60}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartCase();
        TheSettings().statisticsColumnWidths = c.stored;
        OpenImage(400, 200);
        StatisticsPanel panel;
        Show(panel);
        for (size_t i = 0; i < lengths.size(); ++i)
            DrawLength(lengths[i], 5 + 3 * static_cast<double>(i));
        // Lets the panel compute its one statistics row before the widths are measured.
        QApplication::processEvents();
        ASSERT_EQ(panel.model()->rowCount(), 1);
        const QFontMetrics metrics = panel.fontMetrics();
        for (int column = 0; column < StatisticsColumnCount; ++column) {
            const QString text = panel.model()->index(0, column).data().toString();
            // A text fits when its advance plus one average character width fits the column.
            const int whole = metrics.horizontalAdvance(text) + metrics.averageCharWidth();
            const int stored = c.stored[static_cast<size_t>(column)];
            // With factory widths, each column must reach both the text's need and its stored
            // width. The width reached is written back to the settings.
            if (c.factory) {
                EXPECT_GE(panel.columnWidth(column), std::max(whole, stored)) << text.toStdString();
                EXPECT_EQ(TheSettings().statisticsColumnWidths[static_cast<size_t>(column)],
                          panel.columnWidth(column));
            } else {
                EXPECT_EQ(panel.columnWidth(column), stored) << text.toStdString();
            }
        }
        if (c.factory) {
            // The grabbed panel is saved to the configured screenshot directory, which is created
            // first if it does not exist.
            ASSERT_TRUE(QDir().mkpath(QStringLiteral(ORVALIS_SCREENSHOT_DIR)));
            const QString path =
                QStringLiteral(ORVALIS_SCREENSHOT_DIR "/statistics-panel-first-figures.png");
            EXPECT_TRUE(panel.grab().save(path)) << path.toStdString();
        }

        // Only once: a width the user narrows afterwards stays through new
        // figures.
        panel.setColumnWidth(3, 30);
        DrawLength(2.5, 40);
        QApplication::processEvents();
        EXPECT_EQ(panel.columnWidth(3), 30);
    }
}

TEST_F(ListPanelTest, ScreenshotOfBothPanels) {
    OpenImage(200, 160);
    DrawLength(42.5, 10)->label = QStringLiteral("Scale bar");
    Draw(tool::Circle, {{60, 60}, {72, 60}});
    Draw(tool::Rectangle, {{100, 20}, {140, 70}});
    Draw(tool::Angle, {{20, 120}, {50, 120}, {40, 90}});
    Draw(tool::Circle, {{150, 120}, {158, 120}});
    // The label set on the first line reaches the list with this recompute.
    RecomputeAll(true);
    QWidget window;
    // Both panels sit side by side with stretch 3 to 2, and the window is then resized to 1000 x
    // 240.
    auto* layout = new QHBoxLayout(&window);
    auto* panel = new MeasurementsListPanel;
    auto* statistics = new StatisticsPanel;
    layout->addWidget(panel, 3);
    layout->addWidget(statistics, 2);
    Show(window);
    window.resize(1000, 240);
    // Rows 1 and 4 are selected, so the screenshot shows a selection with a gap in it.
    ClickRow(*panel, 1);
    ClickRow(*panel, 4, Qt::ControlModifier);
    EXPECT_EQ(panel->selectedRowCount(), 2);
    // AutoFit: no header or cell text is cut any more.
    for (QTableView* view :
         {static_cast<QTableView*>(panel), static_cast<QTableView*>(statistics)}) {
        // Column 0 is squeezed to 3 pixels first, so AutoFitTableColumns must widen it again.
        view->setColumnWidth(0, 3);
        AutoFitTableColumns(*view);
        const QFontMetrics metrics = view->fontMetrics();
        for (int column = 0; column < view->model()->columnCount(); ++column) {
            // Each column's cell texts and its header must fit, with one average character width
            // to spare.
            QStringList texts = Column(*view, column);
            texts << view->model()->headerData(column, Qt::Horizontal).toString();
            for (const QString& text : texts)
                EXPECT_GE(view->columnWidth(column),
                          metrics.horizontalAdvance(text) + metrics.averageCharWidth())
                    << text.toStdString();
        }
    }
    ASSERT_TRUE(QDir().mkpath(QStringLiteral(ORVALIS_SCREENSHOT_DIR)));
    const QString path = QStringLiteral(ORVALIS_SCREENSHOT_DIR "/list-and-statistics-panels.png");
    EXPECT_TRUE(window.grab().save(path)) << path.toStdString();
}

} // namespace
