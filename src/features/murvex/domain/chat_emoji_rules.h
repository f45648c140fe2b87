#pragma once

// The emoji picker's editing rules and the composer's keyboard and emoji-slot arithmetic, pure and
// per platform: the delete key of the emoji panel (whole grapheme clusters), inserting an emoji with
// the recent list, the remembered keyboard heights, the inline slot's extent and the layout the
// composer reports to the chat page. Desktop platforms use the popover and hold no height; Android
// and iOS use the inline panel in place of the keyboard.

#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

namespace vardek::murvex {

enum class ChatPlatform { windows, macos, linuxDesktop, android, ios };

// The inline panel on phones and tablets; the popover on desktop platforms.
bool chatEmojiUsesInlinePanel(ChatPlatform platform);

// A text field's value: the text and its selection (negative positions: no selection, the end).
struct ChatTextValue {
    QString text;
    int selectionStart = -1;
    int selectionEnd = -1;
    bool operator==(const ChatTextValue &) const = default;
};

// The panel's delete key: the selection when it covers text, else the last grapheme cluster before
// the cursor (a whole emoji sequence or one ordinary character). The result's selection is collapsed.
ChatTextValue chatDeleteBeforeCursor(const ChatTextValue &value);
// The emoji replaces the selection (the end of the text without one); the cursor follows the emoji.
ChatTextValue chatInsertEmoji(const ChatTextValue &value, const QString &emoji);
constexpr qsizetype chatRecentEmojiLimit = 24;
// The emoji first, then the earlier list without it, cut to the limit.
QStringList chatRecentEmojiAfterPick(const QStringList &recent, const QString &emoji);

// What the composer knows of the window.
struct ChatWindowMetrics {
    double width = 0;
    double height = 0;
    // The on-screen keyboard's height at the bottom (0 without one).
    double keyboardInset = 0;
    bool platformLandscape = false;
};

// The composer's emoji and layout state, with the heights it reserves and reports.
class ChatComposerLayout {
public:
    explicit ChatComposerLayout(ChatPlatform platform) : platform_(platform) {}

    bool emojiOpen() const { return emojiOpen_; }
    bool keyboardHandoff() const { return keyboardHandoff_; }
    bool emojiSearchFocused() const { return emojiSearchFocused_; }
    bool recording() const { return recording_; }
    double recordingInset() const { return recordingInset_; }
    bool inlinePanel() const { return chatEmojiUsesInlinePanel(platform_); }

    // Raises the remembered keyboard height of the window's orientation.
    void noteKeyboard(const ChatWindowMetrics &metrics);
    static bool landscape(const ChatWindowMetrics &metrics);
    double keyboardMemory(const ChatWindowMetrics &metrics) const;
    // The inline panel's height.
    double reservedExtent(const ChatWindowMetrics &metrics) const;
    // The slot under the composer panel.
    double emojiSlotHeight(const ChatWindowMetrics &metrics) const;
    // The height reported to the chat page.
    double heldForParent(const ChatWindowMetrics &metrics) const;

    // Each answers true when the layout is to be reported (`emitLayout`).
    bool setEmojiOpen(bool open);
    bool collapseEmoji();
    bool openInlineEmoji(const ChatWindowMetrics &metrics);
    bool handoffToKeyboard();
    bool onEmojiSearchFocus(bool focused);
    // After a window-metrics change has settled.
    bool onMetricsSettled(const ChatWindowMetrics &metrics);
    bool beginRecording(const ChatWindowMetrics &metrics, bool messageFieldFocused);
    bool endRecording();

    // The report due now, if it differs from the last one: (emoji open, held height).
    std::optional<std::pair<bool, double>> emitLayout(const ChatWindowMetrics &metrics);

private:
    ChatPlatform platform_;
    bool emojiOpen_ = false;
    bool keyboardHandoff_ = false;
    bool emojiSearchFocused_ = false;
    bool recording_ = false;
    double recordingInset_ = 0;
    double portraitKeyboardHeight_ = 0;
    double landscapeKeyboardHeight_ = 0;
    bool lastReportedOpen_ = false;
    double lastReportedHeight_ = -1;
};

} // namespace vardek::murvex
