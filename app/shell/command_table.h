// The program's commands as data: the numeric id that identifies a command
// (menus, shortcuts, Repeat and command-list scripts use it), its menu text,
// the shortcut shown beside it and the menu it sits in. The main window builds
// its menus and key bindings from these tables; tests and the script engine
// read them too.
#pragma once

#include <cstdint>
#include <span>

using CommandId = int32_t;

// The menus of the menu bar in their order, then the panel menus.
enum class MenuId : int32_t {
    None = -1, // reached by a shortcut, a toolbar button or a script only
    File = 0,
    Edit = 1,
    View = 2,
    Format = 3,
    Image = 4,
    Binary = 5,
    Tools = 6,
    Window = 7,
    Help = 8,
    ImagePanel = 152,
    ListPanel = 153,
    StatisticsPanel = 154,
};

inline constexpr int MenuBarMenuCount = 9;

struct CommandInfo {
    CommandId id = 0;
    const char* text = "";     // menu text with its mnemonic ("&Open Image...")
    const char* shortcut = ""; // shown after a tab, QKeySequence portable text
    MenuId menu = MenuId::None;
    const char* submenu = ""; // submenu of `menu` the item sits in; "" for none
    bool separatorBefore = false;
    bool checkable = false;
};

// Every command, grouped by menu in menu order; items of one menu appear in
// the order the menu shows them. A command may appear in several menus (a
// panel menu repeats commands of the menu bar).
std::span<const CommandInfo> CommandTable();

// The first entry with this id, null when the id names no command.
const CommandInfo* FindCommand(CommandId id);

// The menu bar's titles, File to Help.
const char* MenuTitle(MenuId menu);

// A key binding of the accelerator table. One command may have several keys;
// the keypad keys carry the "Num+" modifier of QKeySequence.
struct KeyBinding {
    const char* keys = ""; // QKeySequence portable text
    CommandId id = 0;
};
std::span<const KeyBinding> KeyBindings();

namespace command {
inline constexpr CommandId FirstScriptLetter = 1000; // Shift+Ctrl+A
inline constexpr CommandId LastScriptDigit = 1034;   // Shift+Ctrl+9
inline constexpr CommandId Rename = 1200;
inline constexpr CommandId About = 1201;
inline constexpr CommandId Exit = 1203;
inline constexpr CommandId OpenImage = 1204;
inline constexpr CommandId Delete = 1209;
inline constexpr CommandId Duplicate = 1210;
inline constexpr CommandId Close = 1211;
inline constexpr CommandId Help = 1212;
inline constexpr CommandId ZoomIn = 1213;
inline constexpr CommandId ZoomOut = 1214;
inline constexpr CommandId ZoomToFit = 1215;
inline constexpr CommandId Zoom800 = 1216; // 1216-1224: 800% ... 10%
inline constexpr CommandId Zoom100 = 1220;
inline constexpr CommandId Zoom10 = 1224;
inline constexpr CommandId SelectAll = 1225;
inline constexpr CommandId Options = 1226;
inline constexpr CommandId Copy = 1227;
inline constexpr CommandId Paste = 1228;
inline constexpr CommandId Cut = 1229;
inline constexpr CommandId AddPoint = 1230;
inline constexpr CommandId DeletePoint = 1231;
inline constexpr CommandId BreakPath = 1232;
inline constexpr CommandId ClosePath = 1233;
inline constexpr CommandId CombinePaths = 1238;
inline constexpr CommandId ContrastAutoFix = 1239;
inline constexpr CommandId Invert = 1240;
inline constexpr CommandId SaveImage = 1241;
inline constexpr CommandId SaveAs = 1242;
inline constexpr CommandId Undo = 1245;
inline constexpr CommandId BackgroundCorrection = 1246;
inline constexpr CommandId Print = 1258;
inline constexpr CommandId Despeckle = 1259;
inline constexpr CommandId ConvertToGrayscale = 1260;
inline constexpr CommandId Resize = 1261;
inline constexpr CommandId FlipHorizontal = 1262;
inline constexpr CommandId FlipVertical = 1263;
inline constexpr CommandId RotateClockwise = 1264;
inline constexpr CommandId RotateCounterclockwise = 1265;
inline constexpr CommandId FitLine = 1266;
inline constexpr CommandId StretchHistogram = 1267;
inline constexpr CommandId Binarization = 1268;
// The point and colour dialogs of the Image menu.
inline constexpr CommandId Negative = 1256;
inline constexpr CommandId AdjustColors = 1308;
inline constexpr CommandId SelectiveColorBrightness = 1309;
inline constexpr CommandId ConvertToColor = 1327;
inline constexpr CommandId HideBinaryLayer = 1270;
inline constexpr CommandId OverlayBinaryImage = 1271;
inline constexpr CommandId NoiseReduction = 1272;
inline constexpr CommandId Erode = 1273;
inline constexpr CommandId Dilate = 1274;
inline constexpr CommandId BinaryOpen = 1275;  // Binary > Open
inline constexpr CommandId BinaryClose = 1276; // Binary > Close
inline constexpr CommandId Grid = 1277;
inline constexpr CommandId AnalyzeObjects = 1278;
inline constexpr CommandId Scripts = 1279;
inline constexpr CommandId ToggleListPanel = 1281;
inline constexpr CommandId ListNew = 1284;
inline constexpr CommandId ListOpen = 1285;
inline constexpr CommandId ListSave = 1286;
inline constexpr CommandId ListSaveAs = 1287;
inline constexpr CommandId ListExport = 1288;
inline constexpr CommandId ListColumns = 1292;
inline constexpr CommandId PrintImage = 1301;
inline constexpr CommandId PrintList = 1302;       // the list panel's Print
inline constexpr CommandId PrintStatistics = 1303; // the statistics panel's Print
inline constexpr CommandId ResetWindowLayout = 1304;
inline constexpr CommandId Crop = 1306;
inline constexpr CommandId ToggleStatisticsPanel = 1307;
inline constexpr CommandId ExportObjectCoordinates = 1310;
inline constexpr CommandId ResetCalibration = 1313;
inline constexpr CommandId SetPointCoordinates = 1315;
inline constexpr CommandId ImportBinaryLayer = 1316;
inline constexpr CommandId CannyEdgeDetector = 1318;
inline constexpr CommandId NewImageFromClipboard = 1320;
inline constexpr CommandId SetAverageIntensity = 1322;
inline constexpr CommandId ReplaceImage = 1323;
inline constexpr CommandId ImageProperties = 1329;
inline constexpr CommandId ImageAnnotations = 1331;
inline constexpr CommandId ViewOverlayBinaryImage = 1332;
inline constexpr CommandId ViewHideBinaryLayer = 1333;
inline constexpr CommandId Repeat = 1339;
inline constexpr CommandId ListAutoFitColumnWidth = 1341;
inline constexpr CommandId StatisticsAutoFitColumnWidth = 1343;
inline constexpr CommandId ShowAllInfoBoxes = 1344;
inline constexpr CommandId HideAllInfoBoxes = 1346;
inline constexpr CommandId SetUnit = 1347;
// The toolbar's buttons, 3000-3214. The tools among them carry their tool
// ids (tool:: and view_tool::); these buttons only send a command.
inline constexpr CommandId FirstToolbarButton = 3000;
inline constexpr CommandId RotateLeftButton = 3200;
inline constexpr CommandId RotateRightButton = 3201;
inline constexpr CommandId FlipHorizontalButton = 3202;
inline constexpr CommandId FlipVerticalButton = 3203;
inline constexpr CommandId ZoomToFitButton = 3207;
inline constexpr CommandId LockModeButton = 3210;
inline constexpr CommandId LastToolbarButton = 3214;
inline constexpr CommandId FirstRecentImage = 20000; // 20000-20007
inline constexpr CommandId FirstRecentList = 20020;  // 20020-20027
} // namespace command

// The zoom percent of commands 1216 to 1224; 0 for other ids.
int ZoomPercentOfCommand(CommandId id);

// Whether running this command makes it the one Repeat runs again: About,
// Options, the image and binary commands handed to the image window, the
// scanner, rotation and flip, Scripts, Zoom In and Out, Import Binary Layer,
// New Image from Clipboard, the camera and the toolbar's buttons (3000-3014,
// 3200-3214).
bool IsRepeatable(CommandId id);

// Whether the command goes to the image window: the image, binary and
// format commands, Close, the object and view commands, Print Image and the
// toolbar's buttons; the commands for the active panel (the edit commands,
// Undo, Print) when the image panel is the active one.
bool ReachesImageWindow(CommandId id, bool imagePanelActive);

// Repeat remembers the last repeatable command; 0 until one has run.
class RepeatMemory {
public:
    // The command to run for `id`: the remembered one for Repeat (Repeat
    // itself when nothing is remembered).
    CommandId resolve(CommandId id) const;
    // After a command ran: remembers it when it is repeatable.
    void ran(CommandId id);
    CommandId last() const { return last_; }
    void clear() { last_ = 0; }

private:
    CommandId last_ = 0;
};
