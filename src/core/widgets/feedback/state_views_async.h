#pragma once

// AsyncValueView: shows one asynchronous value as placeholders while its first answer is
// awaited, as an ErrorView when it failed, and as the caller's data view when it arrived.
//
//   auto *view = new AsyncValueView<Course>(coursePage, [coursePage](const Course &c) { coursePage->show(c); });
//   view->setRetryEnabled(true);
//   connect(view, &AsyncValueViewBase::retryRequested, this, [this] { container.invalidate(courseDetailProvider(id)); });
//   view->bindTo(container, courseDetailProvider(id));
//
// A reload (a refresh, or new inputs) keeps showing the data after data; after an error (a retry,
// a new query) it shows the placeholders until the answer: an error never stays on screen while
// its retry runs. An error is shown even when older data is held beside it. The data view is
// built once by the caller and updated through the show function, so its focus, scroll and
// selection survive new values.

#include "core/errors/error_presenter.h"
#include "core/state/async_value.h"
#include "core/state/bind.h"

#include <QWidget>

#include <exception>
#include <functional>

class QStackedLayout;

namespace vardek {

class ErrorView;

enum class AsyncViewState { loading, error, data };

// What an asynchronous value shows: placeholders while it loads without data to keep (a first load,
// a reload after an error); the error whenever it failed; the data otherwise.
AsyncViewState asyncViewState(bool isLoading, bool hasValue, bool hasError);

class AsyncValueViewBase : public QWidget {
    Q_OBJECT
public:
    AsyncViewState shownState() const { return shown_; }

    // Whether the error view shows "Retry" (off by default); its press emits retryRequested().
    void setRetryEnabled(bool enabled);
    bool isRetryEnabled() const;
    // Replaces the placeholders (a SkeletonList of 6 rows 76 high by default); owned by the view.
    void setLoadingView(QWidget *loading);

    QWidget *loadingView() const { return loading_; }
    ErrorView *errorView() const { return error_; }
    QWidget *dataView() const { return data_; }

    // The view is as large as what it shows: the placeholders, kept for the next load, do not
    // hold it at their height under a short list.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

signals:
    // "Retry" of the error view was pressed.
    void retryRequested();

protected:
    AsyncValueViewBase(QWidget *dataView, QWidget *parent);

    void showLoading();
    void showError(const std::exception_ptr &error);
    void showData();

private:
    void showPage(QWidget *page);

    QStackedLayout *stack_;
    QWidget *loading_;
    ErrorView *error_;
    QWidget *data_;
    AsyncViewState shown_ = AsyncViewState::loading;
};

template <typename T>
class AsyncValueView : public AsyncValueViewBase {
public:
    using ShowData = std::function<void(const T &)>;

    // `dataView` is shown for data (owned by the view); `showData` updates it with each new value.
    AsyncValueView(QWidget *dataView, ShowData showData, QWidget *parent = nullptr)
        : AsyncValueViewBase(dataView, parent), showData_(std::move(showData))
    {
    }

    void setValue(const state::AsyncValue<T> &value)
    {
        switch (asyncViewState(value.isLoading(), value.hasValue(), value.hasError())) {
        case AsyncViewState::loading:
            showLoading();
            break;
        case AsyncViewState::error:
            showError(value.error());
            break;
        case AsyncViewState::data:
            // A reload of the data on screen changes nothing.
            if (!(value.isReloading() && shownState() == AsyncViewState::data)) {
                showData_(*value.valueOrNull());
            }
            showData();
            break;
        }
    }

    // Shows the provider's value now and each new one while the view lives.
    template <state::ProviderHandle P>
    void bindTo(state::Container &container, const P &provider)
    {
        state::bind(this, container, provider, [this](const state::AsyncValue<T> &value) { setValue(value); });
    }

private:
    ShowData showData_;
};

} // namespace vardek
