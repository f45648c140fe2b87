#include "features/murvex/presentation/chat/course_chat_composer.h"

#include "features/murvex/presentation/chat/chat_emoji_panel.h"

#include "core/async/clock_provider.h"
#include "core/errors/error_presenter.h"
#include "core/widgets/buttons/app_button.h"
#include "features/murvex/application/course_chat_providers.h"
#include "features/murvex/domain/chat_composer_rules.h"
#include "features/murvex/domain/chat_message_texts.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QTextBlock>
#include <QToolButton>
#include <QVBoxLayout>

namespace vardek::murvex {

namespace {

constexpr int kCounterFrom = kChatMessageMaxLength - 200;

} // namespace

// ---------------------------------------------------------------------------------------------
// CourseChatMessageField

CourseChatMessageField::CourseChatMessageField(QWidget *parent) : QPlainTextEdit(parent)
{
    setObjectName(QStringLiteral("composer-field"));
    setPlaceholderText(QStringLiteral("Message"));
    setTabChangesFocus(true);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    connect(this, &QPlainTextEdit::textChanged, this, &CourseChatMessageField::enforceLimit);
    connect(document(), &QTextDocument::contentsChanged, this, [this] { updateGeometry(); });
}

QSize CourseChatMessageField::sizeHint() const
{
    // One to six visible lines.
    const int lineHeight = fontMetrics().lineSpacing();
    int lines = 0;
    for (QTextBlock b = document()->begin(); b.isValid(); b = b.next()) {
        lines += b.layout() ? std::max(1, b.layout()->lineCount()) : 1;
    }
    lines = std::clamp(lines, 1, 6);
    const int frame = int(document()->documentMargin() * 2) + frameWidth() * 2;
    return QSize(QPlainTextEdit::sizeHint().width(), lines * lineHeight + frame);
}

void CourseChatMessageField::keyPressEvent(QKeyEvent *event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && !(event->modifiers() & Qt::ShiftModifier)) {
        const bool accepted = onAcceptMention && onAcceptMention();
        if (!accepted && onSend) {
            onSend();
        }
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Escape && onDismissMention && onDismissMention()) {
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void CourseChatMessageField::enforceLimit()
{
    const QString text = toPlainText();
    if (text.size() <= kChatMessageMaxLength) {
        return;
    }
    // A paste past the limit keeps its first 4000 characters (never half a surrogate pair).
    int cut = kChatMessageMaxLength;
    if (text.at(cut - 1).isHighSurrogate()) {
        --cut;
    }
    QTextCursor cursor(document());
    cursor.setPosition(cut);
    cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
}

// ---------------------------------------------------------------------------------------------
// CourseChatComposer

CourseChatComposer::CourseChatComposer(state::Container &container, QString groupId, Submit submit, QWidget *parent)
    : QWidget(parent), container_(container), groupId_(std::move(groupId)), submit_(std::move(submit))
{
    setObjectName(QStringLiteral("composer-shell"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 2, 12, 14);
    column->setSpacing(4);

    mentionMenu_ = new QListWidget(this);
    mentionMenu_->setObjectName(QStringLiteral("mention-menu"));
    mentionMenu_->setMaximumHeight(180);
    mentionMenu_->hide();
    connect(mentionMenu_, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        const QString userId = item->data(Qt::UserRole).toString();
        if (userId.isEmpty()) {
            insertMention(true, std::nullopt);
            return;
        }
        insertMention(false, ChatMember{userId, item->data(Qt::UserRole + 1).toString(), false});
    });
    column->addWidget(mentionMenu_);

    strip_ = new QWidget(this);
    auto *stripRow = new QHBoxLayout(strip_);
    stripRow->setContentsMargins(8, 4, 4, 4);
    auto *stripText = new QVBoxLayout;
    stripTitle_ = new QLabel(strip_);
    stripCaption_ = new QLabel(strip_);
    stripCaption_->setTextFormat(Qt::PlainText);
    stripTitle_->setTextFormat(Qt::PlainText);
    stripText->addWidget(stripTitle_);
    stripText->addWidget(stripCaption_);
    stripRow->addLayout(stripText, 1);
    auto *cancel = new QToolButton(strip_);
    cancel->setText(QStringLiteral("✕"));
    cancel->setToolTip(QStringLiteral("Cancel"));
    connect(cancel, &QToolButton::clicked, this, [this] {
        if (editingId_) {
            cancelEdit();
        } else {
            cancelReply();
        }
    });
    stripRow->addWidget(cancel);
    strip_->hide();
    column->addWidget(strip_);

    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    field_ = new CourseChatMessageField(this);
    field_->onSend = [this] { send(); };
    field_->onAcceptMention = [this] { return acceptMention(); };
    field_->onDismissMention = [this] { return dismissMention(); };
    row->addWidget(field_, 1);
    emojiButton_ = new QToolButton(this);
    emojiButton_->setObjectName(QStringLiteral("composer-emoji"));
    emojiButton_->setText(QStringLiteral("😊"));
    emojiButton_->setToolTip(QStringLiteral("Emoji"));
    emojiButton_->setAutoRaise(true);
    connect(emojiButton_, &QToolButton::clicked, this, [this] { toggleEmoji(); });
    row->addWidget(emojiButton_, 0, Qt::AlignBottom);
    emojiAnchor_ = new ChatEmojiAnchor(
        emojiButton_, [this](const QString &emoji) { insertEmoji(emoji); },
        [this] {
            if (isVisible()) {
                collapseEmoji();
            }
        });
    sendButton_ = new AppButton(QStringLiteral("Send"), AppButtonVariant::primary, [this] { send(); }, this);
    sendButton_->setObjectName(QStringLiteral("composer-send"));
    row->addWidget(sendButton_, 0, Qt::AlignBottom);
    column->addLayout(row);

    counter_ = new QLabel(this);
    counter_->setAlignment(Qt::AlignRight);
    counter_->hide();
    column->addWidget(counter_);

    connect(field_, &QPlainTextEdit::textChanged, this, &CourseChatComposer::onChanged);
    connect(field_, &QPlainTextEdit::cursorPositionChanged, this, [this] {
        if (!programmatic_ && !applyingDraft_) {
            syncMentionQuery();
        }
    });
}

CourseChatComposer::~CourseChatComposer()
{
    *alive_ = false;
}

void CourseChatComposer::setViewer(std::optional<QString> viewerId, bool everyoneAllowed)
{
    const bool first = !viewerId_ && viewerId;
    viewerId_ = std::move(viewerId);
    everyoneAllowed_ = everyoneAllowed;
    if (first) {
        loadDraft();
    }
}

void CourseChatComposer::loadDraft()
{
    const std::optional<QString> draft = container_.read(chatLocalStoreProvider)->readDraft(viewerId_, groupId_);
    if (!draft || draft->isEmpty() || !field_->toPlainText().isEmpty()) {
        return;
    }
    const DecodedChatMentions decoded = decodeChatMentions(*draft);
    marks_ = decoded.marks;
    applyingDraft_ = true;
    setFieldText(decoded.text);
    applyingDraft_ = false;
}

void CourseChatComposer::setFieldText(const QString &text)
{
    field_->setPlainText(text);
    QTextCursor cursor = field_->textCursor();
    cursor.movePosition(QTextCursor::End);
    field_->setTextCursor(cursor);
}

void CourseChatComposer::onChanged()
{
    refreshCounter();
    if (!applyingDraft_ && !programmatic_) {
        syncMentionQuery();
    }
    if (applyingDraft_ || editingId_) {
        return;
    }
    const QString text = field_->toPlainText();
    container_.read(chatLocalStoreProvider)->saveDraft(viewerId_, groupId_, encodeChatMentions(text, marks_));
    const QDateTime now = container_.read(clockProvider)->nowUtc();
    if (typingSignalDue(text, lastTyping_, now)) {
        lastTyping_ = now;
        auto repository = container_.read(murvexRepositoryProvider);
        [](std::shared_ptr<MurvexRepository> repo, QString group) -> QCoro::Task<> {
            try {
                co_await repo->signalTyping(std::move(group));
            } catch (...) {
            }
        }(repository, groupId_);
    }
}

void CourseChatComposer::refreshCounter()
{
    const int length = int(field_->toPlainText().size());
    counter_->setVisible(length >= kCounterFrom);
    counter_->setText(QStringLiteral("%1/%2").arg(length).arg(kChatMessageMaxLength));
}

void CourseChatComposer::syncMentionQuery()
{
    const QString text = field_->toPlainText();
    if (dismissedStart_ && (*dismissedStart_ >= text.size() || text.at(*dismissedStart_) != QLatin1Char('@'))) {
        dismissedStart_.reset();
    }
    const QTextCursor cursor = field_->textCursor();
    const int position = cursor.hasSelection() ? cursor.anchor() : cursor.position();
    std::optional<MentionQuery> next = activeMentionQuery(text, position);
    if (next && dismissedStart_ && next->index == *dismissedStart_) {
        next.reset();
    }
    if (next != query_) {
        query_ = next;
        if (query_) {
            ensureMembers();
        }
        refreshMentionMenu();
    }
}

void CourseChatComposer::ensureMembers()
{
    if (members_ || membersLoading_ || !query_ || requestedStart_ == query_->index) {
        return;
    }
    requestedStart_ = query_->index;
    membersLoading_ = true;
    loadMembers(query_->index);
}

QCoro::Task<> CourseChatComposer::loadMembers(int)
{
    const std::shared_ptr<bool> alive = alive_;
    auto api = container_.read(chatMembersApiProvider);
    try {
        QList<ChatMember> members = co_await api->list(groupId_);
        if (!*alive) {
            co_return;
        }
        members_ = std::move(members);
    } catch (...) {
        if (!*alive) {
            co_return;
        }
    }
    membersLoading_ = false;
    refreshMentionMenu();
}

void CourseChatComposer::refreshMentionMenu()
{
    mentionMenu_->clear();
    if (!query_) {
        mentionMenu_->hide();
        return;
    }
    const QList<MentionChoice> choices =
        mentionChoices(viewerId_.value_or(QString()), members_.value_or(QList<ChatMember>()), query_->query, everyoneAllowed_);
    if (choices.isEmpty()) {
        if (membersLoading_) {
            auto *item = new QListWidgetItem(QStringLiteral("Loading people…"), mentionMenu_);
            item->setFlags(Qt::NoItemFlags);
            mentionMenu_->show();
        } else {
            mentionMenu_->hide();
        }
        return;
    }
    for (const MentionChoice &choice : choices) {
        if (choice.everyone) {
            auto *item = new QListWidgetItem(QStringLiteral("@all\nNotify everyone"), mentionMenu_);
            item->setData(Qt::UserRole, QString());
        } else {
            auto *item = new QListWidgetItem(choice.member->name, mentionMenu_);
            item->setData(Qt::UserRole, choice.member->userId);
            item->setData(Qt::UserRole + 1, choice.member->name);
        }
    }
    mentionMenu_->show();
}

bool CourseChatComposer::acceptMention()
{
    if (!query_) {
        return false;
    }
    const QList<MentionChoice> choices =
        mentionChoices(viewerId_.value_or(QString()), members_.value_or(QList<ChatMember>()), query_->query, everyoneAllowed_);
    if (choices.isEmpty()) {
        return false;
    }
    insertMention(choices.first().everyone, choices.first().member);
    return true;
}

bool CourseChatComposer::dismissMention()
{
    if (!query_) {
        return false;
    }
    dismissedStart_ = query_->index;
    query_.reset();
    refreshMentionMenu();
    return true;
}

void CourseChatComposer::insertMention(bool everyone, const std::optional<ChatMember> &member)
{
    if (!query_) {
        return;
    }
    const QString name = everyone ? QStringLiteral("all") : mentionTokenName(member ? member->name : QString());
    if (name.isEmpty()) {
        return;
    }
    const QString inserted = QLatin1Char('@') + name + QLatin1Char(' ');
    const QString text = field_->toPlainText();
    const int start = query_->index;
    const int cursor = field_->textCursor().position();
    const int end = cursor >= start ? std::clamp(cursor, start, int(text.size())) : start;
    if (!everyone && member) {
        marks_.append(ChatMentionMark{name, member->userId});
    }
    dismissedStart_ = start;
    query_.reset();
    programmatic_ = true;
    QTextCursor edit(field_->document());
    edit.setPosition(start);
    edit.setPosition(end, QTextCursor::KeepAnchor);
    edit.insertText(inserted);
    field_->setTextCursor(edit);
    programmatic_ = false;
    refreshMentionMenu();
    onChanged();
}

void CourseChatComposer::beginReply(const MurvexMessage &message)
{
    if (editingId_) {
        cancelEdit();
    }
    reply_ = message;
    refreshStrip();
    field_->setFocus();
}

void CourseChatComposer::beginEdit(const MurvexMessage &message)
{
    reply_.reset();
    if (!editingId_) {
        textBeforeEdit_ = field_->toPlainText();
        marksBeforeEdit_ = marks_;
    }
    editingId_ = message.id;
    const DecodedChatMentions decoded = decodeChatMentions(message.content);
    editCaption_ = visibleChatText(message);
    marks_ = decoded.marks;
    query_.reset();
    refreshMentionMenu();
    programmatic_ = true;
    setFieldText(decoded.text);
    programmatic_ = false;
    refreshStrip();
    field_->setFocus();
}

void CourseChatComposer::cancelEdit()
{
    marks_ = marksBeforeEdit_.value_or(QList<ChatMentionMark>());
    const QString before = textBeforeEdit_.value_or(QString());
    editingId_.reset();
    textBeforeEdit_.reset();
    marksBeforeEdit_.reset();
    editCaption_.clear();
    query_.reset();
    refreshMentionMenu();
    refreshStrip();
    programmatic_ = true;
    setFieldText(before);
    programmatic_ = false;
    onChanged();
}

void CourseChatComposer::cancelReply()
{
    reply_.reset();
    refreshStrip();
}

void CourseChatComposer::refreshStrip()
{
    if (editingId_) {
        stripTitle_->setText(QStringLiteral("Editing"));
        stripCaption_->setText(editCaption_);
    } else if (reply_) {
        stripTitle_->setText(reply_->isTutor() ? QStringLiteral("Tutor") : reply_->senderName.value_or(QString()));
        stripCaption_->setText(replyCaption(*reply_));
    }
    stripCaption_->setVisible(!stripCaption_->text().isEmpty());
    strip_->setVisible(editingId_ || reply_);
}

void CourseChatComposer::send()
{
    if (sending_) {
        return;
    }
    const ComposerSendCheck check = checkComposerSend(field_->toPlainText(), marks_, false, {});
    if (check.outcome == ComposerSendCheck::Outcome::nothing) {
        collapseEmoji();
        return;
    }
    if (check.outcome == ComposerSendCheck::Outcome::send && layout_.collapseEmoji()) {
        syncEmoji();
        emitLayout();
    }
    if (check.outcome != ComposerSendCheck::Outcome::send) {
        emit notice(check.notice());
        return;
    }
    runSend();
}

QCoro::Task<> CourseChatComposer::runSend()
{
    const std::shared_ptr<bool> alive = alive_;
    const ComposerSendCheck check = checkComposerSend(field_->toPlainText(), marks_, false, {});
    ComposerSubmission submission;
    submission.text = check.encoded;
    submission.editingId = editingId_;
    submission.reply = reply_;
    const QString rememberedText = field_->toPlainText().trimmed();
    const QList<ChatMentionMark> rememberedMarks = marks_;
    const std::optional<QString> textBeforeEdit = textBeforeEdit_;
    const std::optional<QList<ChatMentionMark>> marksBeforeEdit = marksBeforeEdit_;
    const bool wasEdit = editingId_.has_value();

    sending_ = true;
    marks_.clear();
    field_->clear();
    reply_.reset();
    editingId_.reset();
    textBeforeEdit_.reset();
    marksBeforeEdit_.reset();
    query_.reset();
    editCaption_.clear();
    refreshMentionMenu();
    refreshStrip();
    if (wasEdit && textBeforeEdit && !textBeforeEdit->isEmpty()) {
        // After an edit is handed over, the text written before the edit returns to the field.
        marks_ = marksBeforeEdit.value_or(QList<ChatMentionMark>());
        setFieldText(*textBeforeEdit);
    }
    try {
        co_await submit_(std::move(submission));
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        if (!*alive) {
            co_return;
        }
        if (wasEdit) {
            marks_ = rememberedMarks;
            setFieldText(rememberedText);
            editingId_ = submission.editingId;
            editCaption_ = rememberedText;
            textBeforeEdit_ = textBeforeEdit;
            marksBeforeEdit_ = marksBeforeEdit;
            refreshStrip();
        }
        ErrorPresenter::showSnackBar(this, error);
    }
    if (*alive) {
        sending_ = false;
    }
}

} // namespace vardek::murvex

namespace vardek::murvex {

ChatWindowMetrics CourseChatComposer::windowMetrics() const
{
    const QWidget *top = window();
    return ChatWindowMetrics{double(top->width()), double(top->height()), 0, false};
}

void CourseChatComposer::emitLayout()
{
    if (const auto report = layout_.emitLayout(windowMetrics())) {
        emit layoutReported(report->first, report->second);
    }
}

void CourseChatComposer::syncEmoji()
{
    emojiButton_->setText(layout_.emojiOpen() ? QStringLiteral("⌨") : QStringLiteral("😊"));
    emojiButton_->setToolTip(layout_.emojiOpen() ? QStringLiteral("Keyboard") : QStringLiteral("Emoji"));
    emojiAnchor_->setOpen(layout_.emojiOpen(), recentEmoji_);
}

void CourseChatComposer::toggleEmoji()
{
    if (layout_.setEmojiOpen(!layout_.emojiOpen())) {
        if (layout_.emojiOpen() && recentEmoji_.isEmpty()) {
            recentEmoji_ = container_.read(chatLocalStoreProvider)->readRecentEmoji();
        }
        syncEmoji();
        emitLayout();
    }
}

void CourseChatComposer::collapseEmoji()
{
    if (layout_.collapseEmoji()) {
        syncEmoji();
        emitLayout();
    }
}

void CourseChatComposer::insertEmoji(const QString &emoji)
{
    // Replaces the selection like typed text: the draft, the mention query and the typing signal
    // follow from the field's change.
    QTextCursor cursor = field_->textCursor();
    cursor.insertText(emoji);
    field_->setTextCursor(cursor);
    recentEmoji_ = chatRecentEmojiAfterPick(recentEmoji_, emoji);
    container_.read(chatLocalStoreProvider)->saveRecentEmoji(recentEmoji_);
    if (auto *panel = emojiAnchor_->panel()) {
        panel->setRecent(recentEmoji_);
    }
    QPointer<CourseChatComposer> self(this);
    QMetaObject::invokeMethod(
        this,
        [self] {
            if (self && self->isVisible() && !chatEmojiUsesInlinePanel(ChatPlatform::linuxDesktop)) {
                self->field_->setFocus();
            }
        },
        Qt::QueuedConnection);
}

} // namespace vardek::murvex
