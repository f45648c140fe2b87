#pragma once

// The choice between "Update all" and "Copy" for an edit of shared content: a heading by scope,
// two chips below 400 px of width or two segments from 400 px on, and the explanation of the
// current choice. It keeps no state: the owner sets the strategy and hears every choice.

#include "features/administration/courses/domain/section_form_rules.h"

#include <QWidget>

#include <functional>

class QLabel;

namespace vardek {
class AppButton;
}

namespace vardek::admin_courses {

class StrategyPicker : public QWidget {
    Q_OBJECT
public:
    StrategyPicker(ContentEditStrategy strategy, std::function<void(ContentEditStrategy)> onChanged,
                   StrategyPickerScope scope, QWidget *parent = nullptr);

    void setStrategy(ContentEditStrategy strategy);
    ContentEditStrategy strategy() const { return strategy_; }
    // Segments from 400 px on, chips below.
    bool showsSegments() const { return segments_; }
    AppButton *updateAllButton() const { return updateAll_; }
    AppButton *copyButton() const { return copy_; }
    QLabel *explanation() const { return explanation_; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void choose(ContentEditStrategy strategy);
    void refresh();

    ContentEditStrategy strategy_;
    std::function<void(ContentEditStrategy)> onChanged_;
    StrategyPickerScope scope_;
    bool segments_ = false;
    AppButton *updateAll_;
    AppButton *copy_;
    QLabel *explanation_;
};

} // namespace vardek::admin_courses
