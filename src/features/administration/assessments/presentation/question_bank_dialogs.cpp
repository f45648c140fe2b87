/*
 * Builds the dialogs that the question screens open: a quiz picker, the question bank picker, the
 * file import and the routes to the question editor. Each dialog is a content widget in a frame,
 * and a show function awaits its closing and turns the closing value into a typed result. Input
 * changes state first, then a refresh or rebuild method redraws the widget from that state. The
 * bank picker leaves its state to a controller, which announces changes, while a row model and
 * delegate draw it. Network calls are coroutines, so code after an await first checks that the
 * widget still exists.
 */
#include "features/administration/assessments/presentation/question_bank_dialogs.h"

#include "core/async/clock.h"
#include "core/async/clock_provider.h"
#include "core/errors/app_feedback.h"
#include "core/errors/error_presenter.h"
#include "core/errors/snack_bar.h"
#include "core/html/html_text.h"
#include "core/system/platform_services.h"
#include "core/theme/app_theme.h"
#include "core/widgets/base/kit_glyphs.h"
#include "core/widgets/buttons/app_button.h"
#include "core/widgets/buttons/app_quiet_link.h"
#include "core/widgets/dialogs/dialog_confirm.h"
#include "core/widgets/dialogs/dialog_frame.h"
#include "core/widgets/dialogs/dialog_route.h"
#include "core/widgets/feedback/progress_ring.h"
#include "core/widgets/feedback/state_views.h"
#include "core/widgets/fields/filter_chip.h"
#include "core/widgets/fields/filter_select.h"
#include "core/widgets/fields/search_field.h"
#include "core/widgets/navigation/app_tabs.h"
#include "features/administration/assessments/domain/assessment_rules.h"
#include "features/administration/assessments/domain/question_bank_rules.h"
#include "features/administration/assessments/presentation/assessment_cards.h"
#include "features/administration/assessments/presentation/question_editor_screen.h"
#include "features/administration/courses/application/admin_course_providers.h"
#include "platform/file_picker.h"

#include <QCheckBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QAbstractListModel>
#include <QListView>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace vardek::assessments {

using namespace std::chrono_literals;

namespace {

// The kit's ring, centred in the space it gets.
QWidget *busyIndicator(QWidget *parent, AppProgressRing::Size size = AppProgressRing::Size::centred)
{
    return new AppLoadingIndicator(size, 8, parent);
}

// Plain text keeps server titles and error messages literal: a title holding "<b>" shows those
// characters instead of turning bold. An empty name leaves the object name unset.
QLabel *wrappedLabel(const QString &text, QWidget *parent, const QString &name = {})
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    if (!name.isEmpty()) {
        label->setObjectName(name);
    }
    return label;
}

QString mutedStyle()
{
    return QStringLiteral("color: #6B6B6B; font-size: 12px;");
}

} // namespace

// =============================================================================================
// Quiz lesson picker

QuizLessonPickerContent::QuizLessonPickerContent(state::Container &container, QWidget *parent)
    : QWidget(parent), container_(container)
{
    setObjectName(QStringLiteral("quiz-lesson-picker"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    search_ = new AppSearchField(QStringLiteral("Search quizzes..."), false, this);
    search_->setObjectName(QStringLiteral("quiz-lesson-search"));
    // Typing does not search at once. It goes through the delay in onSearchChanged(), while "Try
    // again" below calls reload() directly.
    connect(search_, &QLineEdit::textChanged, this, [this](const QString &text) { onSearchChanged(text); });
    column->addWidget(search_);

    body_ = new QStackedWidget(this);
    spinner_ = busyIndicator(body_);
    failure_ = new QWidget(body_);
    auto *failureColumn = new QVBoxLayout(failure_);
    failureColumn->addStretch(1);
    message_ = wrappedLabel(QString(), failure_, QStringLiteral("quiz-lesson-error"));
    message_->setAlignment(Qt::AlignCenter);
    failureColumn->addWidget(message_);
    retry_ = new AppQuietLink(QStringLiteral("Try again"), {}, true, failure_);
    retry_->setTapEnabled(true);
    connect(retry_, &AppPressable::tapped, this, [this] { reload(); });
    failureColumn->addWidget(retry_, 0, Qt::AlignHCenter);
    failureColumn->addStretch(1);
    rows_ = new QListWidget(body_);
    rows_->setObjectName(QStringLiteral("quiz-lesson-rows"));
    auto *cards = AssessmentCardDelegate::install(rows_);
    // The range check matters because the list can hold one row more than lessons_: the loading
    // row at its end. With 20 lessons that row has index 20, fails the test and picks nothing.
    const auto pick = [this](int row) {
        if (row >= 0 && row < lessons_.size()) {
            Q_EMIT picked(lessons_.at(row).lessonId, lessons_.at(row).title);
        }
    };
    connect(cards, &AssessmentCardDelegate::cardTapped, this, [pick](const QModelIndex &index) { pick(index.row()); });
    // The row's "add" icon picks the lesson just as a tap on the card does, so the action id is
    // ignored.
    connect(cards, &AssessmentCardDelegate::actionTriggered, this,
            [pick](const QModelIndex &index, const QString &, const QRect &) { pick(index.row()); });
    connect(rows_, &QListWidget::itemActivated, this, [this, pick](QListWidgetItem *item) { pick(rows_->row(item)); });
    connect(rows_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { onScrolled(); });
    empty_ = wrappedLabel(QString(), body_, QStringLiteral("quiz-lesson-empty"));
    empty_->setAlignment(Qt::AlignCenter);
    empty_->setStyleSheet(QStringLiteral("color: #6B6B6B;"));
    body_->addWidget(spinner_);
    body_->addWidget(failure_);
    body_->addWidget(rows_);
    body_->addWidget(empty_);
    column->addWidget(body_, 1);
    setMinimumHeight(320);
    // The first page is requested from the constructor. The task starts running at the call and
    // goes on by itself, so nobody has to await it.
    reload();
}

QuizLessonPickerContent::~QuizLessonPickerContent() = default;

// Starts over from page 1 for a new search or a retry. Raising the generation first makes the
// answers of requests still on their way stale, and the emptied list together with loading_ lets
// refresh() show the spinner instead of old rows.
QCoro::Task<> QuizLessonPickerContent::reload()
{
    ++generation_;
    loading_ = true;
    loadingMore_ = false;
    error_.reset();
    lessons_.clear();
    lastPage_ = 0;
    hasMore_ = false;
    refresh();
    co_await fetch(generation_, true);
}

// Asks for the page after the last one, unless a request is running or no page is left. The
// generation stays as it is, so a reload() that comes in between voids this request.
QCoro::Task<> QuizLessonPickerContent::loadMore()
{
    if (loading_ || loadingMore_ || !hasMore_) {
        co_return;
    }
    // Set before refresh(), because rebuilding the rows moves the scroll bar, which calls
    // onScrolled(). With the flag already up, that call returns without a second request.
    loadingMore_ = true;
    refresh();
    co_await fetch(generation_, false);
}

// Reads one page and stores it, for both reload() and loadMore(). The caller sets the flags and
// passes the generation it started under. A reset reads page 1 and replaces the rows, otherwise
// the page after lastPage_ is appended: with lastPage_ at 2 it asks for page 3.
QCoro::Task<> QuizLessonPickerContent::fetch(int generation, bool reset)
{
    const QPointer<QuizLessonPickerContent> self(this);
    const auto repository = container_.read(admin_courses::adminCourseStructureRepositoryProvider);
    const int page = reset ? 1 : lastPage_ + 1;
    const QString search = searchText_.value_or(QString());
    const std::optional<admin_courses::LessonType> quizType = admin_courses::LessonType(admin_courses::LessonType::quiz);
    std::optional<PaginatedResult<admin_courses::AdminLesson>> result;
    // The failure is kept and dealt with after the check below. Handling it inside the catch block
    // would touch members of a widget that may have been destroyed during the await.
    std::exception_ptr failure;
    try {
        result = co_await repository->searchLessons(page, search, quizType);
    } catch (...) {
        failure = std::current_exception();
    }
    // The order of the two tests counts: generation_ may be read only while the widget exists. If
    // this request began as generation 3 and a new search raised it to 4, the answer is dropped
    // whole, flags included, because loading_ now belongs to request 4.
    if (!self || generation != generation_) {
        co_return;
    }
    if (failure) {
        // Rows, lastPage_ and hasMore_ stay untouched on a failure. After a failed later page the
        // list therefore remains, and the next scroll near its end asks for the same page again.
        error_ = ErrorPresenter::messageFor(failure);
    } else {
        if (reset) {
            lessons_.clear();
        }
        for (const admin_courses::AdminLesson &lesson : result->items) {
            lessons_.append(QuizLessonChoice{lesson.id, lesson.title});
        }
        // Paging follows the page number in the answer, not the one asked for. Page 1 of 3 leaves
        // more to load, page 3 of 3 does not, and an empty result with 0 pages ends the paging
        // too.
        lastPage_ = int(result->meta.currentPage);
        hasMore_ = result->meta.currentPage < result->meta.totalPages;
    }
    loading_ = false;
    loadingMore_ = false;
    refresh();
}

// Waits 280 ms after a text change before searching, so that typing a word does not send a request
// per letter. The handle is stored in debounce_ in place of the one from the previous change. The
// callback holds a guarded pointer because the dialog can close within that time.
void QuizLessonPickerContent::onSearchChanged(const QString &text)
{
    const QPointer<QuizLessonPickerContent> self(this);
    debounce_ = container_.read(clockProvider)->schedule(280ms, [self, text] {
        if (!self) {
            return;
        }
        const QString trimmed = text.trimmed();
        // Blank input becomes no search at all: "  algebra " searches for "algebra", while three
        // spaces list every quiz. refresh() also relies on this to choose between its two empty
        // texts.
        self->searchText_ = trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
        self->reload();
    });
}

void QuizLessonPickerContent::onScrolled()
{
    if (loading_ || loadingMore_ || !hasMore_) {
        return;
    }
    const QScrollBar *bar = rows_->verticalScrollBar();
    // The distance left to the bottom of the list decides, so the next page is requested shortly
    // before the last row is reached. A list scrolled to its end has a distance of 0.
    if (bar->maximum() - bar->value() < loadMoreDistance) {
        loadMore();
    }
}

// Chooses the page of the stack and rebuilds the rows from the current state. Any lessons held win
// over the spinner and the error, which appear only while the list is empty. Loading is tested
// before the error, and the empty text comes last, once a request has ended without rows.
void QuizLessonPickerContent::refresh()
{
    if (lessons_.isEmpty()) {
        if (loading_) {
            body_->setCurrentWidget(spinner_);
        } else if (error_) {
            message_->setText(*error_);
            body_->setCurrentWidget(failure_);
        } else {
            empty_->setText(searchText_ ? QStringLiteral("No quizzes match that search")
                                        : QStringLiteral("No quizzes yet"));
            body_->setCurrentWidget(empty_);
        }
        rows_->clear();
        return;
    }
    // Clearing the list throws the scroll bar back to the top. The position is saved here and set
    // again once the rows are back, so the user stays in place when a page is appended.
    const int scroll = rows_->verticalScrollBar()->value();
    rows_->clear();
    for (const QuizLessonChoice &lesson : std::as_const(lessons_)) {
        AssessmentCard card;
        card.title = lesson.title;
        card.titleBold = false;
        card.border = QColor(Qt::transparent);
        card.icons = {CardAction{.id = QStringLiteral("add"), .glyph = KitGlyph::add, .tooltip = QStringLiteral("Add to this quiz")}};
        auto *item = new QListWidgetItem(lesson.title, rows_);
        item->setData(Qt::UserRole, lesson.lessonId);
        item->setData(assessmentCardRole, QVariant::fromValue(card));
    }
    if (loadingMore_) {
        // The next page on its way: a row holding the kit's small ring.
        auto *more = new QListWidgetItem(rows_);
        // Without flags the loading row can be neither selected nor activated with the keyboard.
        more->setFlags(Qt::NoItemFlags);
        more->setSizeHint(QSize(0, 40));
        auto *ring = new AppLoadingIndicator(AppProgressRing::Size::small, 10);
        ring->setObjectName(QStringLiteral("quiz-lesson-loading-more"));
        // The ring is made without a parent because the list takes ownership of an item widget
        // here. The next clear() deletes it together with its row.
        rows_->setItemWidget(more, ring);
    }
    rows_->verticalScrollBar()->setValue(scroll);
    body_->setCurrentWidget(rows_);
}

// Shows the picker and returns the chosen lesson, or none when the dialog closes without one. The
// container is captured by reference and used by the content throughout, so it has to outlive the
// dialog.
QCoro::Task<std::optional<QuizLessonChoice>> showQuizLessonPicker(QWidget *context, state::Container &container)
{
    const AppModalBuilder builder = [&container](AppModalRoute &route) -> QWidget * {
        auto *content = new QuizLessonPickerContent(container);
        QObject::connect(content, &QuizLessonPickerContent::picked, &route,
                         [route = &route](const QString &lessonId, const QString &title) {
                             // A dialog closes with a single QVariant, so id and title travel as a
                             // list of two strings and are put together again below. The order, id
                             // first, must be the same in both places.
                             route->closeWith(QVariant(QStringList{lessonId, title}));
                         });
        auto *cancel = new AppButton(QStringLiteral("Cancel"), AppButtonVariant::tertiary, [route = &route] {
            route->closeWith();
        });
        cancel->setObjectName(QStringLiteral("quiz-lesson-cancel"));
        auto *frame = new AppDialogFrame(QStringLiteral("Add to quiz"), content, {cancel});
        frame->setObjectName(QStringLiteral("quiz-lesson-picker-dialog"));
        frame->setIcon(kitGlyph(KitGlyph::quiz));
        frame->setMaxWidth(480);
        frame->setHeightFactor(0.85);
        // The list inside scrolls by itself. A second scroll area around it would let the list
        // grow to its full height, and the scroll bar that triggers paging would not move.
        frame->setScrollable(false);
        return frame;
    };
    const std::optional<QStringList> picked = co_await showAppDialog<QStringList>(context, builder);
    // Cancel closes without a value and gives none here. The size test keeps the two at() calls
    // below within range.
    if (!picked || picked->size() != 2) {
        co_return std::nullopt;
    }
    co_return QuizLessonChoice{picked->at(0), picked->at(1)};
}

QuestionQuizTargetField::QuestionQuizTargetField(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("question-quiz-target"));
    // A QWidget subclass does not paint a style sheet background or border unless this attribute
    // is set. The selector names this object, so the border does not spread to the labels and
    // buttons inside.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#question-quiz-target { background: white; border: 1px solid #E7E5E2; "
                                 "border-radius: 12px; }"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 12, 16, 12);
    auto *texts = new QVBoxLayout;
    auto *heading = new QLabel(QStringLiteral("Quiz"), this);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    texts->addWidget(heading);
    title_ = wrappedLabel(QStringLiteral("Not in a quiz"), this, QStringLiteral("question-quiz-title"));
    title_->setStyleSheet(QStringLiteral("color: #6B6B6B;"));
    texts->addWidget(title_);
    row->addLayout(texts, 1);
    auto *clear = new QToolButton(this);
    clear->setObjectName(QStringLiteral("question-quiz-clear"));
    clear->setAutoRaise(true);
    clear->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
    clear->setIconSize(QSize(18, 18));
    clear->setToolTip(QStringLiteral("Clear quiz"));
    // The button shows only an icon, so a screen reader needs this name to announce it.
    clear->setAccessibleName(QStringLiteral("Clear quiz"));
    connect(clear, &QToolButton::clicked, this, &QuestionQuizTargetField::clearRequested);
    clear_ = clear;
    // Starts hidden to match "Not in a quiz". setTitle() shows it once there is a quiz to clear.
    clear_->hide();
    row->addWidget(clear_);
    choose_ = new AppQuietLink(QStringLiteral("Choose quiz"), {}, true, this);
    choose_->setObjectName(QStringLiteral("question-quiz-choose"));
    choose_->setTapEnabled(true);
    connect(choose_, &AppPressable::tapped, this, &QuestionQuizTargetField::chooseRequested);
    row->addWidget(choose_);
}

// Keeps text and clear button in step: no title restores "Not in a quiz" and hides the button. The
// field itself only sends signals, so after a choice or a clear its owner has to call this for the
// change to show.
void QuestionQuizTargetField::setTitle(const std::optional<QString> &title)
{
    title_->setText(title.value_or(QStringLiteral("Not in a quiz")));
    clear_->setVisible(title.has_value());
}

// =============================================================================================
// Bank picker

namespace {

// The contract between BankRowsModel, which answers these roles, and BankRowDelegate, which draws
// and handles clicks from them. A role added here needs a case in the model's data(), or the
// delegate reads an empty value.
enum BankRole { idRole = Qt::UserRole + 1, onQuizRole, busyRole, enabledRole, metaRole };

// One question row: the checkbox (a gap for questions on the quiz), the plain text and its type
// and points, the preview eye and, at the end, "Add", "On this quiz" or the busy mark.
class BankRowDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // paint() and editorEvent() both pass the card, which is the item's rectangle less 4 px above
    // and below, so what is drawn is also what is hit. For a card from x 0 to 499, the eye covers
    // 379 to 410 and "Add" 419 to 490. A change to one rectangle must leave this gap between them.
    static QRect addRect(const QRect &row) { return QRect(row.right() - 80, row.center().y() - 14, 72, 28); }
    static QRect eyeRect(const QRect &row) { return QRect(row.right() - 120, row.center().y() - 14, 32, 28); }
    static QRect checkRect(const QRect &row) { return QRect(row.left() + 10, row.center().y() - 9, 18, 18); }

    // All three must be set before the view gets its first click, since calling an empty
    // std::function throws.
    std::function<void(const QString &)> onAdd;
    std::function<void(const QString &)> onPreview;
    std::function<void(const QString &)> onToggle;

    // One fixed height for each row, which the view depends on because it is told that item sizes
    // are uniform. Of the 60 px, 8 are the gap around the card, which leaves a card 52 px high.
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override { return QSize(200, 60); }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const bool onQuiz = index.data(onQuizRole).toBool();
        const bool selected = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
        const bool busy = index.data(busyRole).toBool();
        const QRect card = option.rect.adjusted(0, 4, 0, -4);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(QPen(selected ? QColor(0xFF1C65B4) : QColor(0xFFE7E5E2), 1));
        // Being on the quiz wins over being selected for the fill, while the border follows the
        // selection alone.
        painter->setBrush(onQuiz ? QColor(0xFFF3F2F0) : selected ? QColor(0xFFEDF2F8) : QColor(Qt::white));
        painter->drawRoundedRect(QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
        int left = card.left() + 10;
        if (!onQuiz) {
            QStyleOptionButton box;
            // The text begins after the checkbox, or at the card's padding when there is none.
            // With the card at x 0 the box covers 10 to 27, so the text starts at 37 instead of
            // 10.
            box.rect = checkRect(card);
            box.state = QStyle::State_Enabled | (selected ? QStyle::State_On : QStyle::State_Off);
            option.widget->style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, option.widget);
            left = box.rect.right() + 10;
        }
        const QRect texts(left, card.top() + 6, eyeRect(card).left() - left - 8, card.height() - 12);
        QFont font = option.font;
        painter->setPen(QColor(0xFF1F1F1F));
        const QString text = index.data(Qt::DisplayRole).toString();
        // The text area is split into two lines: a card 52 px high leaves 40 px, 20 for the
        // question and 20 for type and points. Only the question is shortened with dots, as its
        // length is open.
        painter->drawText(texts.adjusted(0, 0, 0, -texts.height() / 2), Qt::AlignLeft | Qt::AlignVCenter,
                          QFontMetrics(font).elidedText(text, Qt::ElideRight, texts.width()));
        painter->setPen(QColor(0xFF6B6B6B));
        painter->drawText(texts.adjusted(0, texts.height() / 2, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                          index.data(metaRole).toString());
        const QRect eyeArea = eyeRect(card);
        // The picture is made for the device's pixel ratio so that it stays sharp on scaled
        // screens. The paler tint tells that a bulk add is running, when clicks on the row are
        // ignored.
        const QPixmap eye = tintedPixmap(kitGlyph(KitGlyph::visibility), 20,
                                         index.data(enabledRole).toBool() ? QColor(0xFF3D3D3D) : QColor(0xFFB0B0B0),
                                         painter->device()->devicePixelRatioF());
        painter->drawPixmap(QRect(eyeArea.center().x() - 9, eyeArea.center().y() - 9, 20, 20), eye);
        const QRect end = addRect(card);
        // Three states share the end of the row, and the running add comes first. A question that
        // is both busy and already on the quiz therefore shows the ring.
        if (busy) {
            // The add on its way: the kit's ring (still, in a painted row).
            AppProgressRing::paint(*painter, QRectF(end.center().x() - 9, end.center().y() - 9, 18, 18), 2,
                                   QColor(0xFF1C65B4), std::nullopt, 0, true);
        } else if (onQuiz) {
            QFont strong = font;
            strong.setBold(true);
            painter->setFont(strong);
            painter->setPen(QColor(0xFF2F6F4A));
            // The words need more room than the "Add" button, so the area reaches 30 px further
            // left. Right alignment keeps its end on the button's edge.
            painter->drawText(end.adjusted(-30, 0, 0, 0), Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("On this quiz"));
        } else {
            const bool enabled = index.data(enabledRole).toBool();
            painter->setPen(Qt::NoPen);
            painter->setBrush(enabled ? QColor(0xFF1C65B4) : QColor(0xFFB8C7D9));
            painter->drawRoundedRect(end, 6, 6);
            // The add icon before "Add", centred together.
            const int textWidth = QFontMetrics(font).horizontalAdvance(QStringLiteral("Add"));
            // Icon, gap and text are centred as one block. With a text 24 px wide the block is 16
            // + 4 + 24 = 44 px, so it starts 22 px left of the centre and the text follows 20 px
            // after that.
            const int left = end.center().x() - (16 + 4 + textWidth) / 2;
            painter->drawPixmap(QRect(left, end.center().y() - 8, 16, 16),
                                tintedPixmap(kitGlyph(KitGlyph::add), 16, Qt::white, painter->device()->devicePixelRatioF()));
            painter->setPen(Qt::white);
            painter->drawText(QRect(left + 20, end.top(), textWidth + 2, end.height()), Qt::AlignLeft | Qt::AlignVCenter,
                              QStringLiteral("Add"));
        }
        painter->restore();
    }

    // Turns a mouse release into one of the three callbacks. Presses and double clicks are
    // reported as handled without doing anything, and other events are left to the view.
    bool editorEvent(QEvent *event, QAbstractItemModel *, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override
    {
        if (event->type() != QEvent::MouseButtonRelease) {
            return event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick;
        }
        const QPoint at = static_cast<QMouseEvent *>(event)->position().toPoint();
        const QRect card = option.rect.adjusted(0, 4, 0, -4);
        const QString id = index.data(idRole).toString();
        const bool onQuiz = index.data(onQuizRole).toBool();
        const bool enabled = index.data(enabledRole).toBool();
        // During a bulk add the click is swallowed for the whole row, preview included, so the
        // selection cannot change under the running add.
        if (!enabled) {
            return true;
        }
        // The eye is tested first because it works for questions on the quiz too. For the others,
        // "Add" comes next and any remaining spot on the row toggles the selection, not just the
        // checkbox. A question on the quiz ignores everything but the eye.
        if (eyeRect(card).contains(at)) {
            onPreview(id);
        } else if (!onQuiz && addRect(card).contains(at)) {
            onAdd(id);
        } else if (!onQuiz) {
            onToggle(id);
        }
        return true;
    }
};

} // namespace

// The picker's rows over the controller's visible list. A change of the list moves, inserts or
// removes only the rows that changed (a page appends its rows, an added question moves from one
// group to the other or leaves the filter); other changes repaint the rows in place.
class BankRowsModel final : public QAbstractListModel {
public:
    // The controller is held by reference and read live for everything except the row order. The
    // model keeps its own copy of the ids, since a view must not see the row count change outside
    // the begin and end calls.
    BankRowsModel(const BankPickerController &controller, QObject *parent)
        : QAbstractListModel(parent), controller_(controller)
    {
    }

    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(ids_.size()); }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() >= ids_.size()) {
            return {};
        }
        const QString &id = ids_.at(index.row());
        switch (role) {
        case Qt::DisplayRole: {
            // Turning HTML into plain text is done once per question and kept for the model's
            // life, because data() runs on each repaint. Text that comes out empty, such as a
            // question with only a picture, is stored as "Untitled question".
            auto cached = plain_.constFind(id);
            if (cached == plain_.cend()) {
                const AdminQuestion *question = controller_.question(id);
                const QString plain = question ? htmlToPlainPreview(question->text) : QString();
                cached = plain_.insert(id, plain.isEmpty() ? QStringLiteral("Untitled question") : plain);
            }
            return *cached;
        }
        case idRole:
            return id;
        case onQuizRole:
            return controller_.view().attached.contains(id);
        case busyRole:
            return controller_.singleAdd() == id;
        // The same answer for each row: a bulk add disables the entire list, not just the
        // questions being added.
        case enabledRole:
            return !controller_.isBulkRunning();
        case metaRole: {
            const AdminQuestion *question = controller_.question(id);
            return question ? questionTypeLabel(question->type) + QStringLiteral(" \u00b7 ")
                                  + QString::number(question->points) + QStringLiteral(" pt")
                            : QString();
        }
        case Qt::CheckStateRole:
            return controller_.isSelected(id) ? Qt::Checked : Qt::Unchecked;
        default:
            return {};
        }
    }

    // Follows the controller's visible list.
    void sync()
    {
        const QStringList &next = controller_.visibleIds();
        // Row changes go first, so that the repaint below addresses rows that exist. Selection,
        // busy mark and quiz membership are not compared row by row, so the whole range is
        // announced as changed even when the ids are the same.
        if (next != ids_) {
            follow(next);
        }
        // An empty list has no last row: the index would be built from -1 and be invalid.
        if (!ids_.isEmpty()) {
            Q_EMIT dataChanged(index(0), index(int(ids_.size()) - 1));
        }
    }

private:
    // Turns ids_ into the new list with one move, or with at most one removal and one insertion,
    // instead of a reset that would lose the scroll position. The rows equal at the front and at
    // the back are set aside first, and only the middle is changed. For 20 rows growing to 30, the
    // front covers 20, nothing is removed and rows 20 to 29 are inserted.
    void follow(const QStringList &next)
    {
        const qsizetype before = ids_.size();
        const qsizetype after = next.size();
        qsizetype prefix = 0;
        while (prefix < before && prefix < after && ids_.at(prefix) == next.at(prefix)) {
            ++prefix;
        }
        qsizetype suffix = 0;
        // The suffix may not reach into the prefix. For A becoming A, A the prefix already takes
        // the single old row, so the suffix stays 0 and one row is inserted at 1. Without the
        // limit that row would count twice and the range to change would be negative.
        while (suffix < before - prefix && suffix < after - prefix
               && ids_.at(before - 1 - suffix) == next.at(after - 1 - suffix)) {
            ++suffix;
        }
        const qsizetype oldEnd = before - suffix;
        const qsizetype newEnd = after - suffix;
        // Tells whether a stretch of the old list equals one of the new list at another offset.
        // The move tests need it to prove that the rows between the two ends only shifted by one.
        const auto sameRange = [&](qsizetype oldFrom, qsizetype newFrom, qsizetype count) {
            for (qsizetype i = 0; i < count; ++i) {
                if (ids_.at(oldFrom + i) != next.at(newFrom + i)) {
                    return false;
                }
            }
            return true;
        };
        const qsizetype span = oldEnd - prefix;
        // A move needs equally long middles of at least two rows. A middle of one row means that a
        // question was replaced by another, which the removal and insertion below handle.
        if (span > 1 && span == newEnd - prefix) {
            // One row moved from the front of the changed part to its end, or back.
            if (ids_.at(prefix) == next.at(newEnd - 1) && sameRange(prefix + 1, prefix, span - 1)) {
                // A to E becoming A C D B E gives prefix 1 and oldEnd 4, so B moves. Qt wants the
                // row before which it lands, counted before the move, hence 4, while QList::move()
                // takes the final index, 3. Passing the same number to both would leave view and
                // list out of step.
                beginMoveRows({}, int(prefix), int(prefix), {}, int(oldEnd));
                ids_.move(prefix, oldEnd - 1);
                endMoveRows();
                return;
            }
            // The opposite direction: A to E becoming A D B C E moves row 3 up to row 1. Moving
            // up, Qt's target and the final index are the same number.
            if (ids_.at(oldEnd - 1) == next.at(prefix) && sameRange(prefix, prefix + 1, span - 1)) {
                beginMoveRows({}, int(oldEnd - 1), int(oldEnd - 1), {}, int(prefix));
                ids_.move(oldEnd - 1, prefix);
                endMoveRows();
                return;
            }
        }
        // Every other change lands here, for example another filter. The removal comes first, so
        // the insertion can start at prefix, and either part is skipped when its range is empty
        // because Qt does not accept an empty range.
        if (oldEnd > prefix) {
            beginRemoveRows({}, int(prefix), int(oldEnd - 1));
            ids_.remove(prefix, oldEnd - prefix);
            endRemoveRows();
        }
        if (newEnd > prefix) {
            beginInsertRows({}, int(prefix), int(newEnd - 1));
            for (qsizetype i = prefix; i < newEnd; ++i) {
                ids_.insert(i, next.at(i));
            }
            endInsertRows();
        }
    }

    const BankPickerController &controller_;
    QStringList ids_;
    // Mutable because the const data() fills it on first use.
    mutable QHash<QString, QString> plain_;
};

// The two buttons live in the dialog's frame and are handed in by the caller. refresh() labels and
// enables them without a null test, so both are required and must live as long as this widget.
QuestionBankPickerContent::QuestionBankPickerContent(state::Container &container, QString quizId,
                                                     QSet<QString> attachedQuestionIds,
                                                     QList<AdminQuestion> quizQuestions, AppButton *done,
                                                     AppButton *add, QWidget *parent)
    : QWidget(parent), container_(container),
      controller_(new BankPickerController(container, std::move(quizId), std::move(attachedQuestionIds),
                                           std::move(quizQuestions), this)),
      done_(done), add_(add)
{
    setObjectName(QStringLiteral("question-bank-picker"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    search_ = new AppSearchField(QStringLiteral("Search all questions"), false, this);
    search_->setObjectName(QStringLiteral("bank-picker-search"));
    connect(search_, &QLineEdit::textChanged, this, [this](const QString &text) {
        const QPointer<QuestionBankPickerContent> self(this);
        debounce_ = container_.read(clockProvider)->schedule(280ms, [self, text] {
            if (self) {
                self->controller_->setSearch(text);
            }
        });
    });
    column->addWidget(search_);
    column->addSpacing(8);
    bank_ = new AppFilterSelect(QStringLiteral("All categories"), {}, QStringLiteral("All categories"), this);
    bank_->setObjectName(QStringLiteral("bank-picker-category"));
    connect(bank_, &AppFilterSelect::selected, this, [this](const QVariant &value) {
        // A category picked during a bulk add is not passed on. refresh() puts the select back to
        // the category the controller still uses.
        if (controller_->isBulkRunning()) {
            refresh();
            return;
        }
        // Both an invalid value and an empty string mean "All categories" and reach the controller
        // as no bank.
        controller_->setBank(value.isValid() && !value.toString().isEmpty() ? std::optional<QString>(value.toString())
                                                                              : std::nullopt);
    });
    column->addWidget(bank_, 0, Qt::AlignLeft);
    column->addSpacing(12);
    auto *chipRow = new QHBoxLayout;
    chipRow->setSpacing(8);
    // The order is fixed: the object names below, the labels in refresh() and its own copy of this
    // list all go by position.
    const QList<BankFilter> filters{BankFilter::all, BankFilter::available, BankFilter::attached};
    for (BankFilter filter : filters) {
        auto *chip = new AppChoiceChip(QString(), false, {}, this);
        chip->setTapEnabled(true);
        connect(chip, &AppPressable::tapped, this, [this, filter] { controller_->setFilter(filter); });
        chips_.append(chip);
        chipRow->addWidget(chip);
    }
    chips_[0]->setObjectName(QStringLiteral("bank-filter-all"));
    chips_[1]->setObjectName(QStringLiteral("bank-filter-available"));
    chips_[2]->setObjectName(QStringLiteral("bank-filter-attached"));
    chipRow->addStretch(1);
    column->addLayout(chipRow);
    selectRow_ = new QWidget(this);
    auto *selectLayout = new QHBoxLayout(selectRow_);
    selectLayout->setContentsMargins(0, 8, 0, 0);
    selectAll_ = new QCheckBox(selectRow_);
    selectAll_->setObjectName(QStringLiteral("bank-select-all"));
    selectAll_->setTristate(true);
    // clicked comes only from the user, unlike the state signals, so setCheckState() in refresh()
    // does not come back here. The refresh afterwards is needed because a click steps a
    // three-state box on by itself, and the box must show what the controller now holds.
    connect(selectAll_, &QCheckBox::clicked, this, [this] {
        controller_->toggleSelectAllVisible();
        refresh();
    });
    selectLayout->addWidget(selectAll_);
    selectedCount_ = new QLabel(selectRow_);
    selectedCount_->setObjectName(QStringLiteral("bank-selected-count"));
    selectLayout->addWidget(selectedCount_);
    selectLayout->addStretch(1);
    column->addWidget(selectRow_);

    body_ = new QStackedWidget(this);
    spinner_ = busyIndicator(body_);
    error_ = wrappedLabel(QString(), body_, QStringLiteral("bank-picker-error"));
    error_->setAlignment(Qt::AlignCenter);
    empty_ = new EmptyStateView(QString(), QString(), body_);
    empty_->setIcon(kitGlyph(KitGlyph::inbox));
    empty_->setIllustration(QStringLiteral("assets/illustrations/empty_quiz.svg"));
    rowsPage_ = new QWidget(body_);
    auto *rowsColumn = new QVBoxLayout(rowsPage_);
    rowsColumn->setContentsMargins(0, 0, 0, 0);
    rowsColumn->setSpacing(0);
    rows_ = new QListView(rowsPage_);
    rows_->setObjectName(QStringLiteral("bank-picker-rows"));
    rows_->setFrameShape(QFrame::NoFrame);
    // The view's own selection is off because the controller keeps the chosen questions, which the
    // delegate draws as checkboxes.
    rows_->setSelectionMode(QAbstractItemView::NoSelection);
    // Makes the scroll bar count pixels instead of rows, so onScrolled() hands the controller a
    // distance in pixels.
    rows_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    rows_->setUniformItemSizes(true);
    rows_->setSpacing(4);
    model_ = new BankRowsModel(*controller_, rows_);
    rows_->setModel(model_);
    auto *delegate = new BankRowDelegate(rows_);
    delegate->onAdd = [this](const QString &id) { addOne(id); };
    delegate->onPreview = [this](const QString &id) { preview(id); };
    delegate->onToggle = [this](const QString &id) { controller_->toggleSelected(id); };
    rows_->setItemDelegate(delegate);
    connect(rows_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { onScrolled(); });
    rowsColumn->addWidget(rows_, 1);
    // Under the rows: the next page on its way, or why it failed with "Retry".
    moreLoading_ = busyIndicator(rowsPage_, AppProgressRing::Size::small);
    moreLoading_->setObjectName(QStringLiteral("bank-picker-more-loading"));
    moreLoading_->setFixedHeight(32);
    rowsColumn->addWidget(moreLoading_);
    moreFailed_ = new QWidget(rowsPage_);
    moreFailed_->setObjectName(QStringLiteral("bank-picker-more-failed"));
    auto *failedRow = new QHBoxLayout(moreFailed_);
    failedRow->setContentsMargins(8, 8, 8, 8);
    moreError_ = wrappedLabel(QString(), moreFailed_, QStringLiteral("bank-picker-more-error"));
    failedRow->addWidget(moreError_, 1);
    moreRetry_ = new AppButton(QStringLiteral("Retry"), AppButtonVariant::secondary, {}, moreFailed_);
    moreRetry_->setObjectName(QStringLiteral("bank-picker-more-retry"));
    moreRetry_->setActionEnabled(true);
    connect(moreRetry_, &AppButton::clicked, this, [this] { controller_->retryMore(); });
    failedRow->addWidget(moreRetry_);
    rowsColumn->addWidget(moreFailed_);
    body_->addWidget(spinner_);
    body_->addWidget(error_);
    body_->addWidget(empty_);
    body_->addWidget(rowsPage_);
    column->addSpacing(8);
    column->addWidget(body_, 1);

    // Connected before start(), so that a change announced during the start is not missed. The
    // refresh at the end draws the first state even when start() announces nothing.
    connect(controller_, &BankPickerController::changed, this, [this] { refresh(); });
    connect(add_, &QAbstractButton::clicked, this, [this] { addSelected(); });
    controller_->start();
    refresh();
}

QuestionBankPickerContent::~QuestionBankPickerContent()
{
    // The controller is a child object and is deleted only later, by the base class, so it can
    // still be closed here.
    controller_->close();
}

int QuestionBankPickerContent::rowCount() const
{
    return model_->rowCount();
}

// A row outside the list gives an invalid index and so an empty string.
QString QuestionBankPickerContent::rowId(int row) const
{
    return model_->index(row, 0).data(idRole).toString();
}

// Redraws everything around the rows from the controller and brings the model up to date. It runs
// after each change and holds no progress of its own besides the category list last shown and the
// page count last filled, so calling it once more does no harm.
void QuestionBankPickerContent::refresh()
{
    const BankPickerController &c = *controller_;
    const bool bulk = c.isBulkRunning();
    search_->setHint(c.view().bankId ? QStringLiteral("Search this category") : QStringLiteral("Search all questions"));
    search_->setEnabled(!bulk);
    QStringList banks;
    for (const QuestionCategory &category : c.categories()) {
        // Id and title together form the key, so a renamed category counts as a change too. The
        // select gets new options only when the keys differ, not on each refresh.
        banks.append(category.id + QLatin1Char('\n') + category.title);
    }
    if (banks != shownBanks_) {
        shownBanks_ = banks;
        QList<AppFilterOption> options;
        for (const QuestionCategory &category : c.categories()) {
            options.append({QVariant(category.id), category.title});
        }
        bank_->setOptions(options);
    }
    bank_->setValue(c.view().bankId ? QVariant(*c.view().bankId) : QVariant());
    bank_->setVisible(!banks.isEmpty());
    bank_->setEnabled(!bulk);
    chips_[0]->setLabel(QStringLiteral("All (%1)").arg(c.view().total));
    chips_[1]->setLabel(QStringLiteral("Not on this quiz (%1)").arg(c.available()));
    chips_[2]->setLabel(QStringLiteral("On this quiz (%1)").arg(c.onQuizCount()));
    const QList<BankFilter> filters{BankFilter::all, BankFilter::available, BankFilter::attached};
    for (int i = 0; i < chips_.size(); ++i) {
        chips_[i]->setSelected(c.view().filter == filters[i]);
    }
    selectRow_->setVisible(c.hasSelectable());
    const bool all = c.allVisibleSelected();
    selectAll_->setCheckState(all ? Qt::Checked : c.someVisibleSelected() ? Qt::PartiallyChecked : Qt::Unchecked);
    selectAll_->setText(all ? QStringLiteral("Clear selection") : QStringLiteral("Select all visible"));
    selectAll_->setEnabled(!bulk);
    selectedCount_->setVisible(!c.selection().isEmpty());
    selectedCount_->setText(QStringLiteral("<b style='color:#1C65B4'>%1</b> selected").arg(c.selection().size()));

    model_->sync();
    // Spinner and full-page error are for a list with nothing loaded. Once questions are held, a
    // running or failed further page shows under the rows instead. The empty state also covers
    // questions that are loaded but all hidden by the filter, and its text tells the two cases
    // apart.
    if (c.isLoading() && c.view().loaded.isEmpty()) {
        body_->setCurrentWidget(spinner_);
    } else if (c.error() && c.view().loaded.isEmpty()) {
        error_->setText(*c.error());
        body_->setCurrentWidget(error_);
    } else if (!c.visibleIds().isEmpty()) {
        body_->setCurrentWidget(rowsPage_);
    } else {
        const auto [title, message] = bankPickerEmptyTexts(!c.view().loaded.isEmpty(), c.view().bankId.has_value());
        empty_->setTitle(title);
        empty_->setMessage(message);
        body_->setCurrentWidget(empty_);
    }
    moreLoading_->setVisible(c.isLoadingMore());
    // While a page is being loaded, an earlier failure stays hidden, so ring and "Retry" are not
    // seen together.
    moreFailed_->setVisible(c.moreError().has_value() && !c.isLoadingMore());
    moreError_->setText(c.moreError().value_or(QString()));
    done_->setActionEnabled(!bulk);
    // During a bulk add the button gets the progress as a pair of done and total, otherwise only
    // the number selected. It is enabled with at least one question selected and no run in
    // progress.
    add_->setLabel(bankPickerAddLabel(c.selection().size(), bulk ? std::optional<std::pair<int, int>>(
                                                                        std::pair{c.bulkDone(), c.bulkCount()})
                                                                  : std::nullopt));
    add_->setActionEnabled(!bulk && !c.selection().isEmpty());
    // After a page has landed, a list that does not fill its view asks for the next one; a
    // failed page waits for "Retry".
    if (c.pagesLanded() != filledAfter_ && !c.isLoading() && !c.isLoadingMore()) {
        // Noted before the fill is scheduled, so each landed page leads to one attempt. Otherwise
        // every later refresh, for example after a tick of a checkbox, would schedule another.
        filledAfter_ = c.pagesLanded();
        scheduleFill();
    }
}

// Waits for the next turn of the event loop, because the scroll range is not yet right for rows
// that were only just inserted. Measured at once, a full list could look as if it had room left.
void QuestionBankPickerContent::scheduleFill()
{
    const QPointer<QuestionBankPickerContent> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self) {
            self->onScrolled();
        }
    });
}

// Asks for the next page when the controller wants one for the distance left. Both scrolling and
// the fill after a landed page come through here.
void QuestionBankPickerContent::onScrolled()
{
    // Spinner and error pages stop here. The rows page goes on even while it is not visible yet,
    // and so does the empty state, because a filter can hide all loaded questions while later
    // pages hold matching ones.
    if (!rows_->isVisible() && body_->currentWidget() != empty_) {
        // Not laid out yet, or nothing shown that scrolls.
        if (body_->currentWidget() != rowsPage_) {
            return;
        }
    }
    const QScrollBar *bar = rows_->verticalScrollBar();
    // The empty state counts as scrolled to the end. For rows, a maximum of 1200 and a value of
    // 1000 leave 200 px.
    const int remaining = body_->currentWidget() == rowsPage_ ? bar->maximum() - bar->value() : 0;
    if (controller_->wantsMore(remaining)) {
        controller_->loadMore();
    }
}

// The id is taken by value because the caller's string belongs to a click being handled and is
// gone by the time the add has been answered. Success needs no message here, since the row itself
// changes. A failure is shown only if the dialog is still open.
QCoro::Task<> QuestionBankPickerContent::addOne(QString questionId)
{
    const QPointer<QuestionBankPickerContent> self(this);
    const AttachOutcome outcome = co_await controller_->attachOne(questionId);
    if (self && outcome.error) {
        ErrorPresenter::showSnackBar(self, outcome.error);
    }
}

QCoro::Task<> QuestionBankPickerContent::addSelected()
{
    const QPointer<QuestionBankPickerContent> self(this);
    // The controller gets the question as a callback and asks it with the number to add. The
    // callback is itself a coroutine that reads its captures from this object, so it is kept in a
    // named variable that lives until attachSelected() has finished. A closed dialog answers no.
    const std::function<QCoro::Task<bool>(int)> confirm = [self](int count) -> QCoro::Task<bool> {
        if (!self) {
            co_return false;
        }
        co_return co_await showAppConfirmDialog(self, QStringLiteral("Add %1 questions?").arg(count),
                                                QStringLiteral("They will be attached to this quiz one after another."),
                                                QStringLiteral("Add"), QStringLiteral("Cancel"), false);
    };
    const std::optional<BulkAddOutcome> outcome = co_await controller_->attachSelected(confirm);
    // No messages when the run gave no outcome, was interrupted, or the dialog has closed in the
    // meantime.
    if (!self || !outcome || outcome->interrupted) {
        co_return;
    }
    // Each message appears only if its function returns a text, so a run with some added and some
    // failed questions can show both.
    if (const auto added = bulkAddedText(outcome->added)) {
        AppFeedback::showSuccess(self, *added);
    }
    if (const auto failed = bulkFailedText(outcome->failed)) {
        AppFeedback::showInfo(self, *failed);
    }
}

QCoro::Task<> QuestionBankPickerContent::preview(QString questionId)
{
    // A copy that lives as long as this coroutine, so the question handed to the preview stays
    // valid while the controller's list changes behind it. An id that is no longer visible opens
    // nothing.
    const QList<AdminQuestion> visible = controller_->visible();
    for (const AdminQuestion &question : visible) {
        if (question.id == questionId) {
            co_await showQuestionPreviewDialog(this, question);
            co_return;
        }
    }
}

// Ends when the dialog closes and returns nothing, because questions are attached while it is
// open. "Done" has nothing to save, so callers that show the quiz have to read it again
// afterwards.
QCoro::Task<> showQuestionBankPicker(QWidget *context, state::Container &container, QString quizId,
                                     QSet<QString> attachedQuestionIds, QList<AdminQuestion> quizQuestions)
{
    const AppModalBuilder builder = [&container, quizId, attachedQuestionIds,
                                     quizQuestions](AppModalRoute &route) -> QWidget * {
        auto *done = new AppButton(QStringLiteral("Done"), AppButtonVariant::tertiary, [route = &route] {
            route->closeWith();
        });
        done->setObjectName(QStringLiteral("bank-picker-done"));
        // Has no action of its own: the content connects to its click and keeps its label up to
        // date.
        auto *add = new AppButton(QStringLiteral("Add selected"), AppButtonVariant::primary);
        add->setObjectName(QStringLiteral("bank-picker-add"));
        auto *content = new QuestionBankPickerContent(container, quizId, attachedQuestionIds, quizQuestions, done, add);
        auto *frame = new AppDialogFrame(QStringLiteral("Add from bank"), content, {done, add});
        frame->setObjectName(QStringLiteral("question-bank-picker-dialog"));
        frame->setIcon(kitGlyph(KitGlyph::libraryAdd));
        frame->setMaxWidth(720);
        frame->setHeightFactor(0.92);
        frame->setScrollable(false);
        // A route without a height counts as 800 px. The content takes 58 % of the height within
        // limits: 1000 gives 580, 1200 would give 696 and is cut to 640, and 250 would give 145
        // and is raised to 160.
        const int windowHeight = route.height() > 0 ? route.height() : 800;
        content->setFixedHeight(std::clamp(int(windowHeight * 0.58), 160, 640));
        return frame;
    };
    const SharedFuture<std::optional<QVariant>> closed = openAppModal(context, builder, AppModalRoute::Options{});
    co_await closed;
}

// =============================================================================================
// Import

ImportQuestionsContent::ImportQuestionsContent(state::Container &container, AppButton *close, QWidget *parent)
    : QWidget(parent), container_(container), close_(close)
{
    setObjectName(QStringLiteral("import-questions"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    guide_ = new QWidget(this);
    auto *guide = new QVBoxLayout(guide_);
    guide->setContentsMargins(0, 0, 0, 0);
    guide->setSpacing(10);
    guide->addWidget(wrappedLabel(QStringLiteral("Upload Moodle XML (.xml), GIFT (.gift, .txt), or a spreadsheet (.csv, "
                                                 ".xlsx). Photos in the file come with the question. Optional GIFT "
                                                 "title: ::Name:: before the question."),
                                  guide_));
    tabs_ = new AppTabs(guide_);
    tabs_->setObjectName(QStringLiteral("import-format-tabs"));
    // The index of a tab is cast to ImportFormat in buildContent(), so the tabs must stand in the
    // order of that enum.
    tabs_->setTabs({{QStringLiteral("GIFT")}, {QStringLiteral("Moodle XML")}, {QStringLiteral("Spreadsheet")}});
    connect(tabs_, &AppTabs::tabSelected, this, [this](int index) {
        tab_ = index;
        buildContent();
    });
    guide->addWidget(tabs_);
    hint_ = wrappedLabel(QString(), guide_, QStringLiteral("import-hint"));
    hint_->setStyleSheet(mutedStyle());
    guide->addWidget(hint_);
    const QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // One card per question type is built once, and its sample label is appended to samples_ in
    // the same order. buildContent() later matches label and guide by position when the format
    // changes.
    for (const ImportTypeGuide &kind : importTypeGuides()) {
        auto *card = new QFrame(guide_);
        card->setObjectName(QStringLiteral("import-type-card"));
        card->setStyleSheet(QStringLiteral("#import-type-card { border: 1px solid #E7E5E2; border-radius: 8px; }"));
        auto *cardColumn = new QVBoxLayout(card);
        auto *label = new QLabel(kind.label, card);
        QFont bold = label->font();
        bold.setBold(true);
        label->setFont(bold);
        cardColumn->addWidget(label);
        auto *rule = wrappedLabel(kind.rule, card);
        rule->setStyleSheet(mutedStyle());
        cardColumn->addWidget(rule);
        auto *sample = new QLabel(card);
        sample->setObjectName(QStringLiteral("import-sample"));
        // Samples for Moodle XML consist of tags, which a label left to detect the format could
        // take for rich text and hide.
        sample->setTextFormat(Qt::PlainText);
        sample->setFont(mono);
        sample->setTextInteractionFlags(Qt::TextSelectableByMouse);
        sample->setStyleSheet(QStringLiteral("background: #F3F2F0; padding: 8px; border-radius: 6px;"));
        cardColumn->addWidget(sample);
        samples_.append(sample);
        guide->addWidget(card);
    }
    auto *note = wrappedLabel(
        QStringLiteral("Photos import with the question, up to 8 on the same field. In Moodle, GIFT, and CSV they stay "
                       "where they sit in the text. In Excel they go with the column: question, option1, or feedback. "
                       "Remote https://\u2026 images are not fetched. Yes / No and Drag & drop cannot be imported \u2014 "
                       "create those in the editor. Numerical, cloze, calculated, and Moodle drag-and-drop types are "
                       "skipped."),
        guide_);
    note->setStyleSheet(mutedStyle());
    guide->addWidget(note);
    error_ = wrappedLabel(QString(), guide_, QStringLiteral("import-error"));
    error_->setStyleSheet(QStringLiteral("color: %1").arg(AppTheme::colorScheme().error.name()));
    guide->addWidget(error_);
    choose_ = new AppButton(QStringLiteral("Choose file"), AppButtonVariant::primary, [this] { pickAndUpload(); }, guide_);
    choose_->setObjectName(QStringLiteral("import-choose-file"));
    choose_->setIcon(kitGlyph(KitGlyph::download));
    guide->addWidget(choose_, 0, Qt::AlignLeft);
    column->addWidget(guide_);

    resultView_ = new QWidget(this);
    auto *result = new QVBoxLayout(resultView_);
    result->setContentsMargins(0, 0, 0, 0);
    resultText_ = wrappedLabel(QString(), resultView_, QStringLiteral("import-result"));
    result->addWidget(resultText_);
    errorRows_ = new QListWidget(resultView_);
    errorRows_->setObjectName(QStringLiteral("import-result-errors"));
    errorRows_->setMaximumHeight(180);
    errorRows_->setWordWrap(true);
    result->addWidget(errorRows_);
    column->addWidget(resultView_);
    // Fills hint, samples and button labels for the first tab, and hides the error and the result
    // until there is one.
    buildContent();
}

ImportQuestionsContent::~ImportQuestionsContent() = default;

// Lets the user choose a file, uploads it and stores either a result or an error text. Before and
// after the upload it calls buildContent(), which draws the state set here.
QCoro::Task<> ImportQuestionsContent::pickAndUpload()
{
    if (uploading_) {
        co_return;
    }
    const QPointer<ImportQuestionsContent> self(this);
    const std::shared_ptr<FilePicker> picker = platformServices().get<ServiceRole::filePicker>();
    FilePicker::OpenOptions options;
    options.owner = this;
    options.title = QStringLiteral("Choose a question file");
    options.nameFilters = QStringList{QStringLiteral("Question files (*.xml *.gift *.txt *.csv *.xlsx)")};
    const QStringList files = co_await picker->pickFiles(options);
    // The dialog may be gone once the file picker returns, so this is tested before anything else.
    // A cancelled choice ends here too and leaves an earlier error on display, as that is cleared
    // only once a new file is chosen.
    if (!self || files.isEmpty() || files.first().isEmpty()) {
        co_return;
    }
    const QString path = files.first();
    const auto repository = container_.read(adminQuestionsRepositoryProvider);
    uploading_ = true;
    errorText_.reset();
    buildContent();
    std::optional<QuestionImportResult> answer;
    std::exception_ptr failure;
    try {
        answer = co_await repository->importQuestions(path);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) {
        co_return;
    }
    uploading_ = false;
    if (failure) {
        // The type of a stored exception can only be found by throwing it again. A problem with
        // the file brings its own message, and everything else gets the general text for errors.
        try {
            std::rethrow_exception(failure);
        } catch (const QuestionFileProblem &problem) {
            // Refused before anything was sent (over the limit, or no longer readable).
            errorText_ = problem.message();
        } catch (...) {
            errorText_ = ErrorPresenter::messageFor(failure);
        }
    } else {
        // Having a result switches the dialog from the guide to the result view for good, as
        // nothing here clears it. After a failure there is none, so the guide stays and another
        // file can be chosen.
        result_ = answer;
    }
    buildContent();
}

// Draws the whole dialog from tab, upload flag, error and result. Each of them must be changed
// before the call, since nothing else updates the widgets.
void ImportQuestionsContent::buildContent()
{
    const auto format = static_cast<ImportFormat>(tab_);
    tabs_->setSelectedIndex(tab_);
    hint_->setText(importFormatHint(format));
    for (int i = 0; i < samples_.size(); ++i) {
        samples_[i]->setText(importTypeGuides().at(i).sample(format));
    }
    error_->setVisible(errorText_.has_value());
    error_->setText(errorText_.value_or(QString()));
    choose_->setLabel(uploading_ ? QStringLiteral("Uploading...") : QStringLiteral("Choose file"));
    // The ring before the label while the file goes up, and no presses.
    choose_->setBusy(uploading_);
    choose_->setActionEnabled(!uploading_);
    guide_->setVisible(!result_);
    resultView_->setVisible(result_.has_value());
    if (result_) {
        resultText_->setText(importResultLines(*result_).join(QLatin1Char('\n')));
        errorRows_->clear();
        errorRows_->addItems(importErrorLines(*result_));
        errorRows_->setVisible(!result_->errors.isEmpty());
    }
    close_->setLabel(result_ ? QStringLiteral("Close") : QStringLiteral("Cancel"));
    // Closing is blocked during an upload, so the button cannot end the dialog before the number
    // of imported questions is known.
    close_->setActionEnabled(!uploading_);
    if (AppModalRoute *route = AppModalRoute::of(this)) {
        route->setBarrierDismissible(false);
    }
}

// Returns whether at least one question was imported, which tells the caller whether its list is
// out of date. A file whose rows all failed gives false, just like a cancelled dialog or one
// closed without a value.
QCoro::Task<bool> showImportQuestionsDialog(QWidget *context, state::Container &container)
{
    const AppModalBuilder builder = [&container](AppModalRoute &route) -> QWidget * {
        auto *close = new AppButton(QStringLiteral("Cancel"), AppButtonVariant::tertiary);
        close->setObjectName(QStringLiteral("import-close"));
        auto *content = new ImportQuestionsContent(container, close);
        // The same button serves as "Cancel" and "Close", so what it returns is worked out at the
        // click from the result held then. With the content as context, the connection ends when
        // the content is destroyed.
        QObject::connect(close, &QAbstractButton::clicked, content, [content, route = &route] {
            const bool imported = content->result() && content->result()->imported > 0;
            route->closeWith(QVariant(imported));
        });
        auto *frame = new AppDialogFrame(QStringLiteral("Import questions"), content, {close});
        frame->setObjectName(QStringLiteral("import-questions-dialog"));
        frame->setMaxWidth(720);
        frame->setScrollable(true);
        return frame;
    };
    const std::optional<bool> imported = co_await showAppDialog<bool>(context, builder, false);
    co_return imported.value_or(false);
}

// =============================================================================================
// The dialogs of the question screens

namespace {

// Gives the question screens their dialogs through an interface, so they do not depend on the
// widgets above. It adds only the container and the arguments of each dialog.
class QuestionDialogs final : public QuestionBankDialogs {
public:
    // Keeps a pointer and does not own the container, which must therefore outlive this object and
    // the dialogs opened through it.
    explicit QuestionDialogs(state::Container &container) : container_(&container) {}

    QCoro::Task<> editQuestion(QWidget *context, std::optional<AdminQuestion> question) override
    {
        // The editor learns its task from the fields that are filled. Here only the bank question
        // is set, while editQuizQuestion() sets the quiz id and the quiz's entry instead.
        QuestionEditorArgs args;
        args.bankQuestion = std::move(question);
        co_await showQuestionEditorDialog(context, *container_, std::move(args));
    }
    QCoro::Task<bool> importQuestions(QWidget *context) override
    {
        co_return co_await showImportQuestionsDialog(context, *container_);
    }
    QCoro::Task<std::optional<QuizLessonChoice>> pickQuizLesson(QWidget *context) override
    {
        co_return co_await showQuizLessonPicker(context, *container_);
    }
    QCoro::Task<> editQuizQuestion(QWidget *context, QString quizId, std::optional<AdminQuizQuestion> entry) override
    {
        QuestionEditorArgs args;
        args.quizId = std::move(quizId);
        args.existing = std::move(entry);
        co_await showQuestionEditorDialog(context, *container_, std::move(args));
    }
    QCoro::Task<> pickFromBank(QWidget *context, QString quizId, QList<AdminQuestion> quizQuestions) override
    {
        // No separate ids are passed. The quiz's questions go along as full objects, and the
        // picker's controller receives both.
        const QSet<QString> attached;
        co_await showQuestionBankPicker(context, *container_, std::move(quizId), attached, std::move(quizQuestions));
    }

private:
    state::Container *container_;
};

} // namespace

// The caller shares ownership of the returned object but not of the container, which has to live
// at least as long.
std::shared_ptr<QuestionBankDialogs> questionBankDialogs(state::Container &container)
{
    return std::make_shared<QuestionDialogs>(container);
}

} // namespace vardek::assessments
