#include "core/errors/snack_bar_style.h"

namespace vardek::snack_bar_style {

SnackBarColors colors(std::optional<FeedbackTone> tone)
{
    const QColor ink(0xFF171717);
    const QColor white(0xFFFFFFFF);
    if (!tone) {
        return {ink, white};
    }
    switch (*tone) {
    case FeedbackTone::success:
        return {QColor(0xFF2F6F4A), white};
    case FeedbackTone::info:
        return {ink, white};
    case FeedbackTone::error:
        return {QColor(0xFFB42318), white};
    }
    return {ink, white};
}

QFont messageFont()
{
    QFont font(QStringLiteral("Inter"));
    font.setPixelSize(15);
    return font;
}

} // namespace vardek::snack_bar_style
