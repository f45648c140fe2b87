#pragma once

// A page pushed over the window, answering a value when it closes: the quiz attempt page that the
// quiz intro opens over the lesson player, and the administrators' pages of a quiz. The route
// covers its window's content, follows its size, and delivers its result from the event loop once
// it has closed. A back request (the title bar's back control, Escape) goes to the page when it
// handles back requests itself (QuizBackHandler), else closes the route with no value. A route
// closes (with no value) when the page it was opened from leaves the router's stack.
//
//   const std::optional<QVariant> result = co_await QuizPageRoute::push(this, page, {.fullscreenDialog = wide});
//   if (!guard) co_return;

#include "core/async/shared_future.h"

#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <optional>

#include <qcoro/qcorotask.h>

namespace vardek::quizzes {

// A page that decides itself what a back request does (it may stay, or close its route).
class QuizBackHandler {
public:
    virtual ~QuizBackHandler() = default;
    virtual void handleBackRequest() = 0;
};

class QuizPageRoute : public QWidget {
    Q_OBJECT
public:
    struct Options {
        // Opened as a full-screen dialog (wide windows) rather than an ordinary page.
        bool fullscreenDialog = false;
    };

    // Opens `page` (owned by the route) over the window of `context`; completes with the value the
    // route closes with, or none.
    static QCoro::Task<std::optional<QVariant>> push(QWidget *context, QWidget *page, Options options);
    // Opens the route and gives it back (its result() completes when it closes).
    static QuizPageRoute *open(QWidget *context, QWidget *page, Options options);
    // The route that holds the widget, or null.
    static QuizPageRoute *of(const QWidget *widget);
    // A route destroyed with its window closes with no value.
    ~QuizPageRoute() override;

    bool isFullscreenDialog() const { return options_.fullscreenDialog; }
    QWidget *page() const { return page_; }
    bool isClosing() const { return closing_; }
    SharedFuture<std::optional<QVariant>> result() const { return promise_.future(); }

    // Closes the route with the value (an invalid QVariant: no value). Only the first close counts.
    void pop(const QVariant &value = {});
    // A back request: the page's handler, or a close with no value.
    void maybePop();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QuizPageRoute(QWidget *window, QWidget *page, Options options);
    void cover();

    Options options_;
    QPointer<QWidget> window_;
    QWidget *page_;
    bool closing_ = false;
    SharedPromise<std::optional<QVariant>> promise_;
};

} // namespace vardek::quizzes
