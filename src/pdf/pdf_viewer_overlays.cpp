/*
 * Paints a page label and a scroll thumb that float over the document view. The label takes its
 * size from its text. The thumb stores no scroll position: painting, pressing and jumping ask
 * geometryNow() for the view's current state each time. A press stores the grab offset that later
 * moves hand to jump(), which moves the view, and the view's changed signal is what repaints the
 * thumb.
 */
#include "pdf/pdf_viewer_overlays.h"

#include "pdf/pdf_page_view.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

namespace vardek::pdf {

PdfPagePill::PdfPagePill(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    QFont font = this->font();
    font.setPointSize(13);
    font.setWeight(QFont::DemiBold);
    setFont(font);
}

void PdfPagePill::setPage(int page, int total)
{
    page_ = page;
    total_ = total;
    adjustSize();
    update();
}

QString PdfPagePill::text() const
{
    // A total below 1 means the page count is not known yet, so the page number stands alone; page
    // 3 of 12 gives "3 / 12".
    return total_ >= 1 ? QStringLiteral("%1 / %2").arg(page_).arg(total_) : QString::number(page_);
}

QSize PdfPagePill::sizeHint() const
{
    const QFontMetrics metrics(font());
    return QSize(metrics.horizontalAdvance(text()) + 24, metrics.height() + 10);
}

void PdfPagePill::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 179));
    painter.drawRoundedRect(rect(), height() / 2.0, height() / 2.0);
    painter.setPen(Qt::white);
    painter.drawText(rect(), Qt::AlignCenter, text());
}

PdfEdgeScrollbar::PdfEdgeScrollbar(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_NoSystemBackground);
    setCursor(Qt::ArrowCursor);
    setFixedWidth(kHitWidth);
}

void PdfEdgeScrollbar::setPageView(PdfPageView *view)
{
    // Without this the previous view would go on repainting the scrollbar. A view already
    // destroyed reads as null here and took its connections with it.
    if (view_) {
        disconnect(view_, nullptr, this, nullptr);
    }
    view_ = view;
    if (view) {
        connect(view, &PdfPageView::changed, this, qOverload<>(&QWidget::update));
    }
    update();
}

// Gives nothing without a ready view; callers then draw nothing and leave the mouse alone.
std::optional<EdgeScrollbarGeometry> PdfEdgeScrollbar::geometryNow() const
{
    if (!view_ || !view_->isReady()) {
        return std::nullopt;
    }
    const QRectF visible = view_->visibleRect();
    return edgeScrollbar(height(), visible.height(), view_->documentSize().height(), visible.top());
}

void PdfEdgeScrollbar::jump(double p, double g)
{
    const auto geometry = geometryNow();
    if (!geometry) {
        return;
    }
    const double y = edgeScrollbarJump(*geometry, p, g);
    view_->setTransform(view_->zoom(), QPointF(view_->offset().x(), y));
}

void PdfEdgeScrollbar::paintEvent(QPaintEvent *)
{
    const auto geometry = geometryNow();
    if (!geometry) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    QColor thumb = palette().color(QPalette::WindowText);
    thumb.setAlphaF(0.28f);
    painter.setBrush(thumb);
    const QRectF rect(width() - kThumbWidth, geometry->thumbTop, kThumbWidth, geometry->thumbHeight);
    painter.drawRoundedRect(rect, 8, 8);
}

void PdfEdgeScrollbar::mousePressEvent(QMouseEvent *event)
{
    const auto geometry = geometryNow();
    if (!geometry) {
        event->ignore();
        return;
    }
    const double y = event->position().y();
    const bool onThumb = y >= geometry->thumbTop && y <= geometry->thumbTop + geometry->thumbHeight;
    // With a thumb at 100 and 40 high, a press at 110 grabs 10 px below its top. A press at 300
    // misses, so the grab is 20 and the jump below centres the thumb there.
    grab_ = onThumb ? y - geometry->thumbTop : geometry->thumbHeight / 2;
    dragging_ = true;
    if (!onThumb) {
        jump(y, geometry->thumbHeight / 2);
    }
    event->accept();
}

void PdfEdgeScrollbar::mouseMoveEvent(QMouseEvent *event)
{
    if (dragging_) {
        jump(event->position().y(), grab_);
    }
}

void PdfEdgeScrollbar::mouseReleaseEvent(QMouseEvent *)
{
    dragging_ = false;
}

} // namespace vardek::pdf
