/*
 * Places the image, list and statistics panels, each under a painted caption strip with a menu
 * button and a close button, plus two splitter bars. It places them using the geometry
 * LayoutPanels computes from the settings' visibility flags and size shares. Dragging a splitter
 * writes a new share into the settings and lays everything out again; resizing and font changes do
 * the same, and a font change first recomputes the caption height. The active panel follows focus
 * anywhere in the application, clicks on captions and clicks on caption buttons. It is marked by a
 * highlight line on its caption and reported through activePanelChanged.
 */
#include "shell/ui/panel_container_widget.h"

#include "model/settings.h"
#include "widgets/theme_icons.h"

#include <QApplication>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QToolButton>

namespace {
// A three-pixel bar that reports where its drag would put it.
class SplitterHandle : public QWidget {
public:
    SplitterHandle(Qt::Orientation orientation, QWidget* parent, std::function<void(QPoint)> moved)
        : QWidget(parent), orientation_(orientation), moved_(std::move(moved)) {
        // A Vertical handle divides left from right, so it moves sideways and shows the
        // horizontal-split cursor.
        setCursor(orientation == Qt::Vertical ? Qt::SplitHCursor : Qt::SplitVCursor);
        setAttribute(Qt::WA_OpaquePaintEvent, false);
    }

protected:
    // Remembers where inside the bar the press landed, so the reported corner keeps that offset
    // instead of jumping under the pointer.
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton)
            grabOffset_ = event->position().toPoint();
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        if (!(event->buttons() & Qt::LeftButton))
            return;
        // The handle's new top-left corner in the container.
        moved_(mapToParent(event->position().toPoint() - grabOffset_));
    }

private:
    Qt::Orientation orientation_;
    std::function<void(QPoint)> moved_;
    QPoint grabOffset_;
};

// Prefers the desktop theme's icon and falls back to the style's built-in pixmap when the theme
// has none.
QIcon CaptionIcon(const char* name, QStyle::StandardPixmap fallback, const QWidget* widget) {
    const QIcon themed = ::ThemeIcon(name);
    return themed.isNull() ? widget->style()->standardIcon(fallback) : themed;
}
} // namespace

PanelContainerWidget::PanelContainerWidget(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("panelContainer"));
    computeCaptionMetrics();
    // Indexed by the PanelKind value, so the order must stay Image, List, Statistics.
    static const char* const MenuTips[] = {"Image menu", "Measurements list menu",
                                           "Statistics menu"};
    for (int index = 0; index < PanelCount; ++index) {
        Panel& panel = panels_[index];
        const auto kind = PanelKind(index);
        panel.menuButton = new QToolButton(this);
        panel.menuButton->setAutoRaise(true);
        panel.menuButton->setArrowType(Qt::DownArrow);
        panel.menuButton->setToolTip(QString::fromLatin1(MenuTips[index]));
        panel.menuButton->setAccessibleName(QString::fromLatin1(MenuTips[index]));
        panel.menuButton->setFocusPolicy(Qt::NoFocus);
        panel.closeButton = new QToolButton(this);
        panel.closeButton->setAutoRaise(true);
        panel.closeButton->setIcon(
            CaptionIcon("window-close", QStyle::SP_TitleBarCloseButton, this));
        panel.closeButton->setToolTip(QStringLiteral("Close"));
        panel.closeButton->setAccessibleName(QStringLiteral("Close"));
        panel.closeButton->setFocusPolicy(Qt::NoFocus);
        // Each lambda captures its own kind. The menu is anchored at the caption's bottom-right
        // corner in global coordinates, after the panel is made active.
        connect(panel.menuButton, &QToolButton::clicked, this, [this, kind] {
            activatePanel(kind);
            const QRect& caption = geometryOf(kind).caption;
            emit panelMenuRequested(kind, mapToGlobal(caption.bottomRight()));
        });
        connect(panel.closeButton, &QToolButton::clicked, this, [this, kind] {
            activatePanel(kind);
            emit panelCloseRequested(kind);
        });
    }
    // The image/right-column bar: its x position becomes the image width share, and relayout reads
    // that share back from the settings.
    splitters_[0] = new SplitterHandle(Qt::Vertical, this, [this](QPoint topLeft) {
        TheSettings().imagePanelWidthShare = ImageWidthShareForSplitter(topLeft.x(), width());
        relayout();
    });
    splitters_[0]->setObjectName(QStringLiteral("verticalSplitter"));
    // The list/statistics bar: its y position becomes the list height share, converted with the
    // caption height taken into account.
    splitters_[1] = new SplitterHandle(Qt::Horizontal, this, [this](QPoint topLeft) {
        TheSettings().listHeightShare =
            ListHeightShareForSplitter(topLeft.y(), height(), captionHeight_);
        relayout();
    });
    splitters_[1]->setObjectName(QStringLiteral("horizontalSplitter"));
    // Application-wide, so focus that enters a panel's child by keyboard or by code also activates
    // that panel.
    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget*, QWidget* now) { focusChanged(now); });
}

void PanelContainerWidget::computeCaptionMetrics() {
    const QFontMetrics metrics(font());
    captionHeight_ = CaptionHeightForFont(metrics.height(), metrics.leading());
}

void PanelContainerWidget::setPanelWidget(PanelKind kind, QWidget* widget, const QString& title) {
    Panel& panel = panels_[int(kind)];
    // Any previous widget is destroyed. The new one is reparented to the container, which then
    // owns it.
    delete panel.widget;
    panel.widget = widget;
    panel.title = title;
    widget->setParent(this);
    relayout();
}

void PanelContainerWidget::setPanelTitle(PanelKind kind, const QString& title) {
    panels_[int(kind)].title = title;
    // A title does not affect geometry, so only the caption is repainted.
    update(geometryOf(kind).caption);
}

const PanelGeometry& PanelContainerWidget::geometryOf(PanelKind kind) const {
    switch (kind) {
    case PanelKind::Image:
        return layout_.image;
    case PanelKind::List:
        return layout_.list;
    case PanelKind::Statistics:
        break;
    }
    // Statistics, and any value outside the enum, fall through to the statistics geometry.
    return layout_.statistics;
}

void PanelContainerWidget::relayout() {
    const Settings& settings = TheSettings();
    PanelLayoutInput input;
    input.width = width();
    input.height = height();
    input.captionHeight = captionHeight_;
    // Buttons are square and two pixels shorter than the caption, e.g. 18 px for a 20 px caption.
    input.buttonSize = captionHeight_ - 2;
    input.visible = {settings.imagePanelVisible, settings.listPanelVisible,
                     settings.statisticsPanelVisible};
    input.imageWidthShare = settings.imagePanelWidthShare;
    input.listHeightShare = settings.listHeightShare;
    layout_ = LayoutPanels(input);

    for (int index = 0; index < PanelCount; ++index) {
        const Panel& panel = panels_[index];
        const PanelGeometry& geometry = geometryOf(PanelKind(index));
        // Panels whose widget has not been set yet still get their buttons placed.
        if (panel.widget) {
            panel.widget->setGeometry(geometry.panel);
            panel.widget->setVisible(geometry.visible);
        }
        panel.menuButton->setGeometry(geometry.menuButton);
        panel.closeButton->setGeometry(geometry.closeButton);
        panel.menuButton->setVisible(geometry.visible);
        panel.closeButton->setVisible(geometry.visible);
    }
    splitters_[0]->setGeometry(layout_.verticalSplitter);
    splitters_[0]->setVisible(layout_.verticalSplitterVisible);
    splitters_[1]->setGeometry(layout_.horizontalSplitter);
    splitters_[1]->setVisible(layout_.horizontalSplitterVisible);
    // Captions and borders are painted by paintEvent, not by child widgets, so they need a
    // repaint.
    update();
}

void PanelContainerWidget::activatePanel(PanelKind kind) {
    // Focus is moved only into an existing, visible widget, but the panel becomes active either
    // way.
    if (QWidget* widget = panels_[int(kind)].widget; widget && widget->isVisible())
        widget->setFocus(Qt::MouseFocusReason);
    setActive(kind);
}

void PanelContainerWidget::setActive(PanelKind kind) {
    // Avoids a needless repaint and a duplicate activePanelChanged.
    if (kind == active_)
        return;
    const PanelKind previous = active_;
    active_ = kind;
    // Both captions are repainted so the highlight line moves from the old one to the new one.
    update(geometryOf(previous).caption);
    update(geometryOf(kind).caption);
    emit activePanelChanged(kind);
}

void PanelContainerWidget::focusChanged(QWidget* now) {
    for (int index = 0; index < PanelCount; ++index) {
        QWidget* widget = panels_[index].widget;
        // Covers focus on any descendant. Focus outside every panel, or a null widget, leaves the
        // active panel unchanged.
        if (now && widget && (now == widget || widget->isAncestorOf(now))) {
            setActive(PanelKind(index));
            return;
        }
    }
}

void PanelContainerWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QPalette& colors = palette();
    for (int index = 0; index < PanelCount; ++index) {
        const PanelGeometry& geometry = geometryOf(PanelKind(index));
        if (!geometry.visible)
            continue;
        const QRect caption = geometry.caption;
        painter.fillRect(caption, colors.color(QPalette::Button));
        painter.setPen(colors.color(QPalette::Mid));
        // One frame around caption and body; the top and left edges are pushed out one pixel.
        painter.drawRect(caption.united(geometry.panel).adjusted(-1, -1, 0, 0));
        if (PanelKind(index) == active_) {
            painter.setPen(colors.color(QPalette::Highlight));
            painter.drawLine(caption.topLeft(), caption.topRight());
        }
        painter.setPen(colors.color(QPalette::ButtonText));
        // Leaves 44 px on the right for the two buttons, clamped at zero: a 200 px caption gets a
        // 156 px title area.
        const QRect text(caption.x() + 4, caption.y() + 2, std::max(0, caption.width() - 44),
                         caption.height() - 2);
        painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         panels_[index].title);
    }
}

void PanelContainerWidget::resizeEvent(QResizeEvent*) {
    relayout();
}

void PanelContainerWidget::mousePressEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    for (int index = 0; index < PanelCount; ++index) {
        const PanelGeometry& geometry = geometryOf(PanelKind(index));
        // Caption buttons take their own clicks, so this catches only the bare caption, and the
        // event is consumed.
        if (geometry.visible && geometry.caption.contains(at)) {
            activatePanel(PanelKind(index));
            return;
        }
    }
    QWidget::mousePressEvent(event);
}

void PanelContainerWidget::changeEvent(QEvent* event) {
    // The caption height depends on the font, so it is recomputed before the new layout.
    if (event->type() == QEvent::FontChange) {
        computeCaptionMetrics();
        relayout();
    }
    QWidget::changeEvent(event);
}
