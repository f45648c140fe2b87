/*
 * Shows a label over a wrapping row of round colour swatches and reports the one that is clicked.
 * Each swatch carries its key and a "no color" flag as properties, and refresh compares these with
 * value_ to decide which one is checked. A click goes through choose, which stores the value,
 * refreshes and then calls the owner back; setValue does the same without the callback, so an
 * owner can set a value without hearing its own change.
 */
#include "features/administration/courses/presentation/content_color_picker.h"

#include "core/theme/app_theme.h"
#include "core/widgets/base/flow_layout.h"
#include "core/widgets/base/kit_label.h"
#include "features/administration/shared/presentation/fixed_tool_button.h"

#include <QFocusEvent>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

namespace vardek::admin_courses {

namespace {

constexpr int kSwatchSize = 28;
constexpr qreal kRestRing = 1.0;
constexpr qreal kSelectedRing = 2.5;
const QColor kRestRingColor(0xD9, 0xD6, 0xD2);
const QColor kSelectedRingColor(0x1C, 0x65, 0xB4);
const QColor kSlashColor(0x8A, 0x8A, 0x8A);
constexpr int kSlashBox = 16;
constexpr qreal kSlashWidth = 1.6;

// One round swatch: its colour in a 28 px circle ringed thin and grey, or thicker in the accent
// while chosen; "No color" is white with a grey slash. Hover and press darken the circle a little,
// within its round shape.
class ColorSwatch final : public QToolButton {
public:
    ColorSwatch(QColor fill, bool noColor) : fill_(fill), noColor_(noColor)
    {
        setCheckable(true);
        admin_shared::keepToolButtonSize(this, QSize(kSwatchSize, kSwatchSize));
        setCursor(Qt::PointingHandCursor);
        // Reached with Tab but not focused by a click, so choosing with the mouse leaves the
        // keyboard focus where it was.
        setFocusPolicy(Qt::TabFocus);
        setAttribute(Qt::WA_Hover);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool chosen = isChecked();
        const qreal ring = chosen ? kSelectedRing : kRestRing;
        // A pen is centred on its path, so the circle is drawn in by half the ring. A chosen
        // swatch is inset by 1.25, giving a 25.5 px circle whose ring ends exactly at the 28 px
        // edge.
        const QRectF circle = QRectF(rect()).adjusted(ring / 2, ring / 2, -ring / 2, -ring / 2);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill_);
        painter.drawEllipse(circle);
        if (isDown() || underMouse()) {
            // Black at about 12% when pressed and 6% on hover. It is painted before the slash and
            // the ring, so those keep their own colours.
            painter.setBrush(QColor(0, 0, 0, isDown() ? 31 : 15));
            painter.drawEllipse(circle);
        }
        if (noColor_) {
            // The 16 px box is centred, so it starts at 6, and the slash runs from (9, 19) up to
            // (19, 9).
            const QPointF origin((width() - kSlashBox) / 2.0, (height() - kSlashBox) / 2.0);
            painter.setPen(QPen(kSlashColor, kSlashWidth, Qt::SolidLine, Qt::RoundCap));
            painter.drawLine(origin + QPointF(3, kSlashBox - 3), origin + QPointF(kSlashBox - 3, 3));
        }
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(chosen ? kSelectedRingColor : kRestRingColor, ring));
        painter.drawEllipse(circle);
        if (hasFocus() && focusReason_ != Qt::MouseFocusReason) {
            painter.setPen(QPen(AppTheme::colorScheme().primary, 2));
            painter.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
        }
    }

    void focusInEvent(QFocusEvent *event) override
    {
        // The reason is known only in this event, so it is kept for paintEvent, which leaves out
        // the focus ring after a mouse focus.
        focusReason_ = event->reason();
        QToolButton::focusInEvent(event);
    }

private:
    QColor fill_;
    bool noColor_;
    Qt::FocusReason focusReason_ = Qt::OtherFocusReason;
};

} // namespace

ContentColorPicker::ContentColorPicker(const QString &label, const QStringList &keys, std::optional<QString> value,
                                       ColorFor colorFor, std::function<void(std::optional<QString>)> onChanged,
                                       bool allowNone, QWidget *parent)
    : QWidget(parent), keys_(keys), value_(std::move(value)), onChanged_(std::move(onChanged))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(styledLabel(label, AppTheme::textStyle(AppTextRole::titleSmall)));
    auto *row = new QWidget;
    auto *flow = new FlowLayout(row, 8, 8);
    QStringList entries;
    // An empty key at the front stands for "No color": keys red and blue give No color, Red, Blue.
    if (allowNone) {
        entries.append(QString());
    }
    entries.append(keys_);
    for (const QString &key : std::as_const(entries)) {
        // Only the first entry can be "No color". An empty key further on is an ordinary swatch
        // with an empty name, which is why the length is checked before name[0] is changed.
        const bool none = key.isEmpty() && allowNone && swatches_.isEmpty();
        auto *swatch = new ColorSwatch(none ? QColor(Qt::white) : colorFor(key).value_or(QColor(Qt::white)), none);
        QString name = none ? QStringLiteral("No color") : key;
        if (!none && !name.isEmpty()) {
            name[0] = name[0].toUpper();
        }
        swatch->setToolTip(name);
        swatch->setAccessibleName(name);
        swatch->setProperty("colorKey", key);
        swatch->setProperty("noColor", none);
        // Uses clicked and not toggled, because setChecked in refresh emits toggled and would lead
        // back into choose.
        connect(swatch, &QToolButton::clicked, this,
                [this, key, none] { choose(none ? std::nullopt : std::optional<QString>(key)); });
        flow->addWidget(swatch);
        swatches_.append(swatch);
    }
    column->addWidget(row);
    refresh();
}

void ContentColorPicker::setValue(std::optional<QString> value)
{
    value_ = std::move(value);
    refresh();
}

void ContentColorPicker::choose(std::optional<QString> key)
{
    value_ = std::move(key);
    // A checkable button flips itself on a click, so clicking the chosen swatch unchecks it;
    // refresh checks it again. The callback still runs, with the same value.
    refresh();
    // Calling an empty std::function throws, so an owner may pass none.
    if (onChanged_) {
        onChanged_(value_);
    }
}

void ContentColorPicker::refresh()
{
    for (QToolButton *swatch : swatches_) {
        const QString key = swatch->property("colorKey").toString();
        const bool none = swatch->property("noColor").toBool();
        // An empty value_ equals no key, so without a "No color" swatch nothing is checked. The
        // same goes for a value that is not among the keys.
        swatch->setChecked(none ? !value_.has_value() : value_ == key);
    }
}

} // namespace vardek::admin_courses
