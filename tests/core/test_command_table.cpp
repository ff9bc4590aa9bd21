/*
 * Checks the shell's command table against hand-written expectations: each entry's menu, id, text
 * and shortcut, the menu titles, the named ids, the ReachesImageWindow routing predicate, the
 * extra key bindings, and RepeatMemory together with ZoomPercentOfCommand. Every test reads the
 * data only through its accessors (CommandTable, FindCommand, MenuTitle, KeyBindings) and compares
 * it with a local case array. Changing a command's text, shortcut, menu, number or routing
 * therefore means changing the matching case here. The tests share no state, and RepeatMemory is a
 * fresh local object.
 */
#include "shell/command_table.h"

#include <gtest/gtest.h>

#include <QKeySequence>
#include <QString>

#include <map>
#include <set>

namespace {

// A (menu, id) pair may occur once, so a command can sit in several menus but never twice in the
// same one; set::insert reports a second copy through a false .second.
TEST(CommandTable, EveryMenuHoldsEachCommandOnce) {
    std::set<std::pair<MenuId, CommandId>> seen;
    for (const CommandInfo& info : CommandTable()) {
        SCOPED_TRACE(info.id);
        EXPECT_TRUE(seen.insert({info.menu, info.id}).second);
        EXPECT_NE(QString::fromUtf8(info.text), QString());
        // An entry without a shortcut holds the empty C string, whose first character is the
        // terminator, so only real shortcuts are parsed.
        if (info.shortcut[0]) {
            // count() is the number of chords, so a shortcut written as two chords, such as
            // "Ctrl+K, Ctrl+C", gives 2 and fails.
            EXPECT_EQ(QKeySequence(QString::fromUtf8(info.shortcut)).count(), 1);
        }
    }
    // Menus are walked as the integers 0 to MenuBarMenuCount - 1 cast to MenuId, and each needs a
    // non-empty title.
    for (int menu = 0; menu < MenuBarMenuCount; ++menu)
        EXPECT_STRNE(MenuTitle(MenuId(menu)), "");
}

// The texts and shortcuts users know the commands by.
TEST(CommandTable, NamesCommandsByTheirKnownTextsAndShortcuts) {
    // The texts keep their '&' mnemonic markers and the shortcuts are compared as stored strings,
    // so "Ctrl++" must stay spelt that way.
    struct Case {
        CommandId id;
        const char* text;
        const char* shortcut;
    };
    const Case cases[] = {
        {1201, "&About Orvalis", ""},
        {1203, "E&xit", ""},
        {1204, "&Open Image...", "Ctrl+O"},
        {1212, "&Orvalis Help", "F1"},
        {1226, "&Options...", ""},
        {1241, "&Save Image", "Ctrl+S"},
        {1258, "&Print...", "Ctrl+P"},
        {1245, "&Undo", "Ctrl+Z"},
        {1339, "&Repeat", "F7"},
        {1229, "Cu&t", "Ctrl+X"},
        {1227, "&Copy", "Ctrl+C"},
        {1228, "&Paste", "Ctrl+V"},
        {1209, "&Delete", "Del"},
        {1210, "Dup&licate", "Ctrl+D"},
        {1225, "Select &All", "Ctrl+A"},
        {1215, "Zoom to &Fit", "Ctrl+0"},
        {1220, "&100%", "Alt+Ctrl+0"},
        {1213, "Zoom &In", "Ctrl++"},
        {1214, "Zoom &Out", "Ctrl+-"},
        {1269, "&What's New?", ""},
        {1279, "&Scripts...", ""},
        {1301, "&Print Image...", ""},
        {1304, "&Reset Window Layout", "Shift+F5"},
        {1306, "&Crop...", ""},
        {1264, "&Clockwise", ""},
        {1265, "C&ounterclockwise", ""},
        {1262, "Flip &Horizontal", ""},
        {1263, "Flip &Vertical", ""},
        {1268, "&Binarization...", ""},
        {1271, "&Overlay Binary Image", ""},
        {1270, "&Hide Binary Layer", ""},
        {1316, "&Import Binary Layer from Image File...", ""},
        {1277, "&Grid", ""},
        {1338, "C&ontrahamonic Mean Filter...", ""},
        {1273, "&Erode", ""},
        {1272, "&Noise Reduction", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const CommandInfo* info = FindCommand(c.id);
        // ASSERT ends the test at the first unknown id, because the next lines dereference info.
        ASSERT_NE(info, nullptr);
        EXPECT_STREQ(info->text, c.text);
        EXPECT_STREQ(info->shortcut, c.shortcut);
    }
    // An id with no entry must give nullptr rather than some neighbouring command.
    EXPECT_EQ(FindCommand(1199), nullptr);
}

// Each name of command_table.h stands for the command its menu text says
// (a name with a wrong number would route a handler to another command).
TEST(CommandTable, NamedIdsAreTheCommandsOfTheirMenuTexts) {
    // Each case pins a named id to the menu it is expected in, because one id may appear in
    // several menus with different entries.
    struct Case {
        CommandId id;
        const char* text;
        MenuId menu;
    };
    const Case cases[] = {
        {command::Rename, "Rena&me", MenuId::Edit},
        {command::About, "&About Orvalis", MenuId::Help},
        {command::Exit, "E&xit", MenuId::File},
        {command::OpenImage, "&Open Image...", MenuId::File},
        {command::Delete, "&Delete", MenuId::Edit},
        {command::Duplicate, "Dup&licate", MenuId::Edit},
        {command::Close, "Clos&e", MenuId::File},
        {command::Help, "&Orvalis Help", MenuId::Help},
        {command::ZoomIn, "Zoom &In", MenuId::View},
        {command::ZoomOut, "Zoom &Out", MenuId::View},
        {command::ZoomToFit, "Zoom to &Fit", MenuId::View},
        {command::Zoom800, "&800%", MenuId::View},
        {command::Zoom100, "&100%", MenuId::View},
        {command::Zoom10, "&10%", MenuId::View},
        {command::SelectAll, "Select &All", MenuId::Edit},
        {command::Options, "&Options...", MenuId::Tools},
        {command::Copy, "&Copy", MenuId::Edit},
        {command::Paste, "&Paste", MenuId::Edit},
        {command::Cut, "Cu&t", MenuId::Edit},
        {command::AddPoint, "&Add Point", MenuId::Format},
        {command::DeletePoint, "&Delete Point", MenuId::Format},
        {command::BreakPath, "&Break Path", MenuId::Format},
        {command::ClosePath, "C&lose Path", MenuId::Format},
        {command::CombinePaths, "Co&mbine Paths", MenuId::Format},
        {command::SaveImage, "&Save Image", MenuId::File},
        {command::Undo, "&Undo", MenuId::Edit},
        {command::Print, "&Print...", MenuId::File},
        {command::FlipHorizontal, "Flip &Horizontal", MenuId::Image},
        {command::FlipVertical, "Flip &Vertical", MenuId::Image},
        {command::RotateClockwise, "&Clockwise", MenuId::Image},
        {command::RotateCounterclockwise, "C&ounterclockwise", MenuId::Image},
        {command::Resize, "&Resize...", MenuId::Image},
        {command::FitLine, "&Fit Line", MenuId::Format},
        {command::Binarization, "&Binarization...", MenuId::Binary},
        {command::HideBinaryLayer, "&Hide Binary Layer", MenuId::Binary},
        {command::OverlayBinaryImage, "&Overlay Binary Image", MenuId::Binary},
        {command::NoiseReduction, "&Noise Reduction", MenuId::Binary},
        {command::Erode, "&Erode", MenuId::Binary},
        {command::Dilate, "&Dilate", MenuId::Binary},
        {command::BinaryOpen, "&Open", MenuId::Binary},
        {command::BinaryClose, "&Close", MenuId::Binary},
        {command::Grid, "&Grid", MenuId::View},
        {command::Scripts, "&Scripts...", MenuId::Tools},
        {command::ListColumns, "&Columns...", MenuId::ListPanel},
        {command::PrintImage, "&Print Image...", MenuId::ImagePanel},
        {command::ResetWindowLayout, "&Reset Window Layout", MenuId::Window},
        {command::Crop, "&Crop...", MenuId::Image},
        {command::ExportObjectCoordinates, "&Export Object Coordinates...", MenuId::Format},
        {command::SetPointCoordinates, "Set &Point Coordinates...", MenuId::Format},
        {command::ImportBinaryLayer, "&Import Binary Layer from Image File...", MenuId::Binary},
        {command::CannyEdgeDetector, "&Canny Edge Detector...", MenuId::Image},
        {command::SetAverageIntensity, "Set Average &Intensity...", MenuId::Format},
        {command::Repeat, "&Repeat", MenuId::Edit},
        {command::ListAutoFitColumnWidth, "Auto&Fit Column Width", MenuId::ListPanel},
        {command::StatisticsAutoFitColumnWidth, "Auto&Fit Column Width", MenuId::StatisticsPanel},
        {command::ShowAllInfoBoxes, "&Show all info boxes", MenuId::View},
        {command::HideAllInfoBoxes, "&Hide all info boxes", MenuId::View},
        {command::SetUnit, "Set &Unit...", MenuId::Format},
    };
    // The whole table is scanned instead of calling FindCommand, which yields one entry per id and
    // need not be the entry of c.menu; found records whether any entry matched both id and menu.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        bool found = false;
        for (const CommandInfo& info : CommandTable()) {
            // Matching on both fields lets the two "Auto&Fit Column Width" cases, with the same
            // text in the list and statistics panels, each check their own entry.
            if (info.id == c.id && info.menu == c.menu) {
                EXPECT_STREQ(info.text, c.text);
                found = true;
            }
        }
        EXPECT_TRUE(found) << c.id;
    }
}

// The commands the main window hands to the image window; those for the
// active panel only while the image panel is the active one.
TEST(CommandTable, ReachesImageWindowFollowsTheRouting) {
    // withImagePanel is the expected answer when the second argument is true, withOtherPanel when
    // it is false.
    struct Case {
        CommandId id;
        bool withImagePanel;
        bool withOtherPanel;
    };
    // Three groups: routed whatever panel is active, routed only with the image panel active, and
    // never routed. 3015 and 3199 lie between the routed 3001 and 3206 and must still be false, so
    // the predicate cannot be a plain range test.
    const Case cases[] = {
        {1211, true, true},   // Close
        {1213, true, true},   // Zoom In
        {1224, true, true},   // 10%
        {1232, true, true},   // Break Path
        {1247, true, true},   // a filter
        {1261, true, true},   // Resize
        {1264, true, true},   // Rotate clockwise
        {1266, true, true},   // Fit Line
        {1301, true, true},   // Print Image
        {1306, true, true},   // Crop
        {1318, true, true},   // Canny
        {1347, true, true},   // Set Unit
        {3001, true, true},   // the Length tool
        {3206, true, true},   // the Pan tool
        {3214, true, true},   // the Crop button
        {1209, true, false},  // Delete
        {1245, true, false},  // Undo
        {1258, true, false},  // Print
        {1204, false, false}, // Open Image
        {1226, false, false}, // Options
        {1281, false, false}, // the list panel
        {1285, false, false}, // list Open
        {1339, false, false}, // Repeat (resolved before)
        {3015, false, false}, {3199, false, false}, {20000, false, false},
    };
    for (const Case& c : cases) {
        // Each id is asked twice, once with the image panel active and once with another panel
        // active.
        EXPECT_EQ(ReachesImageWindow(c.id, true), c.withImagePanel) << c.id;
        EXPECT_EQ(ReachesImageWindow(c.id, false), c.withOtherPanel) << c.id;
    }
}

// Every binding must be one chord, and equal keys may only name one command; several keys may
// still reach the same command, as Ctrl+= and keypad Ctrl++ both reach 1213.
TEST(CommandTable, KeyBindingsAreUnambiguousAndCoverTheScriptShortcuts) {
    std::map<QKeySequence, CommandId> byKeys;
    for (const KeyBinding& binding : KeyBindings()) {
        const QKeySequence keys(QString::fromUtf8(binding.keys));
        SCOPED_TRACE(binding.keys);
        ASSERT_EQ(keys.count(), 1);
        // emplace leaves an existing entry in place, so where->second is the first id bound to
        // these keys, and a repeated binding naming the same id is accepted.
        const auto [where, added] = byKeys.emplace(keys, binding.id);
        EXPECT_TRUE(added || where->second == binding.id);
    }
    struct Case {
        QKeyCombination key;
        CommandId id;
    };
    // Keypad keys carry Qt::KeypadModifier, so keypad Ctrl+0 and main-row Ctrl+0 are different
    // sequences: keypad Ctrl+0 and Ctrl+Alt+0 must both reach 1220, while Ctrl+Alt+keypad 0
    // reaches 1215.
    const Case cases[] = {
        {QKeyCombination(Qt::ShiftModifier | Qt::ControlModifier, Qt::Key_A), 1000},
        {QKeyCombination(Qt::ShiftModifier | Qt::ControlModifier, Qt::Key_Z), 1025},
        {QKeyCombination(Qt::ShiftModifier | Qt::ControlModifier, Qt::Key_1), 1026},
        {QKeyCombination(Qt::ShiftModifier | Qt::ControlModifier | Qt::KeypadModifier, Qt::Key_9),
         1034},
        {QKeyCombination(Qt::ControlModifier | Qt::KeypadModifier, Qt::Key_Plus), 1213},
        {QKeyCombination(Qt::ControlModifier, Qt::Key_Equal), 1213},
        {QKeyCombination(Qt::ControlModifier | Qt::KeypadModifier, Qt::Key_Minus), 1214},
        {QKeyCombination(Qt::ControlModifier | Qt::AltModifier | Qt::KeypadModifier, Qt::Key_0),
         1215},
        {QKeyCombination(Qt::ControlModifier | Qt::KeypadModifier, Qt::Key_0), 1220},
        {QKeyCombination(Qt::ControlModifier | Qt::AltModifier, Qt::Key_0), 1220},
        {QKeyCombination(Qt::ShiftModifier, Qt::Key_F5), 1304},
        {QKeyCombination(Qt::Key_F7), 1339},
    };
    for (const Case& c : cases) {
        const QKeySequence keys(c.key);
        SCOPED_TRACE(keys.toString().toStdString());
        // ASSERT stops before byKeys[keys], whose operator[] would insert a default entry for
        // missing keys and compare against it.
        ASSERT_TRUE(byKeys.contains(keys));
        EXPECT_EQ(byKeys[keys], c.id);
    }
    // The Delete key belongs to the panels, not to the table.
    EXPECT_FALSE(byKeys.contains(QKeySequence(Qt::Key_Delete)));
}

// RepeatMemory keeps the last repeatable command run, and resolve swaps Repeat for it while
// passing every other id through unchanged.
TEST(RepeatMemory, RemembersOnlyRepeatableCommands) {
    RepeatMemory memory;
    EXPECT_EQ(memory.resolve(command::Repeat), command::Repeat); // nothing yet
    memory.ran(command::OpenImage);
    // last() reads 0 while nothing is remembered, and OpenImage is not repeatable, so it leaves
    // that 0 in place.
    EXPECT_EQ(memory.last(), 0);
    memory.ran(command::Invert);
    EXPECT_EQ(memory.resolve(command::Repeat), command::Invert);
    EXPECT_EQ(memory.resolve(command::Undo), command::Undo);
    // Commands that are not repeatable leave the remembered one alone.
    for (const CommandId id : {1204, 1215, 1245, 1241, 1281, 1304, 1339, 20000})
        memory.ran(id);
    // Repeat itself (1339) is in that list, so running Repeat keeps the remembered command and it
    // can be repeated again.
    EXPECT_EQ(memory.last(), command::Invert);
    // Each of these ids is repeatable and replaces the remembered command at once; zoom in and out
    // (1213, 1214) are remembered, while zoom to fit (1215) was shown above not to be.
    for (const CommandId id : {1201, 1226, 1213, 1214, 1262, 1265, 1306, 1316, 1320, 1324, 1239,
                               1246, 1257, 1259, 1278, 1310, 1338}) {
        memory.ran(id);
        EXPECT_EQ(memory.last(), id);
    }
    // The fixed zoom commands map to their percentage (1216 to 800, 1220 to 100, 1224 to 10), and
    // any other command, such as zoom to fit, gives 0.
    EXPECT_EQ(ZoomPercentOfCommand(1216), 800);
    EXPECT_EQ(ZoomPercentOfCommand(1220), 100);
    EXPECT_EQ(ZoomPercentOfCommand(1224), 10);
    EXPECT_EQ(ZoomPercentOfCommand(1215), 0);
}

} // namespace
