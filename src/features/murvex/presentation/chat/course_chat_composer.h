#pragma once

// The input bar at the bottom of a course's chat page: the message field with its person mentions
// and the mention menu, the group's saved draft, the typing signal, the reply and edit strips, the
// attach menu with the pending-attachment strip, the voice recording bar and the send slot
// ("Send", "Uploading", "Voice note", "Send voice note"). It hands the encoded text and the
// finished attachments to the page's send callback.

#include "core/state/container.h"
#include "features/murvex/domain/chat_emoji_rules.h"
#include "features/murvex/domain/chat_mentions.h"
#include "features/murvex/domain/murvex_message.h"

#include <QCoro/QCoroTask>
#include <QAbstractButton>
#include <QFrame>
#include <QPlainTextEdit>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QHBoxLayout;
class QLabel;
class QVBoxLayout;
class QMimeData;
class QToolButton;

namespace vardek {
class AppButton;
class AppPopupMenu;
}

namespace vardek::murvex {

class ChatEmojiAnchor;
class ChatMediaLibrary;
class ChatIconButton;
class ChatUploadQueue;
class ChatVoiceNoteFlow;
class CourseChatRecordingBar;
class PendingAttachmentStrip;
struct ChatSourceFile;

// What the composer hands over.
struct ComposerSubmission {
    QString text;
    QList<MurvexAttachment> attachments;
    std::optional<QString> editingId;
    std::optional<MurvexMessage> reply;
};

// The message field: Enter sends (or accepts a mention), Shift+Enter breaks the line, Escape
// dismisses the mention menu; at most 4000 characters (UTF-16 code units, as the send counts
// them); a counter from 3800 on. Pasted or dropped PNG, GIF, JPEG or WebP content is handed on
// by imagePasted with its MIME type.
class CourseChatMessageField : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit CourseChatMessageField(QWidget *parent = nullptr);

    // Asked on Enter and Escape: whether an open mention menu took the key.
    std::function<bool()> onAcceptMention;
    std::function<bool()> onDismissMention;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // What a paste or a drop hands the field.
    void pasteContent(const QMimeData *source);

signals:
    // Enter that no mention menu took.
    void sendRequested();
    void imagePasted(QByteArray bytes, QString mimeType);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    bool canInsertFromMimeData(const QMimeData *source) const override;
    void insertFromMimeData(const QMimeData *source) override;

private:
    void enforceLimit();
};

// The suggestions while a mention is typed: a panel on the surface colour with a light shadow and
// 12 px corners, holding dense rows ("@all" over "Notify everyone", or a member's name), or the
// line "Loading people…" while the members load and nothing matches.
class CourseChatMentionMenu : public QWidget {
    Q_OBJECT
public:
    struct Row {
        QString title;
        QString subtitle;
    };
    explicit CourseChatMentionMenu(QWidget *parent = nullptr);

    void setRows(QList<Row> rows);
    void setLoading();
    // The rows shown (none while loading).
    int count() const { return int(rows_.size()); }
    const QList<Row> &rows() const { return rows_; }
    bool loading() const { return loading_; }
    QString loadingText() const { return QStringLiteral("Loading people\u2026"); }
    // A row's box in the menu (for clicks and tests).
    QRectF rowRect(int row) const;
    QSize sizeHint() const override;

signals:
    void chosen(int row);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    int rowAt(QPointF point) const;
    QList<Row> rows_;
    bool loading_ = false;
    int hovered_ = -1;
};

// The rounded panel that holds the quote strip, the tools and the field.
class ComposerPanel : public QFrame {
    Q_OBJECT
public:
    using QFrame::QFrame;

protected:
    void paintEvent(QPaintEvent *event) override;
};

// The reply or edit strip over the field: a faint primary box with a bar on its left.
class QuoteStrip : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *event) override;
};

// The send slot: a round filled button whose text (its tooltip) says what it does.
class ComposerSendButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit ComposerSendButton(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

class CourseChatComposer : public QWidget {
    Q_OBJECT
public:
    using Submit = std::function<QCoro::Task<>(ComposerSubmission)>;

    CourseChatComposer(state::Container &container, QString groupId, Submit submit, QWidget *parent = nullptr);
    ~CourseChatComposer() override;

    void beginReply(const MurvexMessage &message);
    void beginEdit(const MurvexMessage &message);
    void cancelEdit();
    void cancelReply();

    // Where the reply strip finds the replied photo's picture.
    void setMediaLibrary(ChatMediaLibrary *library);
    QLabel *quoteIcon() const { return stripIcon_; }
    QLabel *quoteThumb() const { return stripThumb_; }
    QWidget *quoteStrip() const { return strip_; }

    // The conversation facts the mention menu needs.
    void setViewer(std::optional<QString> viewerId, bool everyoneAllowed);

    CourseChatMessageField *field() const { return field_; }
    CourseChatMentionMenu *mentionMenu() const { return mentionMenu_; }
    bool isSending() const { return sending_; }
    std::optional<QString> editingId() const { return editingId_; }
    std::optional<MurvexMessage> replyTarget() const { return reply_; }
    const QList<ChatMentionMark> &mentionMarks() const { return marks_; }

    // Sends what the field holds, as the Send button does.
    void send();

    // The emoji picker (a popover on this desktop build).
    ChatIconButton *emojiButton() const { return emojiButton_; }
    ChatEmojiAnchor *emojiAnchor() const { return emojiAnchor_; }
    bool emojiOpen() const { return layout_.emojiOpen(); }
    const QStringList &recentEmoji() const { return recentEmoji_; }
    void toggleEmoji();
    void insertEmoji(const QString &emoji);
    // Closes the picker (the page calls it when the reader goes back or leaves).
    void collapseEmoji();
    void loadRecentEmoji();

    // Attachments and voice notes.
    ChatIconButton *attachButton() const { return attachButton_; }
    AppPopupMenu *attachMenu() const;
    // The rounded panel of the field, its tools and the reply or edit strip.
    QWidget *panel() const { return panel_; }
    QAbstractButton *sendButton() const { return sendButton_; }
    QLabel *counter() const { return counter_; }
    PendingAttachmentStrip *pendingStrip() const { return pendingStrip_; }
    CourseChatRecordingBar *recordingBar() const { return recordingBar_; }
    ChatUploadQueue *uploads() const { return uploads_; }
    ChatVoiceNoteFlow *voice() const { return voice_; }
    // The send slot's name now: "Send", "Uploading", "Voice note" or "Send voice note".
    QString sendSlotLabel() const;
    // Opens the attach menu, or closes it when it is open.
    void openAttachMenu();
    void closeAttachMenu();
    // "Photo" (images) or "File" (any file) from the attach menu.
    QCoro::Task<> pick(bool images);
    // An image inserted into the field.
    void pasteImage(QByteArray bytes, QString mimeType);
    void removeUpload(const MurvexAttachment &attachment);

signals:
    void notice(const QString &text);
    // What the composer holds below its panel: 0 on desktop platforms.
    void layoutReported(bool emojiOpen, double heldHeight);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void onComposerChanged();
    void syncMentionQuery();
    void ensureMembers();
    bool acceptMention();
    bool dismissMention();
    void insertMention(bool everyone, const std::optional<ChatMember> &member);
    void refreshMentionMenu();
    void refreshStrip();
    void refreshStripThumb();
    void refreshCounter();
    void setFieldText(const QString &text);
    void loadDraft();
    void emitLayout();
    void syncEmoji();
    ChatWindowMetrics windowMetrics() const;
    QCoro::Task<> loadMembers(int start);
    QCoro::Task<> runSend();
    void uploadFiles(QList<ChatSourceFile> files);
    void refreshUploads();
    void refreshSendSlot();
    void refreshRecording();
    // A recording has started: the emoji panel and the attach menu close, the field lets go of the focus.
    void beginRecordingLayout();
    void releaseFieldFocus();
    void pressSendSlot();
    std::optional<MurvexGroup> conversationGroup() const;

    state::Container &container_;
    QString groupId_;
    Submit submit_;
    CourseChatMessageField *field_;
    QWidget *strip_;
    QLabel *stripTitle_;
    QLabel *stripCaption_;
    QLabel *counter_;
    CourseChatMentionMenu *mentionMenu_;
    QPointer<ChatMediaLibrary> media_;
    QLabel *stripIcon_ = nullptr;
    QLabel *stripThumb_ = nullptr;
    ComposerSendButton *sendButton_;
    ComposerPanel *panel_;
    QVBoxLayout *column_ = nullptr;
    QHBoxLayout *shellRow_;
    ChatIconButton *attachButton_;
    QPointer<AppPopupMenu> attachMenu_;
    PendingAttachmentStrip *pendingStrip_;
    CourseChatRecordingBar *recordingBar_;
    ChatUploadQueue *uploads_;
    ChatVoiceNoteFlow *voice_ = nullptr;
    ChatIconButton *emojiButton_;
    ChatEmojiAnchor *emojiAnchor_;
    ChatComposerLayout layout_{ChatPlatform::linuxDesktop};
    QStringList recentEmoji_;

    bool sending_ = false;
    bool programmatic_ = false;
    bool applyingDraft_ = false;
    std::optional<QString> editingId_;
    QString editCaption_;
    std::optional<QString> textBeforeEdit_;
    std::optional<QList<ChatMentionMark>> marksBeforeEdit_;
    std::optional<MurvexMessage> reply_;
    QList<ChatMentionMark> marks_;
    std::optional<MentionQuery> query_;
    std::optional<int> dismissedStart_;
    std::optional<QList<ChatMember>> members_;
    bool membersLoading_ = false;
    std::optional<int> requestedStart_;
    std::optional<QDateTime> lastTyping_;
    std::optional<QString> viewerId_;
    bool everyoneAllowed_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace vardek::murvex
