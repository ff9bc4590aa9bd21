// The panel container: the image, measurements-list and statistics panels
// side by side, each under a caption with its menu and close buttons, with a
// draggable splitter between the image and the right column and one between
// the list and the statistics. Geometry comes from LayoutPanels over the
// settings' visible flags and shares.
#pragma once

#include "shell/panel_layout.h"

#include <QWidget>

#include <array>
#include <functional>

class QToolButton;

enum class PanelKind { Image = 0, List = 1, Statistics = 2 };
inline constexpr int PanelCount = 3;

class PanelContainerWidget : public QWidget {
    Q_OBJECT
public:
    explicit PanelContainerWidget(QWidget* parent = nullptr);

    // Puts `widget` into the panel (the container takes it over).
    void setPanelWidget(PanelKind kind, QWidget* widget, const QString& title);
    QWidget* panelWidget(PanelKind kind) const { return panels_[int(kind)].widget; }
    void setPanelTitle(PanelKind kind, const QString& title);
    QString panelTitle(PanelKind kind) const { return panels_[int(kind)].title; }

    // Lays the panels out again from the settings.
    void relayout();
    const PanelLayout& currentLayout() const { return layout_; }
    int captionHeight() const { return captionHeight_; }

    PanelKind activePanel() const { return active_; }
    // Gives the panel the focus and makes it the active one.
    void activatePanel(PanelKind kind);

    QToolButton* menuButton(PanelKind kind) const { return panels_[int(kind)].menuButton; }
    QToolButton* closeButton(PanelKind kind) const { return panels_[int(kind)].closeButton; }
    QWidget* verticalSplitter() const { return splitters_[0]; }
    QWidget* horizontalSplitter() const { return splitters_[1]; }

signals:
    void panelMenuRequested(PanelKind kind, QPoint globalPosition);
    void panelCloseRequested(PanelKind kind);
    void activePanelChanged(PanelKind kind);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct Panel {
        QWidget* widget = nullptr;
        QString title;
        QToolButton* menuButton = nullptr;
        QToolButton* closeButton = nullptr;
    };
    void focusChanged(QWidget* now);
    void setActive(PanelKind kind);
    void computeCaptionMetrics();
    const PanelGeometry& geometryOf(PanelKind kind) const;

    std::array<Panel, PanelCount> panels_;
    std::array<QWidget*, 2> splitters_{};
    PanelLayout layout_;
    PanelKind active_ = PanelKind::Image;
    int captionHeight_ = 20;
};
