/*
 * Holds the command table, the fixed accelerators and the generated script shortcuts as constant
 * data, and answers id lookups over them. KeyBindings builds its list once, on the first call,
 * from the 44 script keys followed by the fixed keys. The id ranges near the end decide which
 * commands are routed to the image window and which ones Repeat remembers. RepeatMemory relies on
 * IsRepeatable, and IsRepeatable reuses ImageWindowRanges, so adding an id to those ranges changes
 * both routing and Repeat.
 */
#include "shell/command_table.h"

#include <algorithm>
#include <array>
#include <utility>

namespace {
using enum MenuId;

constexpr const char* ListSubmenu = "Measurements &List";
constexpr const char* ZoomSubmenu = "&Zoom";
constexpr const char* FiltersSubmenu = "Fil&ters";
constexpr const char* RotateSubmenu = "R&otate and Flip";

// clang-format off
constexpr CommandInfo Commands[] = {
    // File
    {1204, "&Open Image...", "Ctrl+O", File},
    {1323, "&Replace Image...", "", File},
    {1320, "New Image from Clip&board", "", File},
    {1211, "Clos&e", "", File},
    {1241, "&Save Image", "Ctrl+S", File, "", true},
    {1242, "Save &As...", "", File},
    {1284, "&New", "", File, ListSubmenu, true},
    {1285, "&Open...", "", File, ListSubmenu},
    {1286, "&Save", "", File, ListSubmenu},
    {1287, "Save &as...", "", File, ListSubmenu},
    {1288, "&Export...", "", File, ListSubmenu},
    {1243, "Select S&canner...", "", File, "", true},
    {1244, "Acquire &Image from Scanner...", "", File},
    {1324, "&Grab Image from Camera...", "", File},
    {1258, "&Print...", "Ctrl+P", File, "", true},
    {1203, "E&xit", "", File, "", true},
    // Edit
    {1245, "&Undo", "Ctrl+Z", Edit},
    {1339, "&Repeat", "F7", Edit},
    {1229, "Cu&t", "Ctrl+X", Edit, "", true},
    {1227, "&Copy", "Ctrl+C", Edit},
    {1228, "&Paste", "Ctrl+V", Edit},
    {1209, "&Delete", "Del", Edit},
    {1210, "Dup&licate", "Ctrl+D", Edit},
    {1225, "Select &All", "Ctrl+A", Edit, "", true},
    {1200, "Rena&me", "F2", Edit},
    {1331, "Image A&nnotations...", "", Edit, "", true},
    // View
    {1213, "Zoom &In", "Ctrl++", View},
    {1214, "Zoom &Out", "Ctrl+-", View},
    {1215, "Zoom to &Fit", "Ctrl+0", View},
    {1220, "&100%", "Alt+Ctrl+0", View},
    {1216, "&800%", "", View, ZoomSubmenu},
    {1217, "&600%", "", View, ZoomSubmenu},
    {1218, "&400%", "", View, ZoomSubmenu},
    {1219, "2&00%", "", View, ZoomSubmenu},
    {1221, "&75%", "", View, ZoomSubmenu},
    {1222, "&50%", "", View, ZoomSubmenu},
    {1223, "&25%", "", View, ZoomSubmenu},
    {1224, "&10%", "", View, ZoomSubmenu},
    {1277, "&Grid", "", View, "", true, true},
    {1344, "&Show all info boxes", "", View},
    {1346, "&Hide all info boxes", "", View},
    {1281, "&Measurements List", "", View, "", true, true},
    {1307, "S&tatistics", "", View, "", false, true},
    // Format
    {1230, "&Add Point", "", Format},
    {1231, "&Delete Point", "", Format},
    {1232, "&Break Path", "", Format},
    {1233, "C&lose Path", "", Format},
    {1238, "Co&mbine Paths", "", Format},
    {1266, "&Fit Line", "", Format, "", true},
    {1347, "Set &Unit...", "", Format, "", true},
    {1315, "Set &Point Coordinates...", "", Format},
    {1322, "Set Average &Intensity...", "", Format},
    {1313, "&Reset Calibration", "", Format},
    {1310, "&Export Object Coordinates...", "", Format, "", true},
    // Image
    {1329, "Image &Properties", "", Image},
    {1239, "Contrast Auto &Fix", "", Image, "", true},
    {1267, "Stretch &Histogram...", "", Image},
    {1246, "&Background Correction", "", Image},
    {1259, "&Despeckle", "", Image},
    {1260, "Convert to &Grayscale", "", Image, "", true},
    {1327, "Convert to Co&lor...", "", Image},
    {1240, "&Invert", "", Image},
    {1256, "&Negative...", "", Image},
    {1308, "&Adjust Colors...", "", Image, "", true},
    {1309, "&Selective Color Brightness...", "", Image},
    {1247, "&Arithmetic Mean Filter...", "", Image, FiltersSubmenu, true},
    {1249, "&Geometric Mean Filter...", "", Image, FiltersSubmenu},
    {1250, "&Harmonic Mean Filter...", "", Image, FiltersSubmenu},
    {1338, "C&ontrahamonic Mean Filter...", "", Image, FiltersSubmenu},
    {1248, "&Median Filter...", "", Image, FiltersSubmenu},
    {1251, "Ma&ximum Filter...", "", Image, FiltersSubmenu},
    {1252, "Mi&nimum Filter...", "", Image, FiltersSubmenu},
    {1253, "Mi&dpoint Filter...", "", Image, FiltersSubmenu},
    {1317, "&Range Filter...", "", Image, FiltersSubmenu},
    {1257, "&Yp Mean Filter...", "", Image, FiltersSubmenu},
    {1255, "&Sharpen...", "", Image, FiltersSubmenu},
    {1254, "&Emboss...", "", Image, FiltersSubmenu},
    {1318, "&Canny Edge Detector...", "", Image, FiltersSubmenu},
    {1264, "&Clockwise", "", Image, RotateSubmenu},
    {1265, "C&ounterclockwise", "", Image, RotateSubmenu},
    {1262, "Flip &Horizontal", "", Image, RotateSubmenu},
    {1263, "Flip &Vertical", "", Image, RotateSubmenu},
    {1261, "&Resize...", "", Image},
    {1306, "&Crop...", "", Image},
    // Binary
    {1268, "&Binarization...", "", Binary},
    {1271, "&Overlay Binary Image", "", Binary, "", true, true},
    {1270, "&Hide Binary Layer", "", Binary, "", false, true},
    {1273, "&Erode", "", Binary, "", true},
    {1274, "&Dilate", "", Binary},
    {1275, "&Open", "", Binary},
    {1276, "&Close", "", Binary},
    {1272, "&Noise Reduction", "", Binary},
    {1278, "&Analyze Objects...", "", Binary, "", true},
    {1316, "&Import Binary Layer from Image File...", "", Binary, "", true},
    // Tools
    {1279, "&Scripts...", "", Tools},
    {1226, "&Options...", "", Tools, "", true},
    // Window
    {1304, "&Reset Window Layout", "Shift+F5", Window},
    // Help
    {1212, "&Orvalis Help", "F1", Help},
    {1269, "&What's New?", "", Help},
    {1201, "&About Orvalis", "", Help, "", true},
    // Image panel menu
    {1215, "Zoom to &Fit", "Ctrl+0", ImagePanel},
    {1220, "&100%", "Alt+Ctrl+0", ImagePanel},
    {1301, "&Print Image...", "", ImagePanel, "", true},
    {1329, "Image P&roperties", "", ImagePanel},
    {1331, "Image A&nnotations...", "", ImagePanel},
    // Measurements list panel menu
    {1284, "&New", "", ListPanel},
    {1285, "&Open...", "", ListPanel},
    {1286, "&Save", "", ListPanel},
    {1287, "Save &as...", "", ListPanel},
    {1288, "&Export...", "", ListPanel, "", true},
    {1302, "&Print...", "", ListPanel},
    {1292, "&Columns...", "", ListPanel, "", true},
    {1341, "Auto&Fit Column Width", "", ListPanel},
    // Statistics panel menu
    {1303, "&Print...", "", StatisticsPanel},
    {1343, "Auto&Fit Column Width", "", StatisticsPanel},
    // The View menu's binary-layer items are removed when the window is built;
    // scripts and command lists still name them.
    {1332, "&Overlay Binary Image", "", None},
    {1333, "&Hide Binary Layer", "", None},
};

// A command may have several keys here: Zoom In (1213) answers to three, and Ctrl+0 gives Zoom to
// Fit while Ctrl+Num+0 gives 100%.
constexpr KeyBinding FixedKeys[] = {
    {"Ctrl+C", 1227}, {"Ctrl+X", 1229}, {"Ctrl+V", 1228}, {"Ctrl+A", 1225}, {"Ctrl+Z", 1245},
    {"Ctrl+D", 1210}, {"Ctrl+O", 1204}, {"Ctrl+P", 1258}, {"F1", 1212}, {"F2", 1200},
    {"Ctrl+Num++", 1213}, {"Ctrl+=", 1213}, {"Ctrl++", 1213},
    {"Ctrl+-", 1214}, {"Ctrl+Num+-", 1214},
    {"Ctrl+0", 1215}, {"Ctrl+Alt+Num+0", 1215},
    {"Ctrl+Num+0", 1220}, {"Ctrl+Alt+0", 1220},
    {"Shift+F5", 1304}, {"F7", 1339},
};
// clang-format on

// Shift+Ctrl+A..Z run the scripts with those shortcuts (1000-1025), Shift+Ctrl
// with a digit 1..9, on the main keys or the keypad, those of the digits
// (1026-1034).
constexpr int ScriptKeyCount = 26 + 9 + 9;
// Each binding's keys field points at its own row in texts, so the two arrays are kept together in
// one object.
struct ScriptKeys {
    std::array<std::array<char, 20>, ScriptKeyCount> texts{};
    std::array<KeyBinding, ScriptKeyCount> bindings{};
};

ScriptKeys MakeScriptKeys() {
    ScriptKeys keys;
    // Copies the prefix and the key character, then ends the text with a 0; "Shift+Ctrl+Num+5"
    // takes 16 characters plus the terminator, out of the 20 available.
    auto write = [&](int slot, const char* prefix, char key, CommandId id) {
        std::array<char, 20>& text = keys.texts[slot];
        int length = 0;
        for (const char* c = prefix; *c; ++c)
            text[length++] = *c;
        text[length++] = key;
        text[length] = 0;
        // Stores a pointer to the row rather than a copy of the text.
        keys.bindings[slot] = {text.data(), id};
    };
    int slot = 0;
    for (int letter = 0; letter < 26; ++letter)
        write(slot++, "Shift+Ctrl+", char('A' + letter), command::FirstScriptLetter + letter);
    for (int digit = 1; digit <= 9; ++digit)
        write(slot++, "Shift+Ctrl+", char('0' + digit), 1025 + digit);
    for (int digit = 1; digit <= 9; ++digit)
        write(slot++, "Shift+Ctrl+Num+", char('0' + digit), 1025 + digit);
    return keys;
}

// all holds the 44 script bindings followed by the 21 fixed ones, 65 in all; its script entries
// point into script.texts.
struct AllKeys {
    ScriptKeys script = MakeScriptKeys();
    std::array<KeyBinding, ScriptKeyCount + std::size(FixedKeys)> all{};
    AllKeys() {
        // std::copy returns the position just past the script keys, and the fixed keys are copied
        // from there.
        auto end = std::copy(std::begin(script.bindings), std::end(script.bindings), all.begin());
        std::copy(std::begin(FixedKeys), std::end(FixedKeys), end);
    }
};
} // namespace

// The span covers the whole array, including repeated ids and the None entries.
std::span<const CommandInfo> CommandTable() {
    return Commands;
}

// Linear search in table order, so an id listed more than once gives its menu-bar entry: 1215
// returns the View item, not the image panel's.
const CommandInfo* FindCommand(CommandId id) {
    for (const CommandInfo& info : Commands) {
        if (info.id == id)
            return &info;
    }
    return nullptr;
}

const char* MenuTitle(MenuId menu) {
    switch (menu) {
    case File:
        return "&File";
    case Edit:
        return "&Edit";
    case View:
        return "&View";
    case Format:
        return "F&ormat";
    case Image:
        return "&Image";
    case Binary:
        return "&Binary";
    case Tools:
        return "&Tools";
    case Window:
        return "&Window";
    case Help:
        return "&Help";
    // None and the panel menus have no menu-bar title and get an empty string.
    default:
        return "";
    }
}

std::span<const KeyBinding> KeyBindings() {
    // Built once, on the first call, and kept for the rest of the process.
    static const AllKeys keys;
    return keys.all;
}

int ZoomPercentOfCommand(CommandId id) {
    static constexpr int Percents[] = {800, 600, 400, 200, 100, 75, 50, 25, 10};
    // Ids outside 1216-1224 return 0 before indexing, which keeps the index within 0 to 8. This
    // relies on the ids following the order of Percents: 1221 gives index 5, which is 75%.
    if (id < command::Zoom800 || id > command::Zoom10)
        return 0;
    return Percents[id - command::Zoom800];
}

namespace {
// The image and binary commands handed to the image window.
constexpr std::pair<CommandId, CommandId> ImageWindowRanges[] = {
    {1239, 1240}, {1246, 1257}, {1259, 1261}, {1267, 1268}, {1270, 1278},
    {1308, 1310}, {1313, 1313}, {1315, 1315}, {1317, 1318}, {1322, 1322},
    {1327, 1327}, {1332, 1333}, {1338, 1338},
};

// Each pair is an inclusive range, so a single id is written as {id, id}.
bool InRanges(std::span<const std::pair<CommandId, CommandId>> ranges, CommandId id) {
    return std::ranges::any_of(
        ranges, [id](const auto& range) { return id >= range.first && id <= range.second; });
}
} // namespace

bool ReachesImageWindow(CommandId id, bool imagePanelActive) {
    // Close, the object and view commands, rotation and flips, Print Image,
    // Crop, and the toolbar's buttons.
    static constexpr std::pair<CommandId, CommandId> ViewRanges[] = {
        {1211, 1211}, {1213, 1224}, {1230, 1233}, {1238, 1238}, {1262, 1266}, {1301, 1301},
        {1306, 1306}, {1344, 1344}, {1346, 1347}, {3000, 3014}, {3200, 3214},
    };
    // Commands for the active panel: F2, the edit commands, Undo and Print.
    static constexpr CommandId PanelCommands[] = {1200, 1209, 1210, 1225, 1227,
                                                  1228, 1229, 1245, 1258};
    // These ids reach the image window whichever panel is active; for example, Despeckle (1259)
    // always returns true.
    if (InRanges(ImageWindowRanges, id) || InRanges(ViewRanges, id))
        return true;
    // Panel commands go to the image window only when its panel is active: Copy (1227) with the
    // list panel active returns false.
    return imagePanelActive && std::ranges::find(PanelCommands, id) != std::end(PanelCommands);
}

// Repeat (1339) is in none of these lists, so running it never replaces the remembered command.
bool IsRepeatable(CommandId id) {
    static constexpr CommandId Others[] = {1201, 1226, 1243, 1244, 1262, 1263, 1264, 1265,
                                           1306, 1213, 1214, 1279, 1316, 1320, 1324};
    // Toolbar buttons are sent to the image view and remembered too.
    if ((id >= 3000 && id <= 3014) || (id >= 3200 && id <= 3214))
        return true;
    // Because ImageWindowRanges is shared with ReachesImageWindow, every command routed there is
    // repeatable; Zoom to Fit (1215) is in no list and is not repeatable.
    if (InRanges(ImageWindowRanges, id))
        return true;
    return std::ranges::find(Others, id) != std::end(Others);
}

CommandId RepeatMemory::resolve(CommandId id) const {
    // When nothing is remembered, Repeat comes back unchanged for the caller to handle.
    return id == command::Repeat && last_ > 0 ? last_ : id;
}

void RepeatMemory::ran(CommandId id) {
    // Non-repeatable commands leave the memory as it was, so Repeat keeps running the last
    // repeatable one.
    if (IsRepeatable(id))
        last_ = id;
}
