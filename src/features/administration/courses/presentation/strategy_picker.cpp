/*
 * Shows two buttons that act as one exclusive choice, with a text explaining the current one. A
 * click goes through choose, which stores the strategy, redraws and then tells the owner; a resize
 * may switch between chip and segment looks. All the looks are derived in refresh from strategy_,
 * segments_ and scope_, so a change to one of these must be followed by that call.
 */
#include "features/administration/courses/presentation/strategy_picker.h"

#include "core/theme/app_theme.h"
#include "core/widgets/base/kit_glyphs.h"
#include "core/widgets/base/kit_label.h"
#include "core/widgets/buttons/app_button.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace vardek::admin_courses {

StrategyPicker::StrategyPicker(ContentEditStrategy strategy, std::function<void(ContentEditStrategy)> onChanged,
                               StrategyPickerScope scope, QWidget *parent)
    : QWidget(parent), strategy_(strategy), onChanged_(std::move(onChanged)), scope_(scope),
      updateAll_(new AppButton(QStringLiteral("Update all"), AppButtonVariant::secondary,
                               [this] { choose(ContentEditStrategy::updateAll); })),
      copy_(new AppButton(QStringLiteral("Copy"), AppButtonVariant::secondary, [this] { choose(ContentEditStrategy::copy); })),
      explanation_(styledLabel(QString(), AppTheme::ui(13, 400, AppTheme::colorScheme().onSurfaceVariant)))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(styledLabel(strategyHeading(scope_), AppTheme::ui(14, 600)));
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    row->addWidget(updateAll_);
    row->addWidget(copy_);
    row->addStretch(1);
    column->addLayout(row);
    explanation_->setWordWrap(true);
    column->addWidget(explanation_);
    refresh();
}

// Redraws without calling onChanged_, so a value set by the owner is not reported back to it.
void StrategyPicker::setStrategy(ContentEditStrategy strategy)
{
    strategy_ = strategy;
    refresh();
}

void StrategyPicker::choose(ContentEditStrategy strategy)
{
    // A segment already selected reports nothing; a chip reports every tap.
    if (segments_ && strategy == strategy_) {
        return;
    }
    // The state and the looks are updated before the callback, so an owner that reads strategy()
    // inside it gets the new value.
    strategy_ = strategy;
    refresh();
    if (onChanged_) {
        onChanged_(strategy);
    }
}

void StrategyPicker::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The limit itself counts as wide: 399 px gives chips and 400 px segments. Only crossing it
    // triggers a refresh, so ordinary resizing does not restyle the buttons.
    const bool segments = event->size().width() >= strategySegmentsMinWidth;
    if (segments != segments_) {
        segments_ = segments;
        refresh();
    }
}

void StrategyPicker::refresh()
{
    // The chosen button is primary and the other secondary, so the two cannot both look selected.
    for (auto [button, value] : {std::pair{updateAll_, ContentEditStrategy::updateAll}, std::pair{copy_, ContentEditStrategy::copy}}) {
        button->setVariant(strategy_ == value ? AppButtonVariant::primary : AppButtonVariant::secondary);
        button->setExpand(segments_);
        button->setBorderRadius(segments_ ? 8 : 16);
        button->setMinHeight(segments_ ? 40 : 32);
    }
    // Segments carry a sync and a fork icon; chips are words alone.
    updateAll_->setIcon(segments_ ? kitGlyph(KitGlyph::sync) : QIcon());
    copy_->setIcon(segments_ ? kitGlyph(KitGlyph::fork) : QIcon());
    explanation_->setText(strategyExplanation(scope_, strategy_));
}

} // namespace vardek::admin_courses
