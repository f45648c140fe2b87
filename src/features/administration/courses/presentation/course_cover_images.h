#pragma once

// The uploaded covers of the Courses tab's rows, read through the image cache of the view's
// window (setImageCacheFor). A row asks for its cover when it is first drawn; the cover is then
// loading (the row's cover box stays empty), ready, or failed (the row draws the generated cover,
// as it does for a course without one). `changed` tells when a cover has arrived or failed, so the
// rows drawn while it loaded are drawn again.
//
// Covers are decoded no wider than twice the box (enough to fill it from a picture up to three
// times as wide as high) and kept scaled to the box; at most about 8 MB of them are held, and a
// cover dropped from memory is read again (from the disk cache) when a row needs it.

#include <QCache>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QSize>
#include <QString>

#include <memory>

#include <qcoro/qcorotask.h>

namespace vardek {
class ImageCache;
}

namespace vardek::admin_courses {

class CourseCoverImages : public QObject {
    Q_OBJECT
public:
    enum class Status { loading, ready, failed };

    explicit CourseCoverImages(QObject *parent = nullptr);

    // Where the cover of `url` stands, asking for it when nothing is known of it. `view` finds the
    // image cache (its window's); none means the cover cannot load and has failed. `box` is the
    // size it is drawn at (device pixels).
    Status request(const QString &url, const QWidget *view, QSize box);
    // The cover scaled to cover `box` (null unless ready).
    QImage image(const QString &url) const;

    // Uses this cache instead of the view's window's (tests, tools).
    void setCache(std::shared_ptr<ImageCache> cache) { cache_ = std::move(cache); }

Q_SIGNALS:
    void changed(const QString &url);

private:
    QCoro::Task<> load(QString url, std::shared_ptr<ImageCache> cache, QSize box);

    std::shared_ptr<ImageCache> cache_;
    QSet<QString> loading_;
    QSet<QString> failed_;
    // Ready covers by address; the cost is in KiB.
    QCache<QString, QImage> ready_;
};

} // namespace vardek::admin_courses
