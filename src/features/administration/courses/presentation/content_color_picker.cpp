#include "features/administration/courses/presentation/content_color_picker.h"

#include "core/theme/app_theme.h"
#include "core/widgets/base/kit_label.h"

#include <QGridLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace vardek::admin_courses {

namespace {

constexpr int swatchesPerRow = 6;

} // namespace

ContentColorPicker::ContentColorPicker(const QString &label, const QStringList &keys, std::optional<QString> value,
                                       ColorFor colorFor, std::function<void(std::optional<QString>)> onChanged,
                                       bool allowNone, QWidget *parent)
    : QWidget(parent), keys_(keys), value_(std::move(value)), onChanged_(std::move(onChanged))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(styledLabel(label, AppTheme::ui(14, 600)));
    auto *grid = new QGridLayout;
    grid->setSpacing(8);
    QStringList entries;
    if (allowNone) {
        entries.append(QString());
    }
    entries.append(keys_);
    for (int i = 0; i < entries.size(); ++i) {
        const QString key = entries.at(i);
        auto *swatch = new QToolButton;
        swatch->setCheckable(true);
        swatch->setFixedSize(key.isEmpty() ? QSize(84, 32) : QSize(32, 32));
        swatch->setCursor(Qt::PointingHandCursor);
        QString name = key.isEmpty() ? QStringLiteral("No color") : key;
        if (!key.isEmpty()) {
            name[0] = name[0].toUpper();
        }
        swatch->setToolTip(name);
        swatch->setAccessibleName(name);
        swatch->setProperty("colorKey", key);
        if (key.isEmpty()) {
            swatch->setText(QStringLiteral("No color"));
        } else {
            const QColor color = colorFor(key).value_or(QColor(Qt::white));
            swatch->setStyleSheet(QStringLiteral("QToolButton { background: %1; border: 1px solid rgba(0,0,0,40); "
                                                 "border-radius: 16px; padding: 0; min-width: 32px; max-width: 32px; "
                                                 "min-height: 32px; max-height: 32px; } QToolButton:checked { border: 3px solid %2; }")
                                      .arg(color.name(), AppTheme::colorScheme().primary.name()));
        }
        connect(swatch, &QToolButton::clicked, this,
                [this, key] { choose(key.isEmpty() ? std::nullopt : std::optional<QString>(key)); });
        grid->addWidget(swatch, i / swatchesPerRow, i % swatchesPerRow);
        swatches_.append(swatch);
    }
    column->addLayout(grid);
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
    refresh();
    if (onChanged_) {
        onChanged_(value_);
    }
}

void ContentColorPicker::refresh()
{
    for (QToolButton *swatch : swatches_) {
        const QString key = swatch->property("colorKey").toString();
        swatch->setChecked(key.isEmpty() ? !value_.has_value() : value_ == key);
    }
}

} // namespace vardek::admin_courses
