// The status bar: eight parts laid out after StatusBarPartEdges. Parts 2 to
// 8 ask for the widths of that plan, part 1 takes what is left, and every
// part gives way when the window is narrower than the plan: the bar never
// holds the window wider than the user made it. The view and the tools
// write the texts.
#pragma once

#include "shell/panel_layout.h"

#include <QStatusBar>

#include <array>

class StatusPartLabel;

class StatusBarWidget : public QStatusBar {
    Q_OBJECT
public:
    explicit StatusBarWidget(QWidget* parent = nullptr);

    // part: 0 to 7.
    void setPartText(int part, const QString& text);
    QString partText(int part) const;
    // Right edges of the parts as the plan puts them for the bar's width
    // now (the last one -1).
    std::array<int, StatusBarPartCount> partEdges() const { return edges_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutParts();

    std::array<StatusPartLabel*, StatusBarPartCount> parts_{};
    std::array<int, StatusBarPartCount> edges_{};
};

// 100 at 96 dots per inch; Qt's device-pixel ratio already scales for high
// dpi, so this stays 100 on most screens.
int ScreenScalePercent(const QWidget* widget);
