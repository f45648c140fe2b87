/*
 * Shows a page as a modal dialog or sheet and delivers its result through a shared future.
 * openAppModal creates the route, lets the builder make the page, and calls setPage before
 * present. The route covers its window, paints the barrier itself and places the page's surface on
 * it. animateTo drives clock_, and setProgress turns the curved value into fade, scale or slide.
 * Closing goes through deliver, which resolves the promise once, and finishClose, which ends the
 * dialog and schedules the route's deletion.
 */
#include "core/widgets/dialogs/dialog_route.h"

#include "core/theme/app_theme.h"
#include "core/widgets/dialogs/dialog_frame.h"
#include "core/widgets/dialogs/dialog_rules.h"
#include "core/widgets/base/motion.h"
#include "core/widgets/menus/sheet_surface.h"
#include "core/widgets/pages/page_overlays.h"

#include <QApplication>
#include <QEasingCurve>
#include <QGraphicsEffect>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QVariantAnimation>

#include <algorithm>

namespace vardek {

namespace {

// Draws a widget faded and scaled about its centre while a dialog enters or leaves.
class ModalTransitionEffect : public QGraphicsEffect {
public:
    explicit ModalTransitionEffect(QObject *parent) : QGraphicsEffect(parent) {}

    void setState(qreal opacity, qreal scale)
    {
        opacity_ = opacity;
        scale_ = scale;
        update();
    }

protected:
    void draw(QPainter *painter) override
    {
        QPoint offset;
        const QPixmap pixmap = sourcePixmap(Qt::LogicalCoordinates, &offset);
        // The logical size is used: a pixmap of 800 × 400 device pixels at ratio 2 is scaled about
        // the middle of 400 × 200.
        const QPointF centre = QRectF(offset, pixmap.deviceIndependentSize()).center();
        painter->save();
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        // Multiplied, so that an opacity already set on the painter still counts.
        painter->setOpacity(painter->opacity() * opacity_);
        painter->translate(centre);
        painter->scale(scale_, scale_);
        painter->translate(-centre);
        painter->drawPixmap(offset, pixmap);
        painter->restore();
    }

private:
    qreal opacity_ = 1.0;
    qreal scale_ = 1.0;
};

QWidget *windowFor(QWidget *context)
{
    if (context) {
        return context->window();
    }
    // May be null when no window is active; the route then covers the primary screen and is modal
    // for the application.
    return QApplication::activeWindow();
}

} // namespace

AppModalRoute::AppModalRoute(QWidget *context, Options options)
    : QDialog(windowFor(context), Qt::Dialog | Qt::FramelessWindowHint), options_(options), window_(windowFor(context))
{
    // Lets the window behind show through the barrier's partial alpha.
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_NoSystemBackground);
    if (window_) {
        // The filter keeps the route over its window and ends it when the window is hidden.
        window_->installEventFilter(this);
    }
    coverWindow();
    // A route opened from a page closes when the page leaves, whatever its barrier does.
    registerPageOverlay(this, context, [this] { closeWith(); });
}

AppModalRoute::~AppModalRoute()
{
    // Destroyed before it closed (its window went away): the caller hears "no value".
    deliver(std::nullopt);
}

AppModalRoute *AppModalRoute::of(const QWidget *widget)
{
    // The page lies inside the route, which is a window of its own, so window() leads from a
    // widget in the page to the route. Any other window gives null.
    return widget ? qobject_cast<AppModalRoute *>(widget->window()) : nullptr;
}

void AppModalRoute::setPage(QWidget *page)
{
    // To be called once, before present, with a page that is not null.
    Q_ASSERT(!page_ && page);
    page_ = page;
    if (options_.presentation == Presentation::sheet) {
        surface_ = new AppSheetSurface(page_, this);
    } else {
        page_->setParent(this);
        surface_ = page_;
    }
    surface_->show();
    placeSurface();
}

void AppModalRoute::present()
{
    const bool animate = !shouldReduceMotion();
    clock_ = animate ? 0.0 : 1.0;
    // Set before the route is shown, so that its first paint has the start state and not the
    // finished one.
    setProgress(clock_);
    if (window_) {
        // Window-modal over its window, without an event loop of its own.
        open();
    } else {
        setWindowModality(Qt::ApplicationModal);
        show();
    }
    if (animate) {
        animateTo(1.0);
    }
}

void AppModalRoute::closeWith(const QVariant &value)
{
    // The first close wins; a later call during the exit is ignored together with its value.
    if (closing_) {
        return;
    }
    closing_ = true;
    // Delivered before the exit animation, so the caller need not wait for it. An invalid QVariant
    // becomes nullopt, while false is a valid value and arrives as one.
    deliver(value.isValid() ? std::optional<QVariant>(value) : std::nullopt);
    if (surface_) {
        // Nothing in a leaving route takes input.
        surface_->setAttribute(Qt::WA_TransparentForMouseEvents);
        surface_->clearFocus();
    }
    // A route that is not visible has no exit to show and finishes directly.
    if (shouldReduceMotion() || !isVisible()) {
        finishClose();
    } else {
        animateTo(0.0);
    }
}

void AppModalRoute::dismiss()
{
    if (options_.barrierDismissible) {
        closeWith();
    }
}

// QDialog calls this for Escape and for a close request, so both follow barrierDismissible.
void AppModalRoute::reject()
{
    dismiss();
}

void AppModalRoute::deliver(std::optional<QVariant> value)
{
    // The destructor delivers again after a normal close; this guard keeps the first value.
    if (delivered_) {
        return;
    }
    delivered_ = true;
    // From the event loop: the caller's continuation never runs inside a click handler of the
    // dialog or inside its destructor.
    QTimer::singleShot(0, qApp, [promise = promise_, value = std::move(value)]() mutable {
        // The lambda holds the promise and the value but not the route, which may be deleted by
        // the time it runs.
        promise.trySetValue(std::move(value));
    });
}

void AppModalRoute::finishClose()
{
    if (animation_) {
        animation_->stop();
    }
    // Hides the dialog and ends its modality; the result code is not used for the value. Deletion
    // is deferred because this can run inside a signal of the animation, which is a child of the
    // route.
    QDialog::done(QDialog::Rejected);
    deleteLater();
}

void AppModalRoute::coverWindow()
{
    if (window_) {
        // The geometry without the window frame, so the window's title bar stays uncovered.
        setGeometry(window_->geometry());
    } else if (QScreen *screen = QGuiApplication::primaryScreen()) {
        setGeometry(screen->availableGeometry());
    }
}

void AppModalRoute::placeSurface()
{
    if (!surface_) {
        return;
    }
    const QSize window = size();
    if (options_.presentation == Presentation::sheet) {
        const int width = std::min(window.width(), AppSheetMetrics::maxWidth);
        // The cast holds because setPage wraps the page in an AppSheetSurface for this
        // presentation.
        QRect rest = appSheetGeometry(window, static_cast<AppSheetSurface *>(surface_)->preferredHeight(width));
        // The sheet slides up from below the bottom edge as the entrance runs.
        rest.translate(0, qRound((1.0 - progress_) * rest.height()));
        // At progress 0.25 a sheet 400 px high sits 300 px below its resting place.
        surface_->setGeometry(rest);
        return;
    }
    QSize size;
    if (auto *frame = qobject_cast<AppDialogFrame *>(page_)) {
        size = frame->sizeIn(window);
    } else {
        const int inset = 2 * AppDialogMetrics::windowInset;
        // A page that is not an AppDialogFrame gets its size hint, cut to the window less the
        // insets.
        size = page_->sizeHint().boundedTo(QSize(std::max(0, window.width() - inset), std::max(0, window.height() - inset)));
    }
    surface_->setGeometry(QRect(QPoint((window.width() - size.width()) / 2, (window.height() - size.height()) / 2), size));
}

void AppModalRoute::setProgress(qreal progress)
{
    progress_ = progress;
    if (surface_ && options_.presentation == Presentation::dialog) {
        auto *effect = dynamic_cast<ModalTransitionEffect *>(surface_->graphicsEffect());
        if (progress_ >= 1.0) {
            if (effect) {
                // At full progress the effect is removed, so the settled page paints directly and
                // not through a scaled pixmap.
                surface_->setGraphicsEffect(nullptr);
            }
        } else {
            if (!effect) {
                effect = new ModalTransitionEffect(surface_);
                surface_->setGraphicsEffect(effect);
            }
            const qreal startScale = AppDialogMetrics::transitionStartScale;
            // Runs from the start scale to 1: a start of 0.9 gives 0.95 at progress 0.5.
            effect->setState(progress_, startScale + (1.0 - startScale) * progress_);
        }
    }
    placeSurface();
    // The barrier's alpha depends on the progress too, so the route itself is repainted.
    update();
}

void AppModalRoute::animateTo(qreal target)
{
    const bool sheet = options_.presentation == Presentation::sheet;
    const bool opening = target > 0.5;
    // The animation runs a linear clock from the current point; the curve (ease-out cubic in,
    // ease-in cubic out) turns it into the shown progress.
    const QEasingCurve curve(opening ? QEasingCurve::OutCubic : QEasingCurve::InCubic);
    const int fullMs = sheet ? (opening ? AppSheetMetrics::enterMs : AppSheetMetrics::exitMs)
                             : AppDialogMetrics::transitionMs;
    if (!animation_) {
        animation_ = new QVariantAnimation(this);
    }
    animation_->stop();
    // Without this the handlers of an interrupted entrance would keep running beside the new ones,
    // with the old curve.
    animation_->disconnect(this);
    const qreal from = clock_;
    animation_->setStartValue(from);
    animation_->setEndValue(target);
    // Only the remaining distance takes time: closing from 0.4 with a full time of 200 ms runs for
    // 80 ms. At least 1 ms is kept.
    animation_->setDuration(std::max(1, qRound(fullMs * std::abs(target - from))));
    connect(animation_, &QVariantAnimation::valueChanged, this, [this, curve](const QVariant &value) {
        clock_ = value.toReal();
        setProgress(curve.valueForProgress(clock_));
    });
    connect(animation_, &QVariantAnimation::finished, this, [this, opening] {
        // Only the exit has something to finish; an entrance leaves the route open.
        if (!opening) {
            finishClose();
        }
    });
    animation_->start();
}

void AppModalRoute::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QColor barrier = AppTheme::colorScheme().scrim;
    barrier.setAlpha(qRound(AppDialogMetrics::barrierAlpha * progress_));
    // Source mode replaces the pixels, alpha included, so repeated paints do not add up to a
    // darker barrier.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(rect(), barrier);
}

void AppModalRoute::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    placeSurface();
}

bool AppModalRoute::event(QEvent *event)
{
    // A child without a layout above it posts its geometry change here (QWidget::updateGeometry).
    if (event->type() == QEvent::LayoutRequest) {
        placeSurface();
        return true;
    }
    return QDialog::event(event);
}

void AppModalRoute::mousePressEvent(QMouseEvent *event)
{
    // Presses that reach the route itself landed on the barrier.
    pressOnBarrier_ = event->button() == Qt::LeftButton;
    event->accept();
}

void AppModalRoute::mouseReleaseEvent(QMouseEvent *event)
{
    // Press and release must both be on the barrier; a press there that is dragged onto the
    // surface and released does not dismiss.
    const bool tap = pressOnBarrier_ && event->button() == Qt::LeftButton
                     && !(surface_ && surface_->geometry().contains(event->position().toPoint()));
    pressOnBarrier_ = false;
    event->accept();
    if (tap) {
        dismiss();
    }
}

bool AppModalRoute::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == window_) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
            coverWindow();
            break;
        case QEvent::Hide:
            // The window was hidden or closed by the program: the route ends with it.
            if (!event->spontaneous() && !closing_) {
                // Ends without an exit animation, since the window under the route is gone. A
                // spontaneous hide comes from the window system, as when minimising, and leaves
                // the route open.
                closing_ = true;
                deliver(std::nullopt);
                finishClose();
            }
            break;
        default:
            break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

SharedFuture<std::optional<QVariant>> openAppModal(QWidget *context, const AppModalBuilder &builder,
                                                   AppModalRoute::Options options)
{
    auto *route = new AppModalRoute(context, options);
    // Taken before the builder runs, as the builder may already close the route; the caller keeps
    // only the future, because the route deletes itself.
    const SharedFuture<std::optional<QVariant>> result = route->result();
    route->setPage(builder(*route));
    route->present();
    return result;
}

} // namespace vardek
