/*
 * Edits the message text for the emoji panel and tracks how much height the composer must keep
 * free while keyboard, panel and voice recording replace one another. The text functions take a
 * value and return a new one, with positions counted in UTF-16 units. ChatComposerLayout is a
 * small state machine: its event methods change the flags and answer whether a report is due, and
 * the caller then asks emitLayout, which drops repeats. The heights rest on the largest keyboard
 * seen in each orientation, so metrics must reach noteKeyboard, directly or through the events
 * that call it, for the panel to match the keyboard.
 */
#include "features/murvex/domain/chat_emoji_rules.h"

#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>

namespace vardek::murvex {

bool chatEmojiUsesInlinePanel(ChatPlatform platform)
{
    return platform == ChatPlatform::android || platform == ChatPlatform::ios;
}

namespace {

// Maps a negative position to the end and cuts one past the end back to it, so the callers index
// within the text.
int position(int at, qsizetype length)
{
    return at < 0 ? int(length) : std::min(at, int(length));
}

} // namespace

ChatTextValue chatDeleteBeforeCursor(const ChatTextValue &value)
{
    if (value.text.isEmpty()) {
        return value;
    }
    const qsizetype length = value.text.size();
    int start = position(value.selectionStart, length);
    int end = position(value.selectionEnd, length);
    if (start > end) {
        std::swap(start, end);
    }
    if (start != end) {
        QString text = value.text;
        text.remove(start, end - start);
        return ChatTextValue{text, start, start};
    }
    if (end == 0) {
        return ChatTextValue{value.text, 0, 0};
    }
    // Positions are UTF-16 units, so one step back can span several: in "a👍" with the cursor at 3
    // the previous boundary is 1, and both halves of the surrogate pair go together.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, value.text);
    finder.setPosition(end);
    qsizetype from = finder.toPreviousBoundary();
    // The finder answers -1 when it has no earlier boundary; one unit is then removed.
    if (from < 0) {
        from = end - 1;
    }
    QString text = value.text;
    text.remove(from, end - from);
    return ChatTextValue{text, int(from), int(from)};
}

ChatTextValue chatInsertEmoji(const ChatTextValue &value, const QString &emoji)
{
    const qsizetype length = value.text.size();
    int start = position(value.selectionStart, length);
    int end = position(value.selectionEnd, length);
    if (start > end) {
        std::swap(start, end);
    }
    QString text = value.text;
    // With no selection start equals end, and replacing zero units is a plain insertion.
    text.replace(start, end - start, emoji);
    const int cursor = start + int(emoji.size());
    return ChatTextValue{text, cursor, cursor};
}

QStringList chatRecentEmojiAfterPick(const QStringList &recent, const QString &emoji)
{
    QStringList out{emoji};
    for (const QString &e : recent) {
        // The picked emoji already counts towards the limit, so a new pick on a full list of 24
        // keeps 23 earlier ones and drops the last.
        if (out.size() >= chatRecentEmojiLimit) {
            break;
        }
        if (e != emoji) {
            out.append(e);
        }
    }
    return out;
}

// ---------------------------------------------------------------------------------------------

bool ChatComposerLayout::landscape(const ChatWindowMetrics &metrics)
{
    return metrics.platformLandscape || metrics.width > metrics.height;
}

void ChatComposerLayout::noteKeyboard(const ChatWindowMetrics &metrics)
{
    // A closed keyboard reports 0 and must not touch the memory. The maximum below also keeps
    // partial heights, as while the keyboard slides in, from lowering it.
    if (metrics.keyboardInset <= 0) {
        return;
    }
    double &memory = landscape(metrics) ? landscapeKeyboardHeight_ : portraitKeyboardHeight_;
    memory = std::max(memory, metrics.keyboardInset);
}

double ChatComposerLayout::keyboardMemory(const ChatWindowMetrics &metrics) const
{
    return landscape(metrics) ? landscapeKeyboardHeight_ : portraitKeyboardHeight_;
}

// The remembered keyboard height, or 300 before one is known, held between 220 and a cap. In a
// portrait window 800 high the cap is 360, so a memory of 400 gives 360 and one of 200 gives 220.
// In landscape the cap also leaves at least 120 of the window free.
double ChatComposerLayout::reservedExtent(const ChatWindowMetrics &metrics) const
{
    const double cap = landscape(metrics) ? std::min(metrics.height * 0.5, std::max(0.0, metrics.height - 120))
                                          : metrics.height * 0.45;
    if (cap <= 0) {
        return 0;
    }
    const double remembered = keyboardMemory(metrics);
    const double base = remembered > 0 ? remembered : std::min(cap, 300.0);
    // In a low window the cap can be under 220; lowering the floor to it keeps the clamp bounds in
    // order.
    return std::clamp(base, std::min(cap, 220.0), cap);
}

double ChatComposerLayout::emojiSlotHeight(const ChatWindowMetrics &metrics) const
{
    if (!inlinePanel()) {
        return 0;
    }
    if (recording_) {
        return recordingInset_;
    }
    const double extent = reservedExtent(metrics);
    // Searching shows the panel and the keyboard together, so the slot must fit what the keyboard
    // leaves, less 112. At height 600 with a 300 keyboard that is 188, even if the extent is 270.
    if (emojiOpen_ && emojiSearchFocused_) {
        const double room = metrics.height - metrics.keyboardInset - 112;
        if (room <= 0 || extent <= 0) {
            return 0;
        }
        return std::min(room, extent);
    }
    if (emojiOpen_ || keyboardHandoff_) {
        return extent;
    }
    return 0;
}

double ChatComposerLayout::heldForParent(const ChatWindowMetrics &metrics) const
{
    // Recording is tested before the platform here, the reverse of emojiSlotHeight, so a recording
    // inset is reported on desktop too.
    if (recording_) {
        return recordingInset_;
    }
    if (!inlinePanel()) {
        return 0;
    }
    // The keyboard is used for the search at this point, so the page is told of no held height
    // although emojiSlotHeight still gives the panel a slot.
    if (emojiOpen_ && emojiSearchFocused_) {
        return 0;
    }
    if (!emojiOpen_ && !keyboardHandoff_) {
        return 0;
    }
    return reservedExtent(metrics);
}

bool ChatComposerLayout::setEmojiOpen(bool open)
{
    // After handoffToKeyboard the panel already counts as closed, so closing it here changes
    // nothing; collapseEmoji is what ends a handoff early.
    if (open == emojiOpen_) {
        return false;
    }
    emojiOpen_ = open;
    if (!open) {
        keyboardHandoff_ = false;
        emojiSearchFocused_ = false;
    }
    return true;
}

bool ChatComposerLayout::collapseEmoji()
{
    if (!emojiOpen_ && !keyboardHandoff_ && !emojiSearchFocused_) {
        return false;
    }
    emojiOpen_ = keyboardHandoff_ = emojiSearchFocused_ = false;
    return true;
}

bool ChatComposerLayout::openInlineEmoji(const ChatWindowMetrics &metrics)
{
    // The height is noted while the keyboard may still be up, so the panel that replaces it can
    // take the same extent.
    noteKeyboard(metrics);
    emojiOpen_ = true;
    keyboardHandoff_ = false;
    emojiSearchFocused_ = false;
    return true;
}

bool ChatComposerLayout::handoffToKeyboard()
{
    emojiOpen_ = false;
    emojiSearchFocused_ = false;
    // The flag keeps the reserved extent in place while the keyboard rises, until onMetricsSettled
    // sees it nearly as tall.
    keyboardHandoff_ = true;
    return true;
}

bool ChatComposerLayout::onEmojiSearchFocus(bool focused)
{
    if (!inlinePanel() || focused == emojiSearchFocused_) {
        return false;
    }
    emojiSearchFocused_ = focused;
    return true;
}

bool ChatComposerLayout::onMetricsSettled(const ChatWindowMetrics &metrics)
{
    noteKeyboard(metrics);
    // Once the keyboard is gone its space is given back, while the recording itself goes on.
    if (recording_ && recordingInset_ > 0 && metrics.keyboardInset == 0) {
        recordingInset_ = 0;
        return true;
    }
    // The handoff ends when the keyboard is at most 32 short of the reserved extent: with 300
    // reserved, an inset of 268 is enough.
    if (keyboardHandoff_ && metrics.keyboardInset > 0 && reservedExtent(metrics) - metrics.keyboardInset <= 32) {
        emojiOpen_ = keyboardHandoff_ = emojiSearchFocused_ = false;
        return true;
    }
    return false;
}

bool ChatComposerLayout::beginRecording(const ChatWindowMetrics &metrics, bool messageFieldFocused)
{
    noteKeyboard(metrics);
    recording_ = true;
    emojiOpen_ = keyboardHandoff_ = emojiSearchFocused_ = false;
    // A visible keyboard gives its own height. With none showing but the message field focused,
    // the remembered height stands in, so the composer keeps its place.
    recordingInset_ = metrics.keyboardInset > 0 ? metrics.keyboardInset
                      : messageFieldFocused     ? keyboardMemory(metrics)
                                                : 0;
    return true;
}

bool ChatComposerLayout::endRecording()
{
    recording_ = false;
    recordingInset_ = 0;
    return true;
}

std::optional<std::pair<bool, double>> ChatComposerLayout::emitLayout(const ChatWindowMetrics &metrics)
{
    const double held = heldForParent(metrics);
    // Changes under half a unit are measured against the last report, so small drifts add up until
    // they are sent. The stored height starts at -1, which makes the first call report even a held
    // height of 0.
    if (emojiOpen_ == lastReportedOpen_ && std::abs(held - lastReportedHeight_) < 0.5) {
        return std::nullopt;
    }
    lastReportedOpen_ = emojiOpen_;
    lastReportedHeight_ = held;
    return std::make_pair(emojiOpen_, held);
}

} // namespace vardek::murvex
