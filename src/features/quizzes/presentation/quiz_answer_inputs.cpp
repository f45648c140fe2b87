/*
 * Provides the answer controls of a quiz question: option cards, matching chips and a
 * length-limited text field. Cards and chips only report taps; their containers hold the selection
 * or the pairs, work out the next state, restyle the children and then call the host's callback.
 * State pushed in through setSelected or setState restyles in the same way but calls nothing back,
 * so a host can echo a change without a loop. Enabling is kept both in the container and in its
 * children.
 */
#include "features/quizzes/presentation/quiz_answer_inputs.h"

#include "core/html/html_text.h"
#include "core/images/cached_network_image.h"
#include "core/theme/app_theme.h"
#include "core/widgets/base/kit_label.h"
#include "core/widgets/base/motion.h"
#include "features/quizzes/domain/quiz_display_rules.h"
#include "core/widgets/documents/content_copy_lock.h"
#include "core/widgets/base/flow_layout.h"
#include "features/quizzes/presentation/quiz_text_views.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QTextBlock>
#include <QVBoxLayout>

#include <algorithm>

namespace vardek::quizzes {

namespace {

const QColor kAccent(0x1C, 0x65, 0xB4);

// The small round mark of a card: a radio mark or a check box, filled when chosen.
class OptionMark : public QWidget {
public:
    OptionMark(bool multiple, QWidget *parent) : QWidget(parent), multiple_(multiple) { setFixedSize(22, 22); }
    void setChosen(bool chosen)
    {
        chosen_ = chosen;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The 2 px inset leaves an 18 px box inside the 22 px widget, so the 2 px pen, centred on
        // the edge, is not clipped.
        const QRectF box = QRectF(rect()).adjusted(2, 2, -2, -2);
        const QColor line = chosen_ ? kAccent : AppTheme::colorScheme().outline;
        p.setPen(QPen(line, 2));
        // Only a check box is filled when chosen; a radio mark stays hollow and gets a dot
        // instead.
        p.setBrush(chosen_ && multiple_ ? kAccent : Qt::transparent);
        if (multiple_) {
            p.drawRoundedRect(box, 3, 3);
            if (chosen_) {
                p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
                // The tick uses fixed coordinates that fit the 22 px size set in the constructor,
                // so the two have to change together.
                p.drawPolyline(QPolygonF{QPointF(6.5, 11), QPointF(9.5, 14), QPointF(15.5, 8)});
            }
        } else {
            p.drawEllipse(box);
            if (chosen_) {
                p.setPen(Qt::NoPen);
                p.setBrush(kAccent);
                // Taking 4 px off each side of the 18 px ring leaves a 10 px dot.
                p.drawEllipse(box.adjusted(4, 4, -4, -4));
            }
        }
    }

private:
    bool multiple_;
    bool chosen_ = false;
};

} // namespace

// Gives the pair at this index its translucent fill. MatchChip::paintEvent takes the red, green
// and blue of the result again for an opaque border.
QColor pairTint(int index)
{
    static const quint32 palette[] = {0xFF1C65B4, 0xFF2F6F4A, 0xFF1C65B4, 0xFF13457A, 0xFF13457A, 0xFF9A6B14};
    // The palette repeats after six entries, so index 7 uses entry 1; a negative index uses entry
    // 0.
    const quint32 argb = palette[static_cast<std::size_t>(std::max(0, index)) % 6];
    QColor color(int((argb >> 16) & 0xff), int((argb >> 8) & 0xff), int(argb & 0xff));
    // Replaces the alpha: the top byte of the table entry is not read.
    color.setAlphaF(0.25);
    return color;
}

// ---------------------------------------------------------------------------------------------
// Option cards

OptionCard::OptionCard(const AttemptOption &option, const QString &letter, bool multiple, QWidget *parent)
    : QWidget(parent), optionId_(option.id), letter_(letter), multiple_(multiple), look_(new ValueTransition(180, this))
{
    // Each step of the transition restyles the badge through its style sheet and repaints the
    // frame, so both follow the same value.
    connect(look_, &ValueTransition::changed, this, [this] {
        paintBadge();
        update();
    });
    setObjectName(QStringLiteral("quiz-option-") + option.id);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(letter + QStringLiteral(". ") + option.displayLabel());
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(12);
    badge_ = new QLabel(letter, this);
    badge_->setAlignment(Qt::AlignCenter);
    badge_->setFixedSize(32, 32);
    row->addWidget(badge_, 0, Qt::AlignTop);
    auto *body = new QVBoxLayout;
    body->setSpacing(6);
    const QStringList photos = option.photoUrls();
    if (!photos.isEmpty()) {
        auto *pictures = new QuizStemPhotos(photos, this);
        body->addWidget(pictures);
    }
    if (!option.text.trimmed().isEmpty()) {
        auto *text = new FittedHtmlText;
        text->setContent(photos.isEmpty() ? option.text : stripInlineDataImages(option.text),
                         AppHtmlText::Options{.flattenTypography = false, .email = false,
                                              .imageMaxHeight = quizPhotoMaxHeight(parent)});
        text->setBaseStyle(AppTheme::textStyle(AppTextRole::bodyLarge));
        // Mouse events over a scroll area's text arrive at its viewport, not at the text widget
        // itself, so the viewport is what needs the filter.
        text->viewport()->installEventFilter(this);
        body->addWidget(new ContentCopyLock(text));
    }
    row->addLayout(body, 1);
    auto *mark = new OptionMark(multiple, this);
    mark_ = mark;
    row->addWidget(mark, 0, Qt::AlignVCenter);
    // Has to come after addLayout, which makes this card the parent of the body's widgets; before
    // that, findChildren would miss the photos and the text. Widgets created later are not
    // covered.
    for (QWidget *child : findChildren<QWidget *>()) {
        child->installEventFilter(this);
    }
    setChosen(false);
}

// Updates the mark and the text weight at once, while the badge and the frame follow the
// transition in look_.
void OptionCard::setChosen(bool chosen)
{
    // An empty style sheet means the badge has never been painted. That first call, made from the
    // constructor, paints it directly; later repaints come from the changed signal.
    const bool first = badge_->styleSheet().isEmpty();
    chosen_ = chosen;
    static_cast<OptionMark *>(mark_)->setChosen(chosen);
    look_->setOn(chosen);
    if (first) {
        paintBadge();
    }
    for (FittedHtmlText *text : findChildren<FittedHtmlText *>()) {
        // Starts from the plain style each time, so going back to unchosen restores the normal
        // weight.
        AppTextStyle style = AppTheme::textStyle(AppTextRole::bodyLarge);
        text->setBaseStyle(chosen ? style.withWeight(700) : style);
    }
    update();
}

qreal OptionCard::chosenLook() const
{
    return look_->value();
}

// Mixes the badge colours by the transition value, 0 for unchosen and 1 for chosen. The weight has
// no blend and flips halfway: 0.4 gives 600, 0.5 gives 700. A radius of 16 px on the 32 px badge
// makes a circle.
void OptionCard::paintBadge()
{
    const qreal t = look_->value();
    const QColor background = AppColorMath::lerp(QColor(0xED, 0xF2, 0xF8), kAccent, t);
    const QColor text = AppColorMath::lerp(QColor(0x13, 0x45, 0x7A), QColor(Qt::white), t);
    badge_->setStyleSheet(QStringLiteral("background:%1;color:%2;border-radius:16px;font-weight:%3;")
                              .arg(background.name(), text.name(), t >= 0.5 ? QStringLiteral("700") : QStringLiteral("600")));
}

void OptionCard::setTapEnabled(bool enabled)
{
    tappable_ = enabled;
    setCursor(enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

// Both mouse paths, the card's own release and the filtered release of a child, end here, so this
// one check disables them together.
void OptionCard::tap()
{
    if (tappable_) {
        emit tapped();
    }
}

void OptionCard::mouseReleaseEvent(QMouseEvent *event)
{
    // A release outside the card does nothing, so a press can be cancelled by dragging off it.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        tap();
    }
}

bool OptionCard::eventFilter(QObject *watched, QEvent *event)
{
    // A click anywhere on the card, its text included, chooses it.
    if (event->type() == QEvent::MouseButtonRelease) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton) {
            tap();
            // Consuming the release keeps it from also reaching the card's mouseReleaseEvent,
            // which would tap twice and undo the choice in a multiple-choice question.
            return true;
        }
    }
    // Children never see presses, so a text or photo cannot start an action of its own. A double
    // click still brings two releases and so counts as two taps.
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void OptionCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal t = look_->value();
    // The frame grows from 1.0 to 1.6 px as the card becomes chosen. Insetting by half of that,
    // 0.8 px at the end, keeps the whole stroke inside the widget.
    const qreal width = 1.0 + 0.6 * t;
    const QRectF box = QRectF(rect()).adjusted(width / 2, width / 2, -width / 2, -width / 2);
    p.setPen(QPen(AppColorMath::lerp(AppTheme::colorScheme().outlineVariant, kAccent, t), width));
    p.setBrush(AppColorMath::lerp(AppTheme::colorScheme().surface, QColor(0xED, 0xF2, 0xF8), t));
    p.drawRoundedRect(box, 10, 10);
}

OptionChoiceAnswerInput::OptionChoiceAnswerInput(const QList<AttemptOption> &options, const QStringList &selected,
                                                 bool multiple, Changed onChanged, bool enabled, QWidget *parent)
    : QWidget(parent), selected_(selected), multiple_(multiple), enabled_(enabled), onChanged_(std::move(onChanged))
{
    QList<AttemptOption> sorted = options;
    // Letters are given by place after sorting, not by the position value itself. The stable sort
    // lets options with equal positions keep their given order.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const AttemptOption &a, const AttemptOption &b) { return a.position < b.position; });
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    for (int i = 0; i < sorted.size(); ++i) {
        auto *card = new OptionCard(sorted.at(i), optionLetter(i), multiple, this);
        const QString id = sorted.at(i).id;
        connect(card, &OptionCard::tapped, this, [this, id] { tapped(id); });
        cards_.append(card);
        column->addWidget(card);
    }
    setSelected(selected);
    setInputEnabled(enabled);
}

// Stores the ids and restyles the cards without calling onChanged_; ids that match no card stay in
// selected_.
void OptionChoiceAnswerInput::setSelected(const QStringList &selected)
{
    selected_ = selected;
    for (OptionCard *card : std::as_const(cards_)) {
        card->setChosen(selected.contains(card->optionId()));
    }
}

void OptionChoiceAnswerInput::setInputEnabled(bool enabled)
{
    enabled_ = enabled;
    for (OptionCard *card : std::as_const(cards_)) {
        card->setTapEnabled(enabled);
    }
}

// With several choices allowed, a tap toggles: from [a, b], tapping a gives [b], and tapping c
// then gives [b, c], in tapping order. With a single choice the tapped id replaces the list, and
// tapping the chosen card again keeps it and still reports.
void OptionChoiceAnswerInput::tapped(const QString &optionId)
{
    if (!enabled_) {
        return;
    }
    QStringList next;
    if (multiple_) {
        next = selected_;
        if (next.contains(optionId)) {
            next.removeAll(optionId);
        } else {
            next.append(optionId);
        }
    } else {
        next = QStringList{optionId};
    }
    // Comes before the callback, so a handler that reads this widget finds the new selection.
    setSelected(next);
    if (onChanged_) {
        onChanged_(next);
    }
}

// ---------------------------------------------------------------------------------------------
// Matching chips

MatchChip::MatchChip(const AttemptOption &option, QWidget *parent)
    : QWidget(parent), optionId_(option.id), label_(option.displayLabel())
{
    setObjectName(QStringLiteral("quiz-match-chip-") + option.id);
    setAccessibleName(label_);
    setCursor(Qt::PointingHandCursor);
    setFont(AppTheme::textStyle(AppTextRole::labelLarge).font);
    if (option.hasPhoto()) {
        // first() needs a non-empty list, so this line relies on hasPhoto() being true only when
        // there is a photo to return.
        photoUrl_ = option.mediaUrl && !option.mediaUrl->isEmpty() ? *option.mediaUrl : option.photoUrls().first();
        auto *avatar = new CachedNetworkImage(this);
        avatar->setFit(ImageFit::cover);
        avatar->setCornerRadius(10);
        avatar->setUrl(QUrl(photoUrl_));
        avatar->setGeometry(8, 6, 20, 20);
        // Lets clicks on the picture fall through to the chip.
        avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
        avatar_ = avatar;
    }
}

void MatchChip::setLook(std::optional<QColor> pairTint, bool pending)
{
    tint_ = pairTint;
    pending_ = pending;
    update();
}

void MatchChip::tap()
{
    if (tappable_) {
        emit tapped();
    }
}

QSize MatchChip::sizeHint() const
{
    const int textWidth = fontMetrics().horizontalAdvance(label_);
    // Uses the same offsets as paintEvent: 16 px on each side and 26 px more for a picture. A 60
    // px label gives 92 px, or 118 px with a picture.
    return QSize(16 + (avatar_ ? 26 : 0) + textWidth + 16, 32);
}

void MatchChip::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        tap();
    }
}

void MatchChip::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor fill = AppTheme::colorScheme().surface;
    QColor border = AppTheme::colorScheme().outlineVariant;
    // Pending wins over a pair's tint, so a chip waiting for its partner looks the same whatever
    // tint was passed.
    if (pending_) {
        fill = AppTheme::colorScheme().primaryContainer;
        border = kAccent;
    } else if (tint_) {
        fill = *tint_;
        // Built from the three colour parts only, which makes the border opaque around the
        // translucent fill.
        border = QColor(tint_->red(), tint_->green(), tint_->blue());
    }
    p.setPen(QPen(border, isSelected() ? 1.6 : 1.0));
    p.setBrush(fill);
    p.drawRoundedRect(box, 16, 16);
    p.setPen(AppTheme::colorScheme().onSurface);
    p.drawText(rect().adjusted(16 + (avatar_ ? 26 : 0), 0, -16, 0), Qt::AlignVCenter | Qt::AlignLeft, label_);
}

MatchingAnswerInput::MatchingAnswerInput(const QList<AttemptOption> &options, const QList<MatchedPair> &pairs,
                                         Changed onChanged, std::optional<QString> pending, SetPending setPending,
                                         bool enabled, QWidget *parent)
    : QWidget(parent), pairs_(pairs), pending_(std::move(pending)), enabled_(enabled),
      onChanged_(std::move(onChanged)), setPending_(std::move(setPending))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto *hint = styledLabel(QStringLiteral("Tap two items to pair them."),
                             AppTheme::textStyle(AppTextRole::bodyMedium).withColor(AppTheme::colorScheme().onSurfaceVariant),
                             this);
    column->addWidget(hint);
    auto *chipsHost = new QWidget(this);
    auto *flow = new FlowLayout(chipsHost, 8, 8);
    for (const AttemptOption &option : options) {
        auto *chip = new MatchChip(option, chipsHost);
        const QString id = option.id;
        connect(chip, &MatchChip::tapped, this, [this, id] { tapped(id); });
        chips_.append(chip);
        flow->addWidget(chip);
    }
    column->addWidget(chipsHost);
    restyle();
    setInputEnabled(enabled);
}

// Works out the state after a tap without touching the widget. With pairs [(A, B)] and C pending,
// tapping A removes the pair and leaves C pending, tapping C clears the pending item, and tapping
// D gives [(A, B), (C, D)] with nothing pending.
std::pair<QList<MatchedPair>, std::optional<QString>> MatchingAnswerInput::afterTap(
    const QList<MatchedPair> &pairs, const std::optional<QString> &pending, const QString &optionId, bool *pairsChanged)
{
    *pairsChanged = false;
    // Checked before the pending item, so a tap on a paired item only releases it. This keeps an
    // item from joining a second pair.
    for (qsizetype i = 0; i < pairs.size(); ++i) {
        if (pairs.at(i).involves(optionId)) {
            QList<MatchedPair> next = pairs;
            next.removeAt(i);
            *pairsChanged = true;
            return {next, pending};
        }
    }
    if (!pending) {
        return {pairs, optionId};
    }
    if (*pending == optionId) {
        return {pairs, std::nullopt};
    }
    QList<MatchedPair> next = pairs;
    next.append(MatchedPair{*pending, optionId});
    *pairsChanged = true;
    return {next, std::nullopt};
}

// Compares the new pending item with the old one before overwriting it, then stores and restyles
// before any callback. The host hears about the pending item first and the pairs second, and only
// about what changed: completing a pair reports both, a first tap only the pending item.
void MatchingAnswerInput::tapped(const QString &optionId)
{
    if (!enabled_) {
        return;
    }
    bool pairsChanged = false;
    const auto [pairs, pending] = afterTap(pairs_, pending_, optionId, &pairsChanged);
    const bool pendingChanged = pending != pending_;
    pairs_ = pairs;
    pending_ = pending;
    restyle();
    if (pendingChanged && setPending_) {
        setPending_(pending_);
    }
    if (pairsChanged && onChanged_) {
        onChanged_(pairs_);
    }
}

// Replaces both parts of the state together and restyles, with no callback.
void MatchingAnswerInput::setState(const QList<MatchedPair> &pairs, const std::optional<QString> &pending)
{
    pairs_ = pairs;
    pending_ = pending;
    restyle();
}

void MatchingAnswerInput::setInputEnabled(bool enabled)
{
    enabled_ = enabled;
    for (MatchChip *chip : std::as_const(chips_)) {
        chip->setTapEnabled(enabled);
        chip->setCursor(enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
    }
}

// Recomputes each chip's look from pairs_ and pending_. A tint belongs to a place in the list, not
// to a pair: when the first of two pairs is removed, the second moves to index 0 and takes that
// tint.
void MatchingAnswerInput::restyle()
{
    for (MatchChip *chip : std::as_const(chips_)) {
        std::optional<QColor> tint;
        for (qsizetype i = 0; i < pairs_.size(); ++i) {
            if (pairs_.at(i).involves(chip->optionId())) {
                tint = pairTint(static_cast<int>(i));
                break;
            }
        }
        chip->setLook(tint, pending_ == chip->optionId());
    }
}

// ---------------------------------------------------------------------------------------------
// Text field

LimitedTextEdit::LimitedTextEdit(int maxLength, QWidget *parent) : QPlainTextEdit(parent), maxLength_(maxLength)
{
    // Connected in the constructor, so it runs before slots that an owner connects later to the
    // same signal, and those find the text already trimmed.
    connect(this, &QPlainTextEdit::textChanged, this, &LimitedTextEdit::enforce);
}

void LimitedTextEdit::insertFromMimeData(const QMimeData *source)
{
    if (!source || !source->hasText()) {
        return;
    }
    // Selected text is about to be replaced, so it counts as free room. With a limit of 10, 8
    // characters present and 3 of them selected, room is 10 - 8 + 3 = 5. The - 1 drops the
    // paragraph separator that a document counts even when empty.
    const int selected = textCursor().selectedText().size();
    const int room = std::max(0, maxLength_ - (document()->characterCount() - 1) + selected);
    // A pasted text never enters in full when it does not fit.
    insertPlainText(source->text().left(room));
}

void LimitedTextEdit::keyPressEvent(QKeyEvent *event)
{
    // Keys without printable text, such as arrows and Backspace, pass even at the limit; otherwise
    // a full field could not be edited. Typing over a selection passes too, because it replaces
    // text.
    const bool inserts = !event->text().isEmpty() && event->text().at(0).isPrint();
    if (inserts && !textCursor().hasSelection() && document()->characterCount() - 1 >= maxLength_) {
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

// Catches what reaches the document by other ways than a key press or a paste, such as input
// methods. Removing the excess emits textChanged again, and that nested call returns at the length
// check.
void LimitedTextEdit::enforce()
{
    if (document()->characterCount() - 1 <= maxLength_) {
        return;
    }
    // A separate cursor makes the cut, so the user's own cursor is not used for the selection.
    QTextCursor cursor(document());
    cursor.setPosition(maxLength_);
    cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
}

TextAnswerField::TextAnswerField(QuestionType type, const QString &initialText, Changed onChanged, bool enabled,
                                 QWidget *parent)
    : QWidget(parent), editor_(new LimitedTextEdit(maxLength, this)), counter_(nullptr), onChanged_(std::move(onChanged))
{
    const bool essay = type == QuestionType::essay;
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    editor_->setObjectName(QStringLiteral("quiz-text-answer"));
    editor_->setPlaceholderText(essay ? QStringLiteral("Write your response…") : QStringLiteral("Your answer…"));
    editor_->setFont(AppTheme::textStyle(AppTextRole::bodyLarge).font);
    // Set before textChanged is connected below, so the starting text is not reported to the host
    // as a change.
    editor_->setPlainText(initialText.left(maxLength));
    const int lines = essay ? 10 : 3;
    // Depends on the font set above. At a line spacing of 20 px, an essay gets 10 * 20 + 24 = 224
    // px and other types 84 px.
    editor_->setFixedHeight(lines * editor_->fontMetrics().lineSpacing() + 24);
    editor_->setStyleSheet(QStringLiteral("QPlainTextEdit { background: %1; border-radius: 8px; padding: 6px; }")
                               .arg(AppTheme::colorScheme().surfaceContainerHighest.name()));
    column->addWidget(editor_);
    counter_ = styledLabel(QString(), AppTheme::textStyle(AppTextRole::labelSmall)
                                          .withColor(AppTheme::colorScheme().onSurfaceVariant),
                           this);
    counter_->setAlignment(Qt::AlignRight);
    column->addWidget(counter_);
    const auto updateCounter = [this] {
        counter_->setText(QStringLiteral("%1/%2").arg(editor_->document()->characterCount() - 1).arg(maxLength));
    };
    // Needed once by hand, since the initial text was set before the connection existed.
    updateCounter();
    connect(editor_, &QPlainTextEdit::textChanged, this, [this, updateCounter] {
        updateCounter();
        if (onChanged_) {
            onChanged_(editor_->toPlainText());
        }
    });
    setInputEnabled(enabled);
}

void TextAnswerField::setInputEnabled(bool enabled)
{
    editor_->setReadOnly(!enabled);
    // Disabling also takes the field out of focus and input handling, which read-only alone would
    // not.
    editor_->setEnabled(enabled);
}

QString TextAnswerField::text() const
{
    return editor_->toPlainText();
}

} // namespace vardek::quizzes
