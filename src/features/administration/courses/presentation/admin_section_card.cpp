/*
 * Builds one section of a course as a card: a clickable header above a collapsible list of
 * lessons, with the actions that change those lessons. Data comes in through a binding to the
 * section's lessons, whose callback stores the new state and has showLessons rebuild the rows. Row
 * buttons and menus carry a row index back into the lesson actions, which look it up in lessons_.
 * Reordering, detaching and attaching do not edit lessons_ themselves: they await the repository
 * and then invalidate the course view, so the new rows arrive through the binding. Header choices
 * leave as signals. Because the card can be destroyed while a coroutine is suspended, the actions
 * copy what they need beforehand and test a QPointer before using the card again.
 */
#include "features/administration/courses/presentation/admin_section_card.h"

#include "core/errors/app_feedback.h"
#include "core/errors/error_presenter.h"
#include "core/errors/snack_bar.h"
#include "core/state/bind.h"
#include "core/theme/app_theme.h"
#include "core/widgets/base/kit_glyphs.h"
#include "core/widgets/base/kit_label.h"
#include "core/widgets/base/motion.h"
#include "core/widgets/buttons/app_button.h"
#include "core/widgets/dialogs/dialog_confirm.h"
#include "core/widgets/dialogs/dialog_route.h"
#include "core/widgets/feedback/progress_ring.h"
#include "core/widgets/feedback/state_views.h"
#include "core/widgets/menus/menu_button.h"
#include "core/widgets/menus/menu_popup.h"
#include "core/widgets/menus/sheet_menu.h"
#include "features/administration/assessments/presentation/grading_pages.h"
#include "features/administration/courses/application/admin_course_providers.h"
#include "features/administration/courses/presentation/course_authoring_dialogs.h"
#include "features/administration/courses/presentation/lesson_preview_pages.h"
#include "features/course_content/presentation/widgets/lesson_type_icon.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QFrame>
#include <QHBoxLayout>
#include <QJsonObject>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace vardek::admin_courses {

namespace {

QFrame *divider()
{
    auto *line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFixedHeight(1);
    // The visible line is the background filling the fixed 1 px height; "border: none" keeps the
    // style's own frame from being drawn over it. The colour is read once, when the line is
    // created.
    line->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(AppTheme::colorScheme().outlineVariant.name()));
    return line;
}

// An icon button (an arrow up or down) named by its tooltip.
AppButton *moveButton(KitGlyph glyph, const QString &name, bool enabled)
{
    // The button has no text, so the tooltip names it for the pointer and the accessible name does
    // so for screen readers.
    auto *button = new AppButton(QString(), AppButtonVariant::tertiary);
    button->setIcon(kitGlyph(glyph));
    button->setToolTip(name);
    button->setAccessibleName(name);
    button->setActionEnabled(enabled);
    return button;
}

// Wraps a function that produces entries rather than a finished list, so the entries are worked
// out when the button asks for its items. A section that has since moved, or a window that has
// since been resized, is therefore taken into account without recreating the button.
AppPopupMenuButton *rowMenu(const QString &tooltip, std::function<QList<RowMenuEntry>()> entries)
{
    auto *menu = new AppPopupMenuButton([entries = std::move(entries)] {
        QList<AppMenuEntry *> items;
        for (const RowMenuEntry &entry : entries()) {
            // The action travels as an int in the item's value; the handlers of the selected
            // signal turn it back with RowAction(value.toInt()), so both sides must keep to that
            // cast.
            auto *item = new AppPopupMenuItem(int(entry.action), entry.label);
            item->setEnabled(entry.enabled);
            items.append(item);
        }
        return items;
    });
    menu->setTooltip(tooltip);
    return menu;
}

// A plain snack bar in place of the current one.
void showNotice(QWidget *context, const QString &text)
{
    SnackBarHost &host = SnackBarHost::of(*context);
    host.hideCurrent();
    host.show({.message = text});
}

} // namespace

AdminSectionCard::AdminSectionCard(state::Container &container, QString courseId, CourseSection courseSection,
                                   int index, bool isFirst, bool isLast, QWidget *parent)
    : QWidget(parent), container_(container), courseId_(std::move(courseId)),
      courseSection_(std::move(courseSection)), index_(index), isFirst_(isFirst), isLast_(isLast)
{
    setObjectName(QStringLiteral("admin-section-card"));
    // A QWidget subclass paints a style sheet background only with this attribute. The selector
    // below spells the namespaces with "--" because style sheets cannot hold "::", and naming the
    // class keeps the border from spreading to the child widgets.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("vardek--admin_courses--AdminSectionCard { border: 1px solid %1; border-radius: 12px; "
                                 "background: %2; }")
                      .arg(AppTheme::colorScheme().outlineVariant.name(), AppTheme::colorScheme().surface.name()));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    header_ = new QWidget(this);
    header_->setCursor(Qt::PointingHandCursor);
    header_->installEventFilter(this);
    auto *headerRow = new QHBoxLayout(header_);
    headerRow->setContentsMargins(16, 12, 8, 12);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    number_ = styledLabel(numberText(), AppTheme::ui(11, 700));
    number_->setObjectName(QStringLiteral("section-number"));
    // QLabel::font() returns a const reference, so the spacing is set on a copy that is then
    // handed back to the label.
    QFont spaced = number_->font();
    spaced.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
    number_->setFont(spaced);
    texts->addWidget(number_);
    title_ = styledLabel(courseSection_.section.title, AppTheme::ui(16, 700));
    title_->setWordWrap(true);
    // Caps the title at two lines plus 2 px of slack: with a line spacing of 20 the limit is 42
    // px, and a longer title is cut off there. The subline below follows the same rule.
    title_->setMaximumHeight(title_->fontMetrics().lineSpacing() * 2 + 2);
    texts->addWidget(title_);
    subline_ = styledLabel(sublineText(), AppTheme::textStyle(AppTextRole::bodySmall));
    subline_->setObjectName(QStringLiteral("section-subline"));
    subline_->setWordWrap(true);
    subline_->setMaximumHeight(subline_->fontMetrics().lineSpacing() * 2 + 2);
    subline_->setVisible(!subline_->text().isEmpty());
    texts->addWidget(subline_);
    headerRow->addLayout(texts, 1);
    count_ = styledLabel(QStringLiteral("…"), AppTheme::textStyle(AppTextRole::labelLarge));
    count_->setObjectName(QStringLiteral("section-lesson-count"));
    headerRow->addWidget(count_);
    moveUp_ = moveButton(KitGlyph::arrowUpward, QStringLiteral("Move up"), !isFirst_);
    moveDown_ = moveButton(KitGlyph::arrowDownward, QStringLiteral("Move down"), !isLast_);
    connect(moveUp_, &AppButton::clicked, this, &AdminSectionCard::moveUpRequested);
    connect(moveDown_, &AppButton::clicked, this, &AdminSectionCard::moveDownRequested);
    headerRow->addWidget(moveUp_);
    headerRow->addWidget(moveDown_);
    menu_ = rowMenu(QStringLiteral("Section actions"), [this] { return sectionMenu(); });
    connect(menu_, &AppPopupMenuButton::selected, this,
            [this](const QVariant &value) { runSectionAction(RowAction(value.toInt())); });
    headerRow->addWidget(menu_);
    chevron_ = new QLabel;
    chevron_->setObjectName(QStringLiteral("section-chevron"));
    chevron_->setFixedSize(20, 20);
    showChevron();
    headerRow->addWidget(chevron_);
    column->addWidget(header_);
    column->addWidget(divider());

    body_ = new QWidget(this);
    body_->setObjectName(QStringLiteral("section-body"));
    bodyLayout_ = new QVBoxLayout(body_);
    bodyLayout_->setContentsMargins(16, 8, 16, 8);
    bodyLayout_->setSpacing(0);
    column->addWidget(body_);

    // Bound after the header and body exist, because the callback ends in showLessons, which
    // writes to count_, bodyLayout_ and the move buttons. The binding is made once for this
    // section id, which is why setPlacement insists on the same section.
    state::bind(this, container_, sectionLessonsProvider(courseSection_.section.id),
                [this](const state::AsyncValue<QList<SectionLesson>> &value) {
                    loading_ = value.isLoading();
                    error_.reset();
                    if (value.isError()) {
                        error_ = ErrorPresenter::messageFor(value.error());
                    }
                    const QList<SectionLesson> *list = value.valueOrNull();
                    // A failed value may still carry an earlier list; it is dropped so that
                    // lessons_ is empty whenever error_ is set, and the index checks in the lesson
                    // actions then turn them into no-ops.
                    lessons_ = list && !value.isError() ? std::optional<QList<SectionLesson>>(*list) : std::nullopt;
                    showLessons();
                    // Emitted after showLessons, so a listener that reads lessons() or
                    // lessonCountText() sees the new state.
                    Q_EMIT lessonsChanged();
                });
    updateWidth();
}

// Refreshes the header in place instead of building a new card, which is how the expansion state
// and the loaded rows survive a reorder. It does not touch the body or the binding.
void AdminSectionCard::setPlacement(CourseSection courseSection, int index, bool isFirst, bool isLast)
{
    // The lessons binding still points at the section given to the constructor, so another
    // section's data here would put a foreign title above the old lessons. Q_ASSERT disappears in
    // release builds; callers have to match the ids themselves.
    Q_ASSERT(courseSection.id == courseSection_.id && courseSection.section.id == courseSection_.section.id);
    courseSection_ = std::move(courseSection);
    index_ = index;
    isFirst_ = isFirst;
    isLast_ = isLast;
    number_->setText(numberText());
    title_->setText(courseSection_.section.title);
    subline_->setText(sublineText());
    subline_->setVisible(!subline_->text().isEmpty());
    moveUp_->setActionEnabled(!isFirst_);
    moveDown_->setActionEnabled(!isLast_);
}

QString AdminSectionCard::numberText() const
{
    return sectionNumberLabel(index_);
}

QString AdminSectionCard::sublineText() const
{
    return sectionSubline(courseSection_.section);
}

QString AdminSectionCard::lessonCountText() const
{
    return count_->text();
}

bool AdminSectionCard::hasWideHeader() const
{
    return header_->width() >= rowMoveButtonsWidth;
}

QList<RowMenuEntry> AdminSectionCard::sectionMenu() const
{
    // Passes the same width test that shows or hides the header's move buttons, so the menu rules
    // know whether those buttons are on screen.
    return sectionMenuEntries(hasWideHeader(), isFirst_, isLast_);
}

QList<RowMenuEntry> AdminSectionCard::lessonMenu(int index) const
{
    // An index outside the current list, or a list that is not loaded, gives an empty menu.
    if (!lessons_ || index < 0 || index >= lessons_->size()) {
        return {};
    }
    // Rows are judged by the window's width, as in updateWidth, not by the header's. For three
    // lessons, index 0 is passed as first and index 2 as last.
    const bool wide = window()->width() >= rowMoveButtonsWidth;
    return lessonMenuEntries(lessons_->at(index).lesson.type, wide, index == 0, index == lessons_->size() - 1);
}

// Up while open, down while closed.
void AdminSectionCard::showChevron()
{
    chevron_->setPixmap(tintedPixmap(kitGlyph(expanded_ ? KitGlyph::expandLess : KitGlyph::expandMore), 20,
                                     AppTheme::colorScheme().onSurfaceVariant, chevron_->devicePixelRatioF()));
    // Names what a click will do, not the current state: an open card says "Collapse".
    chevron_->setAccessibleName(expanded_ ? QStringLiteral("Collapse") : QStringLiteral("Expand"));
}

// Sets the state and the chevron at once and lets the body follow, either in one step or animated.
// isExpanded() thus reports the target while the animation is still running.
void AdminSectionCard::setExpanded(bool expanded)
{
    if (expanded == expanded_) {
        return;
    }
    expanded_ = expanded;
    showChevron();
    // Stops a motion still under way. Deleting it does not emit finished, so its handler cannot
    // later apply the opposite visibility; the QPointer is null once a motion has ended, which
    // makes this a no-op. The effect it was fading is removed next.
    delete bodyMotion_;
    body_->setGraphicsEffect(nullptr);
    // Without an animation the height limit must still be lifted, since an interrupted motion may
    // have left the body capped at some intermediate height.
    if (shouldReduceMotion() || !isVisible()) {
        body_->setMaximumHeight(QWIDGETSIZE_MAX);
        body_->setVisible(expanded);
        return;
    }
    // The body's height over 240 ms (ease-in-out cubic) and its opacity over 200 ms; expanding
    // plays both the other way.
    const int full = body_->sizeHint().height();
    // The body has to be visible in both directions: to grow when expanding, and to stay on screen
    // while it shrinks when collapsing. Hiding it is left to the finished handler.
    body_->setVisible(true);
    auto *opacity = new QGraphicsOpacityEffect(body_);
    body_->setGraphicsEffect(opacity);
    auto *group = new QParallelAnimationGroup(this);
    auto *height = new QPropertyAnimation(body_, "maximumHeight", group);
    height->setDuration(240);
    height->setEasingCurve(QEasingCurve::InOutCubic);
    // Collapsing starts from the larger of the hint and the real height, so a stretched body does
    // not jump: with a hint of 300 and a height of 340 it runs from 340 to 0.
    height->setStartValue(expanded ? 0 : std::max(full, body_->height()));
    height->setEndValue(expanded ? full : 0);
    auto *fade = new QPropertyAnimation(opacity, "opacity", group);
    fade->setDuration(200);
    fade->setStartValue(expanded ? 0.0 : 1.0);
    fade->setEndValue(expanded ? 1.0 : 0.0);
    group->addAnimation(height);
    group->addAnimation(fade);
    // Lifting the limit matters after expanding: left at the animated end value, it would clip
    // rows added later or titles that wrap onto more lines. The opacity effect is dropped because
    // it is needed only during the fade.
    connect(group, &QAbstractAnimation::finished, this, [this, expanded] {
        body_->setGraphicsEffect(nullptr);
        body_->setMaximumHeight(QWIDGETSIZE_MAX);
        body_->setVisible(expanded);
    });
    bodyMotion_ = group;
    group->start(QAbstractAnimation::DeleteWhenStopped);
}

// Makes the header act as a button without subclassing it. Clicks on its plain labels count too,
// because a mouse event a child ignores is passed up to the parent, where this filter sees it.
bool AdminSectionCard::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == header_ && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        setExpanded(!expanded_);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void AdminSectionCard::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    updateWidth();
}

// Runs after a resize of the card and after the rows are rebuilt. The header's buttons depend on
// the header's own width and the rows' on the window's, so in a wide window with a narrow card the
// header can hide its buttons while the rows keep theirs.
void AdminSectionCard::updateWidth()
{
    const bool wide = hasWideHeader();
    moveUp_->setVisible(wide);
    moveDown_->setVisible(wide);
    const bool wideWindow = window()->width() >= rowMoveButtonsWidth;
    for (QWidget *button : std::as_const(rowMoveButtons_)) {
        button->setVisible(wideWindow);
    }
}

// Turns loading_, error_ and lessons_ into widgets, testing in this order: reload with rows
// present, error, first load, loaded list. The error and first-load branches return early, so "Add
// lesson" appears only below a loaded list, an empty one included.
void AdminSectionCard::showLessons()
{
    // The ellipsis stands for an unknown count: it shows during a reload even though the old rows
    // remain, and after a failure.
    count_->setText(lessons_ && !loading_ ? QString::number(lessons_->size()) : QStringLiteral("…"));
    if (loading_ && lessons_) {
        return; // the previous rows stay while the list reloads
    }
    // takeAt only detaches an item from the layout, so both the widget and its layout item have to
    // be deleted here.
    while (QLayoutItem *item = bodyLayout_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // These are plain pointers to buttons that were just deleted along with their rows; left in
    // the list, they would be dereferenced by the next updateWidth.
    rowMoveButtons_.clear();
    if (error_) {
        auto *view = new ErrorView(*error_);
        view->setRetryEnabled(true);
        connect(view, &ErrorView::retryRequested, this, [this] { invalidateLessons(); });
        bodyLayout_->addWidget(view);
        return;
    }
    if (!lessons_) {
        auto *waiting = new AppLoadingIndicator(AppProgressRing::Size::centred, 16);
        waiting->setObjectName(QStringLiteral("section-lessons-loading"));
        bodyLayout_->addWidget(waiting);
        return;
    }
    if (lessons_->isEmpty()) {
        auto *empty = styledLabel(QStringLiteral("No lessons in this section yet."), AppTheme::textStyle(AppTextRole::bodyMedium));
        empty->setObjectName(QStringLiteral("section-empty"));
        empty->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::colorScheme().onSurfaceVariant.name()));
        bodyLayout_->addWidget(empty);
    }
    for (int i = 0; i < lessons_->size(); ++i) {
        if (i > 0) {
            bodyLayout_->addWidget(divider());
        }
        bodyLayout_->addWidget(lessonRow(i, lessons_->at(i)));
    }
    bodyLayout_->addWidget(divider());
    auto *add = new AppButton(QStringLiteral("Add lesson"), AppButtonVariant::tertiary);
    add->setIcon(kitGlyph(KitGlyph::add));
    add->setObjectName(QStringLiteral("section-add-lesson"));
    add->setActionEnabled(true);
    connect(add, &AppButton::clicked, this, [this] { addLesson(); });
    bodyLayout_->addWidget(add, 0, Qt::AlignLeft);
    // New buttons start without regard to the width, so the rule is applied again to the fresh
    // rows.
    updateWidth();
}

// Builds the row for one lesson. Its handlers capture the index, not the lesson, and stay valid
// because a newly loaded list rebuilds the rows. The caller's layout takes ownership of the
// returned widget's placement and parent.
QWidget *AdminSectionCard::lessonRow(int index, const SectionLesson &link)
{
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("section-lesson-row"));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 8, 0, 8);
    // Counts from one and pads to two digits: index 0 gives "01", index 11 gives "12" and index 99
    // gives "100".
    auto *number = styledLabel(QStringLiteral("%1").arg(index + 1, 2, 10, QLatin1Char('0')), AppTheme::ui(13, 600));
    layout->addWidget(number);
    layout->addWidget(course_content::LessonTypeIcon::fromWireValue(link.lesson.type.wireValue(), 18));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *title = styledLabel(link.lesson.title, AppTheme::ui(14, 600));
    title->setWordWrap(true);
    texts->addWidget(title);
    texts->addWidget(styledLabel(lessonSubline(link.lesson), AppTheme::textStyle(AppTextRole::bodySmall)));
    auto *open = new AppButton(QStringLiteral("Open"), AppButtonVariant::tertiary);
    open->setToolTip(QStringLiteral("Open"));
    open->setActionEnabled(true);
    // The returned task is dropped on purpose by these handlers: a QCoro task starts at once and
    // runs on without being awaited.
    connect(open, &AppButton::clicked, this, [this, index] { openLesson(index); });
    layout->addLayout(texts, 1);
    layout->addWidget(open);
    const bool last = index == lessons_->size() - 1;
    AppButton *up = moveButton(KitGlyph::arrowUpward, QStringLiteral("Move up"), index > 0);
    AppButton *down = moveButton(KitGlyph::arrowDownward, QStringLiteral("Move down"), !last);
    connect(up, &AppButton::clicked, this, [this, index] { moveLesson(index, -1); });
    connect(down, &AppButton::clicked, this, [this, index] { moveLesson(index, 1); });
    layout->addWidget(up);
    layout->addWidget(down);
    rowMoveButtons_ << up << down;
    auto *menu = rowMenu(QStringLiteral("Lesson actions"), [this, index] { return lessonMenu(index); });
    connect(menu, &AppPopupMenuButton::selected, this,
            [this, index](const QVariant &value) { runRowAction(index, RowAction(value.toInt())); });
    layout->addWidget(menu);
    return row;
}

// The menu's moves emit the same signals as the header's arrow buttons, so the owner handles one
// path for both.
void AdminSectionCard::runSectionAction(RowAction action)
{
    switch (action) {
    case RowAction::edit:
        Q_EMIT editRequested();
        break;
    case RowAction::moveUp:
        Q_EMIT moveUpRequested();
        break;
    case RowAction::moveDown:
        Q_EMIT moveDownRequested();
        break;
    case RowAction::detach:
        Q_EMIT removeRequested();
        break;
    // These two apply to a lesson, not to a section. They are listed in place of a default so that
    // a compiler can warn when a new action is not handled.
    case RowAction::questions:
    case RowAction::grade:
        break;
    }
}

void AdminSectionCard::runRowAction(int index, RowAction action)
{
    switch (action) {
    case RowAction::edit:
        editLesson(index);
        break;
    case RowAction::moveUp:
        moveLesson(index, -1);
        break;
    case RowAction::moveDown:
        moveLesson(index, 1);
        break;
    case RowAction::detach:
        removeLesson(index);
        break;
    case RowAction::questions:
        openQuestions(index);
        break;
    case RowAction::grade:
        openGrading(index);
        break;
    }
}

void AdminSectionCard::invalidateLessons()
{
    invalidateAdminCourseView(container_, courseId_, courseSection_.section.id);
}

// Documents, quizzes and assignments open straight from the id and title in the list. Video and
// text need the lesson's content, so they are fetched first and the preview opens when the answer
// arrives.
QCoro::Task<> AdminSectionCard::openLesson(int index)
{
    if (!lessons_ || index < 0 || index >= lessons_->size()) {
        co_return;
    }
    // A copy, because lessons_ can be replaced by a reload while the fetch below is suspended,
    // which would leave a reference dangling.
    const SectionLesson link = lessons_->at(index);
    switch (link.lesson.type) {
    case LessonType::pdf:
    case LessonType::powerPoint:
        container_.read(lessonPreviewPagesProvider)->openDocumentPreview(this, courseId_, link.lessonId, link.lesson.title);
        co_return;
    case LessonType::quiz:
        container_.read(grading::gradingPagesProvider)->openQuizQuestions(this, link.lessonId, link.lesson.title);
        co_return;
    case LessonType::assignment:
        container_.read(grading::gradingPagesProvider)->openAssignmentSubmissions(this, link.lessonId, link.lesson.title);
        co_return;
    case LessonType::video:
    case LessonType::text:
        break;
    }
    const QPointer<AdminSectionCard> self(this);
    auto repository = container_.read(adminCourseStructureRepositoryProvider);
    try {
        const AdminLesson fetched = co_await repository->getLesson(link.lessonId);
        if (!self) {
            co_return;
        }
        const QJsonObject content = fetched.content.value_or(QJsonObject());
        // Text or null; anything else is a failure of the read.
        const auto textOrEmpty = [&content](const QString &key) {
            // A missing key, a null and an empty string all come out as empty text. Another type,
            // such as the number 42, throws, and the catch below shows it in the snack bar like a
            // failed request.
            const QJsonValue value = content.value(key);
            if (!value.isUndefined() && !value.isNull() && !value.isString()) {
                throw std::runtime_error("The lesson's content could not be read.");
            }
            return value.toString();
        };
        auto pages = container_.read(lessonPreviewPagesProvider);
        // The fetched type decides, not the one in the list. If the lesson has meanwhile become
        // something other than video or text, nothing opens.
        if (fetched.type == LessonType::video) {
            const QString address = textOrEmpty(QStringLiteral("playerUrl")).trimmed();
            if (address.isEmpty()) {
                showNotice(this, QStringLiteral("This video has no player URL yet."));
            } else {
                pages->openVideoPreview(this, address, link.lesson.title);
            }
        } else if (fetched.type == LessonType::text) {
            const QString html = textOrEmpty(QStringLiteral("bodyHtml"));
            // Trimming serves only the emptiness test; the preview receives the text unchanged,
            // whereas the player address above is passed on trimmed.
            if (html.trimmed().isEmpty()) {
                showNotice(this, QStringLiteral("This text lesson is empty."));
            } else {
                pages->openHtmlPreview(this, html, link.lesson.title);
            }
        }
    } catch (...) {
        if (self) {
            ErrorPresenter::showSnackBar(self, std::current_exception());
        }
    }
}

QCoro::Task<> AdminSectionCard::editLesson(int index)
{
    if (!lessons_ || index < 0 || index >= lessons_->size()) {
        co_return;
    }
    auto dialogs = container_.read(courseAuthoringDialogsProvider);
    // Passing the existing link is what makes this an edit; createLesson opens the same dialog
    // with std::nullopt.
    co_await dialogs->showLessonEditorDialog(this, courseId_, courseSection_.section.id, lessons_->at(index));
}

// Moves a lesson by delta places, -1 for up and 1 for down, and sends the resulting order as a
// whole. The rows on screen keep their order until the reload, so a failed request leaves nothing
// to undo.
QCoro::Task<> AdminSectionCard::moveLesson(int index, int delta)
{
    if (!lessons_) {
        co_return;
    }
    const std::optional<QList<SectionLesson>> moved = movedList(*lessons_, index, delta);
    // No list means the move is not possible, and no request is sent.
    if (!moved) {
        co_return;
    }
    const QPointer<AdminSectionCard> self(this);
    // Taken before the request because members cannot be read once the card is gone. The
    // invalidation at the end uses these locals and so takes place even if the card was destroyed
    // meanwhile.
    state::Container &container = container_;
    const QString sectionId = courseSection_.section.id;
    const QString courseId = courseId_;
    auto repository = container.read(adminCourseStructureRepositoryProvider);
    try {
        co_await repository->reorderLessons(sectionId, lessonReorderEntries(*moved));
    } catch (...) {
        if (self) {
            ErrorPresenter::showSnackBar(self, std::current_exception());
        }
        co_return;
    }
    invalidateAdminCourseView(container, courseId, sectionId);
}

QCoro::Task<> AdminSectionCard::removeLesson(int index)
{
    if (!lessons_ || index < 0 || index >= lessons_->size()) {
        co_return;
    }
    const SectionLesson link = lessons_->at(index);
    const QPointer<AdminSectionCard> self(this);
    const QString message = QStringLiteral("This removes \"%1\" from this section. The lesson itself is not deleted and "
                                           "stays available to any other section using it.")
                                .arg(link.lesson.title);
    const bool confirmed = co_await showAppConfirmDialog(this, QStringLiteral("Remove lesson?"), message,
                                                         QStringLiteral("Remove"), QStringLiteral("Cancel"), true);
    // The card may have been destroyed while the dialog was open, so self is tested before the
    // members are read below.
    if (!confirmed || !self) {
        co_return;
    }
    state::Container &container = container_;
    const QString sectionId = courseSection_.section.id;
    const QString courseId = courseId_;
    auto repository = container.read(adminCourseStructureRepositoryProvider);
    try {
        // Takes the id of the link between section and lesson, not link.lessonId: the lesson
        // itself remains, as the dialog promised.
        co_await repository->detachLesson(sectionId, link.id);
    } catch (...) {
        if (self) {
            ErrorPresenter::showSnackBar(self, std::current_exception());
        }
        co_return;
    }
    invalidateAdminCourseView(container, courseId, sectionId);
    if (self) {
        AppFeedback::showSuccess(self, QStringLiteral("Lesson removed."));
    }
}

// Does nothing for a bad index or for a lesson that is not a quiz.
void AdminSectionCard::openQuestions(int index)
{
    if (lessons_ && index >= 0 && index < lessons_->size() && lessons_->at(index).lesson.type == LessonType::quiz) {
        const SectionLesson &link = lessons_->at(index);
        container_.read(grading::gradingPagesProvider)->openQuizQuestions(this, link.lessonId, link.lesson.title);
    }
}

// Opens learners' work: attempts for a quiz, submissions for an assignment, nothing for other
// types. For a quiz this differs from openLesson, which shows the questions.
void AdminSectionCard::openGrading(int index)
{
    if (!lessons_ || index < 0 || index >= lessons_->size()) {
        return;
    }
    const SectionLesson &link = lessons_->at(index);
    auto pages = container_.read(grading::gradingPagesProvider);
    if (link.lesson.type == LessonType::quiz) {
        pages->openQuizAttempts(this, link.lessonId, link.lesson.title);
    } else if (link.lesson.type == LessonType::assignment) {
        pages->openAssignmentSubmissions(this, link.lessonId, link.lesson.title);
    }
}

QCoro::Task<> AdminSectionCard::addLesson()
{
    const QPointer<AdminSectionCard> self(this);
    // Both entries close the sheet with a string, and that string becomes the result awaited
    // below. A sheet closed without a choice gives no value, and addLesson ends there.
    const AppModalBuilder builder = [](AppModalRoute &route) -> QWidget * {
        return new AppSheetMenu(QStringLiteral("Add lesson"),
                                {AppSheetMenuItem{QStringLiteral("Create new lesson"),
                                                  QStringLiteral("Video, PDF, quiz, assignment, and more"), QIcon(),
                                                  [&route] { route.closeWith(QStringLiteral("create")); }},
                                 AppSheetMenuItem{QStringLiteral("Reuse from library"),
                                                  QStringLiteral("Attach existing shared lessons"), QIcon(),
                                                  [&route] { route.closeWith(QStringLiteral("library")); }}});
    };
    const std::optional<QString> choice = co_await showAppSheet<QString>(this, builder);
    if (!choice || !self) {
        co_return;
    }
    if (*choice == QStringLiteral("create")) {
        co_await self->createLesson();
    } else {
        co_await self->reuseLessons();
    }
}

QCoro::Task<> AdminSectionCard::createLesson()
{
    state::Container &container = container_;
    const QString sectionId = courseSection_.section.id;
    const QString courseId = courseId_;
    auto dialogs = container.read(courseAuthoringDialogsProvider);
    co_await dialogs->showLessonEditorDialog(this, courseId_, sectionId, std::nullopt);
    // Runs once the dialog has closed, without examining its outcome, so a cancelled dialog also
    // leads to a reload.
    invalidateAdminCourseView(container, courseId, sectionId);
}

QCoro::Task<> AdminSectionCard::reuseLessons()
{
    const QPointer<AdminSectionCard> self(this);
    auto dialogs = container_.read(courseAuthoringDialogsProvider);
    const std::optional<QList<AdminLesson>> chosen = co_await dialogs->showAttachLessonDialog(this);
    // A dismissed picker and an empty selection are treated alike. The empty case must stop here,
    // because attachLessons would still report success for an empty list.
    if (!self || !chosen || chosen->isEmpty()) {
        co_return;
    }
    co_await self->attachLessons(*chosen);
}

// Takes the list by value so that it lives in the coroutine's own frame while the requests are
// awaited.
QCoro::Task<> AdminSectionCard::attachLessons(QList<AdminLesson> chosen)
{
    const QPointer<AdminSectionCard> self(this);
    state::Container &container = container_;
    const QString sectionId = courseSection_.section.id;
    const QString courseId = courseId_;
    auto repository = container.read(adminCourseStructureRepositoryProvider);
    QStringList titles;
    try {
        for (const AdminLesson &lesson : chosen) {
            co_await repository->attachExistingLesson(sectionId, lesson.id);
            titles.append(lesson.title);
        }
    } catch (...) {
        // Unlike a failed move or removal, a failure here can leave part of the work done: if the
        // third of five lessons fails, the first two stay attached and the last two are not tried.
        // The view is therefore invalidated in this branch as well, so that the two new rows
        // appear.
        invalidateAdminCourseView(container, courseId, sectionId);
        if (self) {
            ErrorPresenter::showSnackBar(self, std::current_exception());
        }
        co_return;
    }
    invalidateAdminCourseView(container, courseId, sectionId);
    if (self) {
        AppFeedback::showSuccess(self, attachedMessage(titles, QStringLiteral("lessons")));
    }
}

} // namespace vardek::admin_courses
