#include "test_main_window_support.h"

#include "lists/list_file.h"
#include "lists/ui/measurements_list_panel.h"
#include "measure/object_operations.h"
#include "measure/status_texts.h"
#include "measure/ui/image_view.h"
#include "model/measure_column.h"
#include "model/recent_files.h"
#include "shell/command_table.h"
#include "shell/ui/info_dialogs.h"
#include "shell/ui/main_window.h"
#include "shell/ui/panel_container_widget.h"
#include "shell/ui/status_bar_widget.h"
#include "shell/ui/tool_strip_widget.h"
#include "support/environment_locale.h"
#include "utilkit/utilkit.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QSpinBox>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <memory>
#include <set>

namespace {

class MainWindowTest : public ShownMainWindowTest {
protected:
    // Every action below a menu, submenus included.
    static QList<QAction*> ActionsBelow(QMenu* menu) {
        QList<QAction*> all;
        for (QAction* action : menu->actions()) {
            if (action->menu())
                all << ActionsBelow(action->menu());
            else if (!action->isSeparator())
                all << action;
        }
        return all;
    }

    PanelLayout expectedLayout() const {
        const PanelContainerWidget* panels = window_->panels();
        PanelLayoutInput input;
        input.width = panels->width();
        input.height = panels->height();
        input.captionHeight = panels->captionHeight();
        input.buttonSize = panels->captionHeight() - 2;
        input.visible = {TheSettings().imagePanelVisible, TheSettings().listPanelVisible,
                         TheSettings().statisticsPanelVisible};
        input.imageWidthShare = TheSettings().imagePanelWidthShare;
        input.listHeightShare = TheSettings().listHeightShare;
        return LayoutPanels(input);
    }
};

TEST_F(MainWindowTest, BuildsTheMenuBarFromTheCommandTable) {
    const QList<QAction*> titles = window_->menuBar()->actions();
    ASSERT_EQ(titles.size(), MenuBarMenuCount);
    for (int menu = 0; menu < MenuBarMenuCount; ++menu)
        EXPECT_EQ(titles[menu]->text(), QString::fromUtf8(MenuTitle(MenuId(menu))));

    for (const CommandInfo& info : CommandTable()) {
        if (int(info.menu) < 0 || int(info.menu) >= MenuBarMenuCount)
            continue;
        SCOPED_TRACE(info.id);
        const QList<QAction*> items = ActionsBelow(window_->menu(info.menu));
        const auto found = std::find_if(items.begin(), items.end(), [&](QAction* action) {
            return action->data().toInt() == info.id;
        });
        ASSERT_NE(found, items.end());
        QString expected = QString::fromUtf8(info.text);
        if (info.shortcut[0])
            expected +=
                QLatin1Char('\t') +
                QKeySequence(QString::fromUtf8(info.shortcut)).toString(QKeySequence::NativeText);
        EXPECT_EQ((*found)->text(), expected);
    }
    // The View menu has no binary-layer items; they live in the Binary menu.
    for (QAction* action : ActionsBelow(window_->menu(MenuId::View)))
        EXPECT_TRUE(action->data().toInt() != 1332 && action->data().toInt() != 1333);
}

// Alt+letter must reach one item: no two items of a menu (or of the menu bar)
// share an access key.
TEST_F(MainWindowTest, NoTwoItemsOfAMenuShareAnAccessKey) {
    const auto accessKey = [](const QString& text) {
        const int at = text.indexOf(QLatin1Char('&'));
        return at >= 0 && at + 1 < text.size() ? text[at + 1].toLower() : QChar();
    };
    // These two keep the texts users know from earlier versions.
    const QStringList sharing{QStringLiteral("&Overlay Binary Image"), QStringLiteral("&Open")};
    const auto check = [&](const QString& where, const QList<QAction*>& actions) {
        QHash<QChar, QString> seen;
        for (const QAction* action : actions) {
            const QChar key = accessKey(action->text());
            if (action->isSeparator() || key.isNull() || sharing.contains(action->text()))
                continue;
            EXPECT_FALSE(seen.contains(key))
                << where.toStdString() << ": \"" << seen.value(key).toStdString() << "\" and \""
                << action->text().toStdString() << "\"";
            seen.insert(key, action->text());
        }
    };
    check(QStringLiteral("menu bar"), window_->menuBar()->actions());
    QList<QMenu*> menus = window_->menuBar()->findChildren<QMenu*>();
    for (QMenu* menu : window_->findChildren<QMenu*>())
        if (!menus.contains(menu))
            menus << menu;
    for (const QMenu* menu : menus)
        check(menu->title(), menu->actions());
}

TEST_F(MainWindowTest, LaysOutThePanelsAsTheyAreShownAndHidden) {
    PanelContainerWidget* panels = window_->panels();
    const auto checkLayout = [&](const char* step) {
        SCOPED_TRACE(step);
        const PanelLayout layout = expectedLayout();
        const PanelGeometry* geometries[] = {&layout.image, &layout.list, &layout.statistics};
        for (int index = 0; index < PanelCount; ++index) {
            QWidget* panel = panels->panelWidget(PanelKind(index));
            EXPECT_EQ(panel->isVisibleTo(panels), geometries[index]->visible);
            if (geometries[index]->visible) {
                EXPECT_EQ(panel->geometry(), geometries[index]->panel);
            }
            EXPECT_EQ(panels->closeButton(PanelKind(index))->isVisibleTo(panels),
                      geometries[index]->visible);
        }
        EXPECT_EQ(panels->verticalSplitter()->isVisibleTo(panels), layout.verticalSplitterVisible);
        EXPECT_EQ(panels->horizontalSplitter()->isVisibleTo(panels),
                  layout.horizontalSplitterVisible);
        return layout;
    };
    checkLayout("start");

    // Hiding the list and the statistics gives the image the whole width.
    ASSERT_TRUE(window_->runCommand(command::ToggleListPanel));
    ASSERT_TRUE(window_->runCommand(command::ToggleStatisticsPanel));
    PanelLayout layout = checkLayout("image alone");
    EXPECT_EQ(panels->panelWidget(PanelKind::Image)->width(), panels->width() - 10);
    EXPECT_FALSE(window_->commandAction(command::ToggleListPanel)->isChecked());

    // Only the statistics: it starts right under its caption.
    ASSERT_TRUE(window_->runCommand(command::ToggleStatisticsPanel));
    QTest::mouseClick(panels->closeButton(PanelKind::Image), Qt::LeftButton);
    EXPECT_FALSE(TheSettings().imagePanelVisible);
    layout = checkLayout("statistics alone");
    EXPECT_EQ(panels->panelWidget(PanelKind::Statistics)->geometry().topLeft(),
              QPoint(5, panels->captionHeight() + 5));

    // Shift+F5 brings the default layout back even with every panel closed.
    QTest::mouseClick(panels->closeButton(PanelKind::Statistics), Qt::LeftButton);
    EXPECT_FALSE(TheSettings().statisticsPanelVisible);
    QTest::keyClick(window_.get(), Qt::Key_F5, Qt::ShiftModifier);
    EXPECT_TRUE(TheSettings().imagePanelVisible && TheSettings().listPanelVisible &&
                TheSettings().statisticsPanelVisible);
    EXPECT_DOUBLE_EQ(TheSettings().imagePanelWidthShare, 0.6666);
    checkLayout("after Reset Window Layout");

    // Dragging the vertical splitter 100 pixels to the left narrows the image.
    QWidget* splitter = panels->verticalSplitter();
    const int before = panels->panelWidget(PanelKind::Image)->width();
    QTest::mousePress(splitter, Qt::LeftButton, {}, QPoint(1, 10));
    QMouseEvent move(QEvent::MouseMove, QPointF(-99, 10), splitter->mapToGlobal(QPointF(-99, 10)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(splitter, &move);
    QTest::mouseRelease(splitter, Qt::LeftButton, {}, QPoint(-99, 10));
    EXPECT_NEAR(panels->panelWidget(PanelKind::Image)->width(), before - 100, 1);
    checkLayout("after the drag");
}

TEST_F(MainWindowTest, RepeatRunsTheLastRepeatableCommandAgain) {
    // Right after start-up there is nothing to repeat.
    EXPECT_FALSE(window_->commandEnabled(command::Repeat));
    EXPECT_FALSE(window_->runCommand(command::Repeat));

    openSample("ihc-micrograph.jpg");
    const QByteArray original = Pixels(TheDocument().image);
    QByteArray inverted = original;
    for (char& byte : inverted)
        byte = char(255 - uchar(byte));

    EXPECT_FALSE(window_->commandEnabled(command::Repeat)); // opening is not repeatable
    ASSERT_TRUE(window_->runCommand(command::Invert));
    EXPECT_EQ(Pixels(TheDocument().image), inverted);
    EXPECT_TRUE(window_->commandAction(command::Repeat)->isEnabled());

    ASSERT_TRUE(window_->runCommand(command::Repeat));
    EXPECT_EQ(Pixels(TheDocument().image), original);
    // Zooming to fit is not repeatable and leaves Invert remembered; F7 repeats.
    ASSERT_TRUE(window_->runCommand(command::ZoomToFit));
    QTest::keyClick(window_.get(), Qt::Key_F7);
    EXPECT_EQ(Pixels(TheDocument().image), inverted);
    EXPECT_EQ(window_->lastCommand(), command::Invert);

    // Undo goes back one inversion at a time.
    ASSERT_TRUE(window_->runCommand(command::Undo));
    EXPECT_EQ(Pixels(TheDocument().image), original);

    // A toolbar button is remembered too: a quarter turn to the right by
    // button and another by Repeat turn the image upside down, which
    // reverses the order of its pixels.
    ASSERT_TRUE(window_->runCommand(3201));
    ASSERT_TRUE(window_->runCommand(command::Repeat));
    EXPECT_EQ(window_->lastCommand(), 3201);
    QByteArray reversed;
    for (qsizetype pixel = original.size() - 3; pixel >= 0; pixel -= 3)
        reversed.append(original.mid(pixel, 3));
    EXPECT_EQ(Pixels(TheDocument().image), reversed);
}

TEST(RecentFileMenuText, ShortensLongPathsToTheirFileName) {
    struct Case {
        int position;
        const char* path;
        const char* text;
    };
    const Case cases[] = {
        {1, "/home/ann/cells.orz", "&1 /home/ann/cells.orz"},
        {8, "/home/ann/projects/2026/microscopy/slide-04.jpg", "&8 slide-04.jpg"},
        {3, "C:/Users/ann/Documents/Microscopy/slide.png", "&3 C:slide.png"},
        {2, "/tmp/R&D/a.png", "&2 /tmp/R&&D/a.png"},
        // Exactly 32 characters stay whole.
        {4, "/home/ann/aaaaaaaaaaaaaaaaaa.png", "&4 /home/ann/aaaaaaaaaaaaaaaaaa.png"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RecentFileMenuText(c.position, QString::fromUtf8(c.path)),
                  QString::fromUtf8(c.text));
}

TEST_F(MainWindowTest, RecentFilesAreListedNewestFirstAndOpenFromTheMenu) {
    const QString first = SampleImage("ihc-micrograph.jpg");
    const QString second = SampleImage("cell-scale-bar.png");
    openSample("ihc-micrograph.jpg");
    openSample("cell-scale-bar.png");
    EXPECT_EQ(TheSettings().recentImageFiles[0], second);
    EXPECT_EQ(TheSettings().recentImageFiles[1], first);

    QMenu* file = window_->menu(MenuId::File);
    emit file->aboutToShow();
    QList<QAction*> recent;
    for (QAction* action : file->actions()) {
        if (action->property("recentFile").toBool() && !action->isSeparator())
            recent << action;
    }
    ASSERT_EQ(recent.size(), 2);
    EXPECT_EQ(recent[0]->text(), RecentFileMenuText(1, second));
    EXPECT_EQ(recent[1]->text(), RecentFileMenuText(2, first));
    // Exit stays the last item.
    EXPECT_EQ(file->actions().constLast()->data().toInt(), command::Exit);

    recent[1]->trigger();
    EXPECT_EQ(TheDocument().fileName, first);
    EXPECT_EQ(TheDocument().width, 512);
    EXPECT_EQ(TheSettings().recentImageFiles[0], first);
    EXPECT_EQ(TheSettings().recentImageFiles[1], second);
}

TEST_F(MainWindowTest, ARecentListOpensFromItsPosition) {
    const QString path = SavedOneRowList(QStringLiteral("sixth"), "sixth.orl");
    ASSERT_FALSE(path.isEmpty());
    for (int index = 0; index < RecentFileCount; ++index)
        TheSettings().recentListFiles[index] =
            temporaryPath(QStringLiteral("list%1.orl").arg(index));
    TheSettings().recentListFiles[5] = path;
    TheSettings().listPanelVisible = false;

    ASSERT_TRUE(window_->runCommand(command::FirstRecentList + 5));
    ASSERT_EQ(TheMeasurementsList().entryCount(), 1);
    EXPECT_EQ(TheMeasurementsList().entries().front().label, QStringLiteral("sixth"));
    EXPECT_TRUE(TheSettings().listPanelVisible);
    EXPECT_EQ(TheSettings().recentListFiles[0], path);
    EXPECT_EQ(TheSettings().recentListFiles[1], temporaryPath(QStringLiteral("list0.orl")));
    EXPECT_TRUE(warnings_.isEmpty());
}

TEST_F(MainWindowTest, EnablesCommandsFromTheDocumentState) {
    // Print and Print Image print the image while the image panel is active.
    const CommandId needImage[] = {command::SaveImage,       command::SaveAs, command::Close,
                                   command::ImageProperties, command::Invert, command::ZoomIn,
                                   command::Zoom800,         command::Print,  command::PrintImage};
    window_->refreshCommandStates();
    for (const CommandId id : needImage)
        EXPECT_FALSE(window_->commandAction(id)->isEnabled()) << id;
    EXPECT_TRUE(window_->commandAction(command::OpenImage)->isEnabled());
    EXPECT_TRUE(window_->commandAction(command::Options)->isEnabled());
    EXPECT_FALSE(window_->commandAction(command::Undo)->isEnabled());

    openSample("ihc-micrograph.jpg");
    for (const CommandId id : needImage)
        EXPECT_TRUE(window_->commandAction(id)->isEnabled()) << id;
    // Nothing is selected and there are no objects yet.
    EXPECT_FALSE(window_->commandAction(command::Delete)->isEnabled());
    EXPECT_FALSE(window_->commandAction(command::SelectAll)->isEnabled());
    // Commands whose features are still to come stay disabled.
    for (const CommandId id : {1279})
        EXPECT_FALSE(window_->commandAction(id)->isEnabled()) << id;

    EXPECT_FALSE(window_->commandAction(command::Grid)->isChecked());
    ASSERT_TRUE(window_->runCommand(command::Grid));
    EXPECT_TRUE(TheSettings().gridShown);
    EXPECT_TRUE(window_->commandAction(command::Grid)->isChecked());

    // Show and hide every info box.
    TheDocument().objects.emplace_front();
    TheDocument().objects.emplace_front();
    ASSERT_TRUE(window_->runCommand(1344));
    for (const MeasureObject& object : TheDocument().objects)
        EXPECT_TRUE(object.infoBoxVisible);
    ASSERT_TRUE(window_->runCommand(1346));
    for (const MeasureObject& object : TheDocument().objects)
        EXPECT_FALSE(object.infoBoxVisible);
    TheDocument().objects.clear();

    // The binary commands need a layer: one white pixel dilates into the
    // 3 x 3 square around it.
    EXPECT_FALSE(window_->commandAction(1274)->isEnabled());
    Document& document = TheDocument();
    document.binaryLayer.pixels.assign(size_t(document.width) * document.height, 0);
    document.binaryLayer.pixels[size_t(100) * document.width + 200] = 255;
    window_->refreshCommandStates();
    EXPECT_TRUE(window_->commandAction(1274)->isEnabled());
    ASSERT_TRUE(window_->runCommand(1274));
    const auto& layer = document.binaryLayer.pixels;
    EXPECT_EQ(std::count(layer.begin(), layer.end(), uint8_t(255)), 9);
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx)
            EXPECT_EQ(layer[size_t(100 + dy) * document.width + 200 + dx], 255);
    }

    // Closing the image disables them again; the unchanged image asks nothing.
    document.modified = false;
    ASSERT_TRUE(window_->runCommand(command::Close));
    EXPECT_FALSE(TheDocument().hasImage());
    EXPECT_EQ(saveQuestions_, 0);
    EXPECT_FALSE(window_->commandAction(command::SaveImage)->isEnabled());
}

// Closing asks about unsaved changes; Cancel keeps the window, and once the
// session is ending nothing is asked.
TEST_F(MainWindowTest, ClosingAsksAboutUnsavedChangesAndKeepsThePlacement) {
    openSample("ihc-micrograph.jpg");
    TheDocument().modified = true;
    DiscardAnswer answer = DiscardAnswer::Cancel;
    TheProgramPrompts().askSaveChanges = [&] {
        ++saveQuestions_;
        return answer;
    };
    EXPECT_FALSE(window_->close());
    EXPECT_EQ(saveQuestions_, 1);
    EXPECT_TRUE(window_->isVisible());
    EXPECT_TRUE(TheSettings().windowGeometry.isEmpty());

    window_->setSessionEnding(true);
    EXPECT_TRUE(window_->closeCheck());
    EXPECT_EQ(saveQuestions_, 1);
    window_->setSessionEnding(false);

    // A named, modified measurements list asks next.
    ListEntry entry;
    entry.identifier = QUuid::createUuid();
    TheMeasurementsList().addOrUpdate(entry);
    TheMeasurementsList().fileName = temporaryPath(QStringLiteral("list.orl"));
    answer = DiscardAnswer::No;
    EXPECT_TRUE(window_->close());
    EXPECT_EQ(saveQuestions_, 2);
    EXPECT_EQ(listQuestions_, 1);
    // The placement is kept for the next start and restores the size.
    ASSERT_FALSE(TheSettings().windowGeometry.isEmpty());
    MainWindow next;
    ASSERT_TRUE(next.restoreGeometry(TheSettings().windowGeometry));
    EXPECT_EQ(next.size(), window_->size());
}

// Closing the list panel empties the list as New does, after its question;
// Cancel keeps both the list and the panel.
TEST_F(MainWindowTest, ClosingTheListPanelAsksAboutTheListFirst) {
    ListEntry entry;
    entry.identifier = QUuid::createUuid();
    TheMeasurementsList().addOrUpdate(entry);
    TheMeasurementsList().fileName = temporaryPath(QStringLiteral("list.orl"));
    SaveAnswer answer = SaveAnswer::Cancel;
    TheProgramPrompts().askSaveList = [&](bool, bool&) {
        ++listQuestions_;
        return answer;
    };
    QToolButton* close = window_->panels()->closeButton(PanelKind::List);
    QTest::mouseClick(close, Qt::LeftButton);
    EXPECT_EQ(listQuestions_, 1);
    EXPECT_TRUE(TheSettings().listPanelVisible);
    EXPECT_EQ(TheMeasurementsList().entryCount(), 1);

    answer = SaveAnswer::No;
    QTest::mouseClick(close, Qt::LeftButton);
    EXPECT_EQ(listQuestions_, 2);
    EXPECT_FALSE(TheSettings().listPanelVisible);
    EXPECT_EQ(TheMeasurementsList().entryCount(), 0);
}

// Select All, Copy and Delete act on the panel that has the focus.
TEST_F(MainWindowTest, EditCommandsActOnTheActivePanel) {
    MeasurementsList& list = TheMeasurementsList();
    for (const char* label : {"first", "second"}) {
        ListEntry entry;
        entry.identifier = QUuid::createUuid();
        entry.toolType = tool::Length;
        entry.label = QString::fromUtf8(label);
        list.addOrUpdate(entry);
        list.writeRow(entry.identifier, false);
    }
    window_->panels()->activatePanel(PanelKind::List);
    ASSERT_EQ(window_->panels()->activePanel(), PanelKind::List);
    EXPECT_FALSE(window_->commandEnabled(command::Delete));
    ASSERT_TRUE(window_->runCommand(command::SelectAll));
    EXPECT_EQ(list.selectedRowCount(), 2);
    EXPECT_EQ(window_->listPanel()->selectedRowCount(), 2);
    ASSERT_TRUE(window_->runCommand(command::Copy));
    EXPECT_TRUE(QGuiApplication::clipboard()->text().contains(QStringLiteral("second")));
    ASSERT_TRUE(window_->runCommand(command::Delete));
    EXPECT_EQ(list.entryCount(), 0);

    // Back on the image, the same commands need objects.
    window_->panels()->activatePanel(PanelKind::Image);
    EXPECT_FALSE(window_->commandEnabled(command::SelectAll));
    EXPECT_FALSE(window_->commandEnabled(command::Copy));
}

TEST_F(MainWindowTest, ImagePropertiesShowSizeAndOriginInPixelsAndUnits) {
    openSample("cell-scale-bar.png"); // 550 x 660
    Document& document = TheDocument();
    document.calibration.pixelsPerUnit = 4.0;
    document.calibration.unitAbbreviation = QStringLiteral(" mm");
    document.origin = QPointF(10.7, 600.2);
    ImagePropertiesDialog dialog(window_.get());
    struct Case {
        const char* label;
        const char* pixels;
        const char* calibrated;
    };
    const Case cases[] = {
        {"&Width:", "550", "137.50000"},
        {"&Height:", "660", "165.00000"},
        {"Pixel width && height:", "", "0.25000"},
        {"X:", "10", "2.67500"},
        {"Y:", "59", "14.95000"}, // 660 - 600.2 = 59.8, truncated
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(dialog.pixelText(QString::fromUtf8(c.label)), QString::fromUtf8(c.pixels));
        EXPECT_EQ(dialog.calibratedText(QString::fromUtf8(c.label)),
                  QString::fromUtf8(c.calibrated));
    }
}

// The status bar follows the selection: how many objects, and the area of
// those that have one as a share of the image.
TEST_F(MainWindowTest, StatusBarShowsTheSelectionAndItsTotalArea) {
    openSample("ihc-micrograph.jpg"); // 512 x 512
    Document& document = TheDocument();
    document.calibration.pixelsPerUnit = 2.0;
    const auto addObject = [&](ToolType type, double area) {
        MeasureObject object;
        object.toolType = type;
        object.guid = QUuid::createUuid();
        if (area >= 0)
            object.measures[SlotOf(column::Area)] = area;
        document.objects.push_front(object);
    };
    addObject(tool::Rectangle, 1000.0);
    addObject(tool::Circle, 310.5);
    addObject(tool::Length, -1); // no Area value
    StatusBarWidget* bar = window_->statusBarWidget();
    ASSERT_TRUE(window_->runCommand(command::SelectAll));
    EXPECT_EQ(bar->partText(1), QStringLiteral("3 objects selected"));
    // 1310.5 units of 4 pixels each: 5242 of 262144 pixels.
    EXPECT_EQ(bar->partText(2), QStringLiteral("Total area: 1310.500 (2.0%)"));

    // Fit Line needs points; objects without any say so and add nothing.
    ASSERT_TRUE(window_->runCommand(1266));
    ASSERT_EQ(warnings_.size(), 1);
    EXPECT_EQ(document.objects.size(), 3u);

    SelectNone();
    EXPECT_FALSE(window_->commandEnabled(1266));
    EXPECT_EQ(bar->partText(1), QString());
    EXPECT_EQ(bar->partText(2), QString());

    // The cursor in the user's units: origin at the bottom-left corner.
    struct Case {
        const char* locale;
        QPointF point;
        const char* text;
    };
    const Case cases[] = {
        {"C.UTF-8", {10, 500}, "X: 5.000  Y: 6.000"},
        {"de_DE.UTF-8", {0.5, 512}, "X: 0,250  Y: 0,000"},
    };
    for (const Case& c : cases) {
        const EnvironmentLocale locale(c.locale);
        EXPECT_EQ(CursorPositionText(document, c.point), QString::fromUtf8(c.text));
    }
    // The view's cursor reaches part 1; leaving the image clears it.
    emit window_->imageView()->cursorMoved(QPointF(10, 500), true);
    EXPECT_EQ(bar->partText(0), QStringLiteral("X: 5.000  Y: 6.000"));
    emit window_->imageView()->cursorMoved(QPointF(-1, -1), false);
    EXPECT_EQ(bar->partText(0), QString());
    EXPECT_EQ(SelectionCountText(1), QStringLiteral("1 object selected"));
}

// The toolbar's fields show brightness / 1.2 and contrast x 108 - 108, and
// editing them sets value x 1.2 and (value + 108) / 108.
TEST_F(MainWindowTest, ToolbarFieldsConvertBrightnessAndContrast) {
    ToolStripWidget* strip = window_->toolStrip();
    window_->refreshCommandStates();
    EXPECT_FALSE(strip->brightnessField()->isEnabled()); // no image yet
    openSample("ihc-micrograph.jpg");
    EXPECT_TRUE(strip->brightnessField()->isEnabled());
    EXPECT_FALSE(strip->toleranceField()->isEnabled()); // only with the magic wand

    struct Shown {
        float brightness, contrast;
        int brightnessField, contrastField;
    };
    const Shown shown[] = {{60.0f, 1.5f, 50, 54}, {-0.6f, 0.5f, -1, -54}, {0.0f, 1.0f, 0, 0}};
    for (const Shown& c : shown) {
        TheDocument().brightness = c.brightness;
        TheDocument().contrast = c.contrast;
        strip->refresh(false);
        EXPECT_EQ(strip->brightnessField()->value(), c.brightnessField) << c.brightness;
        EXPECT_EQ(strip->contrastField()->value(), c.contrastField) << c.contrast;
    }
    strip->brightnessField()->setValue(25);
    EXPECT_FLOAT_EQ(TheDocument().brightness, 30.0f);
    strip->contrastField()->setValue(-27);
    EXPECT_FLOAT_EQ(TheDocument().contrast, 0.75f);

    ASSERT_TRUE(window_->runCommand(3211)); // the magic wand
    EXPECT_EQ(TheDocument().currentTool, 3211);
    EXPECT_TRUE(strip->toleranceField()->isEnabled());
    strip->toleranceField()->setValue(12);
    EXPECT_EQ(TheSettings().magicContourTolerance, 12);
}

TEST_F(MainWindowTest, StatusBarPartsFollowTheWindowWidth) {
    StatusBarWidget* bar = window_->statusBarWidget();
    EXPECT_EQ(bar->partEdges(), StatusBarPartEdges(bar->width(), ScreenScalePercent(bar)));
    window_->resize(900, 600);
    QApplication::processEvents();
    EXPECT_EQ(bar->partEdges(), StatusBarPartEdges(bar->width(), ScreenScalePercent(bar)));
}

// On a desktop the window manager answers every rise of the minimum width
// by widening the window, which widened the parts again: the window ran
// away to 32767 pixels. The parts now shrink instead, so the window takes
// any width the user gives it, and its minimum does not follow its width.
TEST_F(MainWindowTest, StatusBarPartsNeverHoldTheWindowWide) {
    StatusBarWidget* bar = window_->statusBarWidget();
    const auto part = [bar](int index) {
        return bar->findChild<QLabel*>(QStringLiteral("statusPart%1").arg(index + 1));
    };
    std::set<int> minimumWidths;
    for (const int width : {1600, 1200, 1250, 900, 640, 1600}) {
        SCOPED_TRACE(width);
        window_->resize(width, 600);
        QApplication::processEvents();
        EXPECT_EQ(window_->width(), width);
        EXPECT_EQ(bar->width(), width);
        minimumWidths.insert(window_->minimumSizeHint().width());
        for (int index = 0; index < StatusBarPartCount; ++index)
            EXPECT_LE(part(index)->geometry().right(), bar->width()) << index;
    }
    EXPECT_EQ(minimumWidths.size(), 1u);
    EXPECT_LE(*minimumWidths.begin(), 640);

    // With room to spare, parts 2 to 8 are as wide as the layout plans
    // (the last one runs to the end) and part 1 takes what is left.
    const std::array<int, StatusBarPartCount> edges = bar->partEdges();
    for (int index = 1; index < StatusBarPartCount; ++index) {
        const int right = index == StatusBarPartCount - 1 ? bar->width() : edges[index];
        EXPECT_EQ(part(index)->width(), right - edges[index - 1]) << index;
    }
    EXPECT_GT(part(0)->width(), 100);
}

// Every toolbar button has its command (Print, Cut, Copy and Paste were the
// last to come), and the tools stay usable.
TEST_F(MainWindowTest, EveryToolbarButtonHasItsCommand) {
    openSample("ihc-micrograph.jpg");
    ToolStripWidget* strip = window_->toolStrip();
    int buttons = 0;
    for (QToolBar* bar : {static_cast<QToolBar*>(strip), strip->displayBar()}) {
        for (QAction* action : bar->actions()) {
            const int id = action->data().toInt();
            if (id <= 0)
                continue;
            EXPECT_TRUE(window_->commandAvailable(id)) << id;
            ++buttons;
        }
    }
    EXPECT_GT(buttons, 20);
    for (const int id : {tool::Length, tool::StraightenLine, tool::CropRectangle})
        EXPECT_TRUE(strip->toolAction(id)->isEnabled()) << id;
}

// The program's picture is compiled in and readable (the SVG plugin is
// there), and the window and the About box show it.
TEST_F(MainWindowTest, TheWindowAndAboutShowTheProgramIcon) {
    const QImage picture(QStringLiteral(":/icons/orvalis.svg"));
    ASSERT_FALSE(picture.isNull());
    const QIcon icon = window_->windowIcon();
    ASSERT_FALSE(icon.isNull());
    const QImage shown = icon.pixmap(48, 48).toImage();
    ASSERT_FALSE(shown.isNull());
    // The dark blue tile fills the middle of the left edge.
    const QColor tile = shown.pixelColor(4, 24);
    EXPECT_TRUE(tile.alpha() == 255 && tile.blue() > 80 && tile.red() < 60)
        << tile.name(QColor::HexArgb).toStdString();

    AboutDialog about(window_.get());
    bool showsPicture = false;
    for (const QLabel* label : about.findChildren<QLabel*>())
        showsPicture = showsPicture || !label->pixmap().isNull();
    EXPECT_TRUE(showsPicture);
}

} // namespace
