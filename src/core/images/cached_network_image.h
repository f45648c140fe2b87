#pragma once

// A network image from the image cache, fitted into the widget (cover or contain) and clipped to
// an optional corner radius. While it loads the placeholder shows (nothing by default); when it
// fails, the error fallback (nothing by default). Each fallback is a child widget or a painter
// callback; only painted fallbacks are clipped to the corner radius.
//
// A new address (or new load options) starts a new load and shows the placeholder; the result
// of an earlier load that arrives later is ignored, and so is any result after the widget is
// gone. The cache is the one given with setCache, else the nearest ancestor's (setImageCacheFor),
// else the application's (AppImageCacheScope, which the root view installs, so that the pages,
// windows and dialogs the app opens all find it). A widget that finds none waits while it is not
// shown (it may still be placed under one); shown without a cache, the image fails with an error
// in the log ("vardek.images"), never a silent blank.

#include "core/images/image_cache.h"
#include "core/images/image_fit.h"

#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>

#include <qcoro/qcorotask.h>

namespace vardek {

class CachedNetworkImage : public QWidget {
    Q_OBJECT
public:
    enum class Status {
        idle,    // no address yet
        loading, // the placeholder shows
        ready,   // the image shows
        failed,  // the error fallback shows (an empty or refused address among the causes)
    };
    Q_ENUM(Status)

    // Paints a fallback into the given rectangle (the widget's).
    using Painter = std::function<void(QPainter &, const QRectF &)>;

    explicit CachedNetworkImage(QWidget *parent = nullptr);
    ~CachedNetworkImage() override;

    // Starts loading; the address it already shows (or loads, or failed on) changes nothing.
    void setUrl(const QUrl &url);
    QUrl url() const { return url_; }

    void setCache(std::shared_ptr<ImageCache> cache);
    void setFit(ImageFit fit);
    ImageFit fit() const { return fit_; }
    void setCornerRadius(qreal radius);
    qreal cornerRadius() const { return cornerRadius_; }
    // Extra request headers and the decode width (see ImageLoadOptions).
    void setLoadOptions(ImageLoadOptions options);

    // Fallbacks: a widget (owned from now on; replaces the previous one) or a painter.
    void setPlaceholder(QWidget *widget);
    void setPlaceholderPainter(Painter painter);
    void setErrorWidget(QWidget *widget);
    void setErrorPainter(Painter painter);

    Status status() const { return status_; }
    // The image shown (null unless ready), at its decoded size.
    QImage image() const { return image_; }
    bool isFromCache() const { return fromCache_; }

    QSize sizeHint() const override;
    // With contain, a ready image gives the height that keeps its proportions.
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

Q_SIGNALS:
    void statusChanged(vardek::CachedNetworkImage::Status status);

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void reload();
    QCoro::Task<> run(quint64 generation, std::shared_ptr<ImageCache> cache, QUrl url, ImageLoadOptions options);
    void setStatus(Status status);
    void placeFallbacks();
    std::shared_ptr<ImageCache> resolveCache() const;

    QUrl url_;
    std::shared_ptr<ImageCache> cache_;
    ImageLoadOptions options_;
    ImageFit fit_ = ImageFit::cover;
    qreal cornerRadius_ = 0;
    QPointer<QWidget> placeholder_;
    QPointer<QWidget> errorWidget_;
    Painter placeholderPainter_;
    Painter errorPainter_;

    Status status_ = Status::idle;
    quint64 generation_ = 0;
    // A load waits for a cache to be found.
    bool waitingForCache_ = false;
    QImage image_;
    bool fromCache_ = false;
    // The image scaled for the last paint, and what it was scaled for.
    QPixmap scaled_;
    QRectF scaledSource_;
};

// Makes `cache` the one that every CachedNetworkImage under `root` (and root itself) loads from,
// unless it was given its own (a subtree with a cache of its own, as some tests set up).
void setImageCacheFor(QWidget *root, std::shared_ptr<ImageCache> cache);
// The cache installed on the widget or its nearest ancestor, else the application's; null when
// there is neither.
std::shared_ptr<ImageCache> imageCacheFor(const QWidget *widget);
// Logs that a network image cannot load for want of a cache (an error of the app's wiring).
void reportMissingImageCache(const QUrl &url, const QWidget *widget);

// The image cache of the running application for as long as the scope lives: every network image
// that finds no cache above it loads from it, whatever window or dialog it is in. The root view
// holds one over imageCacheProvider's cache. A later scope replaces an earlier one until it ends.
class AppImageCacheScope {
public:
    explicit AppImageCacheScope(std::shared_ptr<ImageCache> cache);
    ~AppImageCacheScope();
    AppImageCacheScope(const AppImageCacheScope &) = delete;
    AppImageCacheScope &operator=(const AppImageCacheScope &) = delete;

    // The cache of the innermost scope alive; null when none is.
    static std::shared_ptr<ImageCache> current();

private:
    std::shared_ptr<ImageCache> cache_;
    AppImageCacheScope *outer_;
};

} // namespace vardek
