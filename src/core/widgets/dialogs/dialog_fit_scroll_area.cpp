/*
 * Scroll area whose size hint follows its content. The content sits in a holder whose layout
 * margin makes the top padding; contentHeightFor counts the same padding, and sizeHint and
 * heightForWidth build on it. Changes reach the parent through updateGeometry.
 */
#include "core/widgets/dialogs/dialog_fit_scroll_area.h"

#include "core/theme/app_scroll_behavior.h"
#include "core/widgets/base/kit_sizing.h"

#include <QEvent>
#include <QVBoxLayout>

namespace vardek {

FitScrollArea::FitScrollArea(QWidget *content, QWidget *parent) : QScrollArea(parent), content_(content)
{
    setFrameShape(QFrame::NoFrame);
    // The content's own widgets take the focus, not the area.
    setFocusPolicy(Qt::NoFocus);
    // Never a scrollbar, wherever the area is shown.
    AppScrollBehavior::setManaged(this, false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(true);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    viewport()->setAutoFillBackground(false);

    auto *holder = new QWidget;
    auto *layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(content_);
    setWidget(holder);
    // The surface under the area shows through (setWidget turns filling on).
    holder->setAutoFillBackground(false);
}

void FitScrollArea::setTopPadding(int pixels)
{
    topPadding_ = pixels;
    widget()->layout()->setContentsMargins(0, pixels, 0, 0);
    updateGeometry();
}

int FitScrollArea::contentHeightFor(int width) const
{
    // A negative height counts as 0, so the padding always remains: 8 and -1 give 8.
    return topPadding_ + std::max(preferredHeightFor(content_, width), 0);
}

QSize FitScrollArea::sizeHint() const
{
    const int width = content_->sizeHint().width();
    return QSize(width, contentHeightFor(width));
}

QSize FitScrollArea::minimumSizeHint() const
{
    // Zero lets the parent give less height than the content wants, which is when it scrolls.
    return QSize(0, 0);
}

int FitScrollArea::heightForWidth(int width) const
{
    return contentHeightFor(width);
}

bool FitScrollArea::eventFilter(QObject *watched, QEvent *event)
{
    // QScrollArea filters the events of the widget set in it, so the holder's layout requests
    // arrive here.
    if (watched == widget() && event->type() == QEvent::LayoutRequest) {
        updateGeometry();
    }
    return QScrollArea::eventFilter(watched, event);
}

} // namespace vardek
