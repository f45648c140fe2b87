/*
 * Builds a text link from a pressable whose content is a single label. The base class handles
 * taps, dimming and the cursor, while this class sets the label's text, font and colour.
 */
#include "core/widgets/buttons/app_quiet_link.h"

#include "core/theme/app_theme.h"

#include <QLabel>

namespace vardek {

namespace {

// The label has no parent yet; the base constructor's layout takes it over. Plain text format
// shows any markup in the text literally.
QLabel *linkLabel(const QString &text)
{
    auto *label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setContentsMargins(2, 6, 2, 6);
    label->setFont(AppTheme::textStyle(AppTextRole::labelLarge).withWeight(600).font);
    return label;
}

} // namespace

// The cast holds because linkLabel made the content, and the base is constructed before label_
// reads it.
AppQuietLink::AppQuietLink(const QString &label, std::function<void()> onTap, bool accent, QWidget *parent)
    : AppPressable(linkLabel(label), std::move(onTap), parent), label_(static_cast<QLabel *>(content())), accent_(accent)
{
    // Replaces the policy the base copied from the label: the link may shrink but not grow beyond
    // its size hint, and its height is fixed.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    applyStyle();
}

QString AppQuietLink::label() const
{
    return label_->text();
}

void AppQuietLink::setLabel(const QString &label)
{
    label_->setText(label);
}

void AppQuietLink::setAccent(bool accent)
{
    accent_ = accent;
    applyStyle();
}

QColor AppQuietLink::labelColor() const
{
    const AppColorScheme scheme = AppTheme::colorScheme();
    return accent_ ? scheme.primary : scheme.onSurface;
}

void AppQuietLink::applyStyle()
{
    QPalette palette = label_->palette();
    // All three groups get the same colour, so the text does not turn grey when the link is
    // disabled or its window inactive.
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::WindowText, labelColor());
    }
    label_->setPalette(palette);
}

} // namespace vardek
