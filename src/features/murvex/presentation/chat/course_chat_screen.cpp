/*
 * Builds the course chat page in two layers: a screen that looks the course up, and a thread that
 * shows one group's conversation. The screen reads the course through the provider for the
 * viewer's role and swaps the look-up page for a thread, or for a notice, when the first data
 * arrives. In the thread, controller values enter through onConversation, which stores the state,
 * rebuilds the rows and then lets the scroll model decide on movement. User actions go out as
 * controller coroutines, and their effects come back as new values. Those coroutines hold a copy
 * of alive_ and test it after suspending, before they touch members again.
 */
#include "features/murvex/presentation/chat/course_chat_screen.h"

#include "core/async/clock_provider.h"
#include "core/errors/error_presenter.h"
#include "core/errors/snack_bar.h"
#include "core/network/server_clock.h"
#include "core/notifications/device_notifications.h"
#include "core/router/app_routes.h"
#include "core/router/router_provider.h"
#include "core/system/platform_services.h"
#include "platform/url_launcher.h"
#include "core/theme/app_colors.h"
#include "core/widgets/buttons/app_button.h"
#include "core/widgets/dialogs/dialog_confirm.h"
#include "core/widgets/dialogs/dialog_frame.h"
#include "core/widgets/dialogs/dialog_route.h"
#include "core/widgets/feedback/state_views.h"
#include "core/widgets/feedback/state_views_async.h"
#include "features/administration/courses/application/admin_course_providers.h"
#include "features/catalog/application/catalog_providers.h"
#include "features/murvex/application/chat_mutes_controller.h"
#include "features/murvex/application/course_chat_providers.h"
#include "features/murvex/domain/chat_bubble_rules.h"
#include "features/murvex/domain/chat_hides.h"
#include "features/murvex/domain/chat_labels.h"
#include "features/murvex/domain/chat_media_rules.h"
#include "features/murvex/domain/chat_message_texts.h"
#include "features/murvex/domain/chat_text_spans.h"
#include "features/murvex/domain/course_chat_timeline.h"
#include "features/murvex/application/chat_page_reactions.h"
#include "features/murvex/presentation/chat/chat_chrome.h"
#include "features/murvex/presentation/chat/chat_delete_dialog.h"
#include "features/murvex/presentation/chat/chat_draft_card.h"
#include "features/murvex/presentation/chat/chat_message_menu.h"
#include "features/murvex/presentation/chat/chat_search_dialog.h"
#include "features/murvex/presentation/chat/chat_transcript_view.h"
#include "features/murvex/presentation/chat/chat_typing_focus.h"
#include "features/murvex/presentation/chat/media/chat_media_wiring.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMenu>
#include <QLabel>
#include <QPainter>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace vardek::murvex {

namespace {

// Runs `work` in a later event-loop turn while `context` lives (providers are not changed while
// views are being built or torn down).
template <typename F>
void later(QObject *context, F work)
{
    // A null context drops the work. Otherwise the zero timer belongs to the context, so
    // destroying it before the next turn cancels the call; the choice of context decides whether
    // the work outlives the page.
    if (context) {
        QTimer::singleShot(0, context, std::move(work));
    }
}

// An object that lives as long as the container: the context of work deferred past a page's end.
const state::Provider<std::shared_ptr<QObject>> chatPageContainerLifeProvider{
    [](state::Ref &) { return std::make_shared<QObject>(); }, {.name = "chatPageContainerLifeProvider"}};

// The container keeps ownership of the object. Callers may use the pointer as a timer context but
// must not delete it or keep it beyond the container.
QObject *containerLife(state::Container &container)
{
    return container.read(chatPageContainerLifeProvider).get();
}

// A round accent mark with initials. The text is a plain field that asks for no repaint of its
// own, so whoever changes it must call update(), as ChatHeader::refresh does.
class CourseMark : public QWidget {
public:
    explicit CourseMark(QWidget *parent) : QWidget(parent) { setFixedSize(40, 40); }
    QString initials;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(AppColors::accent);
        p.drawEllipse(rect());
        QFont f = font();
        f.setPixelSize(14);
        f.setWeight(QFont::DemiBold);
        p.setFont(f);
        p.setPen(AppColors::white);
        p.drawText(rect(), Qt::AlignCenter, initials);
    }
};

// One line of text, cut with an ellipsis to the width it is given.
class ElidedLabel : public QLabel {
public:
    // The ignored horizontal policy and zero minimum let the layout squeeze the label below the
    // width of its text. With the usual policy a long title would claim its full width and press
    // on the buttons beside it instead of being cut.
    explicit ElidedLabel(QWidget *parent) : QLabel(parent)
    {
        // Names must show literally. QLabel's automatic detection would take a title such as
        // "<b>A</b>" for markup.
        setTextFormat(Qt::PlainText);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        setMinimumWidth(0);
    }
    // Keeps the whole string apart from the shown one, because text() holds the shortened version
    // after refresh(). Code that needs the real text reads fullText().
    void setFullText(const QString &text)
    {
        full_ = text;
        setToolTip(QString());
        refresh();
    }
    QString fullText() const { return full_; }

protected:
    // Cuts again from the full text, so a label that grows wider gets back the letters a narrower
    // width had removed.
    void resizeEvent(QResizeEvent *event) override
    {
        QLabel::resizeEvent(event);
        refresh();
    }

private:
    void refresh() { setText(fontMetrics().elidedText(full_, Qt::ElideRight, std::max(0, width()))); }
    QString full_;
};

// What a draft card's buttons do, on the thread that shows it (the card may go first).
QCoro::Task<> approveShownDraft(QPointer<CourseChatThread> thread, QString draftId, QString text)
{
    // The thread is tested once, before the call. From there approveDraft guards itself with
    // alive_, and nothing here touches the thread after the await.
    if (thread) {
        co_await thread->approveDraftById(std::move(draftId), std::move(text));
    }
}

QCoro::Task<> discardShownDraft(QPointer<CourseChatThread> thread, QString draftId)
{
    if (thread) {
        co_await thread->discardDraft(std::move(draftId));
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------
// ChatHeader

ChatHeader::ChatHeader(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("chat-header"));
    setFixedHeight(60);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(8, 10, 12, 10);
    row->setSpacing(10);
    back_ = new ChatIconButton(KitGlyph::arrowBack, QStringLiteral("Back"), this);
    back_->setObjectName(QStringLiteral("chat-back"));
    // The count is read at the click, not when the connection is made, so one connection serves
    // both modes: closing the selection while messages are selected, going back otherwise.
    connect(back_, &QAbstractButton::clicked, this, [this] {
        if (selected_ > 0) {
            emit closeSelectionRequested();
        } else {
            emit backRequested();
        }
    });
    row->addWidget(back_);
    // mark_, title_ and subtitle_ are cast back to their local classes with static_cast in the
    // methods below. The objects created here must therefore keep these types.
    mark_ = new CourseMark(this);
    row->addWidget(mark_);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    title_ = new ElidedLabel(this);
    QFont tf = title_->font();
    tf.setPixelSize(16);
    tf.setWeight(QFont::DemiBold);
    title_->setFont(tf);
    subtitle_ = new ElidedLabel(this);
    QFont sf = subtitle_->font();
    sf.setPixelSize(11);
    subtitle_->setFont(sf);
    QPalette muted = subtitle_->palette();
    muted.setColor(QPalette::WindowText, AppColors::textMuted);
    subtitle_->setPalette(muted);
    subtitle_->hide();
    texts->addWidget(title_);
    texts->addWidget(subtitle_);
    // The stretch gives the texts whatever width the mark and the visible buttons leave, and that
    // is the width the labels cut themselves to.
    row->addLayout(texts, 1);
    mute_ = new ChatIconButton(KitGlyph::notifications, QStringLiteral("Mute"), this);
    mute_->setObjectName(QStringLiteral("chat-mute"));
    mute_->hide();
    connect(mute_, &QAbstractButton::clicked, this, &ChatHeader::muteRequested);
    row->addWidget(mute_);
    search_ = new ChatIconButton(KitGlyph::search, QStringLiteral("Search"), this);
    search_->setObjectName(QStringLiteral("chat-search"));
    search_->hide();
    connect(search_, &QAbstractButton::clicked, this, &ChatHeader::searchRequested);
    row->addWidget(search_);
    copy_ = new ChatIconButton(KitGlyph::contentCopy, QStringLiteral("Copy"), this);
    copy_->setObjectName(QStringLiteral("chat-copy"));
    connect(copy_, &QAbstractButton::clicked, this, &ChatHeader::copyRequested);
    row->addWidget(copy_);
    delete_ = new ChatIconButton(KitGlyph::deleteOutline, QStringLiteral("Delete"), this);
    delete_->setObjectName(QStringLiteral("chat-delete"));
    delete_->setGlyphColor(AppColors::danger);
    connect(delete_, &QAbstractButton::clicked, this, &ChatHeader::deleteRequested);
    row->addWidget(delete_);
    // Sets the first visibility. copy_ and delete_, unlike mute_ and search_, were not hidden when
    // created and would show without a selection.
    refresh();
}

// Stores the fact and leaves the showing to refresh(), because a selection hides the button even
// while searching is enabled.
void ChatHeader::setSearchEnabled(bool enabled)
{
    searchEnabled_ = enabled;
    refresh();
}

void ChatHeader::setMuteEnabled(bool enabled)
{
    muteEnabled_ = enabled;
    refresh();
}

void ChatHeader::setMuted(bool muted)
{
    muted_ = muted;
    refresh();
}

// The title is stored apart from its label, since a selection puts a count in the label. The
// stored text returns when the count goes back to zero.
void ChatHeader::setTitle(const QString &title)
{
    titleText_ = title;
    static_cast<CourseMark *>(mark_)->initials = initialsFor(title);
    refresh();
}

// Typing wins over the connection line. With neither, the text becomes empty and refresh() hides
// the label.
void ChatHeader::setSubtitle(const std::optional<QString> &typing, const std::optional<QString> &connection)
{
    const std::optional<QString> text = typing ? typing : connection;
    static_cast<ElidedLabel *>(subtitle_)->setFullText(text.value_or(QString()));
    refresh();
}

void ChatHeader::setSelectedCount(int count)
{
    selected_ = count;
    refresh();
}

// Returns what the header shows now, without the cut. During a selection that is text such as "3
// selected", not the name of the chat.
QString ChatHeader::title() const
{
    return static_cast<ElidedLabel *>(title_)->fullText();
}

// isVisibleTo() asks whether the label would show if the header did, so the answer holds before
// the window is on screen, where isVisible() would be false. The const_cast is needed only because
// Qt takes a non-const ancestor.
QString ChatHeader::subtitle() const
{
    return subtitle_->isVisibleTo(const_cast<ChatHeader *>(this)) ? static_cast<ElidedLabel *>(subtitle_)->fullText() : QString();
}

// Derives the whole appearance from the stored fields in one place, so the setters can be called
// in whichever order. With selected_ at 2 the title reads "2 selected", the back button becomes
// Close, copy and delete show, and the mark, search, mute and subtitle hide.
void ChatHeader::refresh()
{
    const bool selecting = selected_ > 0;
    back_->setLabel(selecting ? QStringLiteral("Close") : QStringLiteral("Back"));
    mark_->setVisible(!selecting);
    search_->setVisible(!selecting && searchEnabled_);
    mute_->setVisible(!selecting && muteEnabled_);
    mute_->setLabel(muted_ ? QStringLiteral("Unmute") : QStringLiteral("Mute"));
    mute_->setGlyph(muted_ ? KitGlyph::notificationsOff : KitGlyph::notifications);
    copy_->setVisible(selecting);
    delete_->setVisible(selecting);
    // The typing or connection line stands under the title only while nothing is selected.
    subtitle_->setVisible(!selecting && !static_cast<ElidedLabel *>(subtitle_)->fullText().isEmpty());
    static_cast<ElidedLabel *>(title_)->setFullText(selecting ? QStringLiteral("%1 selected").arg(selected_) : titleText_);
    // New initials do not change the mark's visibility, so nothing else would make it paint again.
    mark_->update();
}

void ChatHeader::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), AppColors::white);
    // The dividing line takes the last pixel row inside the header; one row lower it would be
    // clipped away.
    p.fillRect(QRect(0, height() - 1, width(), 1), AppColorMath::withOpacity(AppColors::borderStrong, 0.65));
}

// ---------------------------------------------------------------------------------------------
// CourseChatThread

CourseChatThread::CourseChatThread(state::Container &container, QString groupId, QString courseTitle, QWidget *parent)
    : QWidget(parent), container_(container), groupId_(std::move(groupId)), courseTitle_(std::move(courseTitle)),
      localStore_(container.read(chatLocalStoreProvider)), clock_(container.read(clockProvider))
{
    setObjectName(QStringLiteral("chat-thread"));
    // Focus taken from the message field stays on the page, so that its back key still works.
    markChatFocusHome(this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    header_ = new ChatHeader(this);
    // No group name is known yet, so an empty one is passed with the course title. onConversation
    // sets the title again once the group has arrived.
    header_->setTitle(readableChatTitle(QString(), courseTitle_));
    connect(header_, &ChatHeader::backRequested, this, &CourseChatThread::leave);
    connect(header_, &ChatHeader::closeSelectionRequested, this, [this] { clearSelection(); });
    connect(header_, &ChatHeader::copyRequested, this, [this] { copySelected(); });
    // Dropping the returned task does not cancel it: a QCoro task starts at once and runs on
    // without its handle. The coroutine shows its own errors and checks alive_ itself.
    connect(header_, &ChatHeader::deleteRequested, this, [this] { (void)confirmDeleteSelected(); });
    connect(header_, &ChatHeader::searchRequested, this, [this] { openSearch(); });
    connect(header_, &ChatHeader::muteRequested, this, [this] { (void)toggleMute(); });
    header_->setSearchEnabled(true);
    header_->setMuteEnabled(true);
    column->addWidget(header_);

    body_ = new QStackedWidget(this);
    column->addWidget(body_, 1);

    transcriptPage_ = new QWidget;
    // This inner stack switches between the list and the empty view. rebuildTranscript finds it
    // again through transcript_->parentWidget(), because a stacked widget becomes the parent of
    // its pages. Wrapping the list in another widget would break that cast.
    auto *pageStack = new QStackedWidget(transcriptPage_);
    auto *pageLayout = new QVBoxLayout(transcriptPage_);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    pageLayout->addWidget(pageStack);
    transcript_ = new ChatTranscriptList;
    attachChatMedia(transcript_, container_);
    emptyTranscript_ = new ChatEmptyView;
    pageStack->addWidget(transcript_);
    pageStack->addWidget(emptyTranscript_);

    // The data callback is empty because the rows are set by onConversation. The view is also fed
    // by hand through setValue() instead of being bound, so that the "unavailable" error can be
    // sorted out before it gets here.
    auto *view = new AsyncValueView<CourseChatState>(transcriptPage_, [](const CourseChatState &) {});
    view->setLoadingView(createChatSkeleton());
    conversationView_ = view;
    view->setRetryEnabled(true);
    connect(view, &AsyncValueViewBase::retryRequested, this, [this] {
        const auto value = container_.read(courseChatControllerProvider(groupId_));
        // An error without a value leaves nothing to keep, so the provider is invalidated and read
        // afresh. In other cases the existing controller is asked to reload.
        if (value.hasError() && !value.hasValue()) {
            container_.invalidate(courseChatControllerProvider(groupId_));
        } else {
            (void)state::notifierOf(container_, courseChatControllerProvider(groupId_)).reload();
        }
    });
    body_->addWidget(view);
    unavailable_ = new EmptyStateView(QStringLiteral("Chat is unavailable"), QStringLiteral("You are not a member of this chat yet."));
    body_->addWidget(unavailable_);

    // The overlays are children of the list itself, not of its scrolling viewport and not of a
    // layout. They stay in place while rows move, and refreshOverlays has to size and place them
    // by hand.
    earlierPill_ = new ChatEarlierPill(transcript_);
    earlierPill_->hide();
    dayChip_ = new ChatDayChip(transcript_);
    dayChip_->hide();
    jumpChip_ = new ChatJumpChip(transcript_);
    jumpChip_->hide();
    latestButton_ = new ChatLatestButton(transcript_);
    latestButton_->hide();
    connect(jumpChip_, &QAbstractButton::clicked, this, &CourseChatThread::jumpToLatest);
    connect(latestButton_, &QAbstractButton::clicked, this, &CourseChatThread::jumpToLatest);

    // The callback returns the task of submit(), so the composer can await the end of the send or
    // edit.
    composer_ = new CourseChatComposer(container_, groupId_, [this](ComposerSubmission s) { return submit(std::move(s)); }, this);
    // The reply strip and the transcript share one media library, so a quoted photo's picture is
    // looked up where the bubbles look up theirs.
    composer_->setMediaLibrary(transcript_->paintContext().media);
    connect(composer_, &CourseChatComposer::layoutReported, this, [this](bool emojiOpen, double held) {
        if (emojiOpen == composerPanelOpen_ && held == composerHeld_) {
            return;
        }
        // Remembered for allowBack(), which counts the panel as open when either this flag or the
        // composer's own answer says so.
        composerPanelOpen_ = emojiOpen;
        composerHeld_ = held;
    });
    connect(composer_, &CourseChatComposer::notice, this, [this](const QString &text) {
        SnackBarContent content;
        content.message = text;
        SnackBarHost::of(*this).show(content);
    });
    column->addWidget(composer_);

    // Staff see the Tutor's drafts as cards they can edit, send or discard.
    transcript_->setDraftCardFactory([this](const MurvexMessage &draft) {
        // The button callbacks keep a copy of the id and a guarded thread pointer. The draft
        // reference belongs to the caller and need not live as long as the card.
        const QString draftId = draft.id;
        QPointer<CourseChatThread> self(this);
        return new ChatDraftCard(
            draft, [self, draftId](QString text) { return approveShownDraft(self, draftId, std::move(text)); },
            [self, draftId] { return discardShownDraft(self, draftId); });
    });
    connect(transcript_, &ChatTranscriptList::offsetChanged, this, &CourseChatThread::onScroll);
    connect(transcript_, &ChatTranscriptList::messageContextMenu, this,
            [this](const QString &id, QPoint, int attachment) { openMessageMenu(id, attachment); });
    connect(transcript_, &ChatTranscriptList::quoteActivated, this, [this](const QString &quotedId) { (void)jumpToMessage(quotedId); });
    connect(transcript_, &ChatTranscriptList::linkActivated, this, [this](const QString &address) { openChatLink(address); });
    connect(transcript_, &ChatTranscriptList::selectionToggled, this, [this](const QString &id) { toggleSelection(id); });
    connect(transcript_, &ChatTranscriptList::messageActivated, this, [this](const QString &id, QPoint) {
        // A failed local message is sent again on a tap.
        const int row = transcript_->transcriptModel()->rowOfMessage(id);
        // An id without a row gives a negative number, which must not reach entryAt(). A tap on a
        // message that did not fail does nothing here.
        if (row >= 0 && transcript_->transcriptModel()->entryAt(row).message.failed) {
            (void)state::notifierOf(container_, courseChatControllerProvider(groupId_)).retry(id);
        }
    });

    // Listeners are attached after the widgets exist. onConversation reaches the header, the
    // transcript, the composer and the overlays, so a value delivered while the listener is being
    // attached must find them built.
    state::listenWhileAlive(
        this, container_, courseChatControllerProvider(groupId_),
        [this](const state::AsyncValue<CourseChatState> *previous, const state::AsyncValue<CourseChatState> &next) {
            onConversation(previous, next);
        },
        true);
    // While the mutes are loading, or have failed without a value, valueOrNull() is null and the
    // header shows the chat as not muted.
    state::bind(this, container_, chatMutesProvider, [this](const state::AsyncValue<ChatMuteSnapshot> &mutes) {
        header_->setMuted(mutes.valueOrNull() && mutes.valueOrNull()->contains(groupId_));
    });
    // setSubtitle() replaces both parts of the line at once, so this side works out the connection
    // text again from state_, just as onConversation passes the kept typing_. Before the first
    // value state_ is empty and no connection text is given.
    state::bind(this, container_, courseChatTypingProvider(groupId_), [this](const std::optional<QString> &typing) {
        typing_ = typing;
        std::optional<QString> connection;
        if (state_ && !state_->live) {
            connection = state_->reconnecting ? QStringLiteral("Connecting…") : QStringLiteral("Offline");
        }
        header_->setSubtitle(typing_, connection);
    });

    // The group's reactions: the cache, then the service; again on each reaction event of the
    // group and when the app comes back.
    reactions_ = new ChatPageReactions(ChatPageReactions::ioOf(container_), groupId_, this);
    connect(reactions_, &ChatPageReactions::changed, this, &CourseChatThread::applyReactions);
    connect(reactions_, &ChatPageReactions::toggleFailed, this,
            [this] { note(QStringLiteral("Couldn\u2019t update reaction."), true); });
    connect(transcript_, &ChatTranscriptList::reactionClicked, this,
            [this](const QString &id, const QString &emoji) { toggleReaction(id, emoji); });
    // The pulse is a number whose change matters, not its size: going from 4 to 5 reads the
    // reactions again. A first value has no predecessor and is skipped, since openReactions()
    // below does the first read.
    state::listenWhileAlive(
        this, container_, courseChatReactionPulseProvider(groupId_),
        [this](const int *previous, const int &next) {
            if (previous && *previous != next) {
                (void)reactions_->refreshReactions();
            }
        },
        false);
    (void)reactions_->openReactions();
    (void)state::notifierOf(container_, chatMutesProvider).refresh();
    (void)requestPushPermission();
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState appState) {
        if (appState != Qt::ApplicationActive) {
            return;
        }
        // Back in the foreground: the live stream reconnects at once and reactions are read again.
        if (container_.exists(courseChatControllerProvider(groupId_))) {
            // Reached when the controller already exists, so coming back to the foreground does
            // not start one merely to nudge it.
            state::notifierOf(container_, courseChatControllerProvider(groupId_)).nudge();
        }
        (void)reactions_->refreshReactions();
    });
}

// The order matters. alive_ goes false first, so that coroutines resuming later return before they
// touch members. Then the read position is saved while state_ and groupId_ are still valid, and
// last the published conversation is withdrawn in a deferred turn.
CourseChatThread::~CourseChatThread()
{
    *alive_ = false;
    // The newest message read during the visit, or else the newest confirmed one, is saved as read.
    const std::optional<QString> read = readCursor_ ? readCursor_ : newestServerId_;
    // The position is stored per user, and the user's id comes from state_. A page closed before
    // its first value therefore saves nothing.
    if (read && !read->isEmpty() && state_) {
        // An exception that left a destructor would end the program, so a failing store is
        // ignored.
        try {
            localStore_->saveLastRead(state_->userId, groupId_, *read);
        } catch (...) {
        }
    }
    releaseOpenConversation();
}

// Tells whether the page may close, and undoes one layer per call when it may not. With the emoji
// panel open and messages selected, the first back closes the panel, the second clears the
// selection and the third returns true.
bool CourseChatThread::allowBack()
{
    const bool panelOpen = composerPanelOpen_ || composer_->emojiOpen();
    if (!panelOpen && selected_.isEmpty()) {
        composer_->collapseEmoji();
        return true;
    }
    if (!panelOpen) {
        clearSelection();
        return false;
    }
    composer_->collapseEmoji();
    // Cleared by hand, so that the next back does not count the panel as open while the composer
    // has not yet reported the change.
    composerPanelOpen_ = false;
    return false;
}

void CourseChatThread::leave()
{
    // Must be read before the collapse, after which the composer would no longer say that the
    // panel was open.
    const bool panelWasOpen = composer_->emojiOpen();
    composer_->collapseEmoji();
    if (!selected_.isEmpty()) {
        clearSelection();
        return;
    }
    if (!panelWasOpen) {
        emit leaveRequested();
        return;
    }
    // The panel goes first; the page leaves once it has.
    QPointer<CourseChatThread> self(this);
    QTimer::singleShot(0, this, [self] {
        // In the turn between, the page may have been deleted, which empties the guard, or hidden
        // by another way out. In both cases no second request to leave is sent.
        if (self && self->isVisible()) {
            emit self->leaveRequested();
        }
    });
}

// Withdraws the id that publishOpenConversation wrote. It runs while the thread is being
// destroyed, so the deferred work uses copies and the container's own life object as context
// instead of this.
void CourseChatThread::releaseOpenConversation()
{
    if (!publishedConversation_) {
        return;
    }
    state::Container *container = &container_;
    const QString published = *publishedConversation_;
    // The value is cleared only if it is still the one this thread published. When another chat
    // has opened in the meantime and written its own id, that id stays. exists() keeps the
    // provider from being created just to be emptied.
    later(containerLife(container_), [container, published] {
        if (container->exists(openCourseChatConversationProvider)
            && container->read(openCourseChatConversationProvider) == published) {
            state::setState(*container, openCourseChatConversationProvider, std::optional<QString>());
        }
    });
}

void CourseChatThread::toggleSelection(const QString &messageId)
{
    const MurvexMessage *m = messageById(messageId);
    // Ids that are not among the loaded messages are ignored, because they would add to the count
    // without giving anything to copy.
    if (!m) {
        return;
    }
    // removeOne() reports whether the id was there, so one call both tests and deselects. A new id
    // goes to the end, which keeps the list free of duplicates and in the order of choosing.
    if (!selected_.removeOne(messageId)) {
        selected_.append(messageId);
    }
    applySelection();
}

void CourseChatThread::clearSelection()
{
    selected_.clear();
    applySelection();
}

// Carries selected_ to the places that depend on it: the painter's context, the header's count,
// and the composer, which hides while something is selected. Code that changes selected_ must call
// this afterwards.
void CourseChatThread::applySelection()
{
    ChatPaintContext &context = transcript_->paintContext();
    context.selectedIds = QSet<QString>(selected_.cbegin(), selected_.cend());
    context.selecting = !selected_.isEmpty();
    header_->setSelectedCount(int(selected_.size()));
    composer_->setVisible(selected_.isEmpty());
    // The rows are the same as before. Setting them again makes the list take up the changed
    // context.
    transcript_->setEntries(transcript_->transcriptModel()->entries());
}

// Joins the texts in the order they were selected, not in the order of the conversation: picking
// the newer message first puts it on the first line. Messages that are no longer loaded or have no
// text leave no blank line.
QString CourseChatThread::selectionText() const
{
    QStringList lines;
    for (const QString &id : selected_) {
        const MurvexMessage *m = messageById(id);
        const QString text = m ? renderChatMentions(visibleChatText(*m)) : QString();
        if (!text.isEmpty()) {
            lines << text;
        }
    }
    return lines.join(QLatin1Char('\n'));
}

void CourseChatThread::copySelected()
{
    // The selection stays; a selection without text copies nothing and says nothing.
    const QString text = selectionText();
    if (text.isEmpty() || !isVisible()) {
        return;
    }
    QGuiApplication::clipboard()->setText(text);
    note(QStringLiteral("Copied"), true);
}

namespace {

// Every id is a loaded message that the viewer may delete for everyone now (server time).
bool everyoneAllowedFor(const CourseChatState *state, const QStringList &ids,
                        const std::function<const MurvexMessage *(const QString &)> &find)
{
    // An empty list must be refused here, since the loop below would have nothing to object to and
    // the function would answer true.
    if (!state || ids.isEmpty()) {
        return false;
    }
    // One moment is taken for the whole list, so messages close to the time limit are judged
    // alike.
    const QDateTime now = ServerClock::now();
    for (const QString &id : ids) {
        if (!chatDeleteForEveryoneAllowed(state->group.isStaff, find(id), state->userId, now)) {
            // A single message outside the rule withdraws the choice for the whole selection.
            return false;
        }
    }
    return true;
}

} // namespace

// Deletes the selection after asking for one scope that covers it. The messages are handled one
// after another, and the first failure ends the run.
QCoro::Task<> CourseChatThread::confirmDeleteSelected()
{
    const std::shared_ptr<bool> alive = alive_;
    const QStringList ids = selected_;
    if (ids.isEmpty() || !state_) {
        co_return;
    }
    // The dialog can stay open while new values replace state_. Copies of the ids and the state
    // keep the run tied to what the user saw, and find() returns pointers into this copy, which
    // lives in the coroutine's frame.
    const CourseChatState taken = *state_;
    const auto find = [&taken](const QString &id) -> const MurvexMessage * {
        const qsizetype at = taken.messages.lastIndexOfId(id);
        return at >= 0 ? &taken.messages.at(at) : nullptr;
    };
    const QString title = ids.size() == 1 ? QStringLiteral("Delete message")
                                          : QStringLiteral("Delete %1 messages").arg(ids.size());
    const bool everyone = everyoneAllowedFor(&taken, ids, find);
    const std::optional<ChatDeleteScope> scope = co_await askDeleteScope(title, everyone);
    if (!*alive || !scope) {
        co_return;
    }
    auto &controller = state::notifierOf(container_, courseChatControllerProvider(groupId_));
    QStringList setAside;
    bool failed = false;
    for (const QString &id : ids) {
        const MurvexMessage *m = find(id);
        try {
            // A local message is discarded whatever scope was chosen, so this test has to come
            // before the scope is looked at.
            if (m && m->isLocal()) {
                co_await controller.discardLocal(id);
            } else if (*scope == ChatDeleteScope::me) {
                co_await controller.hideForMe(id);
            } else if (chatDeleteForEveryoneAllowed(taken.group.isStaff, m, taken.userId, ServerClock::now())) {
                co_await controller.deleteMessage(id);
            } else {
                // The right to delete for everyone is judged again here, with the server's time at
                // this step, because it may have run out while the dialog was open. Messages that
                // no longer qualify are kept for the notice below.
                setAside << id;
            }
        } catch (...) {
            const std::exception_ptr error = std::current_exception();
            failed = true;
            if (*alive) {
                if (*scope == ChatDeleteScope::everyone) {
                    note(QStringLiteral("Couldn\u2019t delete this message for everyone."), true);
                } else {
                    ErrorPresenter::showSnackBar(this, error);
                }
            }
        }
        if (!*alive) {
            co_return;
        }
        if (failed) {
            // Stops at the first failure, so one broken connection does not bring up a notice per
            // message. What was deleted before it stays deleted.
            break;
        }
    }
    // Only the messages set aside remain selected, ready for another try with the other scope.
    // With none, applySelection() ends the selection mode and the composer returns.
    selected_ = setAside;
    applySelection();
    if (!setAside.isEmpty()) {
        note(QStringLiteral("Some messages can only be deleted for you."), true);
    }
}

// Deleted or unloaded messages take no reaction. The result does not come back from this call: a
// change arrives through applyReactions, a failure through toggleFailed and its notice.
void CourseChatThread::toggleReaction(const QString &messageId, const QString &emoji)
{
    const MurvexMessage *m = messageById(messageId);
    if (!m || m->isDeleted()) {
        return;
    }
    (void)reactions_->toggle(messageId, emoji);
}

// Builds a complete new hash instead of merging into the old one, so badges that have gone
// disappear as well. The rows are then set again to take up the new context.
void CourseChatThread::applyReactions()
{
    QHash<QString, QList<ChatReactionBadge>> shown;
    const ChatReactionMap &badges = reactions_->reactionBadges();
    for (auto it = badges.constBegin(); it != badges.constEnd(); ++it) {
        shown.insert(it.key(), it.value());
    }
    transcript_->paintContext().reactions = std::move(shown);
    transcript_->setEntries(transcript_->transcriptModel()->entries());
}

// Opens the address only if it is not empty, parses, passes chatLinkAllowed() and platform
// services exist. Whatever goes wrong, including a launcher that throws or answers false, ends in
// the same failure notice.
void CourseChatThread::openChatLink(const QString &address)
{
    // Strict mode makes a malformed address invalid. The tolerant default would repair it into an
    // address that differs from the one in the message.
    const QUrl url(address, QUrl::StrictMode);
    bool opened = false;
    if (!address.isEmpty() && url.isValid() && chatLinkAllowed(url) && hasPlatformServices()) {
        // The composer does not keep the keyboard while the browser or mail program opens.
        releaseChatTypingFocus();
        try {
            opened = platformServices().get<ServiceRole::urlLauncher>()->open(url);
        } catch (...) {
            opened = false;
        }
        if (isVisible()) {
            releaseChatTypingFocus(true);
        }
    }
    if (!opened) {
        note(chatLinkFailureText(), true);
    }
}

// Searches the loaded messages one by one and returns null when there is no state or no match. The
// pointer refers into state_, which the next conversation value replaces, so it must not be kept
// across a co_await.
const MurvexMessage *CourseChatThread::messageById(const QString &id) const
{
    if (!state_) {
        return nullptr;
    }
    for (const MurvexMessage &m : state_->messages) {
        if (m.id == id) {
            return &m;
        }
    }
    return nullptr;
}

void CourseChatThread::note(const QString &text, bool hideCurrent)
{
    SnackBarHost &host = SnackBarHost::of(*this);
    if (hideCurrent) {
        host.hideCurrent();
    }
    SnackBarContent content;
    content.message = text;
    host.show(content);
}

// Works out what the viewer may do with a message at this moment. An empty list means no menu: the
// message is not loaded, there is no state yet, or it is a draft awaiting approval, which has its
// own buttons on its card.
QList<ChatMenuEntry> CourseChatThread::messageMenu(const QString &messageId, int attachment) const
{
    const MurvexMessage *m = messageById(messageId);
    if (!m || !state_ || m->isPendingApproval()) {
        return {};
    }
    // A negative index stands for "no attachment". The upper bound covers an index taken from a
    // message that has since lost attachments.
    const bool photo = attachment >= 0 && attachment < m->attachments.size() && isChatImage(m->attachments.at(attachment));
    ChatBubbleActions offered;
    offered.reply = !m->isDeleted();
    // Editing depends on the server's time, so the answer holds for the moment the menu is built.
    // chooseMessageAction asks again when the entry is picked.
    offered.edit = canEditMessage(*m, state_->userId, ServerClock::now());
    offered.remove = canDeleteMessage(state_->group.isStaff, *m, state_->userId);
    offered.removeAttachment = offered.remove;
    offered.react = !m->isDeleted();
    return chatBubbleMenu(*m, offered, photo, !selected_.isEmpty());
}

// Names the offered actions by their labels, in the form runMessageAction accepts. Drafts get
// their two actions here because messageMenu returns nothing for them.
QStringList CourseChatThread::messageActions(const QString &messageId) const
{
    const MurvexMessage *m = messageById(messageId);
    if (m && m->isPendingApproval()) {
        // An assistant draft, which only staff receive.
        return {QStringLiteral("Send to group"), QStringLiteral("Discard")};
    }
    QStringList actions;
    for (const ChatMenuEntry &entry : messageMenu(messageId)) {
        if (!entry.label.isEmpty()) {
            // The delete entry is reported as plain "Delete" whatever its label says, and
            // runMessageAction maps that word back to the entry. Entries without a label are left
            // out, as they could not be named.
            actions << (entry.value == QLatin1String("delete") ? QStringLiteral("Delete") : entry.label);
        }
    }
    return actions;
}

// Runs an action by the name messageActions gave it. The name is matched against a menu built now,
// so an action that is no longer offered does nothing.
void CourseChatThread::runMessageAction(const QString &messageId, const QString &action)
{
    const MurvexMessage *found = messageById(messageId);
    if (!found || !state_) {
        return;
    }
    if (action == QLatin1String("Send to group")) {
        // approveDraft and discardDraft take their arguments by value, so they may go on after
        // this call although found points into state_.
        approveDraft(*found, found->content);
        return;
    }
    if (action == QLatin1String("Discard")) {
        discardDraft(messageId);
        return;
    }
    for (const ChatMenuEntry &entry : messageMenu(messageId)) {
        if (entry.label == action || (action == QLatin1String("Delete") && entry.value == QLatin1String("delete"))) {
            chooseMessageAction(messageId, entry.value, -1);
            return;
        }
    }
}

// Opens the menu next to the bubble, or next to the photo that was pressed. Returns null when
// there is nothing to offer or the message has no row.
ChatMessageMenu *CourseChatThread::openMessageMenu(const QString &messageId, int attachment)
{
    const QList<ChatMenuEntry> entries = messageMenu(messageId, attachment);
    const int row = transcript_->transcriptModel()->rowOfMessage(messageId);
    if (entries.isEmpty() || row < 0) {
        return nullptr;
    }
    const ChatEntry &entry = transcript_->transcriptModel()->entryAt(row);
    const QRect rowRect = transcript_->visualRect(transcript_->transcriptModel()->index(row, 0));
    QRectF box = transcript_->entryDelegate()->bubbleRect(entry, rowRect);
    // A photo with no rectangle of its own in this row leaves the bubble's box in place, so the
    // menu still has something to stand by.
    if (attachment >= 0) {
        const QRectF photo = transcript_->entryDelegate()->attachmentViewRect(entry, rowRect, attachment);
        if (!photo.isNull()) {
            box = photo;
        }
    }
    releaseTypingFocus();
    // A local message counts as the viewer's own without a comparison. Others are compared with
    // the viewer's id, which is missing until there is a state.
    const bool mine = entry.message.isLocal() || entry.message.isMine(state_ ? std::optional<QString>(state_->userId) : std::nullopt);
    QPointer<CourseChatThread> self(this);
    // The answer comes after this function has returned, when the caller's string may be gone. The
    // callback gets its own copy, and looks the message up again by id because rows can shift in
    // the meantime.
    const QString id = messageId;
    return ChatMessageMenu::open(transcript_->viewport(), box, mine, entries,
                                 [self, id, attachment](const std::optional<QString> &value) {
                                     if (!self) {
                                         return;
                                     }
                                     // Released a second time, so that focus which the closing
                                     // menu gives back to the field does not stay there.
                                     self->releaseTypingFocus();
                                     if (value) {
                                         self->chooseMessageAction(id, *value, attachment);
                                     }
                                 });
}

void CourseChatThread::releaseTypingFocus()
{
    releaseChatTypingFocus();
}

// Acts on the value of a menu entry, not on its label. Reactions are recognised first; a value
// that matches no branch does nothing.
void CourseChatThread::chooseMessageAction(const QString &messageId, const QString &value, int attachment)
{
    const MurvexMessage *found = messageById(messageId);
    if (!found || !state_) {
        return;
    }
    // Copied because the branches call into other objects, and a new conversation value would
    // leave found pointing at a replaced message.
    const MurvexMessage m = *found;
    if (const std::optional<QString> emoji = chatReactionOfChoice(value)) {
        toggleReaction(messageId, *emoji);
    } else if (value == QLatin1String("reply")) {
        composer_->beginReply(m);
    } else if (value == QLatin1String("edit")) {
        // The window is checked again with the server's time at the moment of the choice.
        if (canEditMessage(m, state_->userId, ServerClock::now())) {
            composer_->beginEdit(m);
        } else {
            note(QStringLiteral("The edit window has closed."), false);
        }
    } else if (value == QLatin1String("select")) {
        toggleSelection(messageId);
    } else if (value == QLatin1String("copy")) {
        QGuiApplication::clipboard()->setText(renderChatMentions(visibleChatText(m)));
    } else if (value == QLatin1String("delete")) {
        confirmDelete(messageId);
    } else if (value == QLatin1String("delete-photo") && attachment >= 0 && attachment < m.attachments.size()) {
        // The index dates from the opening of the menu, so the branch checks it against the
        // message as it is now before using it.
        confirmRemoveAttachment(messageId, m.attachments.at(attachment));
    }
}

// Hides or removes one attachment after asking for the scope. The attachment is held by value and
// named by its storage key, so changes to the message's list while the dialog is open cannot shift
// the target to its neighbour.
QCoro::Task<> CourseChatThread::confirmRemoveAttachment(QString messageId, MurvexAttachment attachment)
{
    const std::shared_ptr<bool> alive = alive_;
    const MurvexMessage *found = messageById(messageId);
    if (!state_ || !found) {
        co_return;
    }
    const MurvexMessage message = *found;
    const bool everyone = chatDeleteForEveryoneAllowed(state_->group.isStaff, &message, state_->userId, ServerClock::now());
    const QString title = isChatImage(attachment) ? QStringLiteral("Delete this photo") : QStringLiteral("Delete this file");
    const std::optional<ChatDeleteScope> scope = co_await askDeleteScope(title, everyone);
    if (!*alive || !scope) {
        co_return;
    }
    auto &controller = state::notifierOf(container_, courseChatControllerProvider(groupId_));
    try {
        const std::optional<QString> key = attachment.storageKey;
        if (*scope == ChatDeleteScope::me) {
            co_await controller.hideForMe(messageId, key);
        } else {
            co_await controller.removeAttachment(messageId, attachment.storageKey);
        }
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        if (*alive) {
            // As for a whole message: the page's own words after "everyone", the error after "me".
            if (*scope == ChatDeleteScope::everyone) {
                note(QStringLiteral("Couldn\u2019t delete this message for everyone."), true);
            } else {
                ErrorPresenter::showSnackBar(this, error);
            }
        }
    }
}

// Asks for whom to delete; no answer means the question was dismissed, and callers then change
// nothing. deleteDialog_, when set, answers in place of the real dialog.
QCoro::Task<std::optional<ChatDeleteScope>> CourseChatThread::askDeleteScope(QString title, bool everyone)
{
    if (deleteDialog_) {
        auto asked = deleteDialog_(title, everyone);
        const std::optional<ChatDeleteScope> answer = co_await std::move(asked);
        co_return answer;
    }
    // The chat's one delete dialog (it releases the typing focus before and after).
    co_return co_await showChatDeleteDialog(this, everyone, std::move(title));
}

QCoro::Task<> CourseChatThread::confirmDelete(QString messageId)
{
    const std::shared_ptr<bool> alive = alive_;
    if (!state_) {
        co_return;
    }
    // Looked up and copied before the dialog, since the list can be replaced while it is open. If
    // the message is not loaded, the rule below is given a null pointer.
    const std::optional<MurvexMessage> message =
        messageById(messageId) ? std::optional<MurvexMessage>(*messageById(messageId)) : std::nullopt;
    const bool everyone =
        chatDeleteForEveryoneAllowed(state_->group.isStaff, message ? &*message : nullptr, state_->userId, ServerClock::now());
    const QString title = QStringLiteral("Delete message");
    const std::optional<ChatDeleteScope> scope = co_await askDeleteScope(title, everyone);
    if (!*alive || !scope) {
        co_return;
    }
    auto &controller = state::notifierOf(container_, courseChatControllerProvider(groupId_));
    // Comes before the scope is used: a local message is discarded in the same way for both
    // answers.
    if (message && message->isLocal()) {
        co_await controller.discardLocal(messageId);
        co_return;
    }
    if (*scope == ChatDeleteScope::me) {
        try {
            co_await controller.hideForMe(messageId);
        } catch (...) {
            const std::exception_ptr error = std::current_exception();
            if (*alive) {
                ErrorPresenter::showSnackBar(this, error);
            }
        }
        co_return;
    }
    try {
        co_await controller.deleteMessage(messageId);
    } catch (...) {
        if (*alive) {
            note(QStringLiteral("Couldn\u2019t delete this message for everyone."), true);
        }
    }
}

// The card knows the draft by its id only. If the draft has left the loaded messages by the time
// the button is pressed, nothing is sent.
QCoro::Task<> CourseChatThread::approveDraftById(QString draftId, QString text)
{
    const MurvexMessage *shown = messageById(draftId);
    if (shown) {
        const MurvexMessage draft = *shown;
        co_await approveDraft(draft, std::move(text));
    }
}

QCoro::Task<> CourseChatThread::approveDraft(MurvexMessage draft, QString text)
{
    const std::shared_ptr<bool> alive = alive_;
    // Trimming serves the test alone: text made of blanks is refused, while other text goes out
    // with its spaces as typed.
    if (!state_ || text.trimmed().isEmpty()) {
        co_return;
    }
    const QString conversationId = state_->group.conversationId;
    if (conversationId.isEmpty()) {
        // Without the group's conversation the draft cannot go; nothing is sent or shown.
        co_return;
    }
    auto &controller = state::notifierOf(container_, courseChatControllerProvider(groupId_));
    try {
        co_await controller.approve(text, conversationId, draft.id);
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        if (*alive) {
            ErrorPresenter::showSnackBar(this, error);
        }
    }
}

QCoro::Task<> CourseChatThread::discardDraft(QString draftId)
{
    const std::shared_ptr<bool> alive = alive_;
    bool confirmed = false;
    // A callback set from outside replaces the dialog. In both cases anything but a clear yes
    // leaves the draft alone.
    if (confirmDiscard_) {
        confirmed = co_await confirmDiscard_();
    } else {
        const QString title = QStringLiteral("Discard draft?");
        const QString message = QStringLiteral("This draft will be removed from the chat.");
        const QString confirm = QStringLiteral("Discard");
        const QString cancel = QStringLiteral("Keep");
        confirmed = co_await showAppConfirmDialog(this, title, message, confirm, cancel, true);
    }
    if (!*alive || !confirmed) {
        co_return;
    }
    auto &controller = state::notifierOf(container_, courseChatControllerProvider(groupId_));
    try {
        co_await controller.discard(draftId);
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        if (*alive) {
            ErrorPresenter::showSnackBar(this, error);
        }
    }
}

bool CourseChatThread::showsUnavailable() const
{
    return body_->currentWidget() == unavailable_;
}

// Takes a controller value in a fixed order: choose the page, store the state, pass its facts to
// header, painter and composer, publish the conversation, rebuild the rows, then ask the scroll
// model whether to follow the end. The rows come before the scrolling, because offsets are
// measured against them.
void CourseChatThread::onConversation(const state::AsyncValue<CourseChatState> *previous,
                                      const state::AsyncValue<CourseChatState> &next)
{
    const CourseChatState *value = next.valueOrNull();
    // The type of the stored exception tells whether the chat is unavailable to this viewer, and
    // rethrowing is how that type is reached. Other errors fall through to the view below, which
    // offers the retry. An error that still carries a value is treated as a value.
    if (!value && next.hasError()) {
        try {
            std::rethrow_exception(next.error());
        } catch (const CourseChatUnavailable &) {
            body_->setCurrentWidget(unavailable_);
            return;
        } catch (...) {
        }
    }
    body_->setCurrentWidget(conversationView_);
    static_cast<AsyncValueView<CourseChatState> *>(conversationView_)->setValue(next);
    // While loading, or after an error without a value, state_ keeps what it held before.
    if (!value) {
        return;
    }
    const CourseChatState *before = previous ? previous->valueOrNull() : nullptr;
    // Must be asked before the assignment on the next line, which would make it false every time.
    const bool firstValue = !state_.has_value();
    state_ = *value;

    header_->setTitle(readableChatTitle(value->group.name, courseTitle_));
    std::optional<QString> connection;
    if (!value->live) {
        connection = value->reconnecting ? QStringLiteral("Connecting…") : QStringLiteral("Offline");
    }
    header_->setSubtitle(typing_, connection);
    transcript_->paintContext().viewerId = value->userId;
    composer_->setViewer(value->userId, value->group.isStaff);

    if (!value->group.conversationId.isEmpty()) {
        publishOpenConversation(value->group.conversationId);
    }
    // Walks back from the end past local messages to the newest one from the service. With c1, c2
    // and then a local message, newestServerId_ becomes c2; the destructor saves it when no
    // visible message was recorded as read.
    for (qsizetype i = value->messages.size() - 1; i >= 0; --i) {
        const MurvexMessage &m = value->messages.at(i);
        if (!m.isLocal()) {
            if (!m.id.isEmpty()) {
                newestServerId_ = m.id;
            }
            break;
        }
    }
    // Read once, before noteVisibleRead can write a newer position to the same store. The unread
    // line thus marks where the previous visit ended.
    if (!openedReadLoaded_) {
        // Set before the attempt, so a store that fails is not asked again with every new value.
        openedReadLoaded_ = true;
        try {
            const std::optional<QString> stored = localStore_->readLastRead(value->userId, groupId_);
            if (stored && !stored->isEmpty()) {
                openedReadCursor_ = stored;
            }
        } catch (...) {
        }
    }
    // Compares the addresses of the first and last messages, not their contents. If length and
    // both ends match, the list counts as unchanged and the scroll model is not told of it. The
    // rows are rebuilt regardless, so a change in the middle still shows.
    const bool sameList = before && !firstValue && before->messages.size() == value->messages.size()
                          && before->messages.size() > 0 && &before->messages.at(0) == &value->messages.at(0)
                          && &before->messages.last() == &value->messages.last();
    rebuildTranscript();
    if (value->messages.isEmpty() || sameList) {
        refreshOverlays();
        return;
    }
    const ChatScrollModel::MessagesOutcome outcome = scroll_.onMessages(before ? &before->messages : nullptr, value->messages);
    if (outcome.stick) {
        // The first list goes straight to its end; later ones may glide there.
        stickToEnd(!firstValue);
    }
    refreshOverlays();
    QPointer<CourseChatThread> self(this);
    // Waits a turn so that the list can lay out its new rows. Read now, the visible ids, the
    // extent and the day label could still describe the old ones.
    QTimer::singleShot(0, this, [self] {
        if (self) {
            self->fillViewport();
            self->noteVisibleRead();
            self->updateStickyDay();
        }
    });
}

void CourseChatThread::rebuildTranscript()
{
    if (!state_) {
        return;
    }
    // Hidden messages are removed before the rows are built, so they leave no trace such as a day
    // heading with nothing beneath it. They are missing from the quote look-up below for the same
    // reason.
    const QList<MurvexMessage> messages = applyChatHides(state_->messages.toList(), groupId_, state_->hiddenForMe);
    const QList<ChatEntry> rows = buildChatEntries(messages, QDateTime::currentDateTime());
    // The quotes' thumbnails: the first photo of each quoted message that is loaded.
    QHash<QString, const MurvexMessage *> loaded;
    for (const MurvexMessage &m : messages) {
        // These pointers refer into messages, which is const and lives to the end of the function,
        // so they stay valid as long as the hash is used.
        loaded.insert(m.id, &m);
    }
    QHash<QString, MurvexAttachment> replyPhotos;
    for (const MurvexMessage &m : messages) {
        if (!m.replyTo || m.replyTo->id.isEmpty()) {
            continue;
        }
        const MurvexMessage *quoted = loaded.value(m.replyTo->id);
        if (const std::optional<MurvexAttachment> photo = quoted ? firstChatImage(*quoted) : std::nullopt) {
            // Keyed by the message that quotes, not by the quoted one: if r1 answers photo message
            // p1, the entry is r1 with the first photo of p1.
            replyPhotos.insert(m.id, *photo);
        }
    }
    transcript_->paintContext().replyPhotos = replyPhotos;
    auto *pageStack = static_cast<QStackedWidget *>(transcript_->parentWidget());
    if (rows.isEmpty()) {
        pageStack->setCurrentWidget(emptyTranscript_);
        // The list is emptied as well, so that look-ups by row do not find old messages behind the
        // empty view.
        transcript_->setEntries({});
        return;
    }
    pageStack->setCurrentWidget(transcript_);
    // Uses the cursor read when the page opened. readCursor_ moves on while the user reads and
    // would drag the unread line along with it.
    transcript_->setEntries(chatEntriesWithUnread(rows, openedReadCursor_, state_->userId));
}

void CourseChatThread::stickToEnd(bool animate)
{
    // After the frame: the newest end again, gliding 200 ms unless it is the first list or the
    // list is within 2 px of it.
    QPointer<CourseChatThread> self(this);
    const auto stick = [self, animate] {
        // Asked when the lambda runs, not when it is scheduled: a reader who has scrolled up in
        // the meantime is left where they are.
        if (!self || !self->scroll_.nearBottom()) {
            return;
        }
        // Offset 0 is the newest end. With animate set, an offset of 120 glides to 0, an offset of
        // 1.5 is set to 0 at once, and 0 needs nothing.
        if (animate && self->transcript_->offset() >= 2) {
            self->transcript_->animateToOffset(0, 200);
        } else if (self->transcript_->offset() > 0) {
            self->transcript_->setOffset(0);
        }
    };
    // Without animation the list is placed at once, so that it does not first appear elsewhere.
    // The timer repeats the step after the layout, which can change the offset.
    if (!animate) {
        stick();
    }
    QTimer::singleShot(0, this, stick);
}

// Asks for older messages while the list is too short to be scrolled, since without scrolling
// onScroll would not ask for them. loadEarlier calls back here when it ends, so the two repeat
// while the list stays short and a nextCursor remains.
void CourseChatThread::fillViewport()
{
    if (!loadingEarlier_ && transcript_->isVisible() && ChatScrollModel::shouldFillViewport(transcript_->maxExtent())
        && state_ && state_->nextCursor) {
        loadEarlier();
    }
}

void CourseChatThread::onScroll(double offset, double maxExtent)
{
    wakeStickyDay();
    const ChatScrollModel::ScrollOutcome outcome = scroll_.onScroll(offset, maxExtent);
    if (outcome.changed) {
        refreshOverlays();
    }
    updateStickyDay();
    noteVisibleRead();
    // The model's wish alone is not enough. A nextCursor must show that there is something older,
    // and the first data and a viewport with height must be there, so offsets reported while the
    // page is still being laid out do not start a load.
    if (outcome.loadEarlier && state_ && state_->nextCursor && scroll_.sawFirstData() && transcript_->isVisible()
        && transcript_->viewport()->height() > 0) {
        loadEarlier();
    }
}

// loadingEarlier_ lets one request run at a time and keeps the pill on show. It is set before the
// first suspension, so scroll events during the wait return at the top.
QCoro::Task<> CourseChatThread::loadEarlier()
{
    if (loadingEarlier_) {
        co_return;
    }
    const std::shared_ptr<bool> alive = alive_;
    loadingEarlier_ = true;
    refreshOverlays();
    auto &controller = state::notifierOf(container_, courseChatControllerProvider(groupId_));
    try {
        co_await controller.loadMore();
    } catch (...) {
    }
    if (!*alive) {
        co_return;
    }
    // Also reached after a failed load, which is passed over without a notice. With the flag
    // cleared, a later scroll can try again.
    loadingEarlier_ = false;
    refreshOverlays();
    QPointer<CourseChatThread> self(this);
    // The older messages come in through onConversation. The check waits a turn so that it
    // measures the list with them laid out.
    QTimer::singleShot(0, this, [self] {
        if (self) {
            self->fillViewport();
        }
    });
}

// Records how far the viewer has read and saves it at once, not just when the page closes. A
// hidden transcript counts nothing as read.
void CourseChatThread::noteVisibleRead()
{
    if (!state_ || !transcript_->isVisible()) {
        return;
    }
    const QStringList visible = transcript_->visibleMessageIds();
    if (visible.isEmpty()) {
        return;
    }
    const QString candidate = visible.last();
    // Day headings and the unread line are rows without a message, so only message rows go into
    // the order the rule compares against.
    QStringList ordered;
    for (const ChatEntry &e : transcript_->transcriptModel()->entries()) {
        if (e.isMessage()) {
            ordered << e.message.id;
        }
    }
    // Both the member and the store change only when the rule accepts the candidate as further on
    // than the present cursor.
    if (readCursorMovesForward(candidate, readCursor_, ordered)) {
        readCursor_ = candidate;
        try {
            localStore_->saveLastRead(state_->userId, groupId_, candidate);
        } catch (...) {
        }
    }
}

void CourseChatThread::wakeStickyDay()
{
    // The day over the transcript shows while it moves and a moment after: at rest it would lie
    // over the bubbles and their times.
    if (!clock_) {
        // Without a clock nothing could put the chip to sleep again, so it is not woken.
        return;
    }
    stickyDayAwake_ = true;
    QPointer<CourseChatThread> self(this);
    // The handle is kept in a member, where the next wake puts a new one in its place. The
    // callback redraws the overlays itself, because no scroll event need follow once the list is
    // at rest.
    stickyDayTimer_ = clock_->schedule(kStickyDayLinger, [self] {
        if (self) {
            self->stickyDayAwake_ = false;
            self->refreshOverlays();
        }
    });
}

void CourseChatThread::updateStickyDay()
{
    stickyDay_ = transcript_->stickyDayLabel();
    // Also while the label stays: a day chip of the list may have come up to its place.
    refreshOverlays();
}

// The model is told before the list moves, so refreshOverlays goes by the model's new state and
// does not have to wait for the 250 ms glide to end.
void CourseChatThread::jumpToLatest()
{
    scroll_.jumpToLatest();
    transcript_->animateToOffset(0, 250);
    refreshOverlays();
}

// This and the three queries below measure visibility against the transcript, so they answer
// correctly for a page whose window is not shown.
QString CourseChatThread::jumpChipText() const
{
    return jumpChip_->isVisibleTo(transcript_) ? jumpChip_->text() : QString();
}

bool CourseChatThread::latestButtonShown() const
{
    return latestButton_->isVisibleTo(transcript_);
}

bool CourseChatThread::earlierPillShown() const
{
    return earlierPill_->isVisibleTo(transcript_);
}

bool CourseChatThread::stickyDayShown() const
{
    return dayChip_->isVisibleTo(transcript_);
}

// Works out visibility, size and place of the four overlays from the present state, without
// building on earlier results. Repeated calls therefore give the same picture, and callers can ask
// for it after any change.
void CourseChatThread::refreshOverlays()
{
    const int width = transcript_->width();
    const int inset = int(chatTranscriptInset(width));
    const bool loading = loadingEarlier_ || (state_ && state_->loadingMore);
    earlierPill_->setVisible(loading);
    earlierPill_->resize(earlierPill_->sizeHint());
    // The pill and the day chip share this place at the top, which is why the chip is hidden below
    // while older messages load.
    earlierPill_->move((width - earlierPill_->width()) / 2, 10);
    dayChip_->setLabel(stickyDay_.value_or(QString()));
    dayChip_->move((width - dayChip_->width()) / 2, 10);
    // A day chip of the list that reaches the sticky chip's place takes over from it.
    bool covered = false;
    for (const QRectF &chip : transcript_->visibleDayChipRects()) {
        // The sticky chip's box is taken 2 px taller at the top and bottom, so it gives way just
        // before the two touch. At y 10 and a height of 24 it counts as covered by a chip that
        // reaches into the range from 8 to 36.
        if (chip.intersects(QRectF(dayChip_->geometry()).adjusted(0, -2, 0, 2))) {
            covered = true;
        }
    }
    // Besides not being covered, the chip needs a label, an idle loader and a recent movement:
    // wakeStickyDay sets stickyDayAwake_ and its timer clears it.
    dayChip_->setVisible(!loading && stickyDay_.has_value() && !covered && stickyDayAwake_);
    const bool away = !scroll_.nearBottom();
    latestButton_->setVisible(away);
    // A worked case for the position below: with width 400, inset 12 and a button 44 px wide, x is
    // 400 - 12 - 44 + 2 = 346. The circle starts 2 px further in, at 348, and ends at 388, exactly
    // the inset away from the edge.
    latestButton_->resize(latestButton_->sizeHint());
    // The button's shadow room (2 px each side, 3 below) lies outside its 40 px circle.
    latestButton_->move(width - inset - latestButton_->width() + 2, transcript_->height() - 10 - latestButton_->height() + 3);
    const int count = scroll_.newMessageCount();
    jumpChip_->setVisible(away && count > 0);
    jumpChip_->setText(ChatScrollModel::newMessagesLabel(count));
    jumpChip_->resize(jumpChip_->sizeHint());
    // Placed from the button's position, so the button has to be moved first. With the button at y
    // 500 and a chip 33 px high, y is 500 + 1 - 8 - 33 + 3 = 463.
    jumpChip_->move(width - inset - jumpChip_->width(), latestButton_->y() + 1 - 8 - jumpChip_->height() + 3);
    // Raising lifts the overlays above the list's viewport, which would otherwise be able to cover
    // them. The one raised last lies on top where they overlap.
    earlierPill_->raise();
    dayChip_->raise();
    jumpChip_->raise();
    latestButton_->raise();
}

// No layout manages the overlays, so a new size means placing them again.
void CourseChatThread::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    refreshOverlays();
}

// Makes the open conversation known to the rest of the app. The id is remembered so that repeated
// values do not publish it again, and so that releaseOpenConversation can withdraw exactly this
// one.
void CourseChatThread::publishOpenConversation(const QString &conversationId)
{
    if (conversationId.isEmpty() || publishedConversation_ == conversationId) {
        return;
    }
    publishedConversation_ = conversationId;
    state::Container *container = &container_;
    QPointer<CourseChatThread> self(this);
    // The work is tied to this thread, unlike the withdrawal: a page that is gone by the next turn
    // must not publish itself any more.
    later(this, [self, container, conversationId] {
        if (self) {
            state::setState(*container, openCourseChatConversationProvider, std::optional<QString>(conversationId));
        }
    });
}

// Carries out a send or an edit for the composer. Failures are shown here and not passed on, so
// the task the composer received ends normally either way.
QCoro::Task<> CourseChatThread::submit(ComposerSubmission submission)
{
    const std::shared_ptr<bool> alive = alive_;
    // The user's own send or edit keeps the list at its newest end and never counts as new.
    jumpToLatest();
    auto &controller = state::notifierOf(container_, courseChatControllerProvider(groupId_));
    // An edit passes on just the text and the id of the message. Attachments and a reply in the
    // submission play no part in it, so the function ends in this branch.
    if (submission.editingId) {
        try {
            co_await controller.edit(submission.text, *submission.editingId);
        } catch (...) {
            const std::exception_ptr error = std::current_exception();
            if (*alive) {
                ErrorPresenter::showSnackBar(this, error);
            }
        }
        co_return;
    }
    std::optional<QString> replyId;
    if (submission.reply) {
        replyId = submission.reply->id;
    }
    try {
        co_await controller.send(submission.attachments, submission.text, replyId);
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        if (*alive) {
            ErrorPresenter::showSnackBar(this, error);
        }
    }
}

// Asks for permission and registers the token, started once from the constructor. A missing
// provider value, a refusal, an empty token or an exception ends it silently, as the chat works
// without pushes.
QCoro::Task<> CourseChatThread::requestPushPermission()
{
    const std::shared_ptr<bool> alive = alive_;
    const CourseChatPermissionRequest request = container_.read(courseChatNotificationPermissionProvider);
    const std::shared_ptr<CourseChatPushRegistrar> registrar = container_.read(courseChatPushRegistrarProvider);
    if (!request || !registrar) {
        co_return;
    }
    std::optional<QString> token;
    try {
        auto asked = request();
        token = co_await std::move(asked);
    } catch (...) {
        co_return;
    }
    if (!*alive || !token || token->isEmpty()) {
        co_return;
    }
    // A token registers for pushes; the page stays as it is whatever the service answers.
    try {
        const QString platform = QStringLiteral("ANDROID");
        const QString value = *token;
        co_await registrar->registerToken(platform, value);
    } catch (...) {
    }
}

QCoro::Task<> CourseChatThread::toggleMute()
{
    const std::shared_ptr<bool> alive = alive_;
    // The wish is the opposite of what the header shows. The header is not changed here; its icon
    // follows through the binding to chatMutesProvider.
    const bool muted = !header_->muted();
    const QString groupId = groupId_;
    try {
        co_await state::notifierOf(container_, chatMutesProvider).setMuted(groupId, muted);
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        if (*alive) {
            ErrorPresenter::showSnackBar(this, error);
        }
    }
}

QCoro::Task<> CourseChatThread::openSearch()
{
    const std::shared_ptr<bool> alive = alive_;
    auto repository = container_.read(murvexRepositoryProvider);
    const QString groupId = groupId_;
    // The repository and the id are captured by value, so searches started from the dialog do not
    // reach into the thread.
    ChatSearchPanel::Search search = [repository, groupId](QString query) {
        return repository->searchMessages(groupId, std::move(query));
    };
    const std::optional<QString> chosen = co_await showChatSearchDialog(this, std::move(search));
    if (!*alive || !chosen || chosen->isEmpty()) {
        co_return;
    }
    // A hit can be much older than the loaded messages, so the jump has to be able to load it and
    // cannot simply scroll.
    co_await jumpToMessage(*chosen);
}

// Brings a message into view, loading the stretch around it when it has no row yet. A failure of
// that load is not reported, since scrollToMessage then tries to reach the message page by page.
QCoro::Task<> CourseChatThread::jumpToMessage(QString messageId)
{
    const std::shared_ptr<bool> alive = alive_;
    if (transcript_->transcriptModel()->rowOfMessage(messageId) < 0) {
        auto &controller = state::notifierOf(container_, courseChatControllerProvider(groupId_));
        try {
            co_await controller.loadAround(messageId);
        } catch (...) {
        }
        if (!*alive) {
            co_return;
        }
    }
    co_await scrollToMessage(messageId);
}

// Looks for the row and loads one more page of older messages on each pass without it. The limit
// of 30 passes keeps a message that does not turn up from pulling in the whole history.
QCoro::Task<> CourseChatThread::scrollToMessage(QString messageId)
{
    const std::shared_ptr<bool> alive = alive_;
    for (int attempt = 0; attempt < 30; ++attempt) {
        if (!*alive) {
            co_return;
        }
        const int row = transcript_->transcriptModel()->rowOfMessage(messageId);
        if (row >= 0) {
            transcript_->scrollToRow(row, 0.3, 250);
            transcript_->paintContext().highlightedId = messageId;
            transcript_->viewport()->update();
            QPointer<CourseChatThread> self(this);
            // Clears the highlight after 1.6 s, but only if it still belongs to this message. A
            // jump to another message within that time has set its own id, which must stay.
            QTimer::singleShot(1600, this, [self, messageId] {
                if (self && self->transcript_->paintContext().highlightedId == messageId) {
                    self->transcript_->paintContext().highlightedId.reset();
                    self->transcript_->viewport()->update();
                }
            });
            co_return;
        }
        // There are no older pages left, so further passes could not find the message.
        if (!state_ || !state_->nextCursor) {
            co_return;
        }
        if (state_->messages.lastIndexOfId(messageId) < 0) {
            auto &controller = state::notifierOf(container_, courseChatControllerProvider(groupId_));
            co_await controller.loadMore();
            continue;
        }
        // The message is loaded and yet has no row, as happens when the viewer has hidden it.
        // Loading more would not change that.
        co_return;
    }
}

// ---------------------------------------------------------------------------------------------
// CourseChatScreen

namespace {

} // namespace

CourseChatScreen::CourseChatScreen(state::Container &container, QString courseId, QWidget *parent)
    : QWidget(parent), container_(container), courseId_(std::move(courseId))
{
    setObjectName(QStringLiteral("course-chat-screen"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, chatCanvasOf(appColorScheme()));
    setPalette(pal);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    stack_ = new QStackedWidget(this);
    layout->addWidget(stack_);

    state::bind(this, container_, admin_courses::isAdminViewerProvider, [this](bool admin) {
        // The role can be delivered again without having changed. Building anew would then throw
        // away the open thread with its scroll position and selection. built_ is tested too,
        // because admin_ means nothing before the first build.
        if (built_ && admin == admin_) {
            return;
        }
        build(admin);
    });

    // The course on screen, published in a later turn; its delivered notifications are cleared,
    // and cleared again each time the app comes back to the foreground.
    QPointer<CourseChatScreen> self(this);
    state::Container *c = &container_;
    const QString id = courseId_;
    later(this, [self, c, id] {
        if (!self) {
            return;
        }
        state::setState(*c, openCourseChatCourseIdProvider, std::optional<QString>(id));
        self->clearDeliveredNotifications();
    });
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState appState) {
        if (appState == Qt::ApplicationActive) {
            clearDeliveredNotifications();
        }
    });
}

// Asks the device to remove this course's delivered notifications. Nothing waits for the answer
// and a failure is ignored, because the page works without it.
void CourseChatScreen::clearDeliveredNotifications()
{
    if (!hasPlatformServices()) {
        return;
    }
    auto notifications = std::make_shared<DeviceNotifications>();
    // The lambda captures nothing and receives its values as parameters. Parameters are stored in
    // the coroutine's frame, while captures would vanish with the temporary lambda at the first
    // suspension. The shared pointer keeps the notifications object alive until the call ends,
    // even if the screen goes first.
    [](std::shared_ptr<DeviceNotifications> n, QString course) -> QCoro::Task<> {
        try {
            co_await n->clearCourse(std::move(course));
        } catch (...) {
        }
    }(notifications, courseId_);
}

CourseChatScreen::~CourseChatScreen()
{
    state::Container *c = &container_;
    const QString id = courseId_;
    // Uses the container's life object, since the screen is gone by the next turn. The comparison
    // protects a successor: when course B's page has already published itself, closing course A's
    // page leaves B's id in place.
    later(containerLife(container_), [c, id] {
        if (c->exists(openCourseChatCourseIdProvider) && c->read(openCourseChatCourseIdProvider) == id) {
            state::setState(*c, openCourseChatCourseIdProvider, std::optional<QString>());
        }
    });
}

// Returns null while the course is being looked up and when its chat is hidden.
CourseChatThread *CourseChatScreen::thread() const
{
    return findChild<CourseChatThread *>();
}

// Without a thread there is no panel or selection to close first, so the page may go at once.
bool CourseChatScreen::willPop()
{
    CourseChatThread *shown = thread();
    return !shown || shown->allowBack();
}

void CourseChatScreen::leaveChat()
{
    const std::shared_ptr<Router> router = container_.read(routerProvider);
    if (!router) {
        return;
    }
    // The page below, or home when the chat is the only page (opened from a notification, or
    // the page remembered across a sign-in).
    if (router->canPop()) {
        router->pop();
    } else {
        router->go(routes::home);
    }
}

// Starts over with a fresh look-up page for the given role. Administrators and other viewers read
// the course through different providers with different types, hence the two branches; both end in
// showBody with the same three facts.
void CourseChatScreen::build(bool admin)
{
    built_ = true;
    admin_ = admin;
    // The page being replaced can be a look-up page or a finished body. It is removed from the
    // stack now but deleted in a later turn, as its own code may still be running.
    if (variant_) {
        stack_->removeWidget(variant_);
        variant_->deleteLater();
    }
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    auto *loadingHeader = new ChatHeader(page);
    loadingHeader->setTitle(QStringLiteral("Chat"));
    connect(loadingHeader, &ChatHeader::backRequested, this, &CourseChatScreen::leaveChat);

    // Stays empty: when the course arrives, showBody replaces the whole page and puts nothing into
    // this holder.
    auto *holder = new QWidget;
    auto *holderLayout = new QVBoxLayout(holder);
    holderLayout->setContentsMargins(0, 0, 0, 0);
    const QString courseId = courseId_;
    column->insertWidget(0, loadingHeader);
    // The page is the current look-up before the course read binds: a course that is already
    // read arrives at once, during the binding.
    variant_ = page;
    lookupPage_ = page;
    stack_->addWidget(page);
    stack_->setCurrentWidget(page);

    if (!admin) {
        auto *view = new AsyncValueView<catalog::Course>(holder, [this](const catalog::Course &course) {
            showBody(course.title, course.murvexGroupId, course.status == catalog::CourseStatus::archived);
        });
        view->setLoadingView(createChatSkeleton());
        view->setRetryEnabled(true);
        // Invalidating the provider makes it read the course again. The binding below then brings
        // the new result into this same view.
        connect(view, &AsyncValueViewBase::retryRequested, this,
                [this, courseId] { container_.invalidate(catalog::courseDetailProvider(courseId)); });
        column->addWidget(view);
        view->bindTo(container_, catalog::courseDetailProvider(courseId));
    } else {
        using AdminCourse = admin_courses::AdminCourse;
        auto *view = new AsyncValueView<AdminCourse>(holder, [this](const AdminCourse &course) {
            showBody(course.title, course.murvexGroupId, course.status == admin_courses::CourseStatus::archived);
        });
        view->setLoadingView(createChatSkeleton());
        view->setRetryEnabled(true);
        connect(view, &AsyncValueViewBase::retryRequested, this,
                [this, courseId] { container_.invalidate(admin_courses::adminCourseByIdProvider(courseId)); });
        column->addWidget(view);
        view->bindTo(container_, admin_courses::adminCourseByIdProvider(courseId));
    }
}

void CourseChatScreen::showBody(const QString &title, const std::optional<QString> &groupId, bool archived)
{
    auto *page = variant_.data();
    // Only the look-up's first data builds the body; later values of the course change nothing.
    if (!page || page != lookupPage_) {
        return;
    }
    // The body replaces the look-up's page: a thread when the chat is open, else "Chat is hidden".
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (isCourseChatOpen(archived, groupId)) {
        // The id is dereferenced without a further test, so isCourseChatOpen() must answer true
        // only when a group id is present.
        auto *thread = new CourseChatThread(container_, *groupId, title, body);
        connect(thread, &CourseChatThread::leaveRequested, this, &CourseChatScreen::leaveChat);
        column->addWidget(thread);
    } else {
        auto *header = new ChatHeader(body);
        header->setTitle(title);
        connect(header, &ChatHeader::backRequested, this, &CourseChatScreen::leaveChat);
        column->addWidget(header);
        column->addWidget(new EmptyStateView(QStringLiteral("Chat is hidden"),
                                             QStringLiteral("This course has no chat, or it is archived."), body),
                          1);
    }
    // The body becomes current before the old page is taken out, so the stack does not pass
    // through another page. The page is deleted later because this function is called from the
    // view inside it.
    stack_->addWidget(body);
    stack_->setCurrentWidget(body);
    stack_->removeWidget(page);
    page->deleteLater();
    // From here variant_ differs from lookupPage_, which is what makes later calls return at the
    // top.
    variant_ = body;
}

} // namespace vardek::murvex
