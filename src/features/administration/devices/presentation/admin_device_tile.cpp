/*
 * Builds a device row from left to right: a painted platform badge, two lines of text that take
 * the spare width, and the log out link. The texts are composed once in the constructor from the
 * device copy the tile keeps, so a changed device needs a new tile. The title and subtitle getters
 * read the text back from the labels themselves.
 */
#include "features/administration/devices/presentation/admin_device_tile.h"

#include "core/theme/app_theme.h"
#include "core/utils/app_date_format.h"
#include "core/widgets/base/kit_glyphs.h"
#include "core/widgets/base/kit_label.h"
#include "core/widgets/buttons/app_quiet_link.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace vardek::admin_devices {

namespace {

// The platform's icon in the accent colour on a 36 px square of the primary container colour.
class PlatformBadge : public QWidget {
public:
    PlatformBadge(AdminDevicePlatform platform, QWidget *parent) : QWidget(parent), icon_(platformIcon(platform))
    {
        setFixedSize(36, 36);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        // Colours are looked up at each paint and not stored, so a repaint uses the scheme current
        // at that time.
        painter.setBrush(AppTheme::colorScheme().primaryContainer);
        painter.drawRoundedRect(QRectF(rect()), 10, 10);
        const QPixmap glyph = tintedPixmap(icon_, 20, AppTheme::colorScheme().primary, devicePixelRatioF());
        // The 20 px glyph is centred in the 36 px square: (36 - 20) / 2 = 8 on each side.
        painter.drawPixmap(QRect(8, 8, 20, 20), glyph);
    }

private:
    QIcon icon_;
};

} // namespace

QIcon platformIcon(AdminDevicePlatform platform)
{
    switch (platform) {
    case AdminDevicePlatform::android:
        return QIcon(QStringLiteral(":/admin_devices/android_phone.svg"));
    case AdminDevicePlatform::ios:
        return QIcon(QStringLiteral(":/admin_devices/iphone.svg"));
    case AdminDevicePlatform::web:
        return QIcon(QStringLiteral(":/admin_devices/globe.svg"));
    case AdminDevicePlatform::desktop:
        return QIcon(QStringLiteral(":/admin_devices/desktop.svg"));
    }
    return QIcon(QStringLiteral(":/admin_devices/globe.svg"));
}

AdminDeviceTile::AdminDeviceTile(AdminDevice device, std::function<void()> onLogout, QWidget *parent)
    : QWidget(parent), device_(std::move(device))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 10, 0, 10);
    row->setSpacing(12);
    // Read from device_ and not from the parameter, which the initializer list has already moved
    // from.
    row->addWidget(new PlatformBadge(device_.platform, this), 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    // The visible title of a nameless device is "Unnamed device", whereas AdminDevice::label()
    // gives the wire value.
    title_ = styledLabel(device_.deviceName.value_or(QStringLiteral("Unnamed device")), AppTheme::ui(15, 600), this);
    title_->setObjectName(QStringLiteral("device-title"));
    subtitle_ = styledLabel(label(device_.platform) + QStringLiteral(" · Last seen ")
                                + AppDateFormat::contextual(device_.lastSeenAt),
                            AppTheme::ui(13, 400, AppTheme::colorScheme().onSurfaceVariant), this);
    subtitle_->setObjectName(QStringLiteral("device-subtitle"));
    for (QLabel *text : {title_, subtitle_}) {
        // Plain text makes a name that contains markup appear letter for letter.
        text->setTextFormat(Qt::PlainText);
        // Ignored drops the text's own width from the layout, so a long device name cannot widen
        // the row or push the link out.
        text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        texts->addWidget(text);
    }
    row->addLayout(texts, 1);
    logout_ = new AppQuietLink(QStringLiteral("Log out"), std::move(onLogout), false, this);
    logout_->setObjectName(QStringLiteral("device-logout"));
    row->addWidget(logout_, 0, Qt::AlignVCenter);
}

QString AdminDeviceTile::title() const
{
    return styledTextOf(title_);
}

QString AdminDeviceTile::subtitle() const
{
    return styledTextOf(subtitle_);
}

} // namespace vardek::admin_devices
