// The status bar: eight parts whose right edges follow the window's width
// (StatusBarPartEdges); the view and the tools write their texts.
#pragma once

#include "shell/panel_layout.h"

#include <QStatusBar>

#include <array>

class QLabel;

class StatusBarWidget : public QStatusBar {
    Q_OBJECT
public:
    explicit StatusBarWidget(QWidget* parent = nullptr);

    // part: 0 to 7.
    void setPartText(int part, const QString& text);
    QString partText(int part) const;
    // Right edges of the parts as laid out now (the last one -1).
    std::array<int, StatusBarPartCount> partEdges() const { return edges_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutParts();

    std::array<QLabel*, StatusBarPartCount> parts_{};
    std::array<int, StatusBarPartCount> edges_{};
};

// 100 at 96 dots per inch; Qt's device-pixel ratio already scales for high
// dpi, so this stays 100 on most screens.
int ScreenScalePercent(const QWidget* widget);
