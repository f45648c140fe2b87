/*
 * Puts a page over its window as a child widget and hands back one result when it goes. open()
 * builds and shows the route, push() awaits its promise, and an event filter on the window keeps
 * both the same size. Back requests meet in maybePop(), which leads to pop() unless the page
 * handles them. pop() settles the promise with its value; the destructor settles it with none if
 * it is still open, so a waiting caller is not left hanging.
 */
#include "features/quizzes/presentation/quiz_page_route.h"

#include "core/widgets/pages/page_overlays.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>
#include <QVBoxLayout>

namespace vardek::quizzes {

QuizPageRoute::QuizPageRoute(QWidget *window, QWidget *page, Options options)
    : QWidget(window), options_(options), window_(window), page_(page)
{
    setObjectName(options.fullscreenDialog ? QStringLiteral("quiz-fullscreen-dialog-route")
                                           : QStringLiteral("quiz-page-route"));
    setAutoFillBackground(true);
    setFocusPolicy(Qt::StrongFocus);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Adding the page to the layout makes the route its parent, so the page is destroyed with the
    // route.
    layout->addWidget(page);
    window->installEventFilter(this);
    cover();
}

QuizPageRoute::~QuizPageRoute()
{
    if (!promise_.isDone()) {
        SharedPromise<std::optional<QVariant>> promise = promise_;
        // The lambda holds its own copy of the promise, because this object is gone when the timer
        // fires.
        QTimer::singleShot(0, [promise]() mutable { promise.trySetValue(std::nullopt); });
    }
}

QuizPageRoute *QuizPageRoute::open(QWidget *context, QWidget *page, Options options)
{
    QWidget *window = context ? context->window() : QApplication::activeWindow();
    auto *route = new QuizPageRoute(window, page, options);
    // A route opened from a page goes with that page (a session that ends takes the attempt page
    // and its dialogs with the lesson player), as the router's own pages and overlays do.
    registerPageOverlay(route, context, [route] { route->pop(); });
    route->show();
    route->raise();
    route->setFocus();
    return route;
}

QCoro::Task<std::optional<QVariant>> QuizPageRoute::push(QWidget *context, QWidget *page, Options options)
{
    const SharedFuture<std::optional<QVariant>> closed = open(context, page, options)->result();
    co_return co_await closed;
}

QuizPageRoute *QuizPageRoute::of(const QWidget *widget)
{
    // The search starts at the widget itself, so a route passed in finds itself.
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (auto *route = qobject_cast<const QuizPageRoute *>(w)) {
            return const_cast<QuizPageRoute *>(route);
        }
    }
    return nullptr;
}

void QuizPageRoute::cover()
{
    if (window_) {
        setGeometry(window_->rect());
    }
}

bool QuizPageRoute::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == window_ && event->type() == QEvent::Resize) {
        cover();
    }
    return QWidget::eventFilter(watched, event);
}

void QuizPageRoute::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        maybePop();
        return;
    }
    QWidget::keyPressEvent(event);
}

void QuizPageRoute::maybePop()
{
    if (closing_) {
        return;
    }
    // The handler may keep the page open, so nothing is closed here after it has been asked.
    if (auto *handler = dynamic_cast<QuizBackHandler *>(page_)) {
        handler->handleBackRequest();
        return;
    }
    pop();
}

void QuizPageRoute::pop(const QVariant &value)
{
    if (closing_) {
        return;
    }
    // Set first, so a second pop() or a back request before the deferred deletion does nothing.
    closing_ = true;
    hide();
    if (window_) {
        window_->removeEventFilter(this);
    }
    const std::optional<QVariant> result = value.isValid() ? std::optional<QVariant>(value) : std::nullopt;
    SharedPromise<std::optional<QVariant>> promise = promise_;
    // Delivered from the event loop, never inside the caller's own call.
    QTimer::singleShot(0, [promise, result]() mutable { promise.trySetValue(result); });
    deleteLater();
}

} // namespace vardek::quizzes
