// The main window's menus: one action per menu item of the command table,
// the menu bar and the context menus built from them, the key bindings, and
// the recent files in the File menu and in the panels' menus.
#include "shell/ui/main_window.h"

#include "model/recent_files.h"
#include "model/settings.h"
#include "shell/command_menu_text.h"
#include "widgets/theme_icons.h"

#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>

#include <algorithm>

namespace {
// Theme icons for menu items where the desktop has a standard picture.
QIcon CommandIcon(CommandId id) {
    // Pairs a command id with the name of a desktop icon-theme picture.
    struct Entry {
        CommandId id;
        const char* name;
    };
    static constexpr Entry Icons[] = {
        {command::OpenImage, "document-open"},
        {command::SaveImage, "document-save"},
        {command::SaveAs, "document-save-as"},
        {command::Print, "document-print"},
        {command::PrintImage, "document-print"},
        {command::Exit, "application-exit"},
        {command::Undo, "edit-undo"},
        {command::Repeat, "edit-redo"},
        {command::Cut, "edit-cut"},
        {command::Copy, "edit-copy"},
        {command::Paste, "edit-paste"},
        {command::Delete, "edit-delete"},
        {command::SelectAll, "edit-select-all"},
        {command::ZoomIn, "zoom-in"},
        {command::ZoomOut, "zoom-out"},
        {command::ZoomToFit, "zoom-fit-best"},
        {command::Zoom100, "zoom-original"},
        {command::Help, "help-contents"},
        {command::About, "help-about"},
        {command::Options, "preferences-system"},
        {command::RotateClockwise, "object-rotate-right"},
        {command::RotateCounterclockwise, "object-rotate-left"},
        {command::FlipHorizontal, "object-flip-horizontal"},
        {command::FlipVertical, "object-flip-vertical"},
        {command::Crop, "transform-crop"},
        {command::ImageProperties, "document-properties"},
        {command::Close, "document-close"},
        {command::NewImageFromClipboard, "edit-paste"},
        {command::ResetWindowLayout, "view-restore"},
    };
    // A linear scan of the table; a command not listed gets a null icon, so its item shows text
    // only. Print and Print Image share one picture, as do Paste and New Image From Clipboard.
    for (const Entry& entry : Icons) {
        if (entry.id == id)
            return ThemeIcon(entry.name);
    }
    return {};
}

} // namespace

void MainWindow::buildActions() {
    // One action per menu item: a command in two menus has two actions,
    // both carrying its id.
    for (const CommandInfo& info : CommandTable()) {
        auto* action = new QAction(CommandIcon(info.id), CommandMenuText(info), this);
        // The id rides in the action's data and in its object name, "command" followed by the id;
        // the checkable flag comes straight from the table row.
        action->setData(info.id);
        action->setCheckable(info.checkable);
        action->setObjectName(QStringLiteral("command%1").arg(info.id));
        const CommandId id = info.id;
        connect(action, &QAction::triggered, this, [this, id] { runCommand(id); });
        rowActions_.push_back(action);
        allActions_.insert(id, action);
        // actions_ keeps one action per id: the first row's, replaced once by a later row in a
        // menu-bar menu while no menu-bar action is stored, and never afterwards. Example: a
        // command listed first in a panel's context menu and then in two menu-bar menus keeps the
        // first menu-bar action.
        const bool menuBar = int(info.menu) >= 0 && int(info.menu) < MenuBarMenuCount;
        if (!actions_.contains(id) || (menuBar && !menuBarActions_.contains(id)))
            actions_.insert(id, action);
        if (menuBar)
            menuBarActions_.insert(id);
    }
}

// Menus are created on the first row that names them: ids below MenuBarMenuCount become menu-bar
// menus, the rest context menus owned by the window, which showPanelMenu opens. Each refreshes the
// command states before it shows.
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
            connect(parentMenu, &QMenu::aboutToShow, this, &MainWindow::refreshCommandStates);
            // This connection is made after the refresh one, so Qt runs the states refresh first
            // and rebuilds the recent entries next.
            if (info.menu == MenuId::File)
                connect(parentMenu, &QMenu::aboutToShow, this, &MainWindow::rebuildRecentFiles);
        }
        QMenu* target = parentMenu;
        if (info.submenu[0]) {
            // Submenus are keyed by menu number plus title, so equal titles in two menus make two
            // submenus; a row's separatorBefore adds a separator only when that row creates its
            // submenu.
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
        // rowActions_ was filled in the same table order, so index row is this row's action;
        // buildActions must have run first.
        target->addAction(rowActions_[row]);
    }
}

void MainWindow::buildKeyBindings() {
    // One shortcut object per key; the main window's menu items show the
    // keys as text only, so a key is never bound twice. Ctrl+S saves, as the
    // Save Image item says.
    auto bind = [this](const QString& keys, CommandId id) {
        auto* shortcut = new QShortcut(QKeySequence(keys), this);
        // The shortcut fires whenever this window is the active window, whichever child has focus.
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, [this, id] { runCommand(id); });
    };
    for (const KeyBinding& binding : KeyBindings())
        bind(QString::fromUtf8(binding.keys), binding.id);
    bind(QStringLiteral("Ctrl+S"), command::SaveImage);
}

// The entries from the last rebuild, found by their "recentFile" property and including the
// separator, are removed first; deleteLater defers deletion until control returns to the event
// loop.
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
    // Empty slots are skipped but keep their number: with slots 0 and 2 filled the items are
    // numbered 1 and 3 and trigger FirstRecentImage and FirstRecentImage + 2. Each goes in before
    // Exit; without an Exit action Qt appends it.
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
    // A separator between the recent entries and Exit, added only when at least one slot is
    // filled.
    if (std::any_of(recent.begin(), recent.end(), [](const QString& p) { return !p.isEmpty(); })) {
        QAction* separator = file->insertSeparator(exit);
        separator->setProperty("recentFile", true);
    }
}

void MainWindow::showPanelMenu(PanelKind kind, QPoint at) {
    // Indexed by int(kind), so this order must follow PanelKind, with Image, List and Statistics
    // as 0, 1 and 2.
    static constexpr MenuId Menus[] = {MenuId::ImagePanel, MenuId::ListPanel,
                                       MenuId::StatisticsPanel};
    QMenu* panelMenu = menu(Menus[int(kind)]);
    if (!panelMenu)
        return;
    refreshCommandStates();
    // The recent files follow the panel's own items, after a separator.
    QList<QAction*> added;
    const bool images = kind == PanelKind::Image;
    // The Statistics menu gets no recent files; the image panel lists recent images and the list
    // panel recent lists, each under its own range of command ids.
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
            // These temporary items take their enabled state once, here.
            action->setEnabled(commandEnabled(id));
            connect(action, &QAction::triggered, this, [this, id] { runCommand(id); });
            added << action;
        }
    }
    // The menu opens with its right edge near the requested point; exec blocks until it closes,
    // after which the added items are removed and deleted so the next opening starts from the
    // panel's own items.
    panelMenu->exec(at - QPoint(panelMenu->sizeHint().width(), 0));
    for (QAction* action : added) {
        panelMenu->removeAction(action);
        action->deleteLater();
    }
}
