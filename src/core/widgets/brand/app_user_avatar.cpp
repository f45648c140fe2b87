#include "core/widgets/brand/app_user_avatar.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_theme.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace vardek {

namespace {

// The letter is shaped at this size and scaled, so that fractional sizes (10.64 px) are exact.
constexpr int shapingSize = 100;
constexpr int letterWeight = 800;

} // namespace

QString avatarLetter(const QString &label)
{
    const QString trimmed = label.trimmed();
    if (trimmed.isEmpty()) {
        return QStringLiteral("?");
    }
    const int length = trimmed.at(0).isHighSurrogate() && trimmed.size() > 1 ? 2 : 1;
    return trimmed.left(length).toUpper();
}

double avatarLetterFontSize(double size)
{
    return 0.38 * size;
}

AppUserAvatar::AppUserAvatar(const QString &label, double size, QWidget *parent)
    : QWidget(parent), label_(label), size_(size)
{
    const int side = static_cast<int>(std::ceil(size));
    setFixedSize(side, side);
    setAccessibleName(letter());
}

void AppUserAvatar::setLabel(const QString &label)
{
    if (label_ != label) {
        label_ = label;
        setAccessibleName(letter());
        update();
    }
}

void AppUserAvatar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(AppColors::accentSoft);
    painter.drawEllipse(QRectF(0, 0, size_, size_));

    // Line height 1.0: a line box as high as the font size, centred in the disc, with the
    // baseline placed by the font's own ascent-to-descent proportion.
    const AppTextStyle style = AppTheme::ui(shapingSize, letterWeight, AppColors::accentStrong, 1.0);
    const QFontMetricsF metrics(style.font);
    const QString text = letter();
    const double fontSize = avatarLetterFontSize(size_);
    const double scale = fontSize / shapingSize;
    const double ascentShare = metrics.ascent() / (metrics.ascent() + metrics.descent());
    const double baseline = size_ / 2.0 - fontSize / 2.0 + fontSize * ascentShare;

    painter.translate(size_ / 2.0, baseline);
    painter.scale(scale, scale);
    painter.setFont(style.font);
    painter.setPen(style.color);
    painter.drawText(QPointF(-metrics.horizontalAdvance(text) / 2.0, 0), text);
}

} // namespace vardek
