/*
 * Paints a rounded box in three layers: the fill at the bottom, the content masked to the inner
 * corners, and a border overlay on top. The layout places the content 1 px inside the edge, while
 * the overlay stays outside the layout and is resized by hand. Events on the surface and its
 * content keep the mask fitting and the overlay uppermost.
 */
#include "core/widgets/panels/panel_surface.h"

#include <QChildEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QVBoxLayout>

namespace vardek {

namespace {

constexpr int borderWidth = 1;

QPainterPath roundedPath(const QRectF &rect, qreal radius)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

} // namespace

// Draws the border above the content; takes no pointer input.
class PanelSurface::BorderOverlay : public QWidget {
public:
    explicit BorderOverlay(PanelSurface *surface) : QWidget(surface), surface_(surface)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(surface_->borderColor(), borderWidth));
        painter.setBrush(Qt::NoBrush);
        // A pen stroke is centred on its path, so a 1 px line needs an inset of 0.5 to lie wholly
        // inside. Radius 12 becomes 11.5 to match.
        const qreal half = borderWidth / 2.0;
        painter.drawPath(roundedPath(QRectF(rect()).adjusted(half, half, -half, -half), surface_->radius() - half));
    }

private:
    PanelSurface *surface_;
};

PanelSurface::PanelSurface(qreal radius, QColor fill, QColor border, QWidget *parent)
    : QWidget(parent), radius_(radius), fill_(std::move(fill)), border_(std::move(border))
{
    content_ = new QWidget(this);
    overlay_ = new BorderOverlay(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(borderWidth, borderWidth, borderWidth, borderWidth);
    layout->setSpacing(0);
    layout->addWidget(content_);
    content_->installEventFilter(this);
    overlay_->raise();
}

PanelSurface::~PanelSurface() = default;

void PanelSurface::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill_);
    painter.drawPath(roundedPath(QRectF(rect()), radius_));
}

void PanelSurface::resizeEvent(QResizeEvent *)
{
    overlay_->setGeometry(rect());
    overlay_->raise();
}

bool PanelSurface::eventFilter(QObject *watched, QEvent *event)
{
    // A mask does not follow the widget's size, so it is rebuilt on each resize; radius 12 gives
    // 11 inside the border.
    if (watched == content_ && event->type() == QEvent::Resize) {
        // The content is clipped to the shape inside the border; the overlay smooths its corners.
        const qreal innerRadius = std::max<qreal>(0, radius_ - borderWidth);
        const QPainterPath shape = roundedPath(QRectF(content_->rect()), innerRadius);
        content_->setMask(QRegion(shape.toFillPolygon().toPolygon()));
    }
    return QWidget::eventFilter(watched, event);
}

bool PanelSurface::event(QEvent *event)
{
    // A newly added child would lie above the border. The null test is needed because creating the
    // children in the constructor already sends ChildAdded, before overlay_ is set.
    if (overlay_ && (event->type() == QEvent::LayoutRequest || event->type() == QEvent::ChildAdded)) {
        overlay_->raise();
    }
    return QWidget::event(event);
}

} // namespace vardek
