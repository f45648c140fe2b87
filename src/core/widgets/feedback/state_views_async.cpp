#include "core/widgets/feedback/state_views_async.h"

#include "core/widgets/feedback/state_views.h"
#include "core/widgets/feedback/state_views_skeletons.h"

#include <QStackedLayout>

namespace vardek {

AsyncViewState asyncViewState(bool isLoading, bool hasValue, bool hasError)
{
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
    stack_->addWidget(loading_);
    stack_->addWidget(error_);
    stack_->addWidget(data_);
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
    const bool current = stack_->currentWidget() == loading_;
    stack_->removeWidget(loading_);
    delete loading_;
    loading_ = loading;
    stack_->insertWidget(0, loading_);
    if (current) {
        stack_->setCurrentWidget(loading_);
    }
}

void AsyncValueViewBase::showLoading()
{
    shown_ = AsyncViewState::loading;
    stack_->setCurrentWidget(loading_);
}

void AsyncValueViewBase::showError(const std::exception_ptr &error)
{
    shown_ = AsyncViewState::error;
    error_->setMessage(ErrorPresenter::messageFor(error));
    stack_->setCurrentWidget(error_);
}

void AsyncValueViewBase::showData()
{
    shown_ = AsyncViewState::data;
    stack_->setCurrentWidget(data_);
}

} // namespace vardek
