#pragma once

// How a message bubble looks and what its menus offer, as pure rules: the classification of a
// message (deleted, assistant, document-only, photo-only, video, failure), the fill, border and
// shadow that follow from it, the entries of the bubble menu and of a photo's menu, the place of
// the desktop menu beside the bubble, the text of a reaction chip and when the assistant draft
// card's buttons are enabled.

#include "features/murvex/domain/chat_media_rules.h"
#include "features/murvex/domain/murvex_message.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <optional>

namespace vardek::murvex {

// The six quick reactions, in menu order.
const QStringList &chatQuickReactions();

struct ChatBubbleClass {
    // Not deleted, blank content and no attachments: the bubble takes no space.
    bool empty = false;
    bool assistant = false;
    bool deleted = false;
    QString displayName;
    bool documentOnly = false;
    bool fileBatch = false;
    bool hasPhoto = false;
    bool photoOnly = false;
    bool hasVideo = false;
    bool failureShown = false;
    bool ownTint = false;
    friend bool operator==(const ChatBubbleClass &, const ChatBubbleClass &) = default;
};
ChatBubbleClass classifyChatBubble(const MurvexMessage &message, bool mine);

// The bubble's fill, first rule that applies.
enum class ChatBubbleFill { deleted, transparent, own, highlighted, surface };
ChatBubbleFill chatBubbleFill(const ChatBubbleClass &c, bool highlighted);
enum class ChatBubbleBorder { none, deleted, highlighted, failed };
ChatBubbleBorder chatBubbleBorder(const ChatBubbleClass &c, bool highlighted);
bool chatBubbleHasShadow(const ChatBubbleClass &c, bool highlighted);
// The tail at the end of a run; never for video or a file batch.
bool chatBubbleHasTail(const ChatBubbleClass &c, bool endsRun);
// The hover tint is suppressed for deleted, assistant and attachment-carrying messages.
bool chatBubbleHoverSuppressed(const MurvexMessage &message);
// The sender's name shows on the first bubble of someone else's run.
bool chatBubbleShowsName(const ChatBubbleClass &c, bool mine, bool startsRun);

// The actions a bubble's page offers (each optional, Part of the page's rules).
struct ChatBubbleActions {
    bool reply = false;
    bool edit = false;
    bool remove = false;
    bool removeAttachment = false;
    bool react = false;
};

struct ChatMenuEntry {
    // "reactions" for the quick-reaction row, else the action's value.
    QString value;
    QString label;
    bool destructive = false;
    friend bool operator==(const ChatMenuEntry &, const ChatMenuEntry &) = default;
};
inline constexpr auto kChatReactionRow = "reactions";
// The bubble menu (photo false) or a photo's own menu (photo true); empty while selecting.
QList<ChatMenuEntry> chatBubbleMenu(const MurvexMessage &message, const ChatBubbleActions &actions, bool photo,
                                    bool selecting = false);
// What a chosen value asks for: "react:<emoji>" gives the emoji.
std::optional<QString> chatReactionOfChoice(const QString &value);

// The desktop menu beside a bubble: its top left in the overlay.
struct ChatInsets {
    double left = 0, top = 0, right = 0, bottom = 0;
};
inline constexpr double kChatMenuWidth = 200;
double chatMenuHeight(const QList<ChatMenuEntry> &entries);
QPointF chatMenuPosition(const QRectF &bubble, const QSizeF &overlay, const ChatInsets &insets, bool mine,
                         const QList<ChatMenuEntry> &entries);

// A reaction chip: the emoji, then the count when above 1; its tooltip the names joined by ", ".
QString chatReactionChipText(const QString &emoji, int count);
QString chatReactionChipTooltip(const QStringList &names);

// The assistant draft card's buttons.
struct ChatDraftButtons {
    bool send = false;
    bool discard = false;
    friend bool operator==(const ChatDraftButtons &, const ChatDraftButtons &) = default;
};
ChatDraftButtons chatDraftButtons(bool busy, const QString &text);
// The muted line of a draft that answers a message: the name, then ": " and the quoted text.
QString chatDraftQuoteLine(const MurvexReply &reply);
// The names of its attachments that are not blank, joined by ", ".
QString chatDraftAttachmentLine(const QList<MurvexAttachment> &attachments);
// When the service changes a shown draft: the text the field holds next.
QString chatDraftFieldAfterUpdate(const MurvexMessage &shown, const MurvexMessage &next, const QString &fieldText);

} // namespace vardek::murvex
