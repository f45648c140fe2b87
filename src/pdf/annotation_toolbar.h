#pragma once

// The annotated viewer's bars. AnnotationToolbar sits above the document: the pages toggle, the
// markup tools with their swatches (collapsed into the "Annotation tools" menu below 720 px), the
// page and zoom fields with the zoom and full-screen buttons, and the share menu and
// "Curriculum" toggle (on the right edge from 900 px). FloatingAnnotationBar is the pill shown
// over the document in full screen: the markup tools, the share menu and "Exit fullscreen"; it
// rests at opacity 0.35 and comes up to 1.0 while the mouse is over it or for 3 s after a touch
// or stylus press.
//
// The bars keep no state of their own beyond the field texts and the floating bar's hover: the
// tool, colours, page, zoom and toggles are the viewer's, given with setState.

#include "core/async/clock.h"
#include "core/widgets/menus/menu_button.h"
#include "features/pdf_annotations/application/pdf_annotations_session.h"

#include <QColor>
#include <QPointer>
#include <QRect>
#include <QLineEdit>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QHBoxLayout;
class QLabel;
class QVariantAnimation;
class QGraphicsOpacityEffect;

namespace vardek::pdf {

using pdf_annotations::AnnotationTool;

struct AnnotationBarState {
    AnnotationTool tool = AnnotationTool::none;
    QColor drawColor = QColor::fromRgba(pdf_annotations::kDefaultDrawColor);
    QColor highlightColor = QColor::fromRgba(pdf_annotations::kDefaultHighlightColor);
    // None: no "Curriculum" toggle (it needs onToggleCurriculum too).
    std::optional<bool> curriculumOpen;
    bool pagesOpen = false;
    bool fullscreen = false;
    int zoomPercent = 100;
    int currentPage = 1;
    int totalPages = 0;

    friend bool operator==(const AnnotationBarState &, const AnnotationBarState &) = default;
};

struct AnnotationBarActions {
    std::function<void(AnnotationTool)> onToolSelected;
    std::function<void(QColor)> onDrawColorSelected;
    std::function<void(QColor)> onHighlightColorSelected;
    std::function<void()> onTogglePages;
    std::function<void()> onToggleFullscreen;
    std::function<void()> onZoomOut;
    std::function<void()> onZoomIn;
    std::function<void(int)> onGoToPage;
    std::function<void(int)> onZoomPercentEntered;
    std::function<void()> onToggleCurriculum;
    // The share menu is offered only when both are given.
    std::function<void(QRect)> onShare;
    std::function<void()> onSaveCopy;
    // The floating bar's exit button.
    std::function<void()> onExitFullscreen;

    bool offersShare() const { return onShare && onSaveCopy; }
};

// A 32 × 32 icon button with a tooltip; filled with the primary colour when active.
class ViewerIconButton : public QWidget {
    Q_OBJECT
public:
    ViewerIconButton(int glyph, QString tooltip, std::function<void()> action, bool active, QWidget *parent = nullptr);
    bool isActive() const { return active_; }
    void click();
    QSize sizeHint() const override { return QSize(32, 32); }

protected:
    void paintEvent(QPaintEvent *) override;
    void enterEvent(QEnterEvent *) override;
    void leaveEvent(QEvent *) override;
    void mousePressEvent(QMouseEvent *) override;
    void mouseReleaseEvent(QMouseEvent *) override;

private:
    int glyph_;
    std::function<void()> action_;
    bool active_;
    bool hovered_ = false;
    bool pressed_ = false;
};

// Icon and label in one button (the tool buttons), with the icon buttons' active look.
class ViewerToolButton : public QWidget {
    Q_OBJECT
public:
    ViewerToolButton(int glyph, QString label, std::function<void()> action, bool active, QWidget *parent = nullptr);
    bool isActive() const { return active_; }
    QString label() const { return label_; }
    void click();
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;
    void enterEvent(QEnterEvent *) override;
    void leaveEvent(QEvent *) override;
    void mousePressEvent(QMouseEvent *) override;
    void mouseReleaseEvent(QMouseEvent *) override;

private:
    int glyph_;
    QString label_;
    std::function<void()> action_;
    bool active_;
    bool hovered_ = false;
    bool pressed_ = false;
};

// A colour circle: 22 px, 26 when selected (2.5 px border in the on-surface colour and a soft
// shadow). A swatch whose selection differs from `wasSelected` (how the swatch of this colour was
// shown before the bar was rebuilt) grows or shrinks into its state over 160 ms.
class ViewerColorSwatch : public QWidget {
    Q_OBJECT
public:
    static constexpr int kChangeMs = 160;

    ViewerColorSwatch(QColor color, bool selected, std::function<void()> action, QWidget *parent = nullptr);
    ViewerColorSwatch(QColor color, bool selected, bool wasSelected, std::function<void()> action,
                      QWidget *parent = nullptr);
    QColor color() const { return color_; }
    bool isSelected() const { return selected_; }
    // How far the swatch is drawn towards its selected look (0 … 1).
    qreal selection() const { return selection_; }
    // The circle's diameter as drawn now (22 … 26).
    qreal diameter() const { return 22 + 4 * selection_; }
    void click();
    QSize sizeHint() const override { return QSize(28, 28); }

protected:
    void paintEvent(QPaintEvent *) override;
    void mouseReleaseEvent(QMouseEvent *) override;

private:
    QColor color_;
    bool selected_;
    qreal selection_;
    std::function<void()> action_;
};

// A 30 px rounded field of the navigation cluster: a 1 px border in the primary colour shows
// only while it has the focus, fading in and out over 120 ms.
class ViewerWellField : public QLineEdit {
    Q_OBJECT
public:
    static constexpr int kFocusMs = 120;

    explicit ViewerWellField(QWidget *parent = nullptr);
    // How strongly the focus border is drawn now (0 … 1).
    qreal focusBorder() const { return focusBorder_; }

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void animateBorderTo(qreal target);

    qreal focusBorder_ = 0;
    QVariantAnimation *focusAnimation_;
};

// The page and zoom fields with their buttons (the navigation cluster). A field's text follows
// the viewer's value except while the field has the focus; it commits on Return and on focus
// loss with the clamps of the toolbar rules.
class ViewerNavCluster : public QWidget {
    Q_OBJECT
public:
    ViewerNavCluster(const AnnotationBarActions &actions, QWidget *parent = nullptr);
    void setState(const AnnotationBarState &state);
    QLineEdit *pageController() const { return pageController_; }
    QLineEdit *zoomController() const { return zoomController_; }
    QLabel *pageCountLabel() const { return pageCount_; }
    void commitPage();
    void commitZoom();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void rebuildToggle();
    const AnnotationBarActions &actions_;
    AnnotationBarState state_;
    QLineEdit *pageController_ = nullptr;
    QLineEdit *zoomController_ = nullptr;
    QLabel *pageCount_ = nullptr;
    QHBoxLayout *row_ = nullptr;
    QPointer<ViewerIconButton> fullscreenToggle_;
};

class AnnotationToolbar : public QWidget {
    Q_OBJECT
public:
    explicit AnnotationToolbar(AnnotationBarActions actions, QWidget *parent = nullptr);
    void setState(const AnnotationBarState &state);
    const AnnotationBarState &state() const { return state_; }

    bool isCompact() const { return compact_; }
    bool splitsTrailing() const { return split_; }
    ViewerNavCluster *navCluster() const { return nav_; }
    // The "Annotation tools" menu of the compact form, else null.
    AppPopupMenuButton *toolsMenu() const { return toolsMenu_; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void rebuild();

    AnnotationBarActions actions_;
    AnnotationBarState state_;
    // The state the bar was last built from.
    std::optional<AnnotationBarState> shownState_;
    // Gives the scrolling tools part the width of its content where the bar has the room.
    void fitLeading();
    bool compact_ = false;
    bool split_ = false;
    bool built_ = false;
    ViewerNavCluster *nav_ = nullptr;
    QHBoxLayout *row_ = nullptr;
    QWidget *leading_ = nullptr;
    QWidget *trailing_ = nullptr;
    QPointer<AppPopupMenuButton> toolsMenu_;
};

class FloatingAnnotationBar : public QWidget {
    Q_OBJECT
public:
    static constexpr double kRestOpacity = 0.35;
    static constexpr std::chrono::milliseconds kTouchHold{3000};

    FloatingAnnotationBar(AnnotationBarActions actions, Clock &clock = Clock::system(), QWidget *parent = nullptr);
    ~FloatingAnnotationBar() override;
    void setState(const AnnotationBarState &state);
    // Compact markup row below 720 px of available width.
    void setAvailableWidth(int width);

    bool isHovered() const { return hovered_; }
    bool isTouchActive() const { return touchActive_; }
    // The opacity the bar is heading to.
    double targetOpacity() const { return hovered_ || touchActive_ ? 1.0 : kRestOpacity; }
    double opacity() const { return opacity_; }
    // A press by a pointer that is not a mouse (touch, stylus, trackpad).
    void onPointerDown();

protected:
    void paintEvent(QPaintEvent *) override;
    void enterEvent(QEnterEvent *) override;
    void leaveEvent(QEvent *) override;
    bool event(QEvent *event) override;

private:
    void rebuild();
    void animateOpacity();

    AnnotationBarActions actions_;
    Clock &clock_;
    AnnotationBarState state_;
    // The state the bar was last built from.
    std::optional<AnnotationBarState> shownState_;
    int availableWidth_ = 1280;
    bool hovered_ = false;
    bool touchActive_ = false;
    double opacity_ = kRestOpacity;
    std::unique_ptr<TimerHandle> touchTimer_;
    QVariantAnimation *fade_ = nullptr;
    QGraphicsOpacityEffect *effect_ = nullptr;
    QHBoxLayout *row_ = nullptr;
};

// The markup row: the four tool buttons, the swatches of the tool's palette and "Clear tool"
// (full), or the "Annotation tools" menu (compact). Shared by both bars. `shown` is the state the
// bar was last built from (none on the first build): a swatch whose selection changed since then
// animates into its new look.
QWidget *buildMarkupRow(const AnnotationBarState &state, const std::optional<AnnotationBarState> &shown,
                        const AnnotationBarActions &actions, bool compact,
                        QPointer<AppPopupMenuButton> *menuOut = nullptr);

} // namespace vardek::pdf
