/*
 * Scroll area that reports its content's height as its own preferred height, so a layout can give
 * it all of that, or less and let the content scroll.
 */
#include "core/widgets/dialog_fit_scroll_area.h"

#include <QVBoxLayout>

namespace vardek {

FitScrollArea::FitScrollArea(QWidget *content, QWidget *parent) : QScrollArea(parent), content_(content)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(true);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    viewport()->setAutoFillBackground(false);

    auto *holder = new QWidget;
    holder->setAutoFillBackground(false);
    auto *layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(content_);
    setWidget(holder);
}

void FitScrollArea::setTopPadding(int pixels)
{
    topPadding_ = pixels;
    widget()->layout()->setContentsMargins(0, pixels, 0, 0);
    updateGeometry();
}

int FitScrollArea::contentHeightFor(int width) const
{
    // A size hint without a height gives -1, which the max below turns into 0: with a padding of 8
    // the result is 8, not 7.
    const int height = content_->hasHeightForWidth() ? content_->heightForWidth(width) : content_->sizeHint().height();
    return topPadding_ + std::max(height, 0);
}

QSize FitScrollArea::sizeHint() const
{
    const int width = content_->sizeHint().width();
    return QSize(width, contentHeightFor(width));
}

QSize FitScrollArea::minimumSizeHint() const
{
    // Zero lets a layout shrink the area below its content's size.
    return QSize(0, 0);
}

int FitScrollArea::heightForWidth(int width) const
{
    return contentHeightFor(width);
}

} // namespace vardek
