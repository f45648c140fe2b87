#pragma once

// The page of the route "/courses/:courseId/chat": the course look-up (the student's course, or
// the administrators' record for an administrator), the rule that decides whether the course has
// a chat, and the conversation view: header, transcript with its overlays, and composer. While it
// is shown it publishes its course and conversation so that no desktop alert is raised for them.

#include "core/async/clock.h"
#include "core/router/router.h"
#include "core/state/async_value.h"
#include "core/state/container.h"
#include "features/murvex/application/chat_scroll_model.h"
#include "features/murvex/application/course_chat_state.h"
#include "features/murvex/domain/chat_bubble_rules.h"
#include "features/murvex/domain/chat_message_actions.h"
#include "features/murvex/presentation/chat/course_chat_composer.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class QAbstractButton;
class QLabel;
class QStackedWidget;

namespace vardek {
class AsyncValueViewBase;
class EmptyStateView;
} // namespace vardek

namespace vardek::murvex {

class ChatDayChip;
class ChatEarlierPill;
class ChatIconButton;
class ChatJumpChip;
class ChatLatestButton;
class ChatMessageMenu;
class ChatPageReactions;
class ChatLocalStore;
class ChatTranscriptList;

// The 60 px bar on top of the chat page.
class ChatHeader : public QWidget {
    Q_OBJECT
public:
    explicit ChatHeader(QWidget *parent = nullptr);

    void setTitle(const QString &title);
    // The typing text, else the connection text, else nothing.
    void setSubtitle(const std::optional<QString> &typing, const std::optional<QString> &connection);
    void setSelectedCount(int count);

    QString title() const;
    QString subtitle() const;
    ChatIconButton *backButton() const { return back_; }
    ChatIconButton *searchButton() const { return search_; }
    ChatIconButton *muteButton() const { return mute_; }
    // Shows the "Search" button while there is no selection (hidden until enabled).
    void setSearchEnabled(bool enabled);
    // Shows the mute button ("Mute", or "Unmute" while muted) while there is no selection.
    void setMuteEnabled(bool enabled);
    void setMuted(bool muted);
    bool muted() const { return muted_; }

    ChatIconButton *copyButton() const { return copy_; }
    ChatIconButton *deleteButton() const { return delete_; }

signals:
    // The back button without a selection; with one it closes the selection instead.
    void backRequested();
    void closeSelectionRequested();
    void copyRequested();
    void deleteRequested();
    void searchRequested();
    void muteRequested();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();

    ChatIconButton *back_;
    ChatIconButton *search_;
    ChatIconButton *mute_;
    ChatIconButton *copy_;
    ChatIconButton *delete_;
    bool searchEnabled_ = false;
    bool muteEnabled_ = false;
    bool muted_ = false;
    QWidget *mark_;
    QLabel *title_;
    QLabel *subtitle_;
    QString titleText_;
    int selected_ = 0;
};

// One group's conversation: header, transcript, overlays and composer.
class CourseChatThread : public QWidget {
    Q_OBJECT
public:
    CourseChatThread(state::Container &container, QString groupId, QString courseTitle, QWidget *parent = nullptr);
    ~CourseChatThread() override;

    ChatHeader *header() const { return header_; }
    ChatTranscriptList *transcript() const { return transcript_; }
    CourseChatComposer *composer() const { return composer_; }
    const ChatScrollModel &scrollModel() const { return scroll_; }
    std::optional<QString> readCursor() const { return readCursor_; }
    std::optional<QString> openedReadCursor() const { return openedReadCursor_; }
    // The text of the new-messages chip, empty while it is hidden.
    QString jumpChipText() const;
    bool latestButtonShown() const;
    bool earlierPillShown() const;
    // A back request (the back key or the mouse's back button): true lets the page go; with the
    // emoji panel open it closes the panel, else with a selection it clears the selection, and the
    // page stays.
    bool allowBack();
    // The header's back button: closes the emoji panel; with a selection clears it and stays;
    // otherwise leaves (after the next frame when the panel was open).
    void leave();
    // The composer's last report: its emoji panel is open.
    bool composerPanelOpen() const { return composerPanelOpen_; }

    // The sticky day chip over the transcript is shown: while the list moves and for
    // kStickyDayLinger after (it gives way to a day chip of the list that reaches its place).
    bool stickyDayShown() const;
    static constexpr std::chrono::milliseconds kStickyDayLinger{1500};
    ChatJumpChip *jumpChip() const { return jumpChip_; }
    ChatLatestButton *latestButton() const { return latestButton_; }
    std::optional<QString> stickyDayLabel() const { return stickyDay_; }
    bool showsUnavailable() const;

    // The delete dialog (title, everyone allowed) -> the answer or none; tests replace it.
    using DeleteDialog = std::function<QCoro::Task<std::optional<ChatDeleteScope>>(QString, bool)>;
    void setDeleteDialog(DeleteDialog dialog) { deleteDialog_ = std::move(dialog); }

    // The actions a message offers, in menu order: "Reply", "Edit", "Copy", "Delete".
    QStringList messageActions(const QString &messageId) const;
    // Runs one of them.
    void runMessageAction(const QString &messageId, const QString &action);
    // The entries of a message's menu, or of its photo's menu (the attachment's index).
    QList<ChatMenuEntry> messageMenu(const QString &messageId, int attachment = -1) const;
    // Opens that menu beside the bubble (or the photo); null when it has no entries.
    ChatMessageMenu *openMessageMenu(const QString &messageId, int attachment = -1);
    // Carries out a menu's value ("reply", "react:👍", "delete-photo", …).
    void chooseMessageAction(const QString &messageId, const QString &value, int attachment);
    QCoro::Task<> confirmDelete(QString messageId);
    QCoro::Task<> confirmRemoveAttachment(QString messageId, MurvexAttachment attachment);
    // An assistant draft: sent to the group with the given text, or discarded after "Discard draft?".
    QCoro::Task<> approveDraft(MurvexMessage draft, QString text);
    QCoro::Task<> approveDraftById(QString draftId, QString text);
    QCoro::Task<> discardDraft(QString draftId);
    void setConfirmDiscard(std::function<QCoro::Task<bool>()> confirm) { confirmDiscard_ = std::move(confirm); }

    // Selection mode: a click on a row toggles it; the header offers copy and delete.
    void toggleSelection(const QString &messageId);
    void clearSelection();
    // The selected message ids, in the order they were selected.
    QStringList selectedIds() const { return selected_; }
    // The selected messages' texts in the order of selection, mentions as plain names.
    QString selectionText() const;
    void copySelected();
    // One dialog for the whole selection ("Delete message", or "Delete 3 messages"); what may not
    // be deleted for everyone stays selected.
    QCoro::Task<> confirmDeleteSelected();

    // The group's reactions as the page shows them, and a reaction chip's or menu's toggle.
    ChatPageReactions *reactions() const { return reactions_; }
    void toggleReaction(const QString &messageId, const QString &emoji);

    // Opens a link of a message in the browser or mail program, or says that it cannot.
    void openChatLink(const QString &address);
    // Back to the newest end, with the count cleared.
    void jumpToLatest();
    // The message search, then the jump to the chosen message (loaded around it first).
    QCoro::Task<> openSearch();
    QCoro::Task<> jumpToMessage(QString messageId);
    // Brings a message into view, loading older pages as needed, and highlights it.
    QCoro::Task<> scrollToMessage(QString messageId);

signals:
    void leaveRequested();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void onConversation(const state::AsyncValue<CourseChatState> *previous, const state::AsyncValue<CourseChatState> &next);
    void rebuildTranscript();
    void onScroll(double offset, double maxExtent);
    void noteVisibleRead();
    void updateStickyDay();
    void wakeStickyDay();
    void stickToEnd(bool animate);
    void fillViewport();
    void refreshOverlays();
    void publishOpenConversation(const QString &conversationId);
    // Clears the open conversation, in a later turn, when it is still the one this page published.
    void releaseOpenConversation();
    QCoro::Task<> loadEarlier();
    QCoro::Task<> submit(ComposerSubmission submission);
    QCoro::Task<> toggleMute();
    // Asks for notification permission and registers a push token when one comes back.
    QCoro::Task<> requestPushPermission();
    const MurvexMessage *messageById(const QString &id) const;
    void note(const QString &text, bool hideCurrent);
    void releaseTypingFocus();
    QCoro::Task<std::optional<ChatDeleteScope>> askDeleteScope(QString title, bool everyone);
    DeleteDialog deleteDialog_;
    std::function<QCoro::Task<bool>()> confirmDiscard_;

    state::Container &container_;
    QString groupId_;
    QString courseTitle_;
    // Where the read cursors are saved (read once, at start).
    std::shared_ptr<ChatLocalStore> localStore_;
    ChatHeader *header_;
    QStackedWidget *body_;
    AsyncValueViewBase *conversationView_ = nullptr;
    EmptyStateView *unavailable_ = nullptr;
    QWidget *transcriptPage_;
    ChatTranscriptList *transcript_;
    QWidget *emptyTranscript_;
    ChatEarlierPill *earlierPill_;
    ChatDayChip *dayChip_;
    ChatJumpChip *jumpChip_;
    ChatLatestButton *latestButton_;
    CourseChatComposer *composer_;

    ChatScrollModel scroll_;
    std::optional<CourseChatState> state_;
    std::optional<QString> typing_;
    std::optional<QString> stickyDay_;
    std::optional<QString> publishedConversation_;
    std::optional<QString> readCursor_;
    std::optional<QString> newestServerId_;
    std::optional<QString> openedReadCursor_;
    bool openedReadLoaded_ = false;
    bool loadingEarlier_ = false;
    bool composerPanelOpen_ = false;
    bool stickyDayAwake_ = false;
    Clock *clock_ = nullptr;
    std::unique_ptr<TimerHandle> stickyDayTimer_;
    double composerHeld_ = 0;
    QStringList selected_;
    ChatPageReactions *reactions_ = nullptr;
    void applySelection();
    void applyReactions();
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The route's page. A back request with the emoji panel open or a selection is the page's own
// (RouteAware::willPop); its back buttons leave through the router (to home when the chat is the
// only page).
class CourseChatScreen : public QWidget, public RouteAware {
    Q_OBJECT
public:
    CourseChatScreen(state::Container &container, QString courseId, QWidget *parent = nullptr);
    ~CourseChatScreen() override;

    QString courseId() const { return courseId_; }
    // The conversation view once the course has an open chat.
    CourseChatThread *thread() const;
    bool isAdminVariant() const { return admin_; }

    void routeChanged(const RouteMatch &) override {}
    bool willPop() override;

private:
    void leaveChat();
    void build(bool admin);
    // Removes the course's delivered desktop notifications (at start and on every return to the app).
    void clearDeliveredNotifications();
    void showBody(const QString &title, const std::optional<QString> &groupId, bool archived);

    state::Container &container_;
    QString courseId_;
    QStackedWidget *stack_;
    QPointer<QWidget> variant_;
    QPointer<QWidget> lookupPage_;
    bool admin_ = false;
    bool built_ = false;
};

} // namespace vardek::murvex
