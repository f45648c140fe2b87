#pragma once

// A course's picture: its cover image when it has an address, else (and when the image fails)
// a generated cover whose colours follow from the course id. Clipped to the corner radius.
// While the image loads nothing is drawn.

#include <QString>
#include <QWidget>

#include <optional>

namespace vardek {

class CachedNetworkImage;

class CourseThumbnail : public QWidget {
    Q_OBJECT
public:
    // `seed` is the course id; `imageUrl` the cover image's address (may be empty). Without a
    // fixed size the thumbnail fills the space it is given.
    explicit CourseThumbnail(QString seed = {}, QString imageUrl = {}, QWidget *parent = nullptr);

    // True when the address is present and not blank.
    static bool showsRemoteImage(const QString &imageUrl);

    void setSeed(const QString &seed);
    QString seed() const { return seed_; }
    void setImageUrl(const QString &imageUrl);
    QString imageUrl() const { return imageUrl_; }
    // A fixed width and/or height; an absent one follows the layout.
    void setThumbnailSize(std::optional<int> width, std::optional<int> height);
    // Callers pass 0 or 8.
    void setBorderRadius(qreal radius);
    qreal borderRadius() const { return borderRadius_; }

    // The cached image view, present while the thumbnail shows a remote image.
    CachedNetworkImage *imageView() const { return image_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void showCurrentCover();

    QString seed_;
    QString imageUrl_;
    qreal borderRadius_ = 0;
    CachedNetworkImage *image_ = nullptr;
};

// Paints the generated cover of `seed` into `rect`: a gradient from the top-left corner (tone
// start) to the bottom-right corner (tone end) and the tone's thin diagonal mark.
void paintEditorialCover(QPainter &painter, const QRectF &rect, const QString &seed);

} // namespace vardek
