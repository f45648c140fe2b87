#include "core/widgets/base/kit_glyphs.h"

#include <QPainter>

namespace vardek {

QIcon kitGlyph(KitGlyph glyph)
{
    switch (glyph) {
    case KitGlyph::moreVertical:
        return QIcon(QStringLiteral(":/vardek/widgets/more_vert.svg"));
    case KitGlyph::errorOutline:
        return QIcon(QStringLiteral(":/vardek/widgets/error_outline.svg"));
    case KitGlyph::inbox:
        return QIcon(QStringLiteral(":/vardek/widgets/inbox.svg"));
    case KitGlyph::check:
        return QIcon(QStringLiteral(":/vardek/widgets/check.svg"));
    case KitGlyph::formatBold:
        return QIcon(QStringLiteral(":/vardek/widgets/format_bold.svg"));
    case KitGlyph::formatItalic:
        return QIcon(QStringLiteral(":/vardek/widgets/format_italic.svg"));
    case KitGlyph::bulletedList:
        return QIcon(QStringLiteral(":/vardek/widgets/format_list_bulleted.svg"));
    case KitGlyph::numberedList:
        return QIcon(QStringLiteral(":/vardek/widgets/format_list_numbered.svg"));
    case KitGlyph::link:
        return QIcon(QStringLiteral(":/vardek/widgets/link.svg"));
    }
    return {};
}

QPixmap tintedPixmap(const QIcon &icon, int size, const QColor &color, qreal devicePixelRatio)
{
    const int device = qRound(size * devicePixelRatio);
    QPixmap pixmap(device, device);
    pixmap.fill(Qt::transparent);
    {
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        icon.paint(&painter, QRect(0, 0, device, device));
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(pixmap.rect(), color);
    }
    pixmap.setDevicePixelRatio(devicePixelRatio);
    return pixmap;
}

} // namespace vardek
