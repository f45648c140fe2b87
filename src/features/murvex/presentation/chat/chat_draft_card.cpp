/*
 * Shows a draft with an editable field and hands the edited text, or the wish to discard it, to
 * two callbacks given at construction. heightForWidth() measures the rows and place() positions
 * them, both walking down the card in the same order, so a change to one row's size or gap belongs
 * in both. Each edit refreshes the buttons, reports a changed height and places the children
 * again. The card may be destroyed while a send is awaited, so the coroutine holds a shared flag
 * that the destructor clears.
 */
#include "features/murvex/presentation/chat/chat_draft_card.h"

#include "features/murvex/presentation/chat/chat_typing_focus.h"

#include "core/theme/app_colors.h"
#include "core/widgets/buttons/app_button.h"
#include "features/murvex/domain/chat_bubble_rules.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPointer>

#include <algorithm>

namespace vardek::murvex {

namespace {

constexpr int kPad = 12;
constexpr int kHeader = 20;
constexpr int kGap = 6;
constexpr int kMaxLines = 6;

QFont sized(QFont font, int pixels, int weight = QFont::Normal)
{
    font.setPixelSize(pixels);
    font.setWeight(QFont::Weight(weight));
    return font;
}

} // namespace

ChatDraftCard::ChatDraftCard(MurvexMessage draft, Approve approve, Discard discard, QWidget *parent)
    : QFrame(parent), draft_(std::move(draft)), approve_(std::move(approve)), discardAction_(std::move(discard))
{
    setObjectName(QStringLiteral("chat-draft-card-") + draft_.id);
    setAttribute(Qt::WA_StyledBackground, false);
    quote_ = new QLabel(this);
    // Plain text format keeps QLabel from reading markup characters in a quoted message as rich
    // text.
    quote_->setTextFormat(Qt::PlainText);
    quote_->setWordWrap(true);
    quote_->setFont(sized(font(), 12));
    quote_->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::textMuted.name()));
    attachments_ = new QLabel(this);
    attachments_->setTextFormat(Qt::PlainText);
    attachments_->setFont(sized(font(), 12));
    attachments_->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::textMuted.name()));

    field_ = new QPlainTextEdit(this);
    field_->setObjectName(QStringLiteral("draft-field"));
    field_->setPlaceholderText(QStringLiteral("Draft"));
    field_->setFrameShape(QFrame::NoFrame);
    field_->setFont(sized(font(), 15));
    field_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    field_->setTabChangesFocus(true);
    field_->document()->setDocumentMargin(2);
    field_->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; color: #111B21; }"));
    // Filled before textChanged is connected, because the handler uses send_ and discard_, which
    // do not exist yet.
    field_->setPlainText(draft_.content);
    connect(field_, &QPlainTextEdit::textChanged, this, [this] {
        refreshButtons();
        const int height = heightForWidth(width());
        // Typing that leaves the height as it was, such as a letter within a line, emits nothing.
        if (height != lastHeight_) {
            lastHeight_ = height;
            emit heightChanged();
        }
        place();
    });

    send_ = new AppButton(QStringLiteral("Send to group"), AppButtonVariant::primary);
    send_->setParent(this);
    send_->setObjectName(QStringLiteral("draft-send"));
    connect(send_, &AppButton::clicked, this, [this] { (void)sendToGroup(); });
    discard_ = new AppButton(QStringLiteral("Discard"), AppButtonVariant::tertiary);
    discard_->setParent(this);
    discard_->setObjectName(QStringLiteral("draft-discard"));
    connect(discard_, &AppButton::clicked, this, [this] { (void)discardDraft(); });
    // This has to follow the creation of both buttons, since place() reads their size hints.
    refreshLines();
    refreshButtons();
}

ChatDraftCard::~ChatDraftCard()
{
    *alive_ = false;
}

void ChatDraftCard::setMessage(const MurvexMessage &draft)
{
    // Worked out before draft_ is replaced, as it needs the old draft, the new one and the text
    // now in the field.
    const QString next = chatDraftFieldAfterUpdate(draft_, draft, field_->toPlainText());
    draft_ = draft;
    // Setting the same text again would still reset the cursor and the undo history. When the text
    // does differ, textChanged measures the card with the new draft_, which is already stored.
    if (next != field_->toPlainText()) {
        field_->setPlainText(next);
    }
    refreshLines();
    refreshButtons();
}

QString ChatDraftCard::quoteLine() const
{
    return draft_.replyTo ? chatDraftQuoteLine(*draft_.replyTo) : QString();
}

QString ChatDraftCard::attachmentLine() const
{
    return chatDraftAttachmentLine(draft_.attachments);
}

void ChatDraftCard::refreshLines()
{
    // Visibility follows the same tests on draft_ as the layout, where an absent row takes no
    // room.
    quote_->setVisible(draft_.replyTo.has_value());
    attachments_->setVisible(!draft_.attachments.isEmpty());
    attachments_->setText(attachmentLine());
    place();
}

// The result depends on busy_ and the field's text, so this is called after either changes.
void ChatDraftCard::refreshButtons()
{
    const ChatDraftButtons buttons = chatDraftButtons(busy_, field_->toPlainText());
    send_->setActionEnabled(buttons.send);
    discard_->setActionEnabled(buttons.discard);
}

QCoro::Task<> ChatDraftCard::sendToGroup()
{
    // Checked here as well as on the button, because this method is public and can be called
    // without a click.
    if (!chatDraftButtons(busy_, field_->toPlainText()).send || !approve_) {
        co_return;
    }
    // This copy lives in the coroutine and outlasts the card, so it can be read after the wait
    // when the members may be gone.
    const std::shared_ptr<bool> alive = alive_;
    busy_ = true;
    refreshButtons();
    // The text goes as typed, untrimmed.
    const QString text = field_->toPlainText();
    std::exception_ptr failure;
    try {
        co_await approve_(text);
    } catch (...) {
        failure = std::current_exception();
    }
    // With the card gone no member may be touched, and a failure is dropped too.
    if (!*alive) {
        co_return;
    }
    busy_ = false;
    refreshButtons();
    // Passed on only after the buttons are refreshed, so a failed send leaves the card usable for
    // another try.
    if (failure) {
        std::rethrow_exception(failure);
    }
}

QCoro::Task<> ChatDraftCard::discardDraft()
{
    if (busy_ || !discardAction_) {
        co_return;
    }
    releaseChatTypingFocus();
    co_await discardAction_();
}

int ChatDraftCard::fieldHeight(int width) const
{
    const QFontMetrics fm(field_->font());
    // Measured a little narrower than the field really is, so the estimate leans towards more
    // lines: at width 360 this gives 328, while the field is 344 wide.
    const int textWidth = std::max(20, width - 2 * kPad - 8);
    const QString text = field_->toPlainText();
    int lines = 0;
    for (const QString &paragraph : text.split(QLatin1Char('\n'))) {
        const QRect r = fm.boundingRect(QRect(0, 0, textWidth, 1 << 20), Qt::TextWordWrap | Qt::TextWrapAnywhere,
                                        paragraph.isEmpty() ? QStringLiteral(" ") : paragraph);
        // Rounds up to whole lines: a height of 37 with a spacing of 18 gives (37 + 17) / 18 = 3.
        // An empty paragraph still counts as one line.
        lines += std::max(1, (r.height() + fm.lineSpacing() - 1) / fm.lineSpacing());
    }
    // Beyond six lines the field stops growing and scrolls instead.
    lines = std::clamp(lines, 1, kMaxLines);
    // The lines, the document's margins, the frame and a little room below the last line.
    return lines * fm.lineSpacing() + int(field_->document()->documentMargin() * 2) + field_->frameWidth() * 2 + 8;
}

int ChatDraftCard::heightForWidth(int width) const
{
    int y = kPad + kHeader + kGap;
    const int inner = std::max(40, width - 2 * kPad);
    if (draft_.replyTo) {
        y += quote_->heightForWidth(inner) + 4;
    }
    if (!draft_.attachments.isEmpty()) {
        y += QFontMetrics(attachments_->font()).height() + 4;
    }
    y += fieldHeight(width) + kGap;
    const QSize send = send_->sizeHint();
    const QSize discard = discard_->sizeHint();
    // The buttons are stacked when they and the 8 px between them exceed the inner width, 336 at
    // width 360.
    const bool wraps = send.width() + 8 + discard.width() > inner;
    y += wraps ? send.height() + 6 + discard.height() : std::max(send.height(), discard.height());
    return y + kPad;
}

QSize ChatDraftCard::sizeHint() const
{
    return QSize(360, heightForWidth(360));
}

void ChatDraftCard::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    // Remembers the height for the new width, so the next edit is compared with it. No signal is
    // sent from here.
    lastHeight_ = heightForWidth(width());
    place();
}

void ChatDraftCard::place()
{
    const int inner = std::max(40, width() - 2 * kPad);
    int y = kPad + kHeader + kGap;
    if (draft_.replyTo) {
        // Four average characters are held back because word wrapping can leave the end of the
        // first line unused: with 336 px inside and 6 px characters, the text is cut at 672 - 24 =
        // 648 px.
        const QFontMetrics fm(quote_->font());
        // At most two lines, cut with an ellipsis.
        quote_->setText(fm.elidedText(quoteLine(), Qt::ElideRight, inner * 2 - fm.averageCharWidth() * 4));
        const int h = std::min(quote_->heightForWidth(inner), fm.lineSpacing() * 2);
        quote_->setGeometry(kPad, y, inner, h);
        y += h + 4;
    }
    if (!draft_.attachments.isEmpty()) {
        const int h = QFontMetrics(attachments_->font()).height();
        attachments_->setGeometry(kPad, y, inner, h);
        attachments_->setText(QFontMetrics(attachments_->font()).elidedText(attachmentLine(), Qt::ElideRight, inner));
        y += h + 4;
    }
    const int fh = fieldHeight(width());
    // The field reaches 4 px past the padding on both sides, which brings its text, inset by the
    // document margin, close to the labels' left edge.
    field_->setGeometry(kPad - 4, y, inner + 8, fh);
    // Only a field at its full six lines may show a scroll bar: with a spacing of 18, five lines
    // give 90 + 12 = 102, below the limit of 108.
    field_->setVerticalScrollBarPolicy(fh >= kMaxLines * QFontMetrics(field_->font()).lineSpacing() ? Qt::ScrollBarAsNeeded
                                                                                                   : Qt::ScrollBarAlwaysOff);
    y += fh + kGap;
    const QSize send = send_->sizeHint();
    const QSize discard = discard_->sizeHint();
    send_->setGeometry(kPad, y, send.width(), send.height());
    if (send.width() + 8 + discard.width() > inner) {
        discard_->setGeometry(kPad, y + send.height() + 6, discard.width(), discard.height());
    } else {
        discard_->setGeometry(kPad + send.width() + 8, y, discard.width(), discard.height());
    }
}

void ChatDraftCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half pixel inset puts the 1 px border on whole pixels, and the extra pixel at the bottom
    // leaves room for the shadow, which is drawn first and 1 px lower.
    const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -1.5);
    p.setPen(Qt::NoPen);
    p.setBrush(AppColorMath::withOpacity(argbColor(0xFF0B141A), 0.13));
    p.drawRoundedRect(card.translated(0, 1), 12, 12);
    p.setPen(QPen(AppColors::border, 1));
    p.setBrush(AppColors::white);
    p.drawRoundedRect(card, 12, 12);
    const QFont name = sized(font(), 13, QFont::Bold);
    const QFontMetrics fm(name);
    p.setFont(name);
    p.setPen(AppColors::accent);
    const QString tutor = QStringLiteral("Tutor");
    p.drawText(QRectF(kPad, kPad, fm.horizontalAdvance(tutor) + 2, kHeader), Qt::AlignLeft | Qt::AlignVCenter, tutor);
    const QFont pillFont = sized(font(), 11, QFont::Medium);
    const QString draftLabel = QStringLiteral("Draft");
    const double pillWidth = QFontMetrics(pillFont).horizontalAdvance(draftLabel) + 16;
    // The pill starts 8 px after the name and is 18 px high, so half its height gives fully round
    // ends.
    const QRectF pill(kPad + fm.horizontalAdvance(tutor) + 8, kPad + 1, pillWidth, kHeader - 2);
    p.setPen(Qt::NoPen);
    p.setBrush(AppColors::accentSoft);
    p.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
    p.setFont(pillFont);
    p.setPen(AppColors::accentStrong);
    p.drawText(pill, Qt::AlignCenter, draftLabel);
}

} // namespace vardek::murvex
