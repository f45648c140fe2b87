#pragma once

// The emoji panel's tables and arithmetic: the five categories (the recent list, then four fixed
// ones), the keywords of the 96 fixed emoji, the search over them, the grid's columns and margins
// for a width, whether the panel floats as a popover, and where the popover goes beside the
// composer.

#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

namespace vardek::murvex {

struct ChatEmojiCategory {
    QStringList emoji;
    QString icon;
    QString label;
};
// "recent" (no emoji of its own), "smileys faces", "hands gestures", "hearts love", "symbols objects".
const QList<ChatEmojiCategory> &chatEmojiCategories();
// The keywords of a fixed emoji (lower-case words separated by single spaces), empty for others.
QString chatEmojiKeywords(const QString &emoji);
// Recent emoji first, then the fixed categories in order; each emoji once.
QStringList chatEmojiSearch(const QString &query, const QStringList &recent);

// The grid of a region `width` wide: columns and the right margin (left, top and bottom are 8).
struct ChatEmojiGrid {
    int columns = 1;
    double rightMargin = 10;
    double cellWidth = 40;
    bool operator==(const ChatEmojiGrid &) const = default;
};
ChatEmojiGrid chatEmojiGrid(double width);
inline constexpr double kEmojiCell = 40;
inline constexpr double kEmojiGap = 4;
inline constexpr double kEmojiPanelHeight = 332;

// Desktop windows at least 480 wide show the panel as a 416 wide popover beside the emoji button.
bool emojiPanelUsesPopover(bool desktop, double windowWidth);
double emojiPanelPreferredWidth(bool popover, double windowWidth);

struct EmojiPanelInsets {
    double left = 0, top = 0, right = 0, bottom = 0;
};
// The computed place of the emoji popover: left, top, width and height in the window.
using EmojiPanelFrame = QRectF;

// The popover's place in the window: above the composer shell when there is room (or more room
// than below), else below it; the anchor is the emoji button.
EmojiPanelFrame emojiPanelFrame(const QRectF &anchor, const EmojiPanelInsets &insets, bool popover, const QSizeF &window,
                       const QRectF &shell, double keyboardInset = 0);

} // namespace vardek::murvex
