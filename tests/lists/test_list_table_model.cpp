// The item models the panels show: what they say about the list and the
// statistics, and that they announce every change as a view needs it
// (before and after, with counts that match at each step).
#include "list_fixture.h"

#include "lists/list_columns.h"
#include "lists/list_table_model.h"

#include <gtest/gtest.h>

namespace {

using ListModel = ListTest;

// Records the model's signals with the row count seen at each.
struct ModelLog {
    // Each entry reads "name first rows=N", where N is rowCount at the moment the signal fires. An
    // about-to signal therefore shows the count before the change, and the matching finished
    // signal shows the count after it.
    std::vector<QString> events;
    explicit ModelLog(QAbstractItemModel& model) {
        // first defaults to -1 for the reset signals, which carry no row.
        auto log = [this, &model](const char* name, int first = -1) {
            events.push_back(
                QStringLiteral("%1 %2 rows=%3").arg(name).arg(first).arg(model.rowCount()));
        };
        QObject::connect(
            &model, &QAbstractItemModel::rowsAboutToBeInserted,
            [log](const QModelIndex&, int first, int) { log("aboutToInsert", first); });
        QObject::connect(&model, &QAbstractItemModel::rowsInserted,
                         [log](const QModelIndex&, int first, int) { log("inserted", first); });
        QObject::connect(
            &model, &QAbstractItemModel::rowsAboutToBeRemoved,
            [log](const QModelIndex&, int first, int) { log("aboutToRemove", first); });
        QObject::connect(&model, &QAbstractItemModel::rowsRemoved,
                         [log](const QModelIndex&, int first, int) { log("removed", first); });
        QObject::connect(&model, &QAbstractItemModel::modelAboutToBeReset,
                         [log] { log("aboutToReset"); });
        QObject::connect(&model, &QAbstractItemModel::modelReset, [log] { log("reset"); });
        // Only the top-left row of a changed range is recorded.
        QObject::connect(
            &model, &QAbstractItemModel::dataChanged,
            [log](const QModelIndex& from, const QModelIndex&) { log("changed", from.row()); });
    }
};

// The list model must show objects as they are measured, write label edits through to the object,
// and report inserts, removals, sorting and column changes with correctly paired signals.
TEST_F(ListModel, ShowsTheListAndAnnouncesEveryChange) {
    MeasurementsListModel model;
    ModelLog log(model);
    OpenImage();
    // A line from (0,0) to (3,4) measures 5 px. It shows as "5.000" in column 3, with the unit "
    // px" in column 6.
    MeasureObject* length = Draw(tool::Length, {{0, 0}, {3, 4}});
    MeasureObject* circle = Draw(tool::Circle, {{20, 20}, {22, 20}});
    const QUuid circleId = circle->guid;
    length->infoText = QStringLiteral("a note");
    ListObject(*length);

    ASSERT_EQ(model.rowCount(), 2);
    // Seven columns: the default visible set of Measurement, Area, Perimeter, Length, Angle,
    // Radius and Unit.
    ASSERT_EQ(model.columnCount(), 7);
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Measurement"));
    EXPECT_EQ(model.headerData(3, Qt::Horizontal).toString(), QStringLiteral("Length"));
    EXPECT_EQ(model.data(model.index(0, 0)).toString(), QStringLiteral("Length"));
    EXPECT_EQ(model.data(model.index(0, 3)).toString(), QStringLiteral("5.000"));
    EXPECT_EQ(model.data(model.index(0, 6)).toString(), QStringLiteral(" px"));
    // The object's infoText becomes the tooltip of its row. A row without a note gives an invalid
    // QVariant, not an empty string.
    EXPECT_EQ(model.data(model.index(0, 0), Qt::ToolTipRole).toString(), QStringLiteral("a note"));
    EXPECT_FALSE(model.data(model.index(1, 0), Qt::ToolTipRole).isValid());
    // The label cell is editable, while a value cell such as Length is not.
    EXPECT_TRUE(model.flags(model.index(0, 0)) & Qt::ItemIsEditable);
    EXPECT_FALSE(model.flags(model.index(0, 3)) & Qt::ItemIsEditable);

    // Editing the label cell sets the object's label, and the model reads it back from there.
    ASSERT_TRUE(model.setData(model.index(1, 0), QStringLiteral("Nucleus")));
    EXPECT_EQ(circle->label, QStringLiteral("Nucleus"));
    EXPECT_EQ(model.data(model.index(1, 0)).toString(), QStringLiteral("Nucleus"));

    // Deleting the object also removes its row and its list entry by identifier.
    UnlinkAndDelete(circle);
    EXPECT_EQ(model.rowCount(), 1);
    EXPECT_EQ(list().find(circleId), nullptr);
    // Measuring writes a row more than once (finalising, then the info box);
    // what matters is the order and the counts of the structural changes.
    std::vector<QString> structural;
    // dataChanged events are dropped before comparing, since their number depends on how often a
    // row is rewritten.
    for (const QString& event : log.events)
        if (!event.startsWith(QStringLiteral("changed")))
            structural.push_back(event);
    // Two inserts, at row 0 (0 to 1 rows) and row 1 (1 to 2), then the circle's row 1 removed (2
    // to 1). Each about-to signal sees the old count.
    EXPECT_EQ(structural, (std::vector<QString>{"aboutToInsert 0 rows=0", "inserted 0 rows=1",
                                                "aboutToInsert 1 rows=1", "inserted 1 rows=2",
                                                "aboutToRemove 1 rows=2", "removed 1 rows=1"}));

    // A header click sorts; a column change resets with the new columns.
    log.events.clear();
    // Sorting is announced as one reset pair with the row count unchanged, not as row moves.
    model.sortByHeader(3);
    EXPECT_EQ(log.events, (std::vector<QString>{"aboutToReset -1 rows=1", "reset -1 rows=1"}));
    // All choices off still keeps the label column, so the model ends up with one column.
    std::array<bool, ListColumnCount> labelOnly{};
    ApplyColumnChoices(labelOnly);
    EXPECT_EQ(model.columnCount(), 1);
}

// The statistics model lays out one row per tool and measure with seven columns. Text columns
// align left and figures align right. An unchanged set of rows is updated through dataChanged
// rather than a reset.
TEST_F(ListModel, StatisticsModelShowsTheRowsAndTheirAlignment) {
    StatisticsModel model;
    ModelLog log(model);
    AddEntries({Entry(tool::Length, QStringLiteral("L"), {{slot::Length, 2}}),
                Entry(tool::Length, QStringLiteral("L"), {{slot::Length, 4}})});
    RecomputeStatistics();
    ASSERT_EQ(model.rowCount(), 1);
    ASSERT_EQ(model.columnCount(), 7);
    const QStringList headers = {"Tool", "Measure", "n", "Mean", "SD", "Min", "Max"};
    // Lengths 2 and 4 give mean 3 and sample SD sqrt((1+1)/1) = 1.4142. Mean and SD use four
    // decimals; min and max use three.
    const QStringList cells = {"Length", "Length", "2", "3.0000", "1.4142", "2.000", "4.000"};
    for (int column = 0; column < 7; ++column) {
        EXPECT_EQ(model.headerData(column, Qt::Horizontal).toString(), headers[column]);
        EXPECT_EQ(model.data(model.index(0, column)).toString(), cells[column]);
        const auto alignment =
            model.data(model.index(0, column), Qt::TextAlignmentRole).value<Qt::Alignment>();
        // Tool and Measure align left; n and the figures align right.
        EXPECT_EQ(alignment & Qt::AlignHorizontal_Mask,
                  column < 2 ? Qt::AlignLeft : Qt::AlignRight);
    }
    AddEntries({Entry(tool::Length, QStringLiteral("L"), {{slot::Length, 6}})});
    RecomputeStatistics();
    // The first recompute resets the model (0 rows, then 1). The second keeps the same row set, so
    // it only emits dataChanged on row 0, with n going from 2 to 3.
    EXPECT_EQ(log.events, (std::vector<QString>{"aboutToReset -1 rows=0", "reset -1 rows=1",
                                                "changed 0 rows=1"}));
    EXPECT_EQ(model.data(model.index(0, 2)).toString(), QStringLiteral("3"));
}

} // namespace
