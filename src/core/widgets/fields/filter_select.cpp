/*
 * Shows the current choice in a bordered box that opens a menu of options. The select holds the
 * value and the options; the Anchor inside the menu button measures and paints the text it gets
 * from shownText(), so there is no second copy to keep in step. A pick in the menu stores the
 * value, refreshes the anchor and then emits selected(), while setValue() does the same without
 * the signal. The options are read again whenever the menu's entries are built.
 */
#include "core/widgets/fields/filter_select.h"

#include "core/theme/app_theme.h"
#include "core/widgets/panels/panel_text_metrics.h"
#include "core/widgets/menus/menu_button.h"
#include "core/widgets/menus/menu_popup.h"
#include "core/widgets/fields/select_field_glyphs.h"

#include <QPainter>

namespace vardek {

using namespace AppFilterSelectMetrics;

QString appFilterSelectText(const QString &label, const QVariant &value, const QList<AppFilterOption> &options)
{
    // An invalid value means all values and skips the search, so it never matches an option, not
    // even one whose own value is invalid.
    if (value.isValid()) {
        for (const AppFilterOption &option : options) {
            if (option.value == value) {
                return option.label;
            }
        }
    }
    return label;
}

namespace {

AppTextStyle anchorTextStyle()
{
    return AppTheme::textStyle(AppTextRole::bodyMedium).withWeight(500);
}

} // namespace

// The anchor box: 1 px outline-variant border, the text and the chevron (the fill is painted by
// AppFilterSelect, under the menu button).
class AppFilterSelect::Anchor : public QWidget {
public:
    explicit Anchor(const AppFilterSelect *select) : select_(select)
    {
        setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override
    {
        const QFontMetrics metrics(anchorTextStyle().font);
        // Text 60 wide gives 60 + 6 + 16 = 82, and 106 with the paddings. The full text is
        // measured, so the box asks for enough width to avoid eliding.
        const int content = textAdvance(anchorTextStyle().font, select_->shownText()) + chevronGap + chevronSize;
        return {paddingHorizontal + content + paddingHorizontal,
                paddingVertical + std::max(metrics.height(), chevronSize) + paddingVertical};
    }

    QSize minimumSizeHint() const override
    {
        // Only the chevron, its gap and the padding are counted: 24 + 6 + 16 = 46. The text may
        // shrink to nothing.
        return {paddingHorizontal * 2 + chevronGap + chevronSize, sizeHint().height()};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const AppColorScheme scheme = AppTheme::colorScheme();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(scheme.outlineVariant, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);

        const AppTextStyle style = anchorTextStyle();
        const QFontMetrics metrics(style.font);
        const QRect content = rect().adjusted(paddingHorizontal, paddingVertical, -paddingHorizontal, -paddingVertical);
        const int textWidth = std::max(0, content.width() - chevronGap - chevronSize);
        painter.setFont(style.font);
        painter.setPen(style.color);
        painter.drawText(QRect(content.left(), content.top(), textWidth, content.height()),
                         Qt::AlignLeft | Qt::AlignVCenter,
                         metrics.elidedText(select_->shownText(), Qt::ElideRight, textWidth));
        // The chevron follows the text: in a box 200 wide, text of 60 puts it at 12 + 60 + 6 = 78.
        // Longer text stops at textWidth, which keeps the chevron inside the padding.
        const int chevronLeft = content.left() + std::min(textWidth, textAdvance(style.font, select_->shownText())) +
                                chevronGap;
        // QRect::center() rounds down from an inclusive bottom edge; for content 18 high from y =
        // 8 it gives 16, and adding 1 reaches the true middle, 17.
        paintFieldGlyph(painter, FieldGlyph::expandMore,
                        QRectF(chevronLeft, content.center().y() + 1 - chevronSize / 2.0, chevronSize, chevronSize),
                        scheme.onSurfaceVariant);
    }

private:
    const AppFilterSelect *select_;
};

AppFilterSelect::AppFilterSelect(const QString &label, QList<AppFilterOption> options, const QString &allLabel,
                                 QWidget *parent)
    : QWidget(parent), label_(label), options_(std::move(options)), allLabel_(allLabel),
      button_(new AppPopupMenuButton({}, {}, this)), anchor_(new Anchor(this))
{
    button_->setChild(anchor_);
    button_->setBorderRadius(radius);
    button_->setTooltip(label_);
    button_->setOffset(QPoint(0, menuOffset));
    button_->setPosition(AppMenuPosition::under);
    button_->setMenuEnabled(true);
    button_->setItemBuilder([this] {
        QList<AppMenuEntry *> entries;
        // The invalid value makes this row clear the choice: shownText() then falls back to
        // label_, not to allLabel_.
        auto *all = new AppPopupMenuItem(QVariant(), allLabel_);
        all->setItemHeight(itemHeight);
        entries.append(all);
        for (const AppFilterOption &option : std::as_const(options_)) {
            auto *item = new AppPopupMenuItem(option.value, option.label);
            item->setItemHeight(itemHeight);
            entries.append(item);
        }
        return entries;
    });
    connect(button_, &AppPopupMenuButton::selected, this, [this](const QVariant &value) {
        // Stored before the signal, so a slot that calls value() or shownText() gets the new
        // choice.
        value_ = value;
        anchor_->updateGeometry();
        anchor_->update();
        updateGeometry();
        emit selected(value);
    });
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

void AppFilterSelect::setValue(const QVariant &value)
{
    value_ = value;
    anchor_->updateGeometry();
    updateGeometry();
    anchor_->update();
}

void AppFilterSelect::setOptions(QList<AppFilterOption> options)
{
    // value_ is kept even when no new option has it; shownText() then shows label_ while value()
    // still returns it.
    options_ = std::move(options);
    anchor_->updateGeometry();
    updateGeometry();
    anchor_->update();
}

QString AppFilterSelect::shownText() const
{
    return appFilterSelectText(label_, value_, options_);
}

void AppFilterSelect::open()
{
    button_->openMenu();
}

QSize AppFilterSelect::sizeHint() const
{
    return anchor_->sizeHint();
}

QSize AppFilterSelect::minimumSizeHint() const
{
    return anchor_->minimumSizeHint();
}

void AppFilterSelect::paintEvent(QPaintEvent *)
{
    // The fill lies under the anchor, so that the anchor's press look shows over it.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(AppTheme::colorScheme().surface);
    painter.drawRoundedRect(QRectF(rect()), radius, radius);
}

void AppFilterSelect::resizeEvent(QResizeEvent *)
{
    // No layout holds the button, so its size must follow the select here.
    button_->setGeometry(rect());
}

} // namespace vardek
