/*
 * Loads an SVG once, at construction, and paints it into a box of fixed size.
 */
#include "core/widgets/panels/panel_illustration.h"

#include <QDir>
#include <QPainter>
#include <QSvgRenderer>

namespace vardek {

SvgIllustration::SvgIllustration(const QString &asset, int width, int height, QWidget *parent)
    : QWidget(parent), asset_(asset), size_(width, height), renderer_(new QSvgRenderer(resolveAsset(asset), this))
{
    setFixedSize(size_);
}

bool SvgIllustration::isValid() const
{
    return renderer_->isValid();
}

QString SvgIllustration::resolveAsset(const QString &asset)
{
    // Other paths are looked up in the Qt resources: "assets/a.svg" becomes ":/assets/a.svg".
    if (asset.startsWith(QLatin1Char(':')) || QDir::isAbsolutePath(asset)) {
        return asset;
    }
    return QStringLiteral(":/") + asset;
}

QSize SvgIllustration::sizeHint() const
{
    return size_;
}

void SvgIllustration::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The picture is scaled to fill the box, so other proportions are stretched.
    renderer_->render(&painter, QRectF(QPointF(0, 0), QSizeF(size_)));
}

} // namespace vardek
