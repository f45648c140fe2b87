#pragma once

// Every modal dialog and sheet of the application opens through showAppDialog or showAppSheet.
// Both open a window-modal AppModalRoute over the whole window of the calling widget: a barrier
// of black at 54 % with the builder's widget centred on it (a dialog) or along the bottom edge (a
// sheet). The returned task completes, from the event loop, as soon as the route is closed (its
// exit transition may still be playing), with the value it was closed with, or nullopt when it
// was dismissed (a click on the barrier, Escape, its window closing or going away, the page of the
// calling widget leaving the navigator) or closed with a value of another type. No nested event
// loop runs.
//
//   const std::optional<QString> choice = co_await showAppSheet<QString>(this, [](AppModalRoute &route) {
//       return new AppSheetMenu(tr("Add"), {{tr("Create"), {}, icon, [&route] { route.closeWith(u"create"_s); }}});
//   });
//   if (!guard) co_return;   // re-check after the await: the caller may be gone
//
// A dialog fades in while growing from 96 % to full size over 220 ms (ease-out cubic; reversed
// with ease-in cubic when it closes); a sheet slides up from the bottom edge. Under reduced
// motion both appear and vanish at once.

#include "core/async/shared_future.h"

#include <QDialog>
#include <QPointer>
#include <QVariant>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

class QVariantAnimation;

namespace vardek {

class AppModalRoute : public QDialog {
    Q_OBJECT
public:
    enum class Presentation { dialog, sheet };

    struct Options {
        Presentation presentation = Presentation::dialog;
        // Whether a click on the barrier, Escape or closing the window dismisses the route.
        bool barrierDismissible = true;
    };

    // Covers the window of `context` (the active window when it is null). The route deletes
    // itself once it has closed.
    AppModalRoute(QWidget *context, Options options);
    ~AppModalRoute() override;

    // The route that holds `widget`, or null.
    static AppModalRoute *of(const QWidget *widget);

    Presentation presentation() const { return options_.presentation; }
    bool isBarrierDismissible() const { return options_.barrierDismissible; }
    // Changes it while the route is shown (a guarded form turns it off while it holds changes).
    void setBarrierDismissible(bool dismissible) { options_.barrierDismissible = dismissible; }

    // The builder's widget (owned by the route).
    void setPage(QWidget *page);
    QWidget *page() const { return page_; }
    // The widget laid on the barrier: the page, or the sheet's surface around it.
    QWidget *surface() const { return surface_; }

    // Shows the route (window-modal) and plays the entrance.
    void present();

    // Closes the route with `value` (an invalid QVariant closes it with no value). Only the first
    // close counts; the result is delivered from the event loop, never from inside this call.
    void closeWith(const QVariant &value = {});
    // Closes with no value when the route is barrier-dismissible; otherwise does nothing.
    void dismiss();

    bool isClosing() const { return closing_; }
    // Completes with the closing value (nullopt for none) once the route has closed.
    SharedFuture<std::optional<QVariant>> result() const { return promise_.future(); }

    // Entrance progress from 0 (hidden) to 1 (fully shown); it runs back to 0 while closing.
    qreal transitionProgress() const { return progress_; }

    // Escape and the dialog's own reject() dismiss.
    void reject() override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    // The page's size wish changed (content that grows or shrinks while shown): placed again.
    bool event(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void coverWindow();
    void placeSurface();
    void setProgress(qreal progress);
    void animateTo(qreal target);
    void finishClose();
    void deliver(std::optional<QVariant> value);

    Options options_;
    QPointer<QWidget> window_;
    QWidget *page_ = nullptr;
    QWidget *surface_ = nullptr;
    QVariantAnimation *animation_ = nullptr;
    // The linear clock of the transition (0..1) and the curved progress shown.
    qreal clock_ = 0;
    qreal progress_ = 0;
    bool closing_ = false;
    bool delivered_ = false;
    bool pressOnBarrier_ = false;
    SharedPromise<std::optional<QVariant>> promise_;
};

using AppModalBuilder = std::function<QWidget *(AppModalRoute &route)>;

// Opens a route with the builder's widget and returns its result future.
SharedFuture<std::optional<QVariant>> openAppModal(QWidget *context, const AppModalBuilder &builder,
                                                   AppModalRoute::Options options);

namespace detail {
// The closing value as a T: nullopt for no value or a value of another type.
template <typename T>
std::optional<T> modalValueAs(const std::optional<QVariant> &value)
{
    if constexpr (std::is_same_v<T, QVariant>) {
        return value;
    } else {
        if (!value || value->metaType() != QMetaType::fromType<T>()) {
            return std::nullopt;
        }
        return value->value<T>();
    }
}

template <typename T>
QCoro::Task<std::optional<T>> awaitModal(SharedFuture<std::optional<QVariant>> closed)
{
    const std::optional<QVariant> value = co_await closed;
    co_return modalValueAs<T>(value);
}
} // namespace detail

// Opens a modal dialog over the window of `context`; completes with the value the dialog was
// closed with (AppModalRoute::closeWith), or nullopt when it was dismissed.
template <typename T = QVariant>
QCoro::Task<std::optional<T>> showAppDialog(QWidget *context, const AppModalBuilder &builder,
                                            bool barrierDismissible = true)
{
    return detail::awaitModal<T>(openAppModal(
        context, builder, AppModalRoute::Options{AppModalRoute::Presentation::dialog, barrierDismissible}));
}

// Opens a modal bottom sheet (white, top corners rounded, a drag handle above the builder's
// widget, up to the full window height); completes like showAppDialog.
template <typename T = QVariant>
QCoro::Task<std::optional<T>> showAppSheet(QWidget *context, const AppModalBuilder &builder)
{
    return detail::awaitModal<T>(
        openAppModal(context, builder, AppModalRoute::Options{AppModalRoute::Presentation::sheet, true}));
}

} // namespace vardek
