// The help topics: the page each dialog shows on F1, and the Help menu's
// pages. Dialogs call ShowHelpTopic with their topic number; the program's
// help viewer is installed by the GUI.
#pragma once

#include <QString>

#include <functional>

namespace help_topic {
inline constexpr int Index = 1; // any number without a page of its own
inline constexpr int WhatsNew = 2;
inline constexpr int About = 3;
inline constexpr int StretchHistogram = 4;
inline constexpr int Binarization = 5;
inline constexpr int Options = 6;
inline constexpr int Resize = 8;
inline constexpr int Unit = 9;
inline constexpr int Negative = 10;
inline constexpr int Sharpen = 11;
inline constexpr int ArithmeticMeanFilter = 12;
inline constexpr int MedianFilter = 13;
inline constexpr int GeometricMeanFilter = 14;
inline constexpr int HarmonicMeanFilter = 15;
inline constexpr int MaximumFilter = 16;
inline constexpr int MinimumFilter = 17;
inline constexpr int MidpointFilter = 18;
inline constexpr int Emboss = 19;
inline constexpr int YpMeanFilter = 20;
inline constexpr int Scripts = 21;
inline constexpr int EditScript = 22;
inline constexpr int AnalyzeObjects = 23;
inline constexpr int Columns = 24;
inline constexpr int AdjustColors = 25;
inline constexpr int SelectiveColorBrightness = 26;
inline constexpr int SetCoordinates = 27;
inline constexpr int RangeFilter = 28;
inline constexpr int Canny = 29;
inline constexpr int SetIntensity = 30;
inline constexpr int ConvertToColor = 31;
inline constexpr int ContraharmonicMeanFilter = 32;
inline constexpr int Crop = 33;
} // namespace help_topic

// The page of a topic number ("m-image-negative.htm" for 10); "index.htm" for
// numbers without a page of their own.
QString HelpTopicPage(int topic);

// Shows the topic's page with the installed viewer, which gets the number and
// the page. The last topic asked for is kept for LastHelpTopic().
void ShowHelpTopic(int topic);
using HelpTopicViewer = std::function<void(int topic, const QString& page)>;
void SetHelpTopicViewer(HelpTopicViewer viewer);
// The topic of the last ShowHelpTopic call (0: none since the last reset).
int LastHelpTopic();
void ResetLastHelpTopic();
