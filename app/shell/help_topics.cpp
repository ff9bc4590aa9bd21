/*
 * Maps numeric help topics to page names and passes them to a viewer callback set at run time,
 * remembering the last topic asked for.
 */
#include "shell/help_topics.h"

#include <utility>

namespace {

struct TopicPage {
    int topic;
    const char* page;
};

constexpr TopicPage Pages[] = {
    {2, "a-whatsnew.htm"},
    {3, "m-help-about.htm"},
    {4, "m-image-stretchhistogram.htm"},
    {5, "m-binary-binarization.htm"},
    {6, "m-tools-options.htm"},
    {8, "m-format-resize.htm"},
    {9, "dlg-unit.htm"},
    {10, "m-image-negative.htm"},
    {11, "m-image-sharpen.htm"},
    {12, "m-image-filtermean.htm"},
    {13, "m-image-filtermedian.htm"},
    {14, "m-image-filtergeomean.htm"},
    {15, "m-image-filterharmonicmean.htm"},
    {16, "m-image-filtermax.htm"},
    {17, "m-image-filtermin.htm"},
    {18, "m-image-filtermid.htm"},
    {19, "m-image-filteremboss.htm"},
    {20, "m-image-filterypmean.htm"},
    {21, "m-tools-scripts.htm"},
    {22, "dlg-scripts-edit.htm"},
    {23, "m-binary-analyse.htm"},
    {24, "m-view-columns.htm"},
    {25, "m-image-adjustcolors.htm"},
    {26, "m-image-selectivebrightness.htm"},
    {27, "ht-setcoordinates.htm"},
    {28, "m-image-rangefilter.htm"},
    {29, "m-image-filtercanny.htm"},
    {30, "dlg-setintensity.htm"},
    {31, "m-image-tocolor.htm"},
    {32, "contraharmonic-mean-filter.htm"},
    {33, "m-format-crop.htm"},
};

HelpTopicViewer viewer;
// 0 until a topic is requested, and again after ResetLastHelpTopic.
int lastTopic = 0;

} // namespace

QString HelpTopicPage(int topic) {
    for (const TopicPage& entry : Pages) {
        if (entry.topic == topic)
            return QString::fromLatin1(entry.page);
    }
    // Topics without an entry, such as 7 or 0, fall back to the index page.
    return QStringLiteral("index.htm");
}

void ShowHelpTopic(int topic) {
    // Recorded before the viewer check, so LastHelpTopic reflects the request even when no viewer
    // is set and nothing is shown.
    lastTopic = topic;
    if (viewer)
        viewer(topic, HelpTopicPage(topic));
}

void SetHelpTopicViewer(HelpTopicViewer newViewer) {
    // Passing an empty function removes the viewer, after which requests are only recorded.
    viewer = std::move(newViewer);
}

int LastHelpTopic() {
    return lastTopic;
}

void ResetLastHelpTopic() {
    lastTopic = 0;
}
