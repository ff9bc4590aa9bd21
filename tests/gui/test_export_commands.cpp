// The exports from the window: enabled as the list panel and the selection
// allow, and a file that cannot be made reported with "Cannot create file."
// and nothing left at the path.
#include "test_main_window_support.h"

#include "lists/list_entries.h"
#include "measure/object_operations.h"
#include "model/document.h"
#include "shell/command_table.h"

#include <QAction>
#include <QFile>

namespace {

// The fixture adds nothing of its own; window_, warnings_ and temporaryPath all come from
// ShownMainWindowTest, its only base.
class ExportCommandsTest : public ShownMainWindowTest {};

TEST_F(ExportCommandsTest, AFileThatCannotBeMadeIsReportedAndLeavesNothing) {
    // The folder under the temporary path is never made, so the file cannot be opened; the test
    // checks the false result, that no partial file was left at the path, and the last warning
    // text.
    const QString target = temporaryPath(QStringLiteral("no-such-folder/list.xls"));
    EXPECT_FALSE(window_->exportListTo(target, TableFormat::Xls));
    EXPECT_FALSE(QFile::exists(target));
    ASSERT_FALSE(warnings_.isEmpty());
    EXPECT_EQ(warnings_.last(), QStringLiteral("Cannot create file."));

    // A second export into the temporary folder itself succeeds, so the failure above came from
    // the missing folder and not from the list.
    const QString written = temporaryPath(QStringLiteral("list.csv"));
    EXPECT_TRUE(window_->exportListTo(written, TableFormat::Csv));
    EXPECT_TRUE(QFile::exists(written));
}

TEST_F(ExportCommandsTest, CoordinatesNeedASelectedObjectOnTheImage) {
    openSample("cell-scale-bar.png");
    // The enabled flag is read only after refreshCommandStates, here and again after the object is
    // added, so each check sees the document as it stands.
    window_->refreshCommandStates();
    QAction* coordinates = window_->commandAction(command::ExportObjectCoordinates);
    ASSERT_NE(coordinates, nullptr);
    EXPECT_FALSE(coordinates->isEnabled());

    // The object is built by hand and pushed into the document, with both its selected flag and
    // the view's selectedCount set.
    MeasureObject line;
    line.toolType = tool::Length;
    line.guid = QUuid::createUuid();
    line.label = QStringLiteral("L");
    line.points = {{10, 10}, {40, 10}};
    line.selected = true;
    TheDocument().objects.push_front(line);
    TheDocument().view.selectedCount = 1;
    window_->refreshCommandStates();
    EXPECT_TRUE(coordinates->isEnabled());

    const QString target = temporaryPath(QStringLiteral("points.sm1"));
    EXPECT_TRUE(window_->exportCoordinatesTo(target, TableFormat::Statmora));
    EXPECT_TRUE(QFile::exists(target));
}

} // namespace
