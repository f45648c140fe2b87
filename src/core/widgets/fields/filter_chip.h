#pragma once

// AppChoiceChip: one filter of an AppFilterBar: a label over a 1.5 px line that is on-surface when
// the chip is selected and transparent otherwise, with the kit's press look, and 22 px of space
// after it.

#include "core/widgets/buttons/app_pressable.h"

namespace vardek {

class AppChoiceChip : public AppPressable {
    Q_OBJECT
public:
    AppChoiceChip(const QString &label, bool selected, std::function<void()> onTap, QWidget *parent = nullptr);

    QString label() const;
    void setLabel(const QString &label);
    bool isSelected() const { return selected_; }
    void setSelected(bool selected);

    // The label's colour and the line's colour now.
    QColor labelColor() const;
    QColor lineColor() const;

private:
    class Face;
    Face *face_;
    bool selected_;
};

namespace AppChoiceChipMetrics {
inline constexpr int labelGap = 8;       // between the label and the line
inline constexpr qreal lineWidth = 1.5;
inline constexpr int trailingSpace = 22; // after the chip
} // namespace AppChoiceChipMetrics

} // namespace vardek
