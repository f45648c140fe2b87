#pragma once

// Labels in a text style of the theme: font, colour and, when the style has one, line height.

#include "core/theme/app_text_style.h"

#include <QLabel>

namespace vardek {

// Gives `label` the style's font and colour; a style with a line height shows the text as rich
// text with that line height (the text itself is escaped, never interpreted).
void setStyledText(QLabel *label, const QString &text, const AppTextStyle &style);

// The text given to setStyledText (without the markup added for the line height).
QString styledTextOf(const QLabel *label);

// A new label in that style.
QLabel *styledLabel(const QString &text, const AppTextStyle &style, QWidget *parent = nullptr);

} // namespace vardek
