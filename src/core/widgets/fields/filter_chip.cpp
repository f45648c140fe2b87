/*
 * Draws a filter chip as a label over a line that shows only while the chip is selected. The chip
 * holds the selected state, and its inner Face holds the label and does the painting, asking the
 * chip for its state and line colour at each paint. Presses are left to AppPressable, which is
 * given the Face as content and receives onTap.
 */
#include "core/widgets/fields/filter_chip.h"

#include "core/theme/app_theme.h"
#include "core/widgets/panels/panel_text_metrics.h"

#include <QPainter>

namespace vardek {

using namespace AppChoiceChipMetrics;

namespace {

AppTextStyle chipLabelStyle(bool selected)
{
    const AppColorScheme scheme = AppTheme::colorScheme();
    return AppTheme::textStyle(AppTextRole::labelLarge)
        .withWeight(selected ? 600 : 500)
        .withColor(selected ? scheme.onSurface : scheme.onSurfaceVariant);
}

} // namespace

// The painted chip: label, gap, line, trailing space.
class AppChoiceChip::Face : public QWidget {
public:
    Face(QString label, const AppChoiceChip *chip) : label_(std::move(label)), chip_(chip)
    {
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    void setLabel(const QString &label)
    {
        label_ = label;
        updateGeometry();
        update();
    }
    QString label() const { return label_; }

    QSize sizeHint() const override
    {
        // Measured in the heavier weight, so that selecting a chip does not move its neighbours.
        const QFontMetrics metrics(chipLabelStyle(true).font);
        // A label 50 wide and 20 high gives 50 + 22 = 72 by 20 + 8 + 2 = 30; the 1.5 px line is
        // rounded up so that it is not cut off.
        return {textAdvance(chipLabelStyle(true).font, label_) + trailingSpace,
                metrics.height() + labelGap + int(std::ceil(lineWidth))};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const AppTextStyle style = chipLabelStyle(chip_->isSelected());
        QPainter painter(this);
        // The trailing space belongs to the widget but stays unpainted, so chips in a row need no
        // spacing between them.
        const int chipWidth = width() - trailingSpace;
        const QFontMetrics metrics(style.font);
        painter.setFont(style.font);
        painter.setPen(style.color);
        painter.drawText(QRect(0, 0, chipWidth, metrics.height()), Qt::AlignLeft | Qt::AlignVCenter, label_);
        painter.fillRect(QRectF(0, metrics.height() + labelGap, chipWidth, lineWidth), chip_->lineColor());
    }

private:
    QString label_;
    const AppChoiceChip *chip_;
};

// The Face gets this before the base class is built, which works because its constructor only
// stores the pointer; it asks for the selected state when painting.
AppChoiceChip::AppChoiceChip(const QString &label, bool selected, std::function<void()> onTap, QWidget *parent)
    : AppPressable(new Face(label, this), std::move(onTap), parent), selected_(selected)
{
    face_ = static_cast<Face *>(content());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QString AppChoiceChip::label() const
{
    return face_->label();
}

void AppChoiceChip::setLabel(const QString &label)
{
    face_->setLabel(label);
    updateGeometry();
}

void AppChoiceChip::setSelected(bool selected)
{
    selected_ = selected;
    // A repaint is enough: the size hint ignores the selection. onTap is not called.
    face_->update();
}

QColor AppChoiceChip::labelColor() const
{
    return chipLabelStyle(selected_).color;
}

QColor AppChoiceChip::lineColor() const
{
    return selected_ ? AppTheme::colorScheme().onSurface : AppColors::transparent;
}

} // namespace vardek
