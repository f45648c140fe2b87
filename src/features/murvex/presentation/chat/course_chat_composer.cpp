/*
 * Builds the message composer of a group chat: a growing text field with a mention menu, a reply
 * or edit strip, pending uploads, emoji, and one slot that sends or records. A change of the text
 * or the cursor runs through onComposerChanged, which updates the counter, the mention query and
 * the saved draft. Text leaves through send and runSend, voice notes through the voice flow's
 * hooks, and both end in submit_. The flags applyingDraft_ and programmatic_ mark the composer's
 * own replacements of the text, and sending_ holds back a second send. Coroutines that use the
 * composer check after a wait that it still exists.
 */
#include "features/murvex/presentation/chat/course_chat_composer.h"

#include "features/murvex/presentation/chat/chat_chrome.h"
#include "features/murvex/presentation/chat/chat_emoji_font.h"
#include "features/murvex/presentation/chat/media/chat_media_library.h"

#include "features/murvex/presentation/chat/chat_emoji_panel.h"
#include "features/murvex/presentation/chat/chat_typing_focus.h"
#include "features/murvex/presentation/chat/pending_attachment_strip.h"

#include "core/async/clock_provider.h"
#include "core/errors/error_presenter.h"
#include "core/system/platform_services.h"
#include "core/theme/app_colors.h"
#include "core/widgets/buttons/app_button.h"
#include "core/widgets/menus/menu_popup.h"
#include "features/murvex/application/chat_composer_providers.h"
#include "features/murvex/application/chat_upload_queue.h"
#include "features/murvex/application/chat_voice_note_flow.h"
#include "features/murvex/application/course_chat_providers.h"
#include "features/murvex/domain/chat_composer_rules.h"
#include "features/murvex/domain/chat_media_rules.h"
#include "features/murvex/domain/chat_message_texts.h"
#include "features/murvex/domain/chat_text_spans.h"
#include "features/murvex/domain/course_chat_timeline.h"
#include "features/murvex/domain/chat_upload_rules.h"
#include "platform/file_picker.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QSyntaxHighlighter>
#include <QTextBlock>
#include <QToolButton>
#include <QVBoxLayout>

namespace vardek::murvex {

namespace {

// Keeps the order of the attachments. The send check takes these keys of the finished uploads
// together with the text and its mention marks.
QStringList attachmentKeys(const QList<MurvexAttachment> &attachments)
{
    QStringList keys;
    for (const MurvexAttachment &attachment : attachments) {
        keys.append(attachment.storageKey);
    }
    return keys;
}

// refreshCounter shows the counter from this length on: with a limit of 4000 it appears at 3800
// characters.
constexpr int kCounterFrom = kChatMessageMaxLength - 200;

// The inserted content the field takes, in the order it looks for it.
const char *const kPastedImageTypes[] = {"image/png", "image/gif", "image/jpeg", "image/webp"};

} // namespace

// ---------------------------------------------------------------------------------------------
// CourseChatMessageField

namespace {

// Draws the emoji typed or picked into the field with the colour emoji font (the text's own font
// has monochrome drawings of many of them), the rest in the field's font.
class FieldEmojiHighlighter : public QSyntaxHighlighter {
public:
    using QSyntaxHighlighter::QSyntaxHighlighter;

protected:
    // Runs for one paragraph at a time. The position is the sum of the sizes of the runs before,
    // so it relies on the runs covering the text in order and without gaps. Sizes are UTF-16
    // units: in "Hi 😀" the emoji run starts at 3 and is 2 long. The format is laid over the text
    // and does not alter it, so drafts and sent messages do not carry it.
    void highlightBlock(const QString &text) override
    {
        QList<ChatTextRun> runs;
        addTextSpans(runs, text);
        qsizetype at = 0;
        for (const ChatTextRun &run : runs) {
            if (run.kind == ChatTextRun::Kind::emoji) {
                // The font families are looked up at the first emoji and kept for later blocks, so
                // a field without emoji does not pay for the lookup.
                if (emoji_.fontFamilies().isNull()) {
                    emoji_.setFontFamilies(chatEmojiFont(QFont(), 15).families());
                }
                setFormat(int(at), int(run.text.size()), emoji_);
            }
            at += run.text.size();
        }
    }

private:
    QTextCharFormat emoji_;
};

} // namespace

CourseChatMessageField::CourseChatMessageField(QWidget *parent) : QPlainTextEdit(parent)
{
    // The document becomes the highlighter's parent and deletes it, so no pointer to it is kept.
    new FieldEmojiHighlighter(document());
    setObjectName(QStringLiteral("composer-field"));
    setPlaceholderText(QStringLiteral("Message"));
    setFrameShape(QFrame::NoFrame);
    setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; border: none; padding: 14px 10px 14px 14px;"
                                 " font-size: 15px; color: #111B21; }"));
    // The space around the text comes from the style's padding; a document margin would add to it,
    // and sizeHint would count it too.
    document()->setDocumentMargin(0);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Tab moves on to the next control instead of writing a tab character into the message.
    setTabChangesFocus(true);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Connected here, ahead of the composer's own textChanged handlers. Qt calls direct
    // connections in the order they were made, so those handlers read the text after it has been
    // cut to the limit.
    connect(this, &QPlainTextEdit::textChanged, this, &CourseChatMessageField::enforceLimit);
    // The vertical size policy is Fixed, so the height follows sizeHint. The layout has to be told
    // to ask for it again whenever lines are added or removed.
    connect(document(), &QTextDocument::contentsChanged, this, [this] { updateGeometry(); });
}

// Adds up the wrapped lines of the paragraphs, not just the paragraphs. Two paragraphs that wrap
// into 3 and 1 lines give 4 line heights plus the frame; nine lines are clamped to 6 and the
// scroll bar may appear. It is const but sets the scroll bar policy as a side effect, so the
// policy changes whenever a layout asks for the size.
QSize CourseChatMessageField::sizeHint() const
{
    // One to six visible lines.
    const int lineHeight = fontMetrics().lineSpacing();
    int lines = 0;
    for (QTextBlock b = document()->begin(); b.isValid(); b = b.next()) {
        // A block that has not been laid out yet reports no lines, so it counts as one.
        lines += b.layout() ? std::max(1, b.layout()->lineCount()) : 1;
    }
    // Up to six lines the field grows; beyond them it scrolls.
    const_cast<CourseChatMessageField *>(this)->setVerticalScrollBarPolicy(lines > 6 ? Qt::ScrollBarAsNeeded
                                                                                  : Qt::ScrollBarAlwaysOff);
    lines = std::clamp(lines, 1, 6);
    // The style's 14 px above and below the lines are its frame.
    const int frame = int(document()->documentMargin() * 2) + frameWidth() * 2;
    return QSize(QPlainTextEdit::sizeHint().width(), lines * lineHeight + frame);
}

QSize CourseChatMessageField::minimumSizeHint() const
{
    // The smallest height equals the wanted one, so a tight layout cannot squeeze lines out of
    // view; only the width may shrink, down to 80 px.
    return QSize(80, sizeHint().height());
}

// Enter without Shift is offered to the mention menu first and sends if the menu does not take it.
// Shift+Enter and the repeats of a held Enter fall through to the base class, which breaks the
// line.
void CourseChatMessageField::keyPressEvent(QKeyEvent *event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Only a key going down sends: a held Enter's repeats are the field's own (line breaks).
    if (enter && !(event->modifiers() & Qt::ShiftModifier) && !event->isAutoRepeat()) {
        // Both callbacks are optional and return whether they used the key. With a mention taken,
        // this Enter sends nothing and a second one is needed to send.
        const bool accepted = onAcceptMention && onAcceptMention();
        if (!accepted) {
            emit sendRequested();
        }
        event->accept();
        return;
    }
    // Escape is swallowed just when it closed a mention query. Otherwise it goes the normal way
    // through the base class.
    if (event->key() == Qt::Key_Escape && onDismissMention && onDismissMention()) {
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void CourseChatMessageField::mousePressEvent(QMouseEvent *event)
{
    // The mouse's back and forward buttons belong to the page (its back request).
    if (event->button() == Qt::BackButton || event->button() == Qt::ForwardButton) {
        // An ignored event travels on to the parent widget; the base class could keep it in the
        // field.
        event->ignore();
        return;
    }
    QPlainTextEdit::mousePressEvent(event);
}

// The plain text base class does not take images by itself, so the image types are admitted here.
// Anything else is left to the base class to decide.
bool CourseChatMessageField::canInsertFromMimeData(const QMimeData *source) const
{
    for (const char *type : kPastedImageTypes) {
        if (source->hasFormat(QLatin1String(type))) {
            return true;
        }
    }
    return QPlainTextEdit::canInsertFromMimeData(source);
}

// An image wins over text. If the clipboard offers both image/png and text/plain, the PNG bytes
// are emitted and no text goes into the field. With several image types the first in
// kPastedImageTypes is taken, so PNG comes before JPEG.
void CourseChatMessageField::insertFromMimeData(const QMimeData *source)
{
    for (const char *type : kPastedImageTypes) {
        const QString mimeType = QLatin1String(type);
        if (source->hasFormat(mimeType)) {
            const QByteArray bytes = source->data(mimeType);
            if (!bytes.isEmpty()) {
                emit imagePasted(bytes, mimeType);
            }
            return;
        }
    }
    QPlainTextEdit::insertFromMimeData(source);
}

// Lets a caller that already holds mime data use the same image-first handling as a paste into the
// field. Data the field cannot take is ignored.
void CourseChatMessageField::pasteContent(const QMimeData *source)
{
    if (canInsertFromMimeData(source)) {
        insertFromMimeData(source);
    }
}

// Runs after each change of the text, including the one it makes itself: removing the surplus
// emits textChanged again, and that inner run finds the text within the limit and returns. Lengths
// are UTF-16 units, so an emoji outside the basic plane counts as 2. If the unit at index 3999 is
// the first half of such a pair, the cut moves from 4000 to 3999.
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
    // Removing the surplus with a cursor leaves the rest of the document alone. Setting the whole
    // text anew would drop the undo history and move the user's cursor to the start.
    QTextCursor cursor(document());
    cursor.setPosition(cut);
    cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
}

// ---------------------------------------------------------------------------------------------
// The composer's panel, its quote strip and its send slot

void ComposerPanel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half pixel puts the 1 px border on whole pixels, so it stays sharp. The further pixel at
    // the bottom leaves room for the shadow.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -1.5);
    const ChatPanelDecoration look = chatComposerPanel(appColorScheme());
    p.setPen(Qt::NoPen);
    p.setBrush(look.shadow);
    p.drawRoundedRect(box.translated(look.shadowOffset), look.radius, look.radius);
    p.setPen(QPen(look.border, 1));
    p.setBrush(look.fill);
    p.drawRoundedRect(box, look.radius, look.radius);
}

void QuoteStrip::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The insets of 6, 4, 2 and 2 px appear again as the first terms of the strip's layout margins
    // in the composer's constructor; change both together.
    const QRectF box = QRectF(rect()).adjusted(6, 4, -2, -2);
    QPainterPath path;
    path.addRoundedRect(box, 12, 12);
    p.fillPath(path, AppColorMath::withOpacity(AppColors::accent, 0.08));
    // The clip gives the square 3 px bar the rounded corners of the box on its left side.
    p.setClipPath(path);
    p.fillRect(QRectF(box.left(), box.top(), 3, box.height()), AppColors::accent);
}

ComposerSendButton::ComposerSendButton(QWidget *parent) : QAbstractButton(parent)
{
    setFixedSize(48, 48);
    setCursor(Qt::PointingHandCursor);
    // The button can be reached with Tab, but a click does not take the focus, so the user can go
    // on typing in the field after sending.
    setFocusPolicy(Qt::TabFocus);
}

// The button's text is not drawn. It carries the label that refreshSendSlot sets, and the exact
// string "Voice note" selects the microphone; any other label gives the paper plane.
void ComposerSendButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF circle = QRectF(rect()).adjusted(2, 2, -2, -2);
    p.setPen(Qt::NoPen);
    p.setBrush(isEnabled() ? (isDown() ? AppColors::accentPressed : AppColors::accent) : AppColors::borderStrong);
    p.drawEllipse(circle);
    // A microphone for a voice note, else the paper plane.
    paintChatGlyph(p, text() == QLatin1String("Voice note") ? KitGlyph::mic : KitGlyph::send, circle, 22, AppColors::white);
    // The ring's 2 px pen runs 1 px inside the widget's edge, so it fills the outer 2 px that the
    // circle leaves free.
    if (hasFocus()) {
        p.setPen(QPen(AppColors::accentStrong, 2));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
    }
}

// ---------------------------------------------------------------------------------------------
// CourseChatComposer

CourseChatComposer::CourseChatComposer(state::Container &container, QString groupId, Submit submit, QWidget *parent)
    : QWidget(parent), container_(container), groupId_(std::move(groupId)), submit_(std::move(submit))
{
    setObjectName(QStringLiteral("composer-shell"));
    auto *column = new QVBoxLayout(this);
    column_ = column;
    // The sides follow the transcript's inset (resizeEvent).
    column->setContentsMargins(12, 2, 12, 14);
    column->setSpacing(4);

    mentionMenu_ = new CourseChatMentionMenu(this);
    mentionMenu_->hide();
    // The menu reports just a row number. The choices are computed again from the current query,
    // with the same call that filled the rows, so the number points to the same entry. The range
    // check covers a list that has become shorter since.
    connect(mentionMenu_, &CourseChatMentionMenu::chosen, this, [this](int row) {
        if (!query_) {
            return;
        }
        const QList<MentionChoice> choices =
            mentionChoices(viewerId_.value_or(QString()), members_.value_or(QList<ChatMember>()), query_->query, everyoneAllowed_);
        if (row >= 0 && row < choices.size()) {
            insertMention(choices.at(row).everyone, choices.at(row).member);
        }
    });
    column->addWidget(mentionMenu_);
    column->addSpacing(2);

    // The panel: the quote strip over the tools and the field, beside the send slot.
    auto *shellRow = new QHBoxLayout;
    shellRow->setSpacing(8);
    shellRow_ = shellRow;
    panel_ = new ComposerPanel(this);
    auto *panelColumn = new QVBoxLayout(panel_);
    panelColumn->setContentsMargins(2, 2, 2, 2);
    panelColumn->setSpacing(0);
    shellRow->addWidget(panel_, 1);

    strip_ = new QuoteStrip(panel_);
    auto *stripRow = new QHBoxLayout(strip_);
    // In each sum the first term is the inset of the box that QuoteStrip paints and the second the
    // padding inside it: 16 px on the left, 10 above, 4 on the right and 8 below.
    stripRow->setContentsMargins(6 + 10, 4 + 6, 2 + 2, 2 + 6);
    stripRow->setSpacing(0);
    stripIcon_ = new QLabel(strip_);
    stripIcon_->setObjectName(QStringLiteral("quote-strip-icon"));
    stripIcon_->setFixedSize(16, 16);
    stripRow->addWidget(stripIcon_, 0, Qt::AlignVCenter);
    stripRow->addSpacing(8);
    auto *stripText = new QVBoxLayout;
    stripTitle_ = new QLabel(strip_);
    stripCaption_ = new QLabel(strip_);
    stripCaption_->setTextFormat(Qt::PlainText);
    stripTitle_->setTextFormat(Qt::PlainText);
    stripTitle_->setStyleSheet(QStringLiteral("color: %1; font-weight: bold;").arg(AppColors::accent.name()));
    stripCaption_->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::textMuted.name()));
    stripText->addWidget(stripTitle_);
    stripText->addWidget(stripCaption_);
    stripRow->addLayout(stripText, 1);
    stripThumb_ = new QLabel(strip_);
    stripThumb_->setObjectName(QStringLiteral("quote-strip-thumb"));
    stripThumb_->setFixedSize(36, 36);
    stripThumb_->hide();
    stripRow->addSpacing(8);
    stripRow->addWidget(stripThumb_, 0, Qt::AlignVCenter);
    auto *cancel = new ChatIconButton(KitGlyph::close, QStringLiteral("Cancel"), strip_);
    cancel->setObjectName(QStringLiteral("quote-strip-cancel"));
    cancel->setFixedSize(32, 32);
    cancel->setGlyphSize(18);
    cancel->setGlyphColor(AppColors::textMuted);
    // One button serves both uses of the strip. beginReply ends an edit and beginEdit drops a
    // reply, so the edit is checked first and the reply is what remains.
    connect(cancel, &QAbstractButton::clicked, this, [this] {
        if (editingId_) {
            cancelEdit();
        } else {
            cancelReply();
        }
    });
    stripRow->addWidget(cancel);
    strip_->hide();
    panelColumn->addWidget(strip_);

    pendingStrip_ = new PendingAttachmentStrip(this);
    pendingStrip_->hide();
    connect(pendingStrip_, &PendingAttachmentStrip::removeRequested, this,
            [this](const MurvexAttachment &attachment) { removeUpload(attachment); });
    connect(pendingStrip_, &PendingAttachmentStrip::retryRequested, this,
            [this](const MurvexAttachment &attachment) { (void)uploads_->retry(attachment); });
    // Inserted at the top although it is created late, so the pending files stand above the
    // mention menu and the panel.
    column->insertWidget(0, pendingStrip_);

    auto *row = new QHBoxLayout;
    row->setSpacing(0);
    row->setContentsMargins(6, 0, 0, 0);
    // The tools stand in a 48 px high box beside the field's last line.
    attachButton_ = new ChatIconButton(KitGlyph::attachFile, QStringLiteral("Attach"), panel_);
    attachButton_->setObjectName(QStringLiteral("composer-attach"));
    attachButton_->setFixedSize(36, 36);
    attachButton_->setGlyphColor(AppColors::textMuted);
    connect(attachButton_, &QAbstractButton::clicked, this, [this] { openAttachMenu(); });
    row->addWidget(attachButton_, 0, Qt::AlignBottom);
    emojiButton_ = new ChatIconButton(KitGlyph::emojiEmotions, QStringLiteral("Emoji"), panel_);
    emojiButton_->setObjectName(QStringLiteral("composer-emoji"));
    emojiButton_->setFixedSize(36, 36);
    emojiButton_->setGlyphColor(AppColors::textMuted);
    // While a voice note is being recorded the field is hidden, so there is nothing to put an
    // emoji into.
    connect(emojiButton_, &QAbstractButton::clicked, this, [this] {
        if (!voice_->isRecording()) {
            toggleEmoji();
        }
    });
    row->addWidget(emojiButton_, 0, Qt::AlignBottom);
    field_ = new CourseChatMessageField(panel_);
    connect(field_, &CourseChatMessageField::sendRequested, this, [this] { send(); });
    // The field knows nothing of mentions. It asks through these two callbacks, whose return value
    // tells keyPressEvent whether the key has been used.
    field_->onAcceptMention = [this] { return acceptMention(); };
    field_->onDismissMention = [this] { return dismissMention(); };
    connect(field_, &CourseChatMessageField::imagePasted, this,
            [this](QByteArray bytes, QString mimeType) { pasteImage(std::move(bytes), std::move(mimeType)); });
    row->addWidget(field_, 1);
    recordingBar_ = new CourseChatRecordingBar(panel_);
    recordingBar_->setFixedHeight(48);
    recordingBar_->hide();
    // The field and the recording bar share this place in the row with the same stretch;
    // refreshRecording shows one and hides the other, so the panel keeps its width.
    row->addWidget(recordingBar_, 1);
    emojiAnchor_ = new ChatEmojiAnchor(
        emojiButton_, [this](const QString &emoji) { insertEmoji(emoji); },
        [this] {
            if (isVisible()) {
                collapseEmoji();
            }
        });
    sendButton_ = new ComposerSendButton(this);
    sendButton_->setObjectName(QStringLiteral("composer-send"));
    connect(sendButton_, &QAbstractButton::clicked, this, [this] { pressSendSlot(); });
    panelColumn->addLayout(row);
    shellRow->addWidget(sendButton_, 0, Qt::AlignBottom);
    column->addLayout(shellRow);

    Clock &clock = *container_.read(clockProvider);
    // Created before the voice flow, which is handed a reference to this queue.
    uploads_ = new ChatUploadQueue(container_.read(murvexRepositoryProvider), clock, groupId_, this);
    connect(uploads_, &ChatUploadQueue::changed, this, [this] { refreshUploads(); });
    connect(uploads_, &ChatUploadQueue::notice, this, &CourseChatComposer::notice);
    connect(uploads_, &ChatUploadQueue::failed, this,
            [this](std::exception_ptr error) { ErrorPresenter::showSnackBar(this, error); });
    // The voice flow works through these hooks instead of holding the composer's state. The group
    // and the reply target are therefore read when the flow asks for them, not when it is built.
    ChatVoiceNoteFlow::Hooks hooks;
    hooks.group = [this] { return conversationGroup(); };
    hooks.replyTarget = [this] { return reply_; };
    hooks.clearReply = [this] { cancelReply(); };
    // A voice note goes out through the same submit_ as text, with just attachments and a reply
    // filled in. The edit id is left unset, so the note is not submitted as an edit.
    hooks.submit = [this](QList<MurvexAttachment> attachments, std::optional<MurvexMessage> reply) {
        ComposerSubmission submission;
        submission.attachments = std::move(attachments);
        submission.reply = std::move(reply);
        return submit_(std::move(submission));
    };
    // A voice note that failed is handed to the chat controller of this group with its file path
    // and reply, so it does not depend on the composer to be kept.
    hooks.queueFailedVoice = [this](int duration, QString localId, QString path, std::optional<MurvexMessage> reply) {
        return state::notifierOf(container_, courseChatControllerProvider(groupId_))
            .queueFailedVoice(duration, std::move(localId), std::move(path), std::move(reply));
    };
    voice_ = new ChatVoiceNoteFlow(*container_.read(voiceRecorderServiceProvider), *uploads_,
                                   container_.read(chatLocalStoreProvider), clock, groupId_, std::move(hooks), this);
    connect(voice_, &ChatVoiceNoteFlow::recordingChanged, this, [this] { refreshRecording(); });
    connect(voice_, &ChatVoiceNoteFlow::secondsChanged, recordingBar_, &CourseChatRecordingBar::setSeconds);
    connect(voice_, &ChatVoiceNoteFlow::notice, this, &CourseChatComposer::notice);
    connect(voice_, &ChatVoiceNoteFlow::failed, this,
            [this](std::exception_ptr error) { ErrorPresenter::showSnackBar(this, error); });
    VoiceRecorderService *recorder = container_.read(voiceRecorderServiceProvider).get();
    // The recorder comes from a provider and may outlive this widget. Naming recordingBar_ as the
    // context object ends the connection when the bar is destroyed.
    connect(recorder, &VoiceRecorderService::levelsChanged, recordingBar_,
            [this, recorder] { recordingBar_->setLevels(recorder->voiceRecordingLevels()); });
    connect(recordingBar_, &CourseChatRecordingBar::cancelRequested, this, [this] { voice_->cancelVoice(); });

    counter_ = new QLabel(this);
    counter_->setAlignment(Qt::AlignRight);
    counter_->hide();
    column->addWidget(counter_);

    // These handlers use the counter, the upload queue and the voice flow, so they are connected
    // after all three have been created.
    connect(field_, &QPlainTextEdit::textChanged, this, &CourseChatComposer::onComposerChanged);
    connect(field_, &QPlainTextEdit::textChanged, this, &CourseChatComposer::refreshSendSlot);
    // A move of the cursor is a change too (the mention query, the draft, the typing signal).
    connect(field_, &QPlainTextEdit::cursorPositionChanged, this, &CourseChatComposer::onComposerChanged);
    // The slot names what it does from the start ("Voice note" for an empty field).
    refreshSendSlot();
}

void CourseChatComposer::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The composer lines up with the transcript's column above it.
    const int inset = int(chatTranscriptInset(width()));
    const QMargins margins = column_->contentsMargins();
    // Setting margins invalidates the layout, so they are set just when the inset has changed
    // instead of at each step of a resize.
    if (margins.left() != inset || margins.right() != inset) {
        column_->setContentsMargins(inset, margins.top(), inset, margins.bottom());
    }
}

// The flag is shared with the running coroutines through their own copy of the pointer. It stays
// readable after the composer is gone and tells them to stop before they touch a member.
CourseChatComposer::~CourseChatComposer()
{
    *alive_ = false;
    // A recording in progress is cancelled, not sent; the recorder is released.
    voice_->shutDown();
}

// Drafts are stored per viewer and group, so the draft can be loaded only once the viewer is
// known. The step from unknown to known must be noted before the id is overwritten. A change from
// one known viewer to another does not load a draft.
void CourseChatComposer::setViewer(std::optional<QString> viewerId, bool everyoneAllowed)
{
    const bool first = !viewerId_ && viewerId;
    viewerId_ = std::move(viewerId);
    everyoneAllowed_ = everyoneAllowed;
    if (first) {
        loadDraft();
    }
}

// A stored draft does not replace text that is already in the field. The draft holds mentions in
// their encoded form; decoding splits it into the visible text and the marks that tie names to
// users.
void CourseChatComposer::loadDraft()
{
    const std::optional<QString> draft = container_.read(chatLocalStoreProvider)->readDraft(viewerId_, groupId_);
    if (!draft || draft->isEmpty() || !field_->toPlainText().isEmpty()) {
        return;
    }
    const DecodedChatMentions decoded = decodeChatMentions(*draft);
    marks_ = decoded.marks;
    // With this flag set, onComposerChanged stops after the counter: restoring a draft opens no
    // mention menu, saves nothing and sends no typing signal.
    applyingDraft_ = true;
    setFieldText(decoded.text);
    applyingDraft_ = false;
}

// setPlainText leaves the cursor at the start, so it is moved to the end for the user to go on
// writing. Both steps emit signals, so onComposerChanged runs during this call with whatever flags
// the caller has set.
void CourseChatComposer::setFieldText(const QString &text)
{
    field_->setPlainText(text);
    QTextCursor cursor = field_->textCursor();
    cursor.movePosition(QTextCursor::End);
    field_->setTextCursor(cursor);
}

// Does its work in stages: the counter for each change, the mention query unless the composer
// replaced the text itself, then the draft and the typing signal. It also runs when just the
// cursor moves.
void CourseChatComposer::onComposerChanged()
{
    refreshCounter();
    if (!applyingDraft_ && !programmatic_) {
        syncMentionQuery();
    }
    // During an edit the field holds an existing message. Stopping here leaves the stored draft of
    // the unsent message as it is.
    if (applyingDraft_ || editingId_) {
        return;
    }
    const QString text = field_->toPlainText();
    // The marks are encoded into the saved text, so a restored draft still knows which user each
    // mention stands for.
    container_.read(chatLocalStoreProvider)->saveDraft(viewerId_, groupId_, encodeChatMentions(text, marks_));
    const QDateTime now = container_.read(clockProvider)->nowUtc();
    // The composer's own replacements of the text are no typing.
    if (!programmatic_ && typingSignalDue(text, lastTyping_, now)) {
        // The time is noted before the request is made, so a slow or failed signal is not repeated
        // with the next keystroke.
        lastTyping_ = now;
        auto repository = container_.read(murvexRepositoryProvider);
        // The lambda captures nothing and takes what it needs as parameters. A coroutine's frame
        // keeps its parameters, while the lambda object itself is gone at the end of this
        // statement. It does not touch the composer, so it needs no check that it still exists.
        // Errors are swallowed because a lost typing signal is no reason to disturb the user.
        [](std::shared_ptr<MurvexRepository> repo, QString group) -> QCoro::Task<> {
            try {
                co_await repo->signalTyping(std::move(group));
            } catch (...) {
            }
        }(repository, groupId_);
    }
}

// Counts the visible text, without the encoding of mentions. With a limit of 4000 the counter is
// hidden at 3799 and reads "3800/4000" one character later.
void CourseChatComposer::refreshCounter()
{
    const int length = int(field_->toPlainText().size());
    counter_->setVisible(length >= kCounterFrom);
    counter_->setText(QStringLiteral("%1/%2").arg(length).arg(kChatMessageMaxLength));
}

// Works out which mention, if any, is being typed at the cursor, and updates the menu when that
// differs from before. query_ is empty when no mention is open; its index is the position of the @
// sign.
void CourseChatComposer::syncMentionQuery()
{
    const QString text = field_->toPlainText();
    // A mention closed with Escape stays closed for its @ sign. In "Hi @an" Escape stores 3, and
    // typing on keeps giving a query at 3, which is dropped below. Once that @ is deleted the
    // position is forgotten, so a new @ in the same place opens the menu again.
    if (dismissedStart_ && (*dismissedStart_ >= text.size() || text.at(*dismissedStart_) != QLatin1Char('@'))) {
        dismissedStart_.reset();
    }
    const QTextCursor cursor = field_->textCursor();
    // With a selection the end where it began counts, not the one that moves, so extending a
    // selection does not change the query.
    const int position = cursor.hasSelection() ? cursor.anchor() : cursor.position();
    std::optional<MentionQuery> next = activeMentionQuery(text, position);
    if (next && dismissedStart_ && next->index == *dismissedStart_) {
        next.reset();
    }
    // Many cursor moves leave the query as it was. Comparing first spares the menu a rebuild,
    // which would also lose its hovered row.
    if (next != query_) {
        query_ = next;
        if (query_) {
            ensureMembers();
        }
        refreshMentionMenu();
    }
}

// Loads the members when the first mention is typed and keeps them from then on. requestedStart_
// allows one request for an @ position in a row: after a failure, more letters behind the same @
// do not ask again, while an @ at another position does.
void CourseChatComposer::ensureMembers()
{
    if (members_ || membersLoading_ || !query_ || requestedStart_ == query_->index) {
        return;
    }
    requestedStart_ = query_->index;
    membersLoading_ = true;
    loadMembers(query_->index);
}

// The local copy of the pointer keeps the flag valid even if the composer is destroyed while the
// request runs. A failure is not reported; members_ stays empty and the menu works with what it
// has.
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
    // Reached after success and failure alike. The flag has to be cleared before the refresh, or a
    // failed load with no choices would leave the menu showing its loading text.
    membersLoading_ = false;
    refreshMentionMenu();
}

// The menu has three states: hidden without a query, loading while there are no choices yet but a
// request is running, and otherwise the rows. A query that matches nothing hides the menu once
// loading is over.
void CourseChatComposer::refreshMentionMenu()
{
    if (!query_) {
        mentionMenu_->hide();
        return;
    }
    const QList<MentionChoice> choices =
        mentionChoices(viewerId_.value_or(QString()), members_.value_or(QList<ChatMember>()), query_->query, everyoneAllowed_);
    if (choices.isEmpty()) {
        if (membersLoading_) {
            mentionMenu_->setLoading();
            mentionMenu_->show();
        } else {
            mentionMenu_->setRows({});
            mentionMenu_->hide();
        }
        return;
    }
    // The rows keep the order of the choices, because the menu reports a choice by its row number.
    QList<CourseChatMentionMenu::Row> rows;
    for (const MentionChoice &choice : choices) {
        if (choice.everyone) {
            rows.append({QStringLiteral("@all"), QStringLiteral("Notify everyone")});
        } else {
            rows.append({choice.member->name, QString()});
        }
    }
    mentionMenu_->setRows(std::move(rows));
    mentionMenu_->show();
}

// Enter takes the first choice, whatever row the mouse is over. It returns false when there is no
// query or nothing matches, so that Enter sends the message instead.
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
    // Remembering the position keeps syncMentionQuery from opening the same mention again at the
    // next keystroke.
    dismissedStart_ = query_->index;
    query_.reset();
    refreshMentionMenu();
    return true;
}

// Replaces the typed part of the mention with the whole name and a space. In "Hi @an" with the
// cursor at 6 the query starts at 3; for the token name "Ana" the range 3 to 6 becomes "@Ana ",
// the text "Hi @Ana ", and the cursor stands behind the space.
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
    // If the cursor has moved in front of the @, the range is empty and the mention is inserted
    // there without removing text.
    const int end = cursor >= start ? std::clamp(cursor, start, int(text.size())) : start;
    // A mark ties the name to the user id, which the visible text does not show. "@all" stands for
    // no single user and gets none.
    if (!everyone && member) {
        marks_.append(ChatMentionMark{name, member->userId});
    }
    // The finished mention still begins with an @ at this position, so it is treated as dismissed;
    // otherwise the menu could open again right away.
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
    // The edit above ran with programmatic_ set. This call, with the flag cleared, reads the query
    // afresh and lets the mention count as typing.
    onComposerChanged();
}

// An edit is cancelled first, which puts the text written before it back into the field, so the
// reply is written with that text and not with the edited message's.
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
    // Saved just when no edit is running. If the user goes from editing one message straight to
    // another, the unsent text from before the first edit is kept, not the text of the first
    // message.
    if (!editingId_) {
        textBeforeEdit_ = field_->toPlainText();
        marksBeforeEdit_ = marks_;
    }
    // Set before the field is filled: onComposerChanged then sees an edit and does not save the
    // message's text as the draft.
    editingId_ = message.id;
    const DecodedChatMentions decoded = decodeChatMentions(message.content);
    editCaption_ = replyCaption(message, 80);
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
    // The marks are restored before the text. Filling the field saves the draft, and that save
    // encodes the text with marks_. The edit id is cleared before that too, or the restored text
    // would not be saved.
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
    onComposerChanged();
}

void CourseChatComposer::cancelReply()
{
    reply_.reset();
    refreshStrip();
}

// Brings the strip in line with the edit and reply state, so it is called after each change of
// either. An edit takes precedence. The title of a reply is "Tutor", else the sender's name, else
// "Message" if the name is missing or empty.
void CourseChatComposer::refreshStrip()
{
    KitGlyph icon = KitGlyph::reply;
    if (editingId_) {
        stripTitle_->setText(QStringLiteral("Editing"));
        stripCaption_->setText(editCaption_);
        icon = KitGlyph::edit;
    } else if (reply_) {
        const QString sender = reply_->senderName.value_or(QString());
        stripTitle_->setText(reply_->isTutor() ? QStringLiteral("Tutor") : sender.isEmpty() ? QStringLiteral("Message") : sender);
        stripCaption_->setText(replyCaption(*reply_, 80));
        icon = chatCaptionGlyph(replyCaptionIcon(stripCaption_->text())).value_or(KitGlyph::reply);
    }
    stripIcon_->setPixmap(chatGlyph(icon, 16, AppColors::accent, devicePixelRatioF()));
    // A pixmap does not tell which glyph it was drawn from, so the choice is recorded as a
    // property.
    stripIcon_->setProperty("glyph", int(icon));
    refreshStripThumb();
    stripCaption_->setVisible(!stripCaption_->text().isEmpty());
    strip_->setVisible(editingId_ || reply_);
    attachButton_->setVisible(!editingId_);
    refreshSendSlot();
}

// The library may be null; the strip then shows the placeholder. With a library, a photo that
// arrives later replaces the placeholder through the updated signal.
void CourseChatComposer::setMediaLibrary(ChatMediaLibrary *library)
{
    media_ = library;
    if (library) {
        connect(library, &ChatMediaLibrary::updated, this, [this] { refreshStripThumb(); });
    }
    refreshStripThumb();
}

void CourseChatComposer::refreshStripThumb()
{
    // A reply to a photo shows the photo on the right and no icon.
    const std::optional<MurvexAttachment> photo = !editingId_ && reply_ ? firstChatImage(*reply_) : std::nullopt;
    stripThumb_->setVisible(photo.has_value());
    stripIcon_->setVisible(!photo);
    if (!photo) {
        return;
    }
    const qreal ratio = devicePixelRatioF();
    // The pixmap is made in device pixels but painted in logical ones: at a ratio of 2 it has 72
    // by 72 pixels, while the drawing below still uses 36 by 36.
    QPixmap thumb(QSize(36, 36) * ratio);
    thumb.setDevicePixelRatio(ratio);
    thumb.fill(Qt::transparent);
    QPainter p(&thumb);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(0, 0, 36, 36), 4, 4);
    const ChatMediaLibrary::Photo picture = media_ ? media_->photo(photo->storageKey) : ChatMediaLibrary::Photo{};
    if (picture.status == ChatMediaLibrary::PhotoStatus::ready && !picture.picture.isNull()) {
        p.setClipPath(clip);
        // Scales the photo to cover the square and centres it, so the surplus is cut evenly by the
        // clip. A 400 by 200 photo becomes 72 by 36 and is drawn from x = 18 - 36 = -18, which
        // shows its middle half.
        const QSizeF cover = QSizeF(picture.picture.size()).scaled(QSizeF(36, 36), Qt::KeepAspectRatioByExpanding);
        p.drawImage(QRectF(QPointF(18 - cover.width() / 2, 18 - cover.height() / 2), cover), picture.picture);
        stripThumb_->setProperty("loaded", true);
    } else {
        // Stands in for the photo until the library has it ready; the updated signal then brings
        // this method back to draw it.
        p.fillPath(clip, AppColorMath::withOpacity(AppColors::accent, 0.08));
        paintChatGlyph(p, KitGlyph::photo, QRectF(0, 0, 36, 36), 18, AppColors::accent);
        stripThumb_->setProperty("loaded", false);
    }
    // The painter has to release the pixmap before it is handed to the label.
    p.end();
    stripThumb_->setPixmap(thumb);
}

// Goes through the reasons not to send, in order: a send in progress, failed uploads, then the
// check of text and files. An empty message ends quietly and just closes the emoji panel; any
// other refusal is shown as a notice.
void CourseChatComposer::send()
{
    if (sending_) {
        return;
    }
    if (uploads_->anyFailed()) {
        // A file that did not upload is never dropped from a message without a word.
        emit notice(QStringLiteral("Retry or remove the files that didn\u2019t upload."));
        return;
    }
    const ComposerSendCheck check = checkComposerSend(field_->toPlainText(), marks_, uploads_->anyUnfinished(),
                                                      attachmentKeys(uploads_->finished()));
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

// Runs up to submit_ without a pause, so the field is cleared at once. Everything the submission
// and a later restore need is copied first, because the clearing below wipes the members it comes
// from.
QCoro::Task<> CourseChatComposer::runSend()
{
    const std::shared_ptr<bool> alive = alive_;
    // Checked again here for the encoded text, which has to be taken while the field and the marks
    // are still filled.
    const ComposerSendCheck check = checkComposerSend(field_->toPlainText(), marks_, uploads_->anyUnfinished(),
                                                      attachmentKeys(uploads_->finished()));
    ComposerSubmission submission;
    submission.text = check.encoded;
    submission.attachments = uploads_->finished();
    submission.editingId = editingId_;
    submission.reply = reply_;
    const QString rememberedText = field_->toPlainText().trimmed();
    const QList<ChatMentionMark> rememberedMarks = marks_;
    const std::optional<QString> textBeforeEdit = textBeforeEdit_;
    const std::optional<QList<ChatMentionMark>> marksBeforeEdit = marksBeforeEdit_;
    const bool wasEdit = editingId_.has_value();

    // Holds back another send until submit_ has finished, whether it succeeded or not.
    sending_ = true;
    refreshSendSlot();
    marks_.clear();
    // Clearing a filled field runs onComposerChanged. For a new message it saves the now empty
    // text as the draft; for an edit editingId_ is still set at this point, so the draft is left
    // alone.
    field_->clear();
    reply_.reset();
    editingId_.reset();
    textBeforeEdit_.reset();
    marksBeforeEdit_.reset();
    query_.reset();
    editCaption_.clear();
    // The finished attachments were copied into the submission above, so the queue can be emptied
    // for the next message.
    uploads_->clear();
    refreshMentionMenu();
    refreshStrip();
    refreshSendSlot();
    if (wasEdit && textBeforeEdit && !textBeforeEdit->isEmpty()) {
        // After an edit is handed over, the text written before the edit returns to the field.
        marks_ = marksBeforeEdit.value_or(QList<ChatMentionMark>());
        programmatic_ = true;
        setFieldText(*textBeforeEdit);
        programmatic_ = false;
    }
    try {
        co_await submit_(std::move(submission));
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        // The composer may have been destroyed while submit_ ran; then there is neither a field to
        // restore nor a widget to show the error on.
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
        refreshSendSlot();
    }
}

} // namespace vardek::murvex

namespace vardek::murvex {

// Measures the top-level window, not the composer, since the layout depends on the room the whole
// window has.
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

// layout_ holds whether the emoji panel is open; the button's glyph, its label and the anchor are
// copies of that state. Call this after each change of it, or the button and the panel disagree.
void CourseChatComposer::syncEmoji()
{
    emojiButton_->setGlyph(layout_.emojiOpen() ? KitGlyph::keyboard : KitGlyph::emojiEmotions);
    emojiButton_->setLabel(layout_.emojiOpen() ? QStringLiteral("Keyboard") : QStringLiteral("Emoji"));
    emojiAnchor_->setOpen(layout_.emojiOpen(), recentEmoji_);
}

void CourseChatComposer::toggleEmoji()
{
    // One popup at a time: the emoji panel and the attach menu.
    closeAttachMenu();
    if (layout_.setEmojiOpen(!layout_.emojiOpen())) {
        // The recent emoji are read from the store when the panel is first opened, not when the
        // composer is built. An empty list is read again at the next opening.
        if (layout_.emojiOpen() && recentEmoji_.isEmpty()) {
            loadRecentEmoji();
        }
        syncEmoji();
        emitLayout();
    }
}

void CourseChatComposer::loadRecentEmoji()
{
    recentEmoji_ = container_.read(chatLocalStoreProvider)->readRecentEmoji();
}

// Can be called whether or not the panel is open: when layout_ reports no change, nothing is
// redrawn or reported.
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
    // The anchor may have no panel at this time; an existing one gets the new order at once.
    if (auto *panel = emojiAnchor_->panel()) {
        panel->setRecent(recentEmoji_);
    }
    QPointer<CourseChatComposer> self(this);
    // Queued, so the focus goes back to the field after the click on the emoji has been fully
    // handled. By then the composer may be hidden or gone, hence the guarded pointer and the check
    // for visibility.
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

namespace vardek::murvex {

AppPopupMenu *CourseChatComposer::attachMenu() const
{
    return attachMenu_.data();
}

// Read from the chat controller at each call and empty while the controller has no value, so
// callers must handle a missing group.
std::optional<MurvexGroup> CourseChatComposer::conversationGroup() const
{
    const auto value = container_.read(courseChatControllerProvider(groupId_));
    if (const CourseChatState *state = value.valueOrNull()) {
        return state->group;
    }
    return std::nullopt;
}

// The label is also the slot's state: refreshSendSlot, pressSendSlot and the button's painting
// compare these exact strings, so a new wording has to be changed in all of them. The order
// decides as well: a recording comes before uploads, and unfinished uploads before "Send".
QString CourseChatComposer::sendSlotLabel() const
{
    if (voice_->isRecording()) {
        return QStringLiteral("Send voice note");
    }
    if (uploads_->anyUnfinished()) {
        return QStringLiteral("Uploading");
    }
    // An edit, text other than white space or a file is enough for "Send". While a send is in
    // progress this is skipped, so the slot reads "Voice note" even with new text in the field.
    if (!sending_ && (editingId_ || !field_->toPlainText().trimmed().isEmpty() || !uploads_->isEmpty())) {
        return QStringLiteral("Send");
    }
    return QStringLiteral("Voice note");
}

void CourseChatComposer::refreshSendSlot()
{
    const QString label = sendSlotLabel();
    sendButton_->setText(label);
    sendButton_->setToolTip(label);
    sendButton_->setAccessibleName(label);
    sendButton_->setEnabled(label != QLatin1String("Uploading"));
    // 8 px between the panel and the slot, 4 px while recording.
    shellRow_->setSpacing(voice_ && voice_->isRecording() ? 4 : 8);
    sendButton_->update();
}

// Works from the current state, not from the text on the button. "Uploading" has no branch: a
// press then does nothing.
void CourseChatComposer::pressSendSlot()
{
    const QString label = sendSlotLabel();
    if (label == QLatin1String("Send voice note")) {
        voice_->finishVoice();
    } else if (label == QLatin1String("Send")) {
        send();
    } else if (label == QLatin1String("Voice note")) {
        voice_->startVoice();
    }
}

void CourseChatComposer::refreshRecording()
{
    const bool recording = voice_->isRecording();
    // Has to come before the field is hidden. Qt moves the focus away from a widget that is
    // hidden, and releaseFieldFocus acts only while the field still has it.
    if (recording) {
        beginRecordingLayout();
    }
    field_->setVisible(!recording);
    recordingBar_->setVisible(recording);
    attachButton_->setEnabled(!recording);
    refreshSendSlot();
}

void CourseChatComposer::beginRecordingLayout()
{
    collapseEmoji();
    closeAttachMenu();
    releaseFieldFocus();
    // Sets the starting time directly, so the bar does not show the time of an earlier recording
    // until the first secondsChanged.
    recordingBar_->setSeconds(voice_->seconds());
}

void CourseChatComposer::releaseFieldFocus()
{
    // The page keeps the keyboard (its back key), the field lets go of it.
    if (field_->hasFocus()) {
        releaseChatTypingFocus();
    }
}

void CourseChatComposer::closeAttachMenu()
{
    if (attachMenu_) {
        attachMenu_->close();
    }
}

// An empty strip is hidden without being filled again. The send slot is refreshed in either case,
// because uploads switch it between "Uploading", "Send" and "Voice note".
void CourseChatComposer::refreshUploads()
{
    const ChatPendingStripInput input = uploads_->stripInput();
    pendingStrip_->setVisible(!input.attachments.isEmpty());
    if (!input.attachments.isEmpty()) {
        pendingStrip_->setAttachments(input.attachments, input.previews, input.sizes, input.progress, input.failed);
    }
    refreshSendSlot();
}

void CourseChatComposer::removeUpload(const MurvexAttachment &attachment)
{
    uploads_->remove(attachment);
}

void CourseChatComposer::openAttachMenu()
{
    // A second press on the button closes the menu. The visibility is checked too, because a
    // closed menu is deleted a little later and the pointer may still be set until then.
    if (attachMenu_ && attachMenu_->isVisible()) {
        attachMenu_->close();
        return;
    }
    collapseEmoji();
    releaseFieldFocus();
    QList<AppMenuEntry *> entries;
    // Each choice: its 18 px icon in the primary colour, 8 px, the label.
    const auto choice = [this](KitGlyph glyph, const QString &label) {
        auto *row = new QWidget;
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(8);
        auto *icon = new QLabel(row);
        icon->setPixmap(chatGlyph(glyph, 18, AppColors::accent, devicePixelRatioF()));
        icon->setFixedSize(18, 18);
        layout->addWidget(icon);
        auto *text = new QLabel(label, row);
        text->setTextFormat(Qt::PlainText);
        layout->addWidget(text, 1);
        row->setAccessibleName(label);
        return row;
    };
    // The first argument is the entry's value; the handler of entryChosen compares it with "photo"
    // to tell the two apart.
    auto *photo = new AppPopupMenuItem(QStringLiteral("photo"), choice(KitGlyph::photo, QStringLiteral("Photo")));
    auto *file = new AppPopupMenuItem(QStringLiteral("file"), choice(KitGlyph::attachFile, QStringLiteral("File")));
    photo->setObjectName(QStringLiteral("attach-photo"));
    file->setObjectName(QStringLiteral("attach-file"));
    for (AppPopupMenuItem *item : {photo, file}) {
        item->setItemHeight(40);
        entries.append(item);
    }
    auto *menu = new AppPopupMenu(entries, this);
    menu->setObjectName(QStringLiteral("attach-menu"));
    // The menu deletes itself when it closes, so each opening builds a new one and attachMenu_ is
    // used only after a check for null.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    AppMenuConstraints constraints;
    constraints.minWidth = 148;
    menu->setConstraints(constraints);
    attachMenu_ = menu;
    connect(menu, &AppPopupMenu::entryChosen, this, [this](AppMenuEntry *entry) {
        const bool images = entry->value().toString() == QLatin1String("photo");
        releaseFieldFocus();
        pick(images);
    });
    connect(menu, &AppPopupMenu::dismissed, this, [this] { releaseFieldFocus(); });
    // The menu opens above the composer's panel (the reply or edit strip included), 8 px clear of it.
    const QPoint button = attachButton_->mapToGlobal(QPoint(0, 0));
    const int panelTop = panel_->mapToGlobal(QPoint(0, 0)).y();
    // The popup is placed by its top edge, so its own height is subtracted. With the panel's top
    // at 600 and a menu 90 px high it opens at 600 - 8 - 90 = 502. The size is asked for after the
    // constraints are set, as they affect it.
    menu->popupAt(QPoint(button.x(), panelTop - 8 - menu->surfaceSize().height()));
}

// Asks for files and hands them to the upload queue. The group is checked before the dialog opens,
// so the user does not choose files in vain, and read again afterwards, because it may have
// changed while the dialog was open.
QCoro::Task<> CourseChatComposer::pick(bool images)
{
    QPointer<CourseChatComposer> self(this);
    const std::optional<MurvexGroup> group = conversationGroup();
    if (!group || !group->botId || !group->organizationId) {
        emit notice(QStringLiteral("Attachments need a bot and organization."));
        co_return;
    }
    if (!hasPlatformServices()) {
        co_return;
    }
    // Held in the coroutine's frame, so the picker stays alive while its dialog is open even if
    // the composer goes away.
    std::shared_ptr<FilePicker> picker;
    try {
        picker = platformServices().get<ServiceRole::filePicker>();
    } catch (...) {
        co_return;
    }
    FilePicker::OpenOptions options;
    options.title = images ? QStringLiteral("Attach photos") : QStringLiteral("Attach files");
    if (images) {
        options.nameFilters = QStringList{FilePicker::imageNameFilter()};
    }
    options.multiple = true;
    const QStringList paths = co_await picker->pickFiles(options);
    // The composer can be destroyed while the dialog is open; nothing of it may be used before
    // this check.
    if (!self) {
        co_return;
    }
    releaseFieldFocus();
    if (paths.isEmpty()) {
        co_return;
    }
    const std::optional<MurvexGroup> current = conversationGroup();
    if (current && current->botId && current->organizationId) {
        uploads_->uploadPaths(*current->botId, paths, *current->organizationId);
    }
}

void CourseChatComposer::pasteImage(QByteArray bytes, QString mimeType)
{
    if (bytes.isEmpty()) {
        return;
    }
    const std::optional<MurvexGroup> group = conversationGroup();
    if (!group || !group->botId || !group->organizationId) {
        // As the attach menu says it: a pasted image is never dropped without a word.
        emit notice(QStringLiteral("Attachments need a bot and organization."));
        return;
    }
    ChatSourceFile file;
    file.name = pastedImageName(mimeType);
    // Read before the bytes are moved out on the next line, which leaves the array empty.
    file.size = bytes.size();
    file.bytes = std::move(bytes);
    uploadFiles(QList<ChatSourceFile>{file});
}

// Without a bot or an organization the files are dropped silently here, so a caller that wants to
// tell the user checks the group beforehand, as pasteImage does.
void CourseChatComposer::uploadFiles(QList<ChatSourceFile> files)
{
    const std::optional<MurvexGroup> group = conversationGroup();
    if (!group || !group->botId || !group->organizationId) {
        return;
    }
    uploads_->upload(*group->botId, std::move(files), *group->organizationId);
}

} // namespace vardek::murvex

namespace vardek::murvex {

// ---------------------------------------------------------------------------------------------
// CourseChatMentionMenu

namespace {
// Row heights and padding in pixels, shared by rowRect and sizeHint. The painting and the mouse
// both go through rowRect, so what is drawn and what is clicked stay in line.
constexpr double kMentionPad = 6;
constexpr double kMentionRow = 40;
constexpr double kMentionTwoLineRow = 56;
} // namespace

CourseChatMentionMenu::CourseChatMentionMenu(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("mention-menu"));
    // Without tracking, Qt reports mouse moves only while a button is held, and rows could not
    // light up under the pointer.
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// Also ends the loading state. The hovered row is an index into the old list, so it is reset. The
// height follows from the rows, so the layout has to ask for the size again.
void CourseChatMentionMenu::setRows(QList<Row> rows)
{
    rows_ = std::move(rows);
    loading_ = false;
    hovered_ = -1;
    updateGeometry();
    update();
}

void CourseChatMentionMenu::setLoading()
{
    rows_.clear();
    loading_ = true;
    hovered_ = -1;
    updateGeometry();
    update();
}

// Adds up the heights of the rows above, since rows with a subtitle are taller. With "@all" and
// one member below it, the first row lies at y = 6 with a height of 56 and the second at 62 with
// 40. An index outside the list gives an empty rectangle.
QRectF CourseChatMentionMenu::rowRect(int row) const
{
    double y = kMentionPad;
    for (int i = 0; i < rows_.size(); ++i) {
        const double h = rows_.at(i).subtitle.isEmpty() ? kMentionRow : kMentionTwoLineRow;
        if (i == row) {
            return QRectF(2, y, width() - 4, h);
        }
        y += h;
    }
    return {};
}

QSize CourseChatMentionMenu::sizeHint() const
{
    if (loading_) {
        // The loading text gets 12 px above and below, as paintEvent draws it, and 4 px for the
        // shadow.
        return QSize(200, int(std::ceil(QFontMetricsF(font()).height() + 24 + 4)));
    }
    // For a row with a subtitle and one without, this is 12 + 56 + 40 = 108, and 112 with the
    // shadow.
    double h = 2 * kMentionPad;
    for (const Row &row : rows_) {
        h += row.subtitle.isEmpty() ? kMentionRow : kMentionTwoLineRow;
    }
    // Room for the panel's shadow below.
    return QSize(200, int(std::ceil(h)) + 4);
}

// Gives -1 over the padding and, because setLoading empties the rows, during loading as well; so
// nothing can be hovered or chosen then.
int CourseChatMentionMenu::rowAt(QPointF point) const
{
    for (int i = 0; i < rows_.size(); ++i) {
        if (rowRect(i).contains(point)) {
            return i;
        }
    }
    return -1;
}

void CourseChatMentionMenu::mouseMoveEvent(QMouseEvent *event)
{
    const int row = rowAt(event->position());
    setCursor(row >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // Repaints when the pointer enters another row, not at each pixel it moves.
    if (row != hovered_) {
        hovered_ = row;
        update();
    }
}

void CourseChatMentionMenu::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    hovered_ = -1;
    update();
}

void CourseChatMentionMenu::mouseReleaseEvent(QMouseEvent *event)
{
    // The row under the pointer at release counts, so a press can still be taken back by moving
    // off the rows before letting go.
    const int row = rowAt(event->position());
    if (row >= 0 && event->button() == Qt::LeftButton) {
        emit chosen(row);
    }
}

void CourseChatMentionMenu::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The bottom is pulled in 4 px more than the other sides, which is the room for the shadow
    // that sizeHint adds.
    const QRectF panel = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -4.5);
    QPainterPath shape;
    shape.addRoundedRect(panel, 12, 12);
    // Elevation 3: a soft shadow under the panel.
    p.setPen(Qt::NoPen);
    // Two faint layers, shifted down by 3 and 1 px, overlap to a shadow that is darker close to
    // the panel, without a blur.
    p.setBrush(AppColorMath::withOpacity(argbColor(0xFF000000), 0.06));
    p.drawPath(shape.translated(0, 3));
    p.setBrush(AppColorMath::withOpacity(argbColor(0xFF000000), 0.10));
    p.drawPath(shape.translated(0, 1));
    p.fillPath(shape, AppColors::white);
    const QFont title = [this] {
        QFont f = font();
        f.setPixelSize(14);
        return f;
    }();
    const QFont subtitle = [this] {
        QFont f = font();
        f.setPixelSize(12);
        return f;
    }();
    if (loading_) {
        p.setFont(title);
        p.setPen(AppColors::textMuted);
        p.drawText(panel.adjusted(14, 12, -14, -12), Qt::AlignLeft | Qt::AlignVCenter, loadingText());
        return;
    }
    // Keeps the tint of a hovered row inside the panel's rounded corners.
    p.setClipPath(shape);
    for (int i = 0; i < rows_.size(); ++i) {
        const QRectF box = rowRect(i);
        if (i == hovered_) {
            p.fillRect(box, AppColorMath::withOpacity(AppColors::ink, 0.06));
        }
        const Row &row = rows_.at(i);
        const QRectF text = box.adjusted(14, 0, -14, 0);
        p.setFont(title);
        p.setPen(AppColors::ink);
        const QFontMetricsF fm(title);
        if (row.subtitle.isEmpty()) {
            p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, fm.elidedText(row.title, Qt::ElideRight, text.width()));
        } else {
            const QFontMetricsF sm(subtitle);
            // Centres title and subtitle as one block. With line heights of 17 and 15 in a 56 px
            // row the block is 32 high and starts 12 px below the row's top.
            const double top = text.center().y() - (fm.height() + sm.height()) / 2;
            p.drawText(QRectF(text.left(), top, text.width(), fm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                       fm.elidedText(row.title, Qt::ElideRight, text.width()));
            p.setFont(subtitle);
            p.setPen(AppColors::textMuted);
            p.drawText(QRectF(text.left(), top + fm.height(), text.width(), sm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                       sm.elidedText(row.subtitle, Qt::ElideRight, text.width()));
        }
    }
}

} // namespace vardek::murvex
