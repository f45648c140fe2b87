/*
 * Switches one view between placeholders, an error page and the caller's data page, all kept alive
 * in a stacked layout. The show methods record the state in shown_ and hand their page to
 * showPage. Size questions are answered by the current page alone, so each change of page has to
 * be announced to the parent layout.
 */
#include "core/widgets/feedback/state_views_async.h"

#include "core/widgets/feedback/state_views.h"
#include "core/widgets/feedback/state_views_skeletons.h"

#include <QStackedLayout>

namespace vardek {

AsyncViewState asyncViewState(bool isLoading, bool hasValue, bool hasError)
{
    // Tested before the error: a retry still carries the old error, which would otherwise stay on
    // screen until the answer.
    if (isLoading && (!hasValue || hasError)) {
        return AsyncViewState::loading;
    }
    if (hasError) {
        return AsyncViewState::error;
    }
    return AsyncViewState::data;
}

AsyncValueViewBase::AsyncValueViewBase(QWidget *dataView, QWidget *parent)
    : QWidget(parent),
      stack_(new QStackedLayout(this)),
      loading_(new SkeletonList(6, 76)),
      error_(new ErrorView(QString())),
      data_(dataView)
{
    // The view's size follows the page on show (below), not the largest page.
    stack_->setSizeConstraint(QLayout::SetNoConstraint);
    stack_->addWidget(loading_);
    stack_->addWidget(error_);
    stack_->addWidget(data_);
    // Agrees with the initial value of shown_ before any value arrives.
    stack_->setCurrentWidget(loading_);
    connect(error_, &ErrorView::retryRequested, this, &AsyncValueViewBase::retryRequested);
}

void AsyncValueViewBase::setRetryEnabled(bool enabled)
{
    error_->setRetryEnabled(enabled);
}

bool AsyncValueViewBase::isRetryEnabled() const
{
    return error_->isRetryEnabled();
}

void AsyncValueViewBase::setLoadingView(QWidget *loading)
{
    // Noted before the removal, because the stack moves to another page once its current one is
    // taken out. shown_ stays as it is: only the widget changes, not the state.
    const bool current = stack_->currentWidget() == loading_;
    stack_->removeWidget(loading_);
    delete loading_;
    loading_ = loading;
    stack_->insertWidget(0, loading_);
    if (current) {
        showPage(loading_);
    }
}

void AsyncValueViewBase::showLoading()
{
    shown_ = AsyncViewState::loading;
    showPage(loading_);
}

void AsyncValueViewBase::showError(const std::exception_ptr &error)
{
    shown_ = AsyncViewState::error;
    // Set even if the error page is already up, where showPage returns early, so a second failure
    // still replaces the text.
    error_->setMessage(ErrorPresenter::messageFor(error));
    showPage(error_);
}

void AsyncValueViewBase::showData()
{
    // AsyncValueView::setValue reads this state to skip its update function during a reload.
    shown_ = AsyncViewState::data;
    showPage(data_);
}

void AsyncValueViewBase::showPage(QWidget *page)
{
    if (stack_->currentWidget() == page) {
        return;
    }
    stack_->setCurrentWidget(page);
    // Without this the parent layout would keep the size of the page shown before.
    updateGeometry();
}

QSize AsyncValueViewBase::sizeHint() const
{
    const QWidget *page = stack_->currentWidget();
    return page ? page->sizeHint() : QWidget::sizeHint();
}

QSize AsyncValueViewBase::minimumSizeHint() const
{
    const QWidget *page = stack_->currentWidget();
    return page ? page->minimumSizeHint() : QWidget::minimumSizeHint();
}

bool AsyncValueViewBase::hasHeightForWidth() const
{
    const QWidget *page = stack_->currentWidget();
    return page && page->hasHeightForWidth();
}

int AsyncValueViewBase::heightForWidth(int width) const
{
    const QWidget *page = stack_->currentWidget();
    // −1 is Qt's answer for a height that does not depend on the width.
    return page ? page->heightForWidth(width) : -1;
}

} // namespace vardek
