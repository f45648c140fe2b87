/*
 * Builds the select field from a menu button that carries the field box, with a line of supporting
 * text below. The state lives in AppSelect: the setters store a value and call refresh(), which
 * hands the current row, the height limit and the supporting text to the child widgets. Painting
 * and the menu's item builder derive the presentation again when they need it. A picked row
 * returns as a row number through the button's signal to choose(), which turns it into an option
 * value and emits changed(). Painting is split: AppSelect draws the fill and the floating label,
 * and the box draws the rest above them.
 */
#include "core/widgets/fields/select_field.h"

#include "core/theme/app_theme.h"
#include "core/widgets/base/kit_label.h"
#include "core/widgets/menus/menu_button.h"
#include "core/widgets/menus/menu_popup.h"
#include "core/widgets/fields/select_field_glyphs.h"

#include <QFocusEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace vardek {

namespace {

constexpr int fieldRadius = 8;
constexpr int paddingHorizontal = 16;
constexpr int paddingVertical = 14;
constexpr int suffixBox = 40;
constexpr int suffixIcon = 24;
// The floating label is drawn at three quarters of its style's size, on the border.
constexpr qreal floatingScale = 0.75;
constexpr int floatingGap = 4;

AppTextStyle floatingLabelStyle(bool error)
{
    return AppTheme::textStyle(AppTextRole::labelLarge).withColor(error ? AppColors::danger : AppColors::accent);
}

// The floating label's box relative to the field's top-left corner: centred on the top border.
QRectF floatingLabelRect(const QString &label)
{
    // Measured with the non-error style; an error changes just the colour, so one rectangle serves
    // both. A 20 px line becomes 15 px high and starts at -7.5.
    const QFontMetricsF metrics(floatingLabelStyle(false).font);
    const QSizeF size(metrics.horizontalAdvance(label) * floatingScale, metrics.height() * floatingScale);
    return QRectF(QPointF(paddingHorizontal, -size.height() / 2), size);
}

// Room above the field for the upper half of the floating label.
int floatingLabelRoom()
{
    // Rounded up so that the label's top stays inside the widget: for a 20 px line half the scaled
    // height is 7.5, and 8 px are reserved.
    return int(std::ceil(QFontMetricsF(floatingLabelStyle(false).font).height() * floatingScale / 2));
}

} // namespace

// The field box: border, label, text and arrow. The fill lies under the menu button (painted by
// AppSelect), so that the anchor's press look shows between the fill and the text.
class AppSelect::Box : public QWidget {
public:
    explicit Box(AppSelect *select) : select_(select)
    {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override
    {
        // A 24 px line gives 14 + 24 + 14 = 52. The 40 px arrow box is the floor and decides only
        // for lines under 12 px.
        const qreal line = AppTheme::textStyle(AppTextRole::bodyLarge).lineHeightPx();
        return {200, std::max(suffixBox, qRound(paddingVertical + line + paddingVertical))};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const AppColorScheme scheme = AppTheme::colorScheme();
        const AppSelectPresentation p = select_->presentation();
        const bool error = !select_->errorText_.isEmpty();
        const bool enabled = isEnabled();
        const bool focused = select_->keyboardFocus_;

        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);

        // Text and arrow.
        const int textLeft = paddingHorizontal;
        // Keeps 4 px free to the right of the arrow box. At a width of 200 the arrow box starts at
        // 156 and the text gets 156 - 16 = 140 px; under 60 px of width the text width is held at
        // 0.
        const int textRight = width() - 4 - suffixBox;
        const QRect textRect(textLeft, 0, std::max(0, textRight - textLeft), height());
        const QString &label = select_->label_;
        // The label sits inside the field just when there is no selection, no none label and no
        // hint. With an empty label the other branch runs and draws an empty text.
        if (p.isEmpty && !label.isEmpty()) {
            const AppTextStyle style = AppTheme::textStyle(AppTextRole::bodyMedium).withColor(AppColors::textMuted);
            painter.setFont(style.font);
            painter.setPen(enabled ? style.color : disabledInk());
            painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
                             QFontMetrics(style.font).elidedText(label, Qt::ElideRight, textRect.width()));
        } else {
            const AppTextStyle style = AppTheme::textStyle(AppTextRole::bodyLarge);
            painter.setFont(style.font);
            const QColor color = p.textIsSelection ? scheme.onSurface : scheme.onSurfaceVariant;
            painter.setPen(enabled ? color : disabledInk());
            painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
                             QFontMetrics(style.font).elidedText(p.text, Qt::ElideRight, textRect.width()));
        }
        const QRectF arrowBox(textRight, (height() - suffixBox) / 2.0, suffixBox, suffixBox);
        paintFieldGlyph(painter, FieldGlyph::dropDown,
                        QRectF(arrowBox.center() - QPointF(suffixIcon / 2.0, suffixIcon / 2.0),
                               QSizeF(suffixIcon, suffixIcon)),
                        enabled ? scheme.onSurfaceVariant : disabledInk());

        // Border, with a gap for the floating label.
        const AppBorder border = appSelectFieldBorder(error, focused, enabled);
        // A pen is centred on its path, so the path is inset by half the width to keep the whole
        // stroke inside the widget. The radius shrinks by the same amount: a 2 px border runs 1 px
        // in with radius 7, which keeps the outer edge at 8.
        const qreal half = border.width / 2;
        QPainterPath outline;
        outline.addRoundedRect(QRectF(rect()).adjusted(half, half, -half, -half), fieldRadius - half,
                               fieldRadius - half);
        painter.save();
        if (select_->showsFloatingLabel()) {
            // A gap in the top border for the label (drawn by AppSelect, across the border).
            const QRectF labelRect = floatingLabelRect(label);
            // The clip removes a strip 1 px deeper than the border and 4 px wider than the label
            // on each side, so the sides and bottom stay whole. It is set after the text and arrow
            // are drawn and undone by restore().
            QPainterPath keep;
            keep.addRect(QRectF(rect()));
            QPainterPath gap;
            gap.addRect(QRectF(labelRect.left() - floatingGap, 0, labelRect.width() + 2 * floatingGap,
                               border.width + 1));
            painter.setClipPath(keep.subtracted(gap));
        }
        painter.setPen(QPen(border.color, border.width));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(outline);
        painter.restore();
    }

private:
    // Not owned. The box reads the select's private state on each paint, so a change there needs
    // an update() of the box as well.
    AppSelect *select_;
};

AppSelect::AppSelect(QList<AppSelectOption> options, QWidget *parent)
    : QWidget(parent), options_(std::move(options)),
      button_(new AppPopupMenuButton({}, {}, this)), box_(new Box(this)), supporting_(new QLabel(this))
{
    button_->setChild(box_);
    button_->setBorderRadius(fieldRadius);
    button_->setMatchAnchorWidth(true);
    button_->setOffset(QPoint(0, 0));
    button_->setPosition(AppMenuPosition::under);
    // No tooltip on the field.
    button_->setToolTip(QString());
    // The rows are read when the button asks for its items, so the setters don't have to rebuild a
    // menu. Each entry carries row.value, the number that choose() receives.
    button_->setItemBuilder([this] {
        QList<AppMenuEntry *> entries;
        for (const AppSelectRow &row : presentation().rows) {
            auto *check = new AppPopupMenuCheckRow(row.label);
            check->setSubtitle(row.subtitle);
            check->setIcon(row.icon);
            check->setSelected(row.selected);
            check->setMuted(row.muted);
            check->setDepth(row.depth);
            check->setShowDivider(row.showDivider);
            entries.append(AppPopupMenuCheckRow::item(row.value, check));
        }
        return entries;
    });
    connect(button_, &AppPopupMenuButton::selected, this, &AppSelect::choose);
    // Focus is watched on the button, since that is the widget whose focus decides the field's
    // border.
    button_->installEventFilter(this);

    supporting_->setContentsMargins(paddingHorizontal, 4, paddingHorizontal, 0);
    supporting_->setWordWrap(true);
    supporting_->hide();

    auto *layout = new QVBoxLayout(this);
    // The room is reserved even without a label, so the field doesn't move when a label is set or
    // starts to float.
    layout->setContentsMargins(0, floatingLabelRoom(), 0, 0);
    layout->setSpacing(0);
    layout->addWidget(button_);
    layout->addWidget(supporting_);
    button_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The field takes the full width.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Comes last because it writes to the button, the box and the supporting label.
    refresh();
}

AppSelect::~AppSelect()
{
    // The button is a child and is destroyed later, in the QWidget base destructor. Taking the
    // filter off first keeps its late events away from a select that is already partly destroyed.
    button_->removeEventFilter(this);
}

void AppSelect::setOptions(QList<AppSelectOption> options)
{
    options_ = std::move(options);
    refresh();
}

void AppSelect::setValue(const QVariant &value)
{
    // Stored even if no option matches. The field then shows the none label or the hint, and a
    // later setOptions() that brings a matching option makes it the selection.
    value_ = value;
    refresh();
}

void AppSelect::setNoneLabel(std::optional<QString> noneLabel)
{
    noneLabel_ = std::move(noneLabel);
    refresh();
}

void AppSelect::setHint(const QString &hint)
{
    hint_ = hint;
    refresh();
}

void AppSelect::setMenuMaxHeight(std::optional<int> height)
{
    menuMaxHeight_ = height;
    refresh();
}

void AppSelect::setLabel(const QString &label)
{
    label_ = label;
    refresh();
}

void AppSelect::setHelperText(const QString &text)
{
    helperText_ = text;
    refresh();
}

void AppSelect::setErrorText(const QString &text)
{
    errorText_ = text;
    refresh();
}

AppSelectPresentation AppSelect::presentation() const
{
    return presentAppSelect(options_, value_, noneLabel_, hint_);
}

void AppSelect::open()
{
    button_->openMenu();
}

QRect AppSelect::fieldRect() const
{
    return button_->geometry();
}

void AppSelect::refresh()
{
    const AppSelectPresentation p = presentation();
    // The button is given the row number, not the option's value. An invalid QVariant clears the
    // mark left by an earlier selection.
    button_->setInitialValue(p.initialValue ? QVariant(*p.initialValue) : QVariant());
    if (menuMaxHeight_) {
        AppMenuConstraints limits;
        limits.maxHeight = *menuMaxHeight_;
        button_->setConstraints(limits);
    } else {
        button_->setConstraints(std::nullopt);
    }
    const bool error = !errorText_.isEmpty();
    const QString supporting = error ? errorText_ : helperText_;
    setStyledText(supporting_, supporting,
                  AppTheme::textStyle(AppTextRole::bodySmall).withColor(error ? AppColors::danger : AppColors::textMuted));
    // Hidden when empty, so that the layout gives it no room, its 4 px top margin included.
    supporting_->setVisible(!supporting.isEmpty());
    box_->update();
    update();
}

void AppSelect::choose(const QVariant &rowValue)
{
    // A number that belongs to no row leaves the value alone and emits nothing.
    const std::optional<QVariant> chosen = appSelectValueForRow(options_, presentation(), rowValue.toInt());
    if (!chosen) {
        return;
    }
    // Stored and refreshed before the signal, so a slot that calls value() already sees the new
    // choice. There is no comparison with the old value: the same row chosen again is reported
    // again.
    value_ = *chosen;
    refresh();
    emit changed(value_);
}

bool AppSelect::showsFloatingLabel() const
{
    // A none label or a hint counts as a shown text too. Both paint methods ask here, so the gap
    // in the border and the label appear together.
    return !label_.isEmpty() && !presentation().isEmpty;
}

void AppSelect::paintEvent(QPaintEvent *)
{
    // The field's fill, under the anchor's press look, and the floating label across the top
    // border (the field box leaves a gap in the border for it).
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(AppColors::white);
    const QRect field = fieldRect();
    painter.drawRoundedRect(QRectF(field), fieldRadius, fieldRadius);
    if (showsFloatingLabel()) {
        const AppTextStyle style = floatingLabelStyle(!errorText_.isEmpty());
        // Moves the box-relative rectangle, whose top is negative, into this widget's coordinates,
        // where the layout's top margin makes room for it.
        const QRectF labelRect = floatingLabelRect(label_).translated(field.topLeft());
        painter.translate(labelRect.topLeft());
        painter.scale(floatingScale, floatingScale);
        painter.setFont(style.font);
        painter.setPen(isEnabled() ? style.color : disabledInk());
        // The font keeps its full size and the painter scales it, so the rectangle is divided by
        // the same factor: 15 px of height on screen is 20 here.
        painter.drawText(QRectF(QPointF(0, 0), labelRect.size() / floatingScale), Qt::AlignLeft | Qt::AlignVCenter,
                         label_);
    }
}

bool AppSelect::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == button_) {
        if (event->type() == QEvent::FocusIn) {
            const auto reason = static_cast<QFocusEvent *>(event)->reason();
            // Other reasons, such as a mouse click, clear the flag, so the accent border marks
            // keyboard focus alone.
            keyboardFocus_ = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
                             reason == Qt::ShortcutFocusReason;
            box_->update();
        } else if (event->type() == QEvent::FocusOut) {
            // Focus lost to a popup keeps the flag, so the field still looks focused while the
            // popup has the focus.
            if (static_cast<QFocusEvent *>(event)->reason() != Qt::PopupFocusReason) {
                keyboardFocus_ = false;
            }
            box_->update();
        }
    }
    // The event is passed on, so the button still handles its own focus changes.
    return QWidget::eventFilter(watched, event);
}

} // namespace vardek
