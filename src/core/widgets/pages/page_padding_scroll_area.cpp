/*
 * Keeps the content's margins in step with the widths they depend on. Setters, resizes and the
 * window width watcher all end in applyPadding(), which writes the insets onto the content widget
 * itself, so margins set on that widget elsewhere are overwritten the next time.
 */
#include "core/widgets/pages/page_padding_scroll_area.h"

#include "core/widgets/pages/page_padding.h"
#include "core/widgets/navigation/side_rail_window_width.h"

#include <QResizeEvent>

namespace vardek {

ContentScrollArea::ContentScrollArea(QWidget *content, QWidget *parent)
    : QScrollArea(parent)
{
    // Owned by the area: the padding follows the window's width too.
    new WindowWidthWatcher(this, [this](double) { applyPadding(); });
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    if (content) {
        setContent(content);
    }
}

void ContentScrollArea::setContent(QWidget *content)
{
    // QScrollArea deletes the previous content here. The new one does not have the insets yet, so
    // they are applied right after.
    setWidget(content);
    applyPadding();
}

void ContentScrollArea::setMaxWidth(double maxWidth)
{
    maxWidth_ = maxWidth;
    applyPadding();
}

void ContentScrollArea::setTop(double top)
{
    top_ = top;
    applyPadding();
}

void ContentScrollArea::setBottom(double bottom)
{
    bottom_ = bottom;
    applyPadding();
}

QMargins ContentScrollArea::currentPadding() const
{
    return widget() ? widget()->contentsMargins() : QMargins();
}

void ContentScrollArea::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    applyPadding();
}

void ContentScrollArea::applyPadding()
{
    // Setters and resizes may come before there is any content; setContent() applies the stored
    // values later.
    if (!widget()) {
        return;
    }
    const QMarginsF insets =
        pageScrollPadding(viewport()->width(), windowWidthOf(this), maxWidth_, top_, bottom_);
    widget()->setContentsMargins(insets.toMargins());
}

} // namespace vardek
