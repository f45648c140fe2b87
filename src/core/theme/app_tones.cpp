/*
 * Supplies the default colour record, blends two records colour by colour, and stores overrides on
 * widgets as a dynamic property. setTones and clearTones write that property and repaint the
 * subtree. tones looks it up through the parents on every call, so nothing is copied to child
 * widgets, and a widget moved to another parent gets that parent's tones the next time it asks.
 */
#include "core/theme/app_tones.h"

#include "core/theme/app_colors.h"

#include <QVariant>
#include <QWidget>

namespace vardek {

namespace {

constexpr char tonesProperty[] = "vardekAppTones";

} // namespace

AppTones AppTones::defaults()
{
    return AppTones{
        .success = argbColor(0xFF2F6F4A),
        .successBackground = argbColor(0xFFE6F2EA),
        .warning = argbColor(0xFF9A6B14),
        .warningBackground = argbColor(0xFFF8F0DC),
        .danger = argbColor(0xFFB42318),
        .dangerBackground = argbColor(0xFFF8E6E4),
        .info = argbColor(0xFF1C65B4),
        .infoStrong = argbColor(0xFF13457A),
        .infoBackground = argbColor(0xFFEDF2F8),
        .neutral = argbColor(0xFF6B6B6B),
        .neutralBackground = argbColor(0xFFF3F2F0),
    };
}

AppTones AppTones::lerp(const AppTones &other, qreal t) const
{
    using AppColorMath::lerp;
    // The using-declaration makes lerp the colour function here; without it the name would find
    // the member overloads, which do not take a pair of colours.
    return AppTones{
        .success = lerp(success, other.success, t),
        .successBackground = lerp(successBackground, other.successBackground, t),
        .warning = lerp(warning, other.warning, t),
        .warningBackground = lerp(warningBackground, other.warningBackground, t),
        .danger = lerp(danger, other.danger, t),
        .dangerBackground = lerp(dangerBackground, other.dangerBackground, t),
        .info = lerp(info, other.info, t),
        .infoStrong = lerp(infoStrong, other.infoStrong, t),
        .infoBackground = lerp(infoBackground, other.infoBackground, t),
        .neutral = lerp(neutral, other.neutral, t),
        .neutralBackground = lerp(neutralBackground, other.neutralBackground, t),
    };
}

AppTones AppTones::lerp(const QVariant &other, qreal t) const
{
    // value<AppTones>() on an unrelated type would give a default record with invalid colours, so
    // the type is tested first. An empty variant fails the test too.
    if (other.metaType() != QMetaType::fromType<AppTones>()) {
        return *this;
    }
    return lerp(other.value<AppTones>(), t);
}

std::array<QColor, 11> AppTones::colors() const
{
    // Equality compares these arrays, so a field missing here would be ignored by operator==.
    return {success, successBackground, warning,        warningBackground, danger,           dangerBackground,
            info,    infoStrong,        infoBackground, neutral,           neutralBackground};
}

AppTones AppTonesContext::tones(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        const QVariant value = w->property(tonesProperty);
        // A widget without the property returns an invalid variant, which fails this test, and the
        // walk goes on to its parent.
        if (value.metaType() == QMetaType::fromType<AppTones>()) {
            return value.value<AppTones>();
        }
    }
    return AppTones::defaults();
}

void AppTonesContext::setTones(QWidget *widget, const AppTones &tones)
{
    widget->setProperty(tonesProperty, QVariant::fromValue(tones));
    widget->update();
    // findChildren is recursive by default, so deeper descendants are reached as well; update()
    // only schedules the painting.
    for (QWidget *child : widget->findChildren<QWidget *>()) {
        child->update();
    }
}

void AppTonesContext::clearTones(QWidget *widget)
{
    // Setting an invalid variant removes a dynamic property, so lookups fall through to the
    // ancestors again.
    widget->setProperty(tonesProperty, QVariant());
    widget->update();
    for (QWidget *child : widget->findChildren<QWidget *>()) {
        child->update();
    }
}

} // namespace vardek
