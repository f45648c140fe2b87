/*
 * Tracks each cover address through loading, then ready or failed, and starts a read for an
 * address that is in none of these. The request answers from the stored state first; the load
 * coroutine later moves the address out of loading, stores the scaled picture or the failure, and
 * signals the change. A failed address stays failed for the life of the object. The address alone
 * is the key, so a ready cover keeps the box size of the request that loaded it.
 */
#include "features/administration/courses/presentation/course_cover_images.h"

#include "core/images/cached_network_image.h"
#include "core/images/image_cache.h"
#include "core/images/image_fit.h"

#include <QPointer>
#include <QUrl>

#include <algorithm>

namespace vardek::admin_courses {

namespace {

constexpr int keptKiB = 8 * 1024;

} // namespace

CourseCoverImages::CourseCoverImages(QObject *parent) : QObject(parent)
{
    ready_.setMaxCost(keptKiB);
}

CourseCoverImages::Status CourseCoverImages::request(const QString &url, const QWidget *view, QSize box)
{
    if (ready_.contains(url)) {
        return Status::ready;
    }
    if (failed_.contains(url)) {
        return Status::failed;
    }
    if (loading_.contains(url)) {
        return Status::loading;
    }
    std::shared_ptr<ImageCache> cache = cache_ ? cache_ : imageCacheFor(view);
    if (!cache) {
        reportMissingImageCache(QUrl(url), view);
    }
    if (!cache || box.isEmpty()) {
        failed_.insert(url);
        return Status::failed;
    }
    // Marked before the load starts, because a load that settles at once removes the mark itself;
    // marking afterwards would leave the address loading for good.
    loading_.insert(url);
    load(url, std::move(cache), box);
    // The load may have settled at once (a refused address).
    return ready_.contains(url) ? Status::ready : failed_.contains(url) ? Status::failed : Status::loading;
}

QImage CourseCoverImages::image(const QString &url) const
{
    const QImage *kept = ready_.object(url);
    return kept ? *kept : QImage();
}

QCoro::Task<> CourseCoverImages::load(QString url, std::shared_ptr<ImageCache> cache, QSize box)
{
    QPointer<CourseCoverImages> self(this);
    ImageLoadOptions options;
    // Wide enough to fill the box from a picture up to three times as wide as high.
    options.decodeWidth = box.width() * 2;
    // The address as given: only the blank test trims it.
    const QUrl address(url);
    QImage cover;
    try {
        ImageLoadResult result = co_await cache->load(address, options);
        cover = std::move(result.image);
    } catch (...) {
        // Every failure shows the generated cover.
    }
    // The object may have been destroyed during the read, so members are reached through the
    // guarded pointer from here on.
    if (!self) {
        co_return;
    }
    self->loading_.remove(url);
    if (cover.isNull()) {
        self->failed_.insert(url);
    } else {
        const ImagePlacement placement = placeImage(QSizeF(cover.size()), QRectF(QPointF(0, 0), QSizeF(box)), ImageFit::cover);
        auto *scaled = new QImage(cover.copy(placement.source.toAlignedRect())
                                      .scaled(box, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                      .convertToFormat(QImage::Format_ARGB32_Premultiplied));
        // At four bytes a pixel a 320 by 180 cover takes 230400 bytes and costs 225; one under 1
        // KiB still costs 1 rather than nothing. The cache owns the picture once it is inserted.
        const int cost = std::max(1, int(scaled->sizeInBytes() / 1024));
        self->ready_.insert(url, scaled, cost);
    }
    Q_EMIT self->changed(url);
}

} // namespace vardek::admin_courses
