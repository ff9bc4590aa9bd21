// The main window: menu bar, toolbar strip, status bar and the panel
// container with the image view, the measurements list and the statistics.
// It is the program's command router: every menu item, key binding and
// toolbar button arrives at runCommand with its numeric id.
#pragma once

#include "lists/list_save_question.h"
#include "lists/table_file.h"
#include "model/document_events.h"
#include "shell/command_table.h"
#include "shell/ui/panel_container_widget.h"

#include "model/settings.h"

#include <QHash>
#include <QMainWindow>
#include <QSet>

#include <functional>
#include <optional>
#include <vector>

class ImageView;
class MeasurementsListPanel;
class StatisticsPanel;
class QMenu;
class StatusBarWidget;
class ToolStripWidget;

class MainWindow : public QMainWindow, public DocumentObserver {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // Runs a command as its menu item would: Repeat resolves to the last
    // repeatable command; a disabled command does nothing. True when it ran.
    bool runCommand(CommandId id);
    // The exports once their save dialog has answered: false, after the
    // "Cannot create file." warning, when the file could not be made.
    bool exportListTo(const QString& path, TableFormat format);
    bool exportCoordinatesTo(const QString& path, TableFormat format);
    // Whether the command can run now (its menu item's enabled state).
    bool commandEnabled(CommandId id) const;
    // Whether a handler exists at all: commands of features still to come
    // stay in the menus, disabled.
    bool commandAvailable(CommandId id) const { return handlers_.contains(id); }
    CommandId lastCommand() const { return repeat_.last(); }

    // Menu states and check marks from the document, the settings and the
    // active panel; runs before a menu opens and after every command.
    void refreshCommandStates();

    // The menu-bar action of a command (the first menu holding it).
    QAction* commandAction(CommandId id) const { return actions_.value(id); }
    QMenu* menu(MenuId id) const { return menus_.value(int(id)); }

    PanelContainerWidget* panels() const { return panels_; }
    ToolStripWidget* toolStrip() const { return toolStrip_; }
    StatusBarWidget* statusBarWidget() const { return statusBar_; }
    ImageView* imageView() const { return imageView_; }
    MeasurementsListPanel* listPanel() const { return listPanel_; }
    StatisticsPanel* statisticsPanel() const { return statisticsPanel_; }

    // The file named on the command line (program first, as Qt lists them).
    void openCommandLine(const QStringList& arguments);
    // Presents a freshly loaded document: the image panel titled, shown,
    // active and fitted.
    void showDocument(const QString& title);

    // Restores a placement kept by saveGeometry at the last exit, shrunk and
    // moved onto the screen when it no longer fits there. False when the
    // bytes are no placement; the window keeps its size then.
    bool restorePlacement(const QByteArray& placement);

    // Unsaved changes of the document (and, once it exists, of the
    // measurements list); false when the user cancels. Asks nothing once
    // the session is ending.
    bool closeCheck();
    // The session manager is ending the session: close without questions.
    void setSessionEnding(bool ending) { sessionEnding_ = ending; }

    // DocumentObserver
    void documentChanged() override;
    void documentReset() override;
    void viewInvalidated(const QRectF&) override;
    void displayImagesInvalidated() override;
    void currentToolChanged(ToolType) override;
    void selectionCountChanged(int count) override;
    void totalAreaChanged() override;
    void liveReadoutsCleared() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    // Files dropped on the window open as Open opens them
    // (document_flows_window.cpp).
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // The menus and key bindings (menu_bar.cpp).
    void buildActions();
    void buildMenus();
    void buildKeyBindings();
    void rebuildRecentFiles();
    void showPanelMenu(PanelKind kind, QPoint at);
    // The command handlers (command_routing.cpp).
    void registerHandlers();
    void imageCommand(const std::function<bool()>& command);
    void runOptionsDialog();
    // The panels and the toolbar (main_window.cpp).
    void closePanel(PanelKind kind);
    void togglePanel(bool Settings::*flag);
    // Shows the panel the flag stands for, if it is hidden.
    void showPanel(bool Settings::*flag);
    void resetWindowLayout();
    // The toolbar's button states, Repeat's among them.
    void refreshToolStrip();
    // Opening and saving (document_flows.cpp).
    void openImage(const std::optional<QString>& path, bool replace);
    void save(bool saveAs);
    void refreshAfterDocumentChange();
    struct OpenImageCallbacks openCallbacks();
    struct SaveAsCallbacks saveCallbacks();
    void openMeasurementsList(const QString& path);
    // A file dropped on the window: a measurements list, or an image or
    // document, after the unsaved-changes question as Open asks it.
    void openDroppedFile(const QString& path);
    // Asks for a measurements-list file and opens it.
    void chooseAndOpenList();
    struct SaveQuestionHooks listQuestion();
    bool saveList(bool saveAs);
    // The measuring tools (tool_commands.cpp).
    void chooseTool(int id);
    void connectToolView();
    void disconnectToolView();
    // The wait cursor, the busy runner of the image commands and the help
    // viewer (command_hooks.cpp).
    void installCommandHooks();
    void removeCommandHooks();
    int waitDepth_ = 0;
    void registerToolHandlers();
    // The dialogs of the Image, Format and Binary menus, each group in a file
    // of its own: point and colour dialogs with Binarization
    // (image_dialog_commands.cpp), filters, Canny, Resize and Crop
    // (filter_dialog_commands.cpp), Analyze Objects (binary_dialog_commands.cpp).
    void registerImageDialogHandlers();
    void registerFilterDialogHandlers();
    void registerBinaryDialogHandlers();
    void registerExportHandlers(); // export_commands.cpp
    // Copy, Cut and Paste of objects (clipboard_commands.cpp).
    void registerClipboardHandlers();
    // Print, Print Image and the panels' Print (print_commands.cpp).
    void registerPrintHandlers();

    QHash<CommandId, std::function<void()>> handlers_;
    std::vector<QAction*> rowActions_;   // one per command table row
    QHash<CommandId, QAction*> actions_; // menu bar (else first)
    QSet<CommandId> menuBarActions_;
    QMultiHash<CommandId, QAction*> allActions_; // every menu
    QHash<int, QMenu*> menus_;
    PanelContainerWidget* panels_ = nullptr;
    ToolStripWidget* toolStrip_ = nullptr;
    StatusBarWidget* statusBar_ = nullptr;
    ImageView* imageView_ = nullptr;
    MeasurementsListPanel* listPanel_ = nullptr;
    StatisticsPanel* statisticsPanel_ = nullptr;
    RepeatMemory repeat_;
    bool sessionEnding_ = false;
};

// The window title: "Orvalis 6".
QString MainWindowTitle();
