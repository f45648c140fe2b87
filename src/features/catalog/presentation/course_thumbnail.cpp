/*
 * Shows a course's picture either through a child image view or by painting the generated cover
 * itself. The constructor and the seed and address setters go through showCurrentCover, which
 * creates, updates or deletes the child. Afterwards a non-null image_ tells painting, resizing and
 * radius changes that the child is in charge. Both routes share paintEditorialCover, which the
 * child calls only as its error painter.
 */
#include "features/catalog/presentation/course_thumbnail.h"

#include "core/images/cached_network_image.h"
#include "features/catalog/presentation/course_thumbnail_cover.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace vardek {

void paintEditorialCover(QPainter &painter, const QRectF &rect, const QString &seed)
{
    const CoverTone tone = CoverTone::fromSeed(seed);
    QLinearGradient gradient(rect.topLeft(), rect.bottomRight());
    gradient.setColorAt(0, tone.start);
    gradient.setColorAt(1, tone.end);
    painter.fillRect(rect, gradient);

    // The painter belongs to the caller, so the pen and render hint set for the mark are undone
    // afterwards.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(tone.mark, 1));
    // The mark is computed for a cover at the origin, then moved to the rectangle. At 160 × 90 the
    // margin is 7.2, so it runs from (7.2, 82.8) to (152.8, 7.2).
    painter.drawLine(coverMarkLine(rect.size()).translated(rect.topLeft()));
    painter.restore();
}

CourseThumbnail::CourseThumbnail(QString seed, QString imageUrl, QWidget *parent)
    : QWidget(parent), seed_(std::move(seed)), imageUrl_(std::move(imageUrl))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    showCurrentCover();
}

bool CourseThumbnail::showsRemoteImage(const QString &imageUrl)
{
    return !imageUrl.trimmed().isEmpty();
}

void CourseThumbnail::setSeed(const QString &seed)
{
    if (seed == seed_) {
        return;
    }
    // The seed matters even while an image shows, because the error painter holds its own copy.
    seed_ = seed;
    showCurrentCover();
}

void CourseThumbnail::setImageUrl(const QString &imageUrl)
{
    if (imageUrl == imageUrl_) {
        return;
    }
    imageUrl_ = imageUrl;
    showCurrentCover();
}

void CourseThumbnail::setThumbnailSize(std::optional<int> width, std::optional<int> height)
{
    // An absent side gets Qt's default limits, which also lifts a size fixed by an earlier call.
    setMinimumSize(width.value_or(0), height.value_or(0));
    setMaximumSize(width.value_or(QWIDGETSIZE_MAX), height.value_or(QWIDGETSIZE_MAX));
    setSizePolicy(width ? QSizePolicy::Fixed : QSizePolicy::Expanding,
                  height ? QSizePolicy::Fixed : QSizePolicy::Expanding);
    updateGeometry();
}

void CourseThumbnail::setBorderRadius(qreal radius)
{
    borderRadius_ = radius;
    if (image_) {
        image_->setCornerRadius(radius);
    }
    update();
}

QSize CourseThumbnail::sizeHint() const
{
    // A 16:9 cover when nothing fixes the size.
    return {160, 90};
}

void CourseThumbnail::showCurrentCover()
{
    if (showsRemoteImage(imageUrl_)) {
        if (!image_) {
            image_ = new CachedNetworkImage(this);
            image_->setFit(ImageFit::cover);
            // The child is in no layout, so it takes the current size here and later ones from
            // resizeEvent.
            image_->setGeometry(rect());
            // A child added to an already visible parent stays hidden until it is shown
            // explicitly.
            image_->show();
        }
        image_->setCornerRadius(borderRadius_);
        // When the image fails the generated cover shows instead (clipped by the image view).
        const QString seed = seed_;
        image_->setErrorPainter([seed](QPainter &painter, const QRectF &rect) {
            paintEditorialCover(painter, rect, seed);
        });
        // The address as given: only the blank test trims it.
        image_->setUrl(QUrl(imageUrl_));
    } else if (image_) {
        // Pointers obtained earlier from imageView() end here; image_ must become null so that
        // paintEvent draws again.
        delete image_;
        image_ = nullptr;
    }
    update();
}

void CourseThumbnail::paintEvent(QPaintEvent *)
{
    if (image_) {
        return; // the image view draws everything, its error cover included
    }
    QPainter painter(this);
    if (borderRadius_ > 0) {
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), borderRadius_, borderRadius_);
        painter.setClipPath(clip);
    }
    paintEditorialCover(painter, QRectF(rect()), seed_);
}

void CourseThumbnail::resizeEvent(QResizeEvent *)
{
    if (image_) {
        image_->setGeometry(rect());
    }
}

} // namespace vardek
