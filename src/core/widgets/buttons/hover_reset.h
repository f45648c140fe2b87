#pragma once

// HoverReset: the hover and press looks of the kit's interactive widgets (AppButton,
// AppPressable), with the rule that no element stays or becomes highlighted because the page
// under a resting pointer changed.
//
// - Hover turns on from the view's own enter and move events (noteHoverPointer) and off when the
//   pointer leaves.
// - When the view is hidden, covered by a modal dialog or a popup, its HoverScope turns inactive,
//   or HoverReset::pageChanged names another page, its looks are cleared and hover is suppressed:
//   hover events are ignored until the pointer has moved more than 2 px from the first position
//   seen afterwards (a move of exactly 2 px does not re-arm it).
// - One app-wide event filter watches pointer moves. While a view is hovered or pressed (only
//   then: the filter keeps the set of such views, usually empty), a move outside its box clears
//   both looks at once, even before the button is released or a leave event arrives.
//
// A widget owns one HoverReset, keeps setInteractive() in step with whether it reacts to the
// pointer, forwards its press changes to setHoverResetPressed, and repaints on changed(). Its
// destructor deletes the HoverReset first, so that no change reaches a half-destroyed widget.
//
// In-window overlays that are not windows of their own (sheets, inline dialogs) call
// HoverReset::pageChanged(overlay) when they open; windows (dialogs, menus, popups) need nothing.

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QWidget>

#include <optional>

namespace vardek {

class HoverReset : public QObject {
    Q_OBJECT
public:
    // Watches `view` (enter, move, leave, hide, blocking) and registers it with the app-wide
    // pointer check until either is destroyed.
    explicit HoverReset(QWidget *view);
    ~HoverReset() override;

    QWidget *view() const { return view_; }

    bool hovered() const { return hovered_; }
    bool pressed() const { return pressed_; }
    bool hoverArmed() const { return hoverArmed_; }
    bool hoverSuppressed() const { return hoverSuppressed_; }
    std::optional<QPointF> suppressAnchor() const { return suppressAnchor_; }

    // Whether enter and move events note the pointer (the view is enabled / active). Leave events
    // always clear the looks.
    void setInteractive(bool interactive) { interactive_ = interactive; }
    bool isInteractive() const { return interactive_; }

    // Turns hover on only while armed; does nothing when unchanged.
    void setHoverResetHovered(bool value);
    void setHoverResetPressed(bool value);
    // A pointer position (global coordinates) over the view.
    void noteHoverPointer(QPointF globalPosition);
    // Clears both looks.
    void clearHoverReset();
    // The view was hidden or covered: clear the looks and ignore hover until the pointer moves
    // more than 2 px.
    void suppressHover();

    // The page shown to the user changed to `currentPage` (a page of a stack, an in-window overlay
    // or sheet): every view outside it is suppressed. Null suppresses every view.
    static void pageChanged(const QWidget *currentPage);
    // Suppresses every view inside `root` (root included).
    static void suppressWithin(const QWidget *root);

    // The squared distance above which a suppressed view's hover re-arms (2 px).
    static constexpr qreal rearmDistanceSquared = 4.0;

signals:
    // hovered or pressed changed: repaint.
    void changed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class HoverResetRouter;
    void setLooks(bool hovered, bool pressed);
    // The app-wide check for one pointer move.
    void checkPointerOutside(QPointF globalPosition);

    QPointer<QWidget> view_;
    bool interactive_ = true;
    bool hovered_ = false;
    bool pressed_ = false;
    bool hoverArmed_ = false;
    bool hoverSuppressed_ = false;
    std::optional<QPointF> suppressAnchor_;
};

} // namespace vardek
