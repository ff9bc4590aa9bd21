/*
 * Builds the main window's panels, actions, menus, shortcuts and a table of command handlers keyed
 * by command id. Menu items, shortcuts, toolbar buttons and recent-file entries all end in
 * runCommand. runCommand resolves Repeat, routes edit commands to the annotation window, checks
 * commandEnabled, runs the handler and records the command for Repeat. Enabled and checked states
 * come from the shared document and settings, and are refreshed around each command, when a menu
 * opens and on document notifications. The constructor installs the window as prompt owner,
 * message target and document observer, and the destructor removes each of these.
 */
#include "shell/main_window.h"

#include "binary/binary_display.h"
#include "binary/import_binary_layer.h"
#include "binary/morphology.h"
#include "binary/noise_reduction.h"
#include "document/annotation_window.h"
#include "document/clipboard_import.h"
#include "document/document.h"
#include "document/document_file.h"
#include "document/document_operations.h"
#include "document/image_export.h"
#include "document/image_import.h"
#include "document/image_messages.h"
#include "document/image_view.h"
#include "document/undo_stack.h"
#include "imaging/image_commands.h"
#include "imaging/rotate_flip.h"
#include "lists/list_entries.h"
#include "lists/list_file.h"
#include "lists/measurements_list_panel.h"
#include "lists/statistics_panel.h"
#include "measure/calibration_operations.h"
#include "measure/fit_line.h"
#include "measure/object_operations.h"
#include "shell/command_line.h"
#include "shell/file_dialogs.h"
#include "shell/info_dialogs.h"
#include "shell/options_dialog.h"
#include "shell/program_prompts.h"
#include "shell/recent_files.h"
#include "shell/recovery_file.h"
#include "shell/settings.h"
#include "shell/status_bar_widget.h"
#include "shell/status_texts.h"
#include "shell/theme_icons.h"
#include "shell/tool_strip_widget.h"
#include "utilkit/utilkit.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>
#include <QStandardPaths>
#include <QStyle>
#include <QVBoxLayout>

namespace {
// The list folder from the settings, or the user's Documents folder when none is set. It is the
// start folder for opening a list and the proposed path when saving an unnamed list.
QString ListFolder() {
    const QString folder = TheSettings().listFolder;
    return folder.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)
                            : folder;
}

// Theme icons for menu items where the desktop has a standard picture.
QIcon CommandIcon(CommandId id) {
    struct Entry {
        CommandId id;
        const char* name;
    };
    // Looked up one entry at a time. An id with no entry gets a null icon, so its item shows text
    // only. An id may share its picture with another id, as the two print and paste entries do.
    static constexpr Entry Icons[] = {
        {1204, "document-open"},
        {1241, "document-save"},
        {1242, "document-save-as"},
        {1258, "document-print"},
        {1301, "document-print"},
        {1203, "application-exit"},
        {1245, "edit-undo"},
        {1339, "edit-redo"},
        {1229, "edit-cut"},
        {1227, "edit-copy"},
        {1228, "edit-paste"},
        {1209, "edit-delete"},
        {1225, "edit-select-all"},
        {1213, "zoom-in"},
        {1214, "zoom-out"},
        {1215, "zoom-fit-best"},
        {1220, "zoom-original"},
        {1212, "help-contents"},
        {1201, "help-about"},
        {1226, "preferences-system"},
        {1264, "object-rotate-right"},
        {1265, "object-rotate-left"},
        {1262, "object-flip-horizontal"},
        {1263, "object-flip-vertical"},
        {1306, "transform-crop"},
        {1329, "document-properties"},
        {1211, "document-close"},
        {1320, "edit-paste"},
        {1304, "view-restore"},
    };
    for (const Entry& entry : Icons) {
        if (entry.id == id)
            return ThemeIcon(entry.name);
    }
    return {};
}

// Turns a portable key string such as "Ctrl+Z" into the platform's native notation. It is used
// only for the text shown in menu items.
QString ShortcutText(const char* portable) {
    return QKeySequence(QString::fromUtf8(portable)).toString(QKeySequence::NativeText);
}
} // namespace

QString MainWindowTitle() {
    return QStringLiteral("Orvalis %1").arg(QLatin1String(ProgramVersionWord));
}

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("mainWindow"));
    setWindowTitle(MainWindowTitle());
    // Closing hides the window without deleting it, so the object outlives closeEvent.
    setAttribute(Qt::WA_DeleteOnClose, false);

    // The status bar's part 0 shows the cursor position, part 1 the selection count and part 2 the
    // total area.
    statusBar_ = new StatusBarWidget(this);
    setStatusBar(statusBar_);

    panels_ = new PanelContainerWidget(this);
    imageView_ = new ImageView;
    imageView_->setObjectName(QStringLiteral("imageView"));
    panels_->setPanelWidget(PanelKind::Image, imageView_, QStringLiteral("Image"));
    listPanel_ = new MeasurementsListPanel;
    listPanel_->setObjectName(QStringLiteral("measurementsListPanel"));
    panels_->setPanelWidget(PanelKind::List, listPanel_, QStringLiteral("Measurements list"));
    statisticsPanel_ = new StatisticsPanel;
    statisticsPanel_->setObjectName(QStringLiteral("statisticsPanel"));
    panels_->setPanelWidget(PanelKind::Statistics, statisticsPanel_, QStringLiteral("Statistics"));
    setCentralWidget(panels_);

    // The order matters. buildMenus reads rowActions_ by table row, so buildActions must run
    // first. The tool strip below is built from actions_. commandEnabled treats ids without a
    // handler as disabled, so the first state refresh must come after registerHandlers.
    buildActions();
    registerHandlers();
    buildMenus();
    buildKeyBindings();

    // The tool strip and its display bar sit on two rows, because the break starts a new toolbar
    // row.
    toolStrip_ = new ToolStripWidget(actions_, this);
    addToolBar(Qt::TopToolBarArea, toolStrip_);
    addToolBarBreak(Qt::TopToolBarArea);
    addToolBar(Qt::TopToolBarArea, toolStrip_->displayBar());
    connect(toolStrip_, &ToolStripWidget::commandRequested, this,
            [this](int id) { runCommand(id); });
    connect(toolStrip_, &ToolStripWidget::zoomRequested, imageView_, &ImageView::setZoomPercent);
    connect(toolStrip_, &ToolStripWidget::displayAdjusted, this, [this] {
        NotifyDocumentObservers(&DocumentObserver::displayImagesInvalidated);
        imageView_->documentChanged();
    });
    connect(imageView_, &ImageView::zoomChanged, this,
            [this](double) { toolStrip_->refresh(repeat_.last() > 0); });
    connect(imageView_, &ImageView::cursorMoved, this, [this](QPointF point, bool inside) {
        // Part 0 is cleared while the cursor is outside the image.
        statusBar_->setPartText(0, inside ? CursorPositionText(TheDocument(), point) : QString());
    });
    connectToolView();
    connect(panels_, &PanelContainerWidget::panelMenuRequested, this, &MainWindow::showPanelMenu);
    connect(panels_, &PanelContainerWidget::panelCloseRequested, this, &MainWindow::closePanel);
    connect(panels_, &PanelContainerWidget::activePanelChanged, this,
            [this](PanelKind) { refreshCommandStates(); });

    // Model code reports through these hooks, so its warnings become boxes owned by this window.
    SetPromptOwner(this);
    // The model's messages appear as the program's warning boxes.
    const auto warn = [](const QString& text) { TheProgramPrompts().warning(text); };
    SetImageMessageSink(warn);
    TheDocumentFileHooks().showMessage = warn;
    TheDocumentFileHooks().fetchAnnotationText = FetchAnnotationText;
    TheListFileHooks().showMessage = warn;
    AddDocumentObserver(this);
    TheDocument().view.imageWindowExists = true;
    resize(1100, 720);
    refreshCommandStates();
}

// Undoes each hook and registration made in the constructor, so the document and the file code
// stop calling into this window.
MainWindow::~MainWindow() {
    disconnectToolView();
    RemoveDocumentObserver(this);
    TheDocument().view.imageWindowExists = false;
    SetImageMessageSink(nullptr);
    TheDocumentFileHooks().showMessage = nullptr;
    TheDocumentFileHooks().fetchAnnotationText = nullptr;
    TheListFileHooks().showMessage = nullptr;
    SetPromptOwner(nullptr);
}

// rowActions_ holds one action per table row, in table order, and buildMenus depends on that
// order. allActions_ keeps every action of an id, so states can be set on all of its copies.
// actions_ gets an id's first action. If that first action is not in a menu-bar menu (menu numbers
// 0 to MenuBarMenuCount-1), it is replaced by the id's first menu-bar action. Example: rows for
// one id in a panel menu, then File, then Edit give the File action, and the Edit row does not
// replace it.
void MainWindow::buildActions() {
    // One action per menu item: a command in two menus has two actions,
    // both carrying its id.
    for (const CommandInfo& info : CommandTable()) {
        QString text = QString::fromUtf8(info.text);
        // The key text follows a tab, so menus show it at the right edge. The action itself gets
        // no shortcut, because keys are bound in buildKeyBindings.
        if (info.shortcut[0])
            text += QLatin1Char('\t') + ShortcutText(info.shortcut);
        auto* action = new QAction(CommandIcon(info.id), text, this);
        action->setData(info.id);
        action->setCheckable(info.checkable);
        action->setObjectName(QStringLiteral("command%1").arg(info.id));
        const CommandId id = info.id;
        connect(action, &QAction::triggered, this, [this, id] { runCommand(id); });
        rowActions_.push_back(action);
        allActions_.insert(id, action);
        const bool menuBar = int(info.menu) >= 0 && int(info.menu) < MenuBarMenuCount;
        if (!actions_.contains(id) || (menuBar && !menuBarActions_.contains(id)))
            actions_.insert(id, action);
        if (menuBar)
            menuBarActions_.insert(id);
    }
}

// Menus are created when a row first names them. Menu-bar menus appear in the order of their first
// row; other menus, such as the panel menus, are popups owned by the window. Submenus are keyed by
// menu number plus submenu title, so one title under two menus gives two submenus. On a submenu
// row, separatorBefore adds the separator only when the submenu is created, in the parent before
// it. Later rows of that submenu ignore it.
void MainWindow::buildMenus() {
    QHash<QString, QMenu*> submenus;
    const auto table = CommandTable();
    for (size_t row = 0; row < table.size(); ++row) {
        const CommandInfo& info = table[row];
        if (info.menu == MenuId::None)
            continue;
        QMenu* parentMenu = menus_.value(int(info.menu));
        if (!parentMenu) {
            parentMenu = int(info.menu) < MenuBarMenuCount
                             ? menuBar()->addMenu(QString::fromUtf8(MenuTitle(info.menu)))
                             : new QMenu(this);
            parentMenu->setObjectName(QStringLiteral("menu%1").arg(int(info.menu)));
            menus_.insert(int(info.menu), parentMenu);
            // Every menu refreshes the enabled and checked states as it opens. The File menu also
            // rebuilds its recent-file entries.
            connect(parentMenu, &QMenu::aboutToShow, this, &MainWindow::refreshCommandStates);
            if (info.menu == MenuId::File)
                connect(parentMenu, &QMenu::aboutToShow, this, &MainWindow::rebuildRecentFiles);
        }
        QMenu* target = parentMenu;
        if (info.submenu[0]) {
            const QString key = QString::number(int(info.menu)) + QString::fromUtf8(info.submenu);
            target = submenus.value(key);
            if (!target) {
                if (info.separatorBefore)
                    parentMenu->addSeparator();
                target = parentMenu->addMenu(QString::fromUtf8(info.submenu));
                submenus.insert(key, target);
            }
        } else if (info.separatorBefore) {
            target->addSeparator();
        }
        target->addAction(rowActions_[row]);
    }
}

void MainWindow::buildKeyBindings() {
    // One shortcut object per key; the main window's menu items show the
    // keys as text only, so a key is never bound twice. Ctrl+S saves, as the
    // Save Image item says.
    auto bind = [this](const QString& keys, CommandId id) {
        auto* shortcut = new QShortcut(QKeySequence(keys), this);
        // A window shortcut fires while focus is anywhere in this window, including the list and
        // statistics panels.
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, [this, id] { runCommand(id); });
    };
    for (const KeyBinding& binding : KeyBindings())
        bind(QString::fromUtf8(binding.keys), binding.id);
    bind(QStringLiteral("Ctrl+S"), command::SaveImage);
}

// Whether a command can run at all depends on this table, because commandEnabled returns false for
// any id without a handler. Handlers that change the document refresh the view themselves;
// runCommand refreshes the states.
void MainWindow::registerHandlers() {
    auto& h = handlers_;
    h[command::About] = [this] { AboutDialog(this).exec(); };
    h[command::Exit] = [this] { close(); };
    h[command::OpenImage] = [this] { openImage(std::nullopt, false); };
    h[command::ReplaceImage] = [this] { openImage(std::nullopt, true); };
    h[command::NewImageFromClipboard] = [this] {
        NewImageFromClipboard(openCallbacks());
        refreshAfterDocumentChange();
    };
    h[command::Close] = [this] {
        // The close first asks the save question. If that is cancelled, the document stays as it
        // is.
        if (!ConfirmDiscard(openCallbacks().discard))
            return;
        ResetDocument(false);
        panels_->setPanelTitle(PanelKind::Image, QStringLiteral("Image"));
        refreshAfterDocumentChange();
    };
    h[command::SaveImage] = [this] { save(false); };
    h[command::SaveAs] = [this] { save(true); };
    h[command::Undo] = [this] {
        Undo();
        refreshAfterDocumentChange();
    };
    // The edit commands act on the active panel.
    h[command::Delete] = [this] {
        if (panels_->activePanel() == PanelKind::List) {
            listPanel_->deleteSelectedRows();
            return;
        }
        DeleteSelected();
        imageView_->documentChanged();
    };
    h[command::Copy] = [this] {
        if (panels_->activePanel() == PanelKind::List)
            listPanel_->copySelection();
        else if (panels_->activePanel() == PanelKind::Statistics)
            statisticsPanel_->copySelection();
    };
    h[command::Rename] = [this] { listPanel_->renameFocusedRow(); };
    h[1292] = [this] { listPanel_->runColumnsDialog(); };
    h[1341] = [this] { listPanel_->autoFitColumns(); };
    h[1343] = [this] { statisticsPanel_->autoFitColumns(); };
    h[command::Duplicate] = [this] {
        DuplicateSelected();
        imageView_->documentChanged();
    };
    h[command::SelectAll] = [this] {
        switch (panels_->activePanel()) {
        case PanelKind::List:
            listPanel_->selectAllRows();
            return;
        case PanelKind::Statistics:
            statisticsPanel_->selectAllRows();
            return;
        case PanelKind::Image:
            break;
        }
        SelectAll();
        imageView_->documentChanged();
    };
    h[command::ZoomIn] = [this] { imageView_->zoomIn(); };
    h[command::ZoomOut] = [this] { imageView_->zoomOut(); };
    h[command::ZoomToFit] = [this] { imageView_->zoomToFit(); };
    // The zoom commands are one run of ids from Zoom800 to Zoom10, each mapped to its percent by
    // ZoomPercentOf Command.
    for (CommandId id = command::Zoom800; id <= command::Zoom10; ++id) {
        const int percent = ZoomPercentOfCommand(id);
        h[id] = [this, percent] { imageView_->setZoomPercent(percent); };
    }
    h[command::Options] = [this] { runOptionsDialog(); };
    h[command::ContrastAutoFix] = [this] { imageCommand(ContrastAutoFix); };
    h[command::Invert] = [this] { imageCommand([] { return InvertChannels(7); }); };
    h[command::BackgroundCorrection] = [this] { imageCommand(BackgroundCorrection); };
    h[command::Despeckle] = [this] { imageCommand(Despeckle); };
    h[command::ConvertToGrayscale] = [this] { imageCommand(ConvertToGrayscale); };
    h[command::Grid] = [this] { imageView_->toggleGrid(); };
    h[1266] = [this] {
        const FitLineResult result = FitLine();
        if (!result.message.isEmpty())
            TheProgramPrompts().warning(result.message);
        imageView_->documentChanged();
    };
    h[1344] = [this] { imageView_->showAllInfoBoxes(true); };
    h[1346] = [this] { imageView_->showAllInfoBoxes(false); };
    h[command::ToggleListPanel] = [this] { togglePanel(&Settings::listPanelVisible); };
    h[command::ToggleStatisticsPanel] = [this] { togglePanel(&Settings::statisticsPanelVisible); };
    h[command::ResetWindowLayout] = [this] { resetWindowLayout(); };
    h[command::ResetCalibration] = [this] {
        ResetCalibrationCommand();
        imageView_->documentChanged();
    };
    h[command::ImageProperties] = [this] { ImagePropertiesDialog(this).exec(); };
    h[command::ImageAnnotations] = [this] { OpenAnnotationWindow(this); };
    // Quarter turns and flips, from the menu and from the toolbar.
    const std::pair<CommandId, TransformKind> transforms[] = {
        {1264, TransformKind::RotateRight},    {1265, TransformKind::RotateLeft},
        {1262, TransformKind::FlipHorizontal}, {1263, TransformKind::FlipVertical},
        {3201, TransformKind::RotateRight},    {3200, TransformKind::RotateLeft},
        {3202, TransformKind::FlipHorizontal}, {3203, TransformKind::FlipVertical},
    };
    // The menu ids and the toolbar ids 3200 to 3203 share the same operations. The toolbar ids lie
    // in the toolbar range that commandEnabled checks first.
    for (const auto& [id, kind] : transforms)
        h[id] = [this, kind] { imageCommand([kind] { return RotateFlip(kind); }); };
    // The binary layer's display and morphology.
    h[command::OverlayBinaryImage] = [this] {
        imageCommand([] { return ToggleOverlay(DisplayMenu::Binary); });
    };
    h[command::ViewOverlayBinaryImage] = [this] {
        imageCommand([] { return ToggleOverlay(DisplayMenu::View); });
    };
    h[command::HideBinaryLayer] = [this] { imageCommand(ToggleHide); };
    h[command::ViewHideBinaryLayer] = [this] { imageCommand(ToggleHide); };
    const std::pair<CommandId, MorphologyKind> morphology[] = {
        {1273, MorphologyKind::Erode},
        {1274, MorphologyKind::Dilate},
        {1275, MorphologyKind::Open},
        {1276, MorphologyKind::Close},
    };
    for (const auto& [id, kind] : morphology)
        h[id] = [this, kind] { imageCommand([kind] { return Morphology(kind); }); };
    h[1272] = [this] { imageCommand(NoiseReduction); };
    h[1316] = [this] {
        const std::optional<QString> path =
            ChooseImageToOpen(this, QStringLiteral("Import Binary Layer from Image File"));
        if (path)
            imageCommand([&path] { return ImportBinaryLayer(*path); });
    };
    // The measurements-list file.
    h[command::ListNew] = [this] {
        // NewList returns false when its save question is cancelled, and the panel is then not
        // shown.
        if (NewList(listQuestion()))
            showListPanel();
    };
    h[command::ListOpen] = [this] {
        const QString path = QFileDialog::getOpenFileName(
            this, QString::fromLatin1(list_file_text::OpenDialogTitle), ListFolder(),
            QString::fromLatin1(list_file_text::DialogFilter));
        if (!path.isEmpty())
            openMeasurementsList(path);
    };
    h[command::ListSave] = [this] { saveList(false); };
    h[command::ListSaveAs] = [this] { saveList(true); };
    for (int index = 0; index < RecentFileCount; ++index) {
        // Each slot reads its path when it runs. An empty slot does nothing.
        h[command::FirstRecentList + index] = [this, index] {
            const QString path = TheSettings().recentListFiles[index];
            if (!path.isEmpty())
                openMeasurementsList(path);
        };
    }
    h[command::Repeat] = [] {}; // resolved to the remembered command first
    for (int index = 0; index < RecentFileCount; ++index) {
        h[command::FirstRecentImage + index] = [this, index] {
            const QString path = TheSettings().recentImageFiles[index];
            if (!path.isEmpty())
                openImage(path, false);
        };
    }
    // The toolbar's tools, display buttons and lock mode.
    for (int id = 3000; id <= 3014; ++id)
        h[id] = [this, id] { chooseTool(id); };
    for (const int id : {3204, 3205, 3206, 3208, 3209, 3211})
        h[id] = [this, id] { chooseTool(id); };
    h[3207] = [this] { imageView_->zoomToFit(); };
    h[3210] = [this] {
        TheDocument().lockMode = !TheDocument().lockMode;
        // The strip is refreshed so the lock button shows the new mode.
        toolStrip_->refresh(repeat_.last() > 0);
    };
    registerToolHandlers();
}

bool MainWindow::runCommand(CommandId requested) {
    // resolve turns Repeat into the remembered command, for example the last rotation. With
    // nothing remembered it returns Repeat itself.
    const CommandId id = repeat_.resolve(requested);
    if (id == command::Repeat)
        return false; // nothing remembered yet
    // The edit commands belong to the annotation window while it has the focus.
    if (RouteCommandToAnnotationWindow(id))
        return true;
    // States are refreshed before the check, so it sees the current panel, focus and clipboard.
    // They are refreshed again after the handler, which may have changed them.
    refreshCommandStates();
    if (!commandEnabled(id))
        return false;
    handlers_.value(id)();
    // Only a command that passed the check and ran is recorded for Repeat.
    repeat_.ran(id);
    refreshCommandStates();
    return true;
}

// The checks run in a fixed order: annotation edit commands, then registration, then the toolbar
// range, then the listed ids, then the zoom range, then the Image, Binary and Format menus, and
// finally true. Example: erode (1273) needs an image and a binary layer. An unlisted Image-menu
// command needs only an image. An unlisted command in any other menu is always enabled.
bool MainWindow::commandEnabled(CommandId id) const {
    const Document& document = TheDocument();
    if (document.annotationHasFocus && TheAnnotationWindow() && IsAnnotationEditCommand(id))
        return true; // the annotation window takes them
    if (!handlers_.contains(id))
        return false;
    const bool image = document.hasImage();
    const bool imagePanelActive = panels_->activePanel() == PanelKind::Image;
    const CommandInfo* info = FindCommand(id);
    const MenuId menu = info ? info->menu : MenuId::None;

    // This range test comes before the switch. Toolbar rotations such as 3201 need an image and no
    // modal operation, whatever menu rules apply to their ids.
    if (id >= 3000 && id <= 3214) // toolbar buttons
        return image && !document.view.modalOperation;
    switch (id) {
    case command::Repeat:
        // Repeat needs a remembered command and an image.
        return repeat_.last() > 0 && image;
    case command::Undo:
        return imagePanelActive && CanUndo();
    case command::Delete:
        if (panels_->activePanel() == PanelKind::List)
            return listPanel_->selectedRowCount() > 0;
        // On the statistics panel this is false, because that panel is not the image panel.
        return imagePanelActive && image && CountSelected() > 0;
    case command::Duplicate:
    case 1266: // Fit Line
        return imagePanelActive && image && CountSelected() > 0;
    case command::SelectAll:
        switch (panels_->activePanel()) {
        case PanelKind::List:
            return listPanel_->hasEntries();
        case PanelKind::Statistics:
            return true;
        case PanelKind::Image:
            break;
        }
        return image && !document.objects.empty();
    case command::Copy:
        switch (panels_->activePanel()) {
        case PanelKind::List:
            return listPanel_->selectedRowCount() > 0;
        case PanelKind::Statistics:
            return true;
        case PanelKind::Image:
            break;
        }
        return false; // copying objects comes with the clipboard commands
    case command::Rename:
        return panels_->activePanel() == PanelKind::List && listPanel_->selectedRowCount() > 0;
    case command::ResetCalibration: {
        if (!image)
            return false;
        // Reset is blocked while any object that is not deleted is a Unit object.
        for (const MeasureObject& object : document.objects) {
            if (!object.deleted && object.toolType == tool::Unit)
                return false;
        }
        return true;
    }
    case command::ListSave:
        // Save needs a visible list panel and a file name. Save As needs only the panel.
        return TheSettings().listPanelVisible && !TheMeasurementsList().fileName.isEmpty();
    case command::ListSaveAs:
        return TheSettings().listPanelVisible;
    case command::OverlayBinaryImage:
    case command::ViewOverlayBinaryImage:
    case command::HideBinaryLayer:
    case command::ViewHideBinaryLayer:
    case 1272:
    case 1273:
    case 1274:
    case 1275:
    case 1276:
        return image && document.binaryLayer.exists();
    case command::NewImageFromClipboard:
        // The clipboard is checked on every refresh, so this follows whatever was copied last.
        return UsableClipboardContent(QGuiApplication::clipboard()->mimeData()).usable();
    case command::Close:
    case command::SaveImage:
    case command::SaveAs:
    case command::ImageProperties:
    case command::ImageAnnotations:
    case command::Grid:
    case 1344:
    case 1346:
    case command::ZoomIn:
    case command::ZoomOut:
    case command::ZoomToFit:
        return image;
    default:
        break;
    }
    if (id >= command::Zoom800 && id <= command::Zoom10)
        return image;
    if (menu == MenuId::Image || menu == MenuId::Binary || menu == MenuId::Format)
        return image;
    return true;
}

// Every copy of every action gets its enabled state from commandEnabled. The checked states mirror
// the settings. The menu and View variants of the overlay and hide commands show the same setting.
void MainWindow::refreshCommandStates() {
    for (auto it = allActions_.cbegin(); it != allActions_.cend(); ++it)
        it.value()->setEnabled(commandEnabled(it.key()));
    const Settings& settings = TheSettings();
    const auto check = [this](CommandId id, bool on) {
        const auto range = allActions_.equal_range(id);
        for (auto it = range.first; it != range.second; ++it)
            (*it)->setChecked(on);
    };
    check(command::OverlayBinaryImage, settings.overlayBinaryImage);
    check(command::ViewOverlayBinaryImage, settings.overlayBinaryImage);
    check(command::HideBinaryLayer, settings.hideBinaryLayer);
    check(command::ViewHideBinaryLayer, settings.hideBinaryLayer);
    check(command::ToggleListPanel, settings.listPanelVisible);
    check(command::ToggleStatisticsPanel, settings.statisticsPanelVisible);
    check(command::Grid, settings.gridShown);
    if (toolStrip_)
        toolStrip_->refresh(repeat_.last() > 0);
}

// Entries inserted earlier carry the "recentFile" property and are removed first. deleteLater is
// used because this runs from the menu's aboutToShow. Entries keep their slot number, so filled
// slots 0 and 2 give items numbered 1 and 3. All of them, then one separator, go before the Exit
// item.
void MainWindow::rebuildRecentFiles() {
    QMenu* file = menu(MenuId::File);
    if (!file)
        return;
    for (QAction* action : file->actions()) {
        if (action->property("recentFile").toBool()) {
            file->removeAction(action);
            action->deleteLater();
        }
    }
    QAction* exit = actions_.value(command::Exit);
    const auto& recent = TheSettings().recentImageFiles;
    for (int index = 0; index < RecentFileCount; ++index) {
        if (recent[index].isEmpty())
            continue;
        auto* action = new QAction(RecentFileMenuText(index + 1, recent[index]), file);
        action->setProperty("recentFile", true);
        action->setToolTip(recent[index]);
        const CommandId id = command::FirstRecentImage + index;
        action->setData(id);
        connect(action, &QAction::triggered, this, [this, id] { runCommand(id); });
        file->insertAction(exit, action);
    }
    if (std::any_of(recent.begin(), recent.end(), [](const QString& p) { return !p.isEmpty(); })) {
        QAction* separator = file->insertSeparator(exit);
        separator->setProperty("recentFile", true);
    }
}

void MainWindow::showPanelMenu(PanelKind kind, QPoint at) {
    static constexpr MenuId Menus[] = {MenuId::ImagePanel, MenuId::ListPanel,
                                       MenuId::StatisticsPanel};
    // Menus is indexed by the panel kind's number, so it depends on PanelKind listing Image, List
    // and Statistics in that order.
    QMenu* panelMenu = menu(Menus[int(kind)]);
    if (!panelMenu)
        return;
    refreshCommandStates();
    // The recent files follow the panel's own items, after a separator.
    QList<QAction*> added;
    const bool images = kind == PanelKind::Image;
    // Image and list panels add their own recent-file entries to the panel menu. The statistics
    // panel gets none.
    if (kind != PanelKind::Statistics) {
        const auto& recent =
            images ? TheSettings().recentImageFiles : TheSettings().recentListFiles;
        const CommandId first = images ? command::FirstRecentImage : command::FirstRecentList;
        for (int index = 0; index < RecentFileCount; ++index) {
            if (recent[index].isEmpty())
                continue;
            if (added.isEmpty())
                added << panelMenu->addSeparator();
            QAction* action = panelMenu->addAction(RecentFileMenuText(index + 1, recent[index]));
            const CommandId id = first + index;
            action->setEnabled(commandEnabled(id));
            connect(action, &QAction::triggered, this, [this, id] { runCommand(id); });
            added << action;
        }
    }
    // exec blocks until the menu closes. Shifting left by the menu's width puts its right edge at
    // the requested point. Only after exec returns are the temporary entries taken out again.
    panelMenu->exec(at - QPoint(panelMenu->sizeHint().width(), 0));
    for (QAction* action : added) {
        panelMenu->removeAction(action);
        action->deleteLater();
    }
}

void MainWindow::closePanel(PanelKind kind) {
    switch (kind) {
    case PanelKind::Image:
        TheSettings().imagePanelVisible = false;
        break;
    case PanelKind::List:
        // The list closes the way New empties it: after its save question,
        // and not at all when that is cancelled.
        if (!NewList(listQuestion()))
            return;
        TheSettings().listPanelVisible = false;
        break;
    case PanelKind::Statistics:
        TheSettings().statisticsPanelVisible = false;
        break;
    }
    panels_->relayout();
    refreshCommandStates();
}

void MainWindow::togglePanel(bool Settings::*flag) {
    // flag names the settings member to flip. States refresh afterwards in runCommand.
    bool& visible = TheSettings().*flag;
    visible = !visible;
    panels_->relayout();
}

void MainWindow::resetWindowLayout() {
    Settings& settings = TheSettings();
    // The image panel gets about two thirds of the width and the list 60% of the height, and all
    // three panels are shown.
    settings.imagePanelWidthShare = 0.6666;
    settings.listHeightShare = 0.6;
    settings.imagePanelVisible = true;
    settings.listPanelVisible = true;
    settings.statisticsPanelVisible = true;
    panels_->relayout();
}

// command returns whether it changed the image. Only then are observers told and the view redrawn.
// The override cursor is restored before that, whatever command returned.
void MainWindow::imageCommand(const std::function<bool()>& command) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool changed = command();
    QApplication::restoreOverrideCursor();
    if (changed) {
        NotifyDocumentObservers(&DocumentObserver::displayImagesInvalidated);
        imageView_->documentChanged();
    }
}

// A fresh set of callbacks is built on each call. The save callback adds the file to the recent
// images only when saving succeeds.
OpenImageCallbacks MainWindow::openCallbacks() {
    OpenImageCallbacks callbacks;
    callbacks.discard.askSaveChanges = [] { return TheProgramPrompts().askSaveChanges(); };
    callbacks.discard.save = [this] {
        const bool saved = SaveCommand(saveCallbacks());
        if (saved)
            AddRecentFile(TheDocument().fileName, TheSettings().recentImageFiles);
        return saved;
    };
    callbacks.chooseImageFile = [this] {
        return ChooseImageToOpen(this, QStringLiteral("Open Image"));
    };
    callbacks.setWaitCursor = [](bool busy) {
        if (busy)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    };
    callbacks.showImagePanel = [this] {
        if (!TheSettings().imagePanelVisible) {
            TheSettings().imagePanelVisible = true;
            panels_->relayout();
        }
    };
    callbacks.showDocument = [this](const QString& title) { showDocument(title); };
    return callbacks;
}

SaveAsCallbacks MainWindow::saveCallbacks() {
    SaveAsCallbacks callbacks;
    callbacks.chooseSavePath = [this] {
        const QFileInfo info(TheDocument().fileName);
        return ChooseImageSavePath(this, info.completeBaseName());
    };
    // The wait-cursor callback is taken from a fresh openCallbacks, so opening and saving set and
    // restore the cursor the same way.
    callbacks.setWaitCursor = openCallbacks().setWaitCursor;
    callbacks.setWindowTitle = [this](const QString& title) {
        panels_->setPanelTitle(PanelKind::Image, title);
    };
    callbacks.repaintPanelCaption = [this] { panels_->update(); };
    callbacks.takeAnnotationText = FetchAnnotationText;
    return callbacks;
}

void MainWindow::openImage(const std::optional<QString>& path, bool replace) {
    OpenImageCommand(path, replace, openCallbacks());
    refreshAfterDocumentChange();
}

void MainWindow::save(bool saveAs) {
    const bool saved = saveAs ? SaveAsCommand(saveCallbacks()) : SaveCommand(saveCallbacks());
    // The file enters the recent images only when saving succeeds and leaves a file name.
    if (saved && !TheDocument().fileName.isEmpty())
        AddRecentFile(TheDocument().fileName, TheSettings().recentImageFiles);
}

void MainWindow::showDocument(const QString& title) {
    panels_->setPanelTitle(PanelKind::Image, title.isEmpty() ? QStringLiteral("Image") : title);
    if (!TheSettings().imagePanelVisible) {
        TheSettings().imagePanelVisible = true;
        panels_->relayout();
    }
    panels_->activatePanel(PanelKind::Image);
    imageView_->documentChanged();
    // A document without a stored zoom (zero or less) is fitted to the view.
    if (TheDocument().zoomPercent <= 0)
        imageView_->zoomToFit();
    if (!TheDocument().annotationText.isEmpty())
        OpenAnnotationWindow(this);
    // The panels and the toolbar follow the new document.
    NotifyDocumentObservers(&DocumentObserver::documentChanged);
}

void MainWindow::refreshAfterDocumentChange() {
    imageView_->documentChanged();
    refreshCommandStates();
}

void MainWindow::runOptionsDialog() {
    const InfoBoxContent infoBefore = TheSettings().infoBoxIncludes;
    OptionsDialog dialog(this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    Document& document = TheDocument();
    // With default calibration on, an image that has no objects yet gets its calibration reset.
    if (TheSettings().defaultCalibrationOn && document.hasImage() && document.objects.empty())
        ResetCalibration();
    // Everything is recomputed only when the info-box contents changed and an image is open.
    if (TheSettings().infoBoxIncludes != infoBefore && document.hasImage())
        RecomputeAll(false);
    imageView_->documentChanged();
}

void MainWindow::openCommandLine(const QStringList& arguments) {
    CommandLineActions actions;
    actions.restoreRecoveryDocument = [this](const QString& path) {
        if (RestoreRecoveryFile(path)) {
            RecomputeAfterLoad();
            showDocument(TheDocument().fileName);
        }
        // States are refreshed even when the restore fails.
        refreshCommandStates();
    };
    actions.openMeasurementsList = [this](const QString& path) { openMeasurementsList(path); };
    actions.openImageOrDocument = [this](const QString& path) { openImage(path, false); };
    DispatchCommandLine(arguments, actions);
}

void MainWindow::openMeasurementsList(const QString& path) {
    OpenListCommand(path);
    showListPanel();
    refreshCommandStates();
}

void MainWindow::showListPanel() {
    if (!TheSettings().listPanelVisible) {
        TheSettings().listPanelVisible = true;
        panels_->relayout();
    }
}

SaveQuestionHooks MainWindow::listQuestion() {
    SaveQuestionHooks hooks;
    hooks.ask = [](bool unnamed, bool& doNotAsk) {
        return TheProgramPrompts().askSaveList(unnamed, doNotAsk);
    };
    // Saving from the question uses Save As when the list has no file name.
    hooks.save = [this] { return saveList(TheMeasurementsList().fileName.isEmpty()); };
    return hooks;
}

// A plain save of a named list tries the named save first. If that fails, it returns false without
// a dialog. An unnamed list, or Save As, opens the dialog. The dialog proposes the list folder for
// an unnamed list and the current name with its extension otherwise. A cancelled dialog returns
// false.
bool MainWindow::saveList(bool saveAs) {
    if (!saveAs && SaveListCommand())
        return true;
    if (!saveAs && !TheMeasurementsList().fileName.isEmpty())
        return false; // the named save failed and said why
    const QString proposed = TheMeasurementsList().fileName.isEmpty()
                                 ? ListFolder()
                                 : ListFileNameWithExtension(TheMeasurementsList().fileName);
    const QString path =
        QFileDialog::getSaveFileName(this, QString::fromLatin1(list_file_text::SaveDialogTitle),
                                     proposed, QString::fromLatin1(list_file_text::DialogFilter));
    return !path.isEmpty() && SaveListAs(path);
}

bool MainWindow::closeCheck() {
    if (sessionEnding_)
        return true;
    // When the session ends, no questions are asked. Otherwise the image question comes first, and
    // the list question is asked only when the image question was not cancelled.
    return ConfirmDiscard(openCallbacks().discard) && ConfirmListDiscard(listQuestion());
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (!closeCheck()) {
        event->ignore();
        return;
    }
    // Geometry and column widths are stored only when the close goes ahead.
    TheSettings().windowGeometry = saveGeometry();
    listPanel_->storeColumnWidths();
    statisticsPanel_->storeColumnWidths();
    event->accept();
}

void MainWindow::changeEvent(QEvent* event) {
    // The desktop's number format changed: read the separators again.
    if (event->type() == QEvent::LocaleChange)
        HandleWinIniChange();
    QMainWindow::changeEvent(event);
}

void MainWindow::documentChanged() {
    refreshCommandStates();
}

void MainWindow::documentReset() {
    panels_->setPanelTitle(PanelKind::Image, QStringLiteral("Image"));
    refreshCommandStates();
}

void MainWindow::viewInvalidated(const QRectF&) {
    imageView_->viewport()->update();
}

void MainWindow::displayImagesInvalidated() {
    imageView_->viewport()->update();
}

// A change of selection also changes the total area, so both parts are rewritten.
void MainWindow::selectionCountChanged(int count) {
    statusBar_->setPartText(1, SelectionCountText(count));
    statusBar_->setPartText(2, TotalAreaText(TheDocument()));
}

void MainWindow::totalAreaChanged() {
    statusBar_->setPartText(2, TotalAreaText(TheDocument()));
}

void MainWindow::currentToolChanged(ToolType) {
    if (toolStrip_)
        toolStrip_->refresh(repeat_.last() > 0);
}
