/*
 * Loads one image at a time into a widget and paints it or a fallback. A new address, cache or set
 * of load options leads to reload, which drops the old image, looks for a cache and starts run
 * with a fresh generation number. When the load ends, run keeps the result if that number is still
 * current, and setStatus places the fallback widgets, repaints and signals. The cache lookup goes
 * from the widget to its ancestors' properties and then to the linked list of application scopes.
 */
#include "core/images/cached_network_image.h"

#include <QEvent>
#include <QLoggingCategory>
#include <QPainter>
#include <QPainterPath>

namespace vardek {

namespace {

Q_LOGGING_CATEGORY(lcImages, "vardek.images")

const char kCacheProperty[] = "_vardek_image_cache";

AppImageCacheScope *&innermostScope()
{
    static AppImageCacheScope *scope = nullptr;
    return scope;
}

} // namespace

AppImageCacheScope::AppImageCacheScope(std::shared_ptr<ImageCache> cache)
    : cache_(std::move(cache)), outer_(innermostScope())
{
    innermostScope() = this;
}

AppImageCacheScope::~AppImageCacheScope()
{
    // Scopes end in the reverse order of their start; one that ends out of turn is unlinked.
    for (AppImageCacheScope **link = &innermostScope(); *link; link = &(*link)->outer_) {
        // link points at the pointer that leads to a scope: the list head or another scope's
        // outer_. With A, B and C opened in turn, ending B first makes C's outer_ point to A, and
        // the head stays C.
        if (*link == this) {
            *link = outer_;
            break;
        }
    }
}

std::shared_ptr<ImageCache> AppImageCacheScope::current()
{
    const AppImageCacheScope *scope = innermostScope();
    return scope ? scope->cache_ : nullptr;
}

void reportMissingImageCache(const QUrl &url, const QWidget *widget)
{
    qCCritical(lcImages).noquote() << "no image cache for" << url.toDisplayString(QUrl::RemoveQuery)
                                   << "in" << (widget ? widget->metaObject()->className() : "a widget")
                                   << "(" << (widget ? widget->objectName() : QString()) << "): the image cannot load";
}

void setImageCacheFor(QWidget *root, std::shared_ptr<ImageCache> cache)
{
    // Nothing tells the images below about the change: a waiting one looks again when it gets a
    // new parent or is shown.
    root->setProperty(kCacheProperty, QVariant::fromValue(std::move(cache)));
}

std::shared_ptr<ImageCache> imageCacheFor(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        const QVariant value = w->property(kCacheProperty);
        // A null shared pointer set on an ancestor still makes a valid variant, so it ends the
        // search with null and hides the caches further up.
        if (value.isValid()) {
            return value.value<std::shared_ptr<ImageCache>>();
        }
    }
    return AppImageCacheScope::current();
}

CachedNetworkImage::CachedNetworkImage(QWidget *parent) : QWidget(parent) {}

CachedNetworkImage::~CachedNetworkImage() = default;

void CachedNetworkImage::setUrl(const QUrl &url)
{
    // The idle check lets a first call with an empty address through, although it equals the
    // initial url_; that call ends as failed.
    if (url == url_ && status_ != Status::idle) {
        return;
    }
    url_ = url;
    reload();
}

void CachedNetworkImage::setCache(std::shared_ptr<ImageCache> cache)
{
    if (cache == cache_) {
        return;
    }
    cache_ = std::move(cache);
    if (status_ != Status::idle) {
        reload();
    }
}

void CachedNetworkImage::setFit(ImageFit fit)
{
    if (fit == fit_) {
        return;
    }
    fit_ = fit;
    scaled_ = QPixmap();
    updateGeometry();
    update();
}

void CachedNetworkImage::setCornerRadius(qreal radius)
{
    // qFuzzyCompare is relative to the values and does not work against zero; adding 1 to both
    // makes a radius of 0 comparable.
    if (qFuzzyCompare(radius + 1, cornerRadius_ + 1)) {
        return;
    }
    cornerRadius_ = radius;
    update();
}

void CachedNetworkImage::setLoadOptions(ImageLoadOptions options)
{
    options_ = std::move(options);
    if (status_ != Status::idle) {
        reload();
    }
}

void CachedNetworkImage::setPlaceholder(QWidget *widget)
{
    delete placeholder_.data();
    placeholder_ = widget;
    if (widget) {
        widget->setParent(this);
    }
    placeFallbacks();
}

void CachedNetworkImage::setPlaceholderPainter(Painter painter)
{
    placeholderPainter_ = std::move(painter);
    update();
}

void CachedNetworkImage::setErrorWidget(QWidget *widget)
{
    delete errorWidget_.data();
    errorWidget_ = widget;
    if (widget) {
        widget->setParent(this);
    }
    placeFallbacks();
}

void CachedNetworkImage::setErrorPainter(Painter painter)
{
    errorPainter_ = std::move(painter);
    update();
}

std::shared_ptr<ImageCache> CachedNetworkImage::resolveCache() const
{
    return cache_ ? cache_ : imageCacheFor(this);
}

void CachedNetworkImage::reload()
{
    // Raised before any return, so even a reload that starts no load makes the results of earlier
    // ones outdated.
    const quint64 generation = ++generation_;
    image_ = QImage();
    scaled_ = QPixmap();
    fromCache_ = false;
    waitingForCache_ = false;
    updateGeometry();
    if (url_.isEmpty()) {
        setStatus(Status::failed);
        return;
    }
    std::shared_ptr<ImageCache> cache = resolveCache();
    if (!cache) {
        if (isVisible()) {
            reportMissingImageCache(url_, this);
            setStatus(Status::failed);
            return;
        }
        // Not shown yet: it may still be placed under a widget that holds one.
        setStatus(Status::loading);
        waitingForCache_ = true;
        return;
    }
    setStatus(Status::loading);
    run(generation, std::move(cache), url_, options_);
}

// Takes its arguments by value because the widget's members may change or go while the coroutine
// waits. The shared pointer keeps the cache alive until the load ends.
QCoro::Task<> CachedNetworkImage::run(quint64 generation, std::shared_ptr<ImageCache> cache, QUrl url,
                                      ImageLoadOptions options)
{
    QPointer<CachedNetworkImage> self(this);
    ImageLoadResult result;
    bool loaded = false;
    try {
        result = co_await cache->load(std::move(url), std::move(options));
        loaded = true;
    } catch (...) {
        // Every failure shows the error fallback.
    }
    // The null test must come first: the widget may be gone after the wait, which is also why
    // members are reached through self.
    if (!self || self->generation_ != generation) {
        co_return;
    }
    if (!loaded) {
        self->setStatus(Status::failed);
        co_return;
    }
    self->image_ = std::move(result.image);
    self->fromCache_ = result.fromCache;
    self->updateGeometry();
    self->setStatus(Status::ready);
}

// Signals last, when the status and the fallbacks are in place, so handlers see the new state. A
// repeated status, such as loading again for a new address, still refreshes both but emits
// nothing.
void CachedNetworkImage::setStatus(Status status)
{
    const bool changed = status != status_;
    status_ = status;
    placeFallbacks();
    update();
    if (changed) {
        Q_EMIT statusChanged(status);
    }
}

void CachedNetworkImage::placeFallbacks()
{
    if (placeholder_) {
        placeholder_->setGeometry(rect());
        placeholder_->setVisible(status_ == Status::loading);
    }
    if (errorWidget_) {
        errorWidget_->setGeometry(rect());
        errorWidget_->setVisible(status_ == Status::failed);
    }
}

bool CachedNetworkImage::event(QEvent *event)
{
    const bool handled = QWidget::event(event);
    if (waitingForCache_ && (event->type() == QEvent::ParentChange || event->type() == QEvent::Show)) {
        // A cache found at either event restarts the load. With none, a new parent leaves the
        // widget waiting, as it may be moved again, while being shown ends the wait as a failure.
        if (resolveCache()) {
            reload();
        } else if (event->type() == QEvent::Show) {
            waitingForCache_ = false;
            reportMissingImageCache(url_, this);
            setStatus(Status::failed);
        }
    }
    return handled;
}

void CachedNetworkImage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeFallbacks();
}

QSize CachedNetworkImage::sizeHint() const
{
    return status_ == Status::ready ? image_.size() : QSize();
}

bool CachedNetworkImage::hasHeightForWidth() const
{
    return fit_ == ImageFit::contain && status_ == Status::ready && image_.width() > 0;
}

int CachedNetworkImage::heightForWidth(int width) const
{
    if (!hasHeightForWidth()) {
        return -1;
    }
    // An image of 400 by 300 at width 200 gives 200 * 300 / 400 = 150. The double keeps the
    // fraction until the rounding.
    return qRound(double(width) * image_.height() / image_.width());
}

void CachedNetworkImage::paintEvent(QPaintEvent *)
{
    const QRectF box = rect();
    const Painter *fallback = status_ == Status::loading  ? &placeholderPainter_
                              : status_ == Status::failed ? &errorPainter_
                                                          : nullptr;
    // A std::function that was never set tests false, so a state without a painter paints nothing
    // here; fallback widgets draw themselves.
    if (status_ != Status::ready && !(fallback && *fallback)) {
        return;
    }
    const ImagePlacement placement = status_ == Status::ready ? placeImage(image_.size(), box, fit_) : ImagePlacement();
    const QRectF shape = status_ == Status::ready ? placement.target : box;
    if (shape.isEmpty()) {
        return;
    }

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (cornerRadius_ > 0) {
        QPainterPath clip;
        clip.addRoundedRect(shape, cornerRadius_, cornerRadius_);
        painter.setClipPath(clip);
    }
    if (status_ != Status::ready) {
        (*fallback)(painter, box);
        return;
    }
    // Scaled once per size, not on every paint.
    const qreal ratio = devicePixelRatioF();
    // Scales to device pixels so that the image stays sharp: a target of 200 by 100 at ratio 1.5
    // needs 300 by 150. setDevicePixelRatio then makes the pixmap cover 200 by 100 again when
    // drawn. A screen with another ratio changes pixels and so rebuilds it.
    const QSize pixels = (placement.target.size() * ratio).toSize();
    if (scaled_.isNull() || scaled_.size() != pixels || scaledSource_ != placement.source) {
        const QImage part = image_.copy(placement.source.toAlignedRect());
        scaled_ = QPixmap::fromImage(part.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        scaled_.setDevicePixelRatio(ratio);
        scaledSource_ = placement.source;
    }
    painter.drawPixmap(placement.target.topLeft(), scaled_);
}

} // namespace vardek
