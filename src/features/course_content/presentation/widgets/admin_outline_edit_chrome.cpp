/*
 * Lets administrators edit a course outline in place, through free coroutines that do the
 * operations and small widgets that start them. A widget hands its coroutine copies of the ids and
 * links it holds. The coroutine takes the surrounding page as a guard, asks through a sheet or
 * dialog, calls the course structure repository, then invalidates the course's admin view so that
 * bound widgets receive the new lists. Snack bars go through the guard and are dropped once the
 * page is gone. The edit switch shares its state through a provider in the container, which must
 * outlive the widgets and running operations.
 */
#include "features/course_content/presentation/widgets/admin_outline_edit_chrome.h"

#include "core/errors/app_feedback.h"
#include "core/errors/error_presenter.h"
#include "core/errors/snack_bar.h"
#include "core/router/app_routes.h"
#include "core/router/router_provider.h"
#include "core/state/bind.h"
#include "core/theme/app_theme.h"
#include "core/widgets/base/kit_glyphs.h"
#include "core/widgets/base/kit_label.h"
#include "core/widgets/base/motion.h"
#include "core/widgets/buttons/app_button.h"
#include "core/widgets/dialogs/dialog_confirm.h"
#include "core/widgets/dialogs/dialog_route.h"
#include "core/widgets/menus/menu_popup.h"
#include "core/widgets/menus/sheet_menu.h"
#include "core/widgets/pages/page_app_bar.h"
#include "core/widgets/navigation/side_rail_window_width.h"
#include "features/administration/courses/application/admin_course_providers.h"
#include "features/administration/courses/presentation/course_authoring_dialogs.h"
#include "features/course_content/application/admin_outline_edits.h"
#include "features/course_content/presentation/widgets/course_cards_style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QToolButton>

namespace vardek::course_content {

using admin_courses::CourseSection;
using admin_courses::SectionLesson;

namespace {

QIcon contentIcon(const QString &name)
{
    return QIcon(QStringLiteral(":/course_content/") + name + QStringLiteral(".svg"));
}

QIcon tinted(const QString &name, int size, const QColor &color)
{
    return QIcon(tintedPixmap(contentIcon(name), size, color, 2.0));
}

// The screen of the control that starts an operation. The guard of the operation is the screen,
// not the control: the control may go while the screen stays (a restored revision or any other
// reload rebuilds the rows and their menus), and the operation must then still run or say why not.
QWidget *screenOf(QWidget *control)
{
    return pageHolding(control);
}

// Whether the screen that started an operation is still shown.
bool shown(const QPointer<QWidget> &context)
{
    return !context.isNull();
}

// Takes the exception as a pointer so that a catch block can pass std::current_exception()
// straight on. When the page is gone the error is dropped without a message, since there is no
// widget left to show it on.
void showError(const QPointer<QWidget> &context, const std::exception_ptr &error)
{
    if (shown(context)) {
        ErrorPresenter::showSnackBar(context, error);
    }
}

void showSuccess(const QPointer<QWidget> &context, const QString &message)
{
    if (shown(context)) {
        AppFeedback::showSuccess(context, message);
    }
}

// The error bar of an attach loop that stopped: the failure's sentence and what stands.
void showAttachFailure(const QPointer<QWidget> &context, const AttachOutcome &outcome)
{
    // A silent error ends here too, so in that case the user sees neither a bar nor the count of
    // items that were attached before the stop.
    if (!shown(context) || ErrorPresenter::isSilent(outcome.error)) {
        return;
    }
    SnackBarHost::of(*context).show(
        SnackBarContent{.message = attachFailureMessage(outcome, ErrorPresenter::messageFor(outcome.error))});
}

std::shared_ptr<admin_courses::AdminCourseStructureRepository> repositoryOf(state::Container &container)
{
    return container.read(admin_courses::adminCourseStructureRepositoryProvider);
}

std::shared_ptr<admin_courses::CourseAuthoringDialogs> dialogsOf(state::Container &container)
{
    return container.read(admin_courses::courseAuthoringDialogsProvider);
}

// The sheet of an "Add" button: "create" or "library", or none when dismissed.
QCoro::Task<std::optional<QString>> chooseHowToAdd(QWidget *context, QString title, QString createTitle,
                                                   QString createSubtitle, QString createIcon, QString librarySubtitle)
{
    // The texts are captured by copy and the route by reference. Each item closes the route with
    // its own string, and that string becomes the result of the awaited sheet, so callers must
    // compare against exactly "create" and "library".
    const AppModalBuilder builder = [=](AppModalRoute &route) -> QWidget * {
        const QColor muted = AppTheme::colorScheme().onSurfaceVariant;
        return new AppSheetMenu(
            title, {AppSheetMenuItem{createTitle, createSubtitle, tinted(createIcon, 20, muted),
                                     [&route] { route.closeWith(QStringLiteral("create")); }},
                    AppSheetMenuItem{QStringLiteral("Reuse from library"), librarySubtitle, tinted(QStringLiteral("library"), 20, muted),
                                     [&route] { route.closeWith(QStringLiteral("library")); }}});
    };
    co_return co_await showAppSheet<QString>(context, builder);
}

// The key becomes the object name, by which the button can be found in the widget tree. The button
// is created without a parent, and the layout of the caller takes it in.
AppButton *addButton(const QString &label, const QString &key, std::function<void()> onPressed)
{
    auto *button = new AppButton(label, AppButtonVariant::tertiary, std::move(onPressed));
    button->setIcon(contentIcon(QStringLiteral("add")));
    button->setObjectName(key);
    return button;
}

// Sections get the longer wording for edit and remove, while the two moves read the same for both
// kinds. Detach leaves the switch and takes the last return, so an action added to the enum
// without a case here would also be labelled as a removal.
QString actionLabel(OutlineEditAction action, bool section)
{
    switch (action) {
    case OutlineEditAction::edit:
        return section ? QStringLiteral("Edit section") : QStringLiteral("Edit");
    case OutlineEditAction::moveUp:
        return QStringLiteral("Move up");
    case OutlineEditAction::moveDown:
        return QStringLiteral("Move down");
    case OutlineEditAction::detach:
        break;
    }
    return section ? QStringLiteral("Remove section") : QStringLiteral("Remove");
}

// Builds fresh entries on each call, so the menu follows the position and count passed at that
// moment. The enum value travels as the entry's integer value, and the overflow buttons cast it
// back to OutlineEditAction when an entry is picked. Both sides must keep using the same enum.
QList<AppMenuEntry *> editEntries(int position, int count, bool section)
{
    QList<AppMenuEntry *> entries;
    for (OutlineEditAction action : outlineEditActions(position, count)) {
        auto *item = new AppPopupMenuItem(int(action), actionLabel(action, section));
        item->setItemHeight(40);
        item->setPadding(QMargins(14, 0, 14, 0));
        entries.append(item);
    }
    return entries;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Rules

std::optional<CourseSection> courseSectionFor(const QList<CourseSection> &links, const OutlineSection &section)
{
    // Matches on the id of the section itself, not on the id of the link. If a section were linked
    // twice, the first link in list order would be returned. The result is a copy, so it stays
    // valid after the list changes.
    for (const CourseSection &link : links) {
        if (link.section.id == section.id) {
            return link;
        }
    }
    return std::nullopt;
}

// Gives the index of the first link to this lesson, or -1 when there is none. Callers must check
// for -1 before indexing; AdminLessonOverflow::run ignores such a position.
int sectionLessonIndexFor(const QList<SectionLesson> &links, const QString &lessonId)
{
    for (int i = 0; i < links.size(); ++i) {
        if (links.at(i).lessonId == lessonId) {
            return i;
        }
    }
    return -1;
}

// Edit comes first and detach last, whatever the position. The moves are offered only where there
// is a neighbour to swap past: position 0 of 3 gives edit, move down, detach; position 1 of 3
// gives all four; position 0 of 1 gives only edit and detach.
QList<OutlineEditAction> outlineEditActions(int position, int count)
{
    QList<OutlineEditAction> actions{OutlineEditAction::edit};
    if (position > 0) {
        actions.append(OutlineEditAction::moveUp);
    }
    if (position < count - 1) {
        actions.append(OutlineEditAction::moveDown);
    }
    actions.append(OutlineEditAction::detach);
    return actions;
}

// ---------------------------------------------------------------------------------------------
// Operations

QCoro::Task<> addSection(QWidget *context, state::Container &container, QString courseId)
{
    // Must come before the first co_await. The control that was pressed may be deleted while a
    // dialog is open, so context is not used after this line and everything later goes through the
    // guard. The ids are taken by value for the same reason: the coroutine keeps its own copies.
    const QPointer<QWidget> guard(screenOf(context));
    const std::optional<QString> choice = co_await chooseHowToAdd(
        guard, QStringLiteral("Add section"), QStringLiteral("Create new section"), QString(), QStringLiteral("add"),
        QStringLiteral("Attach existing shared sections"));
    // An empty choice means the sheet was dismissed. The guard is tested again after each dialog,
    // because the page may have closed while the user was deciding and the next dialog needs a
    // live parent.
    if (!choice || !shown(guard)) {
        co_return;
    }
    auto dialogs = dialogsOf(container);
    auto repository = repositoryOf(container);
    if (*choice == QLatin1String("library")) {
        const std::optional<QList<admin_courses::AdminSection>> chosen = co_await dialogs->showAttachSectionDialog(guard);
        if (!chosen || chosen->isEmpty() || !shown(guard)) {
            co_return;
        }
        const AttachOutcome outcome = co_await attachSectionsInOrder(repository, courseId, *chosen);
        // Runs for a failed outcome as well, because the loop may have attached some sections
        // before it stopped, and those must appear in the outline. It does not depend on the
        // guard, since the data changed whether or not the page is still open.
        admin_courses::invalidateAdminCourseView(container, courseId);
        if (outcome.succeeded()) {
            showSuccess(guard, attachSuccessMessage(outcome.attached, QStringLiteral("section")));
        } else {
            showAttachFailure(guard, outcome);
        }
        co_return;
    }
    // An empty callback, passed together with no link: a section that does not exist yet has no
    // earlier revision to restore. editSection passes a real one.
    const std::function<void()> noRestore;
    const std::optional<admin_courses::SectionFormResult> form =
        co_await dialogs->showSectionFormDialog(guard, std::nullopt, noRestore);
    if (!form || !shown(guard)) {
        co_return;
    }
    // Only the repository call is inside the try, so a failure returns before the invalidation and
    // before the success message. The handler itself awaits nothing, as C++ does not allow
    // co_await inside a catch block.
    try {
        co_await repository->createSection(courseId, form->title, form->description, form->backgroundColorKey,
                                           form->badgeColorKey);
    } catch (...) {
        showError(guard, std::current_exception());
        co_return;
    }
    admin_courses::invalidateAdminCourseView(container, courseId);
    showSuccess(guard, QStringLiteral("Section added."));
}

// Follows the same path as addSection, with one difference: the lesson editor receives the ids and
// its result is not read here, whereas a new section is a form whose values this file sends to the
// repository itself.
QCoro::Task<> addLesson(QWidget *context, state::Container &container, QString courseId, QString sectionId)
{
    const QPointer<QWidget> guard(screenOf(context));
    const std::optional<QString> choice = co_await chooseHowToAdd(
        guard, QStringLiteral("Add lesson"), QStringLiteral("Create new lesson"),
        QStringLiteral("Video, PDF, quiz, assignment, and more"), QStringLiteral("add_circle"),
        QStringLiteral("Attach existing shared lessons"));
    if (!choice || !shown(guard)) {
        co_return;
    }
    auto dialogs = dialogsOf(container);
    if (*choice == QLatin1String("create")) {
        co_await dialogs->showLessonEditorDialog(guard, courseId, sectionId, std::nullopt);
        // The editor's outcome is not looked at, so the view is invalidated after each close, a
        // cancelled one included. That costs at most a needless reload, whereas skipping it could
        // leave a new lesson out of the outline.
        admin_courses::invalidateAdminCourseView(container, courseId, sectionId);
        co_return;
    }
    const std::optional<QList<admin_courses::AdminLesson>> chosen = co_await dialogs->showAttachLessonDialog(guard);
    if (!chosen || chosen->isEmpty() || !shown(guard)) {
        co_return;
    }
    auto repository = repositoryOf(container);
    const AttachOutcome outcome = co_await attachLessonsInOrder(repository, sectionId, *chosen);
    // As with sections, this happens before the outcome is examined, so lessons attached ahead of
    // a failure are shown too. The section id is passed along because the lessons of that section
    // have changed.
    admin_courses::invalidateAdminCourseView(container, courseId, sectionId);
    if (outcome.succeeded()) {
        showSuccess(guard, attachSuccessMessage(outcome.attached, QStringLiteral("lesson")));
    } else {
        showAttachFailure(guard, outcome);
    }
}

// Edits both the section and its place in the course: the form's strategy is sent along with the
// texts and colours, and the update is addressed by the id of the link, while the invalidation
// uses the id of the section.
QCoro::Task<> editSection(QWidget *context, state::Container &container, QString courseId, CourseSection link)
{
    const QPointer<QWidget> guard(screenOf(context));
    state::Container *c = &container;
    const QString sectionId = link.section.id;
    // Given to the form dialog for a restored revision, which changes the data without the form
    // being submitted. It holds copies of the ids and the address of the container, so it does not
    // depend on the menu that opened the dialog, but the container must still exist when it is
    // called.
    const std::function<void()> onRestored = [c, courseId, sectionId] {
        admin_courses::invalidateAdminCourseView(*c, courseId, sectionId);
    };
    auto dialogs = dialogsOf(container);
    auto repository = repositoryOf(container);
    const std::optional<admin_courses::SectionFormResult> form =
        co_await dialogs->showSectionFormDialog(guard, link, onRestored);
    if (!form || !shown(guard)) {
        co_return;
    }
    try {
        co_await repository->updateCourseSection(courseId, link.id, form->title, form->description,
                                                 form->backgroundColorKey, form->badgeColorKey, form->strategy);
    } catch (...) {
        showError(guard, std::current_exception());
        co_return;
    }
    admin_courses::invalidateAdminCourseView(container, courseId, sectionId);
    showSuccess(guard, QStringLiteral("Section updated."));
}

// Moves one link by delta places, -1 for up and +1 for down, and sends the order of the whole list
// rather than just the moved entry. The links and the position must come from the same list, or
// the wrong section moves.
QCoro::Task<> moveSection(QWidget *context, state::Container &container, QString courseId, QList<CourseSection> links,
                          int position, int delta)
{
    const QPointer<QWidget> guard(screenOf(context));
    // No list comes back when the move cannot be made, and the operation then ends without a
    // request or a message.
    const std::optional<QList<CourseSection>> moved = admin_courses::movedList(links, position, delta);
    if (!moved) {
        co_return;
    }
    auto repository = repositoryOf(container);
    const QList<admin_courses::SectionReorderEntry> entries = admin_courses::sectionReorderEntries(*moved);
    try {
        co_await repository->reorderSections(courseId, entries);
    } catch (...) {
        showError(guard, std::current_exception());
        co_return;
    }
    // There is no success message for a move: the refreshed outline shows the new order. Only a
    // failure is reported.
    admin_courses::invalidateAdminCourseView(container, courseId);
}

// Removes the link between course and section, hence link.id in the repository call. The section's
// own id is needed only for the invalidation.
QCoro::Task<> detachSection(QWidget *context, state::Container &container, QString courseId, CourseSection link)
{
    const QPointer<QWidget> guard(screenOf(context));
    const bool confirmed = co_await showAppConfirmDialog(
        guard, QStringLiteral("Remove section?"),
        QStringLiteral("This removes \"%1\" from this course. The section itself is not deleted and stays available "
                       "to other courses.")
            .arg(link.section.title),
        QStringLiteral("Remove"), QStringLiteral("Cancel"));
    // The page is checked after the confirmation too, so nothing is removed if the page closed
    // while the question was open, even when the answer was yes.
    if (!confirmed || !shown(guard)) {
        co_return;
    }
    auto repository = repositoryOf(container);
    try {
        co_await repository->detachSection(courseId, link.id);
    } catch (...) {
        showError(guard, std::current_exception());
        co_return;
    }
    admin_courses::invalidateAdminCourseView(container, courseId, link.section.id);
    showSuccess(guard, QStringLiteral("Section removed."));
}

// Opens the same editor as addLesson, but with the existing link instead of std::nullopt. There is
// no try or message here, and the view is invalidated after each close without knowing whether
// something was saved.
QCoro::Task<> editLesson(QWidget *context, state::Container &container, QString courseId, QString sectionId,
                         SectionLesson link)
{
    const QPointer<QWidget> guard(screenOf(context));
    auto dialogs = dialogsOf(container);
    co_await dialogs->showLessonEditorDialog(guard, courseId, sectionId, link);
    admin_courses::invalidateAdminCourseView(container, courseId, sectionId);
}

// The lesson counterpart of moveSection. The order belongs to the section, so the request is
// addressed by the section id, and the course id serves only the invalidation.
QCoro::Task<> moveLesson(QWidget *context, state::Container &container, QString courseId, QString sectionId,
                         QList<SectionLesson> links, int position, int delta)
{
    const QPointer<QWidget> guard(screenOf(context));
    const std::optional<QList<SectionLesson>> moved = admin_courses::movedList(links, position, delta);
    if (!moved) {
        co_return;
    }
    auto repository = repositoryOf(container);
    const QList<admin_courses::LessonReorderEntry> entries = admin_courses::lessonReorderEntries(*moved);
    try {
        co_await repository->reorderLessons(sectionId, entries);
    } catch (...) {
        showError(guard, std::current_exception());
        co_return;
    }
    admin_courses::invalidateAdminCourseView(container, courseId, sectionId);
}

// Removes the lesson from this one section by the id of its link. As in detachSection, a failed
// request leaves the view as it was and shows the error instead of the success message.
QCoro::Task<> detachLesson(QWidget *context, state::Container &container, QString courseId, QString sectionId,
                           SectionLesson link)
{
    const QPointer<QWidget> guard(screenOf(context));
    const bool confirmed = co_await showAppConfirmDialog(
        guard, QStringLiteral("Remove lesson?"),
        QStringLiteral("This removes \"%1\" from this section. The lesson itself is not deleted and stays available "
                       "to any other section using it.")
            .arg(link.lesson.title),
        QStringLiteral("Remove"), QStringLiteral("Cancel"));
    if (!confirmed || !shown(guard)) {
        co_return;
    }
    auto repository = repositoryOf(container);
    try {
        co_await repository->detachLesson(sectionId, link.id);
    } catch (...) {
        showError(guard, std::current_exception());
        co_return;
    }
    admin_courses::invalidateAdminCourseView(container, courseId, sectionId);
    showSuccess(guard, QStringLiteral("Lesson removed."));
}

// ---------------------------------------------------------------------------------------------
// Views

EditModeToggle::EditModeToggle(QWidget *parent) : QAbstractButton(parent)
{
    // Being checkable is what makes a click or the space bar flip the state and emit toggled,
    // which AdminEditModeSwitch listens to.
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setFixedSize(sizeHint());
}

// Draws the track, then the knob, then a focus ring, in that order so that the knob lies on the
// track. The state is read from isChecked() at each paint, and there is no animation between the
// two positions.
void EditModeToggle::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track(2, 2, 36, 20);
    const QColor on = CourseCardsStyle::brand(this);
    painter.setPen(isChecked() ? Qt::NoPen : QPen(CourseCardsStyle::borderStrong(this), 1.5));
    painter.setBrush(isChecked() ? on : CourseCardsStyle::alt(this));
    painter.drawRoundedRect(track, 10, 10);
    painter.setPen(Qt::NoPen);
    painter.setBrush(isChecked() ? CourseCardsStyle::onBrand(this) : CourseCardsStyle::faint(this));
    // The knob's centre sits one corner radius in from the end of the track. The track runs from x
    // = 2 to x = 38, so the centre is at 28 when on and 12 when off, and the knob of radius 7
    // leaves a margin of 3 inside the 20 high track.
    const double x = isChecked() ? track.right() - 10 : track.left() + 10;
    painter.drawEllipse(QPointF(x, track.center().y()), 7, 7);
    if (hasFocus()) {
        // The pen was switched off for the knob, so it has to be set again for the ring. The
        // ring's radius is the track's 10 plus the 1.5 by which the rectangle grows, which keeps
        // the curves parallel.
        painter.setPen(QPen(on, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(track.adjusted(-1.5, -1.5, 1.5, 1.5), 11.5, 11.5);
    }
}

// The provider is the source of truth for edit mode, and the toggle mirrors it. A click writes the
// provider, whose binding calls refresh; a change made elsewhere arrives by the same binding. The
// administrator flag and the window width feed into refresh as well.
AdminEditModeSwitch::AdminEditModeSwitch(state::Container &container, QWidget *parent)
    : QWidget(parent), container_(container)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    label_ = styledLabel(QStringLiteral("Edit"), AppTheme::textStyle(AppTextRole::labelLarge).withWeight(700));
    toggle_ = new EditModeToggle;
    toggle_->setObjectName(QStringLiteral("admin-edit-mode-switch"));
    row->addWidget(label_, 0, Qt::AlignVCenter);
    row->addWidget(toggle_, 0, Qt::AlignVCenter);
    connect(toggle_, &QAbstractButton::toggled, this, [this](bool on) {
        // Writes only a real change, so a toggle that already agrees with the provider does not
        // set off another round of notifications.
        if (container_.read(admin_courses::adminContentEditModeProvider) != on) {
            state::setState(container_, admin_courses::adminContentEditModeProvider, on);
        }
    });
    state::bind(this, container_, admin_courses::isAdminViewerProvider, [this](bool administrator) {
        administrator_ = administrator;
        refresh();
    });
    state::bind(this, container_, admin_courses::adminContentEditModeProvider, [this](bool) { refresh(); });
    new WindowWidthWatcher(this, [this](double) { refresh(); });
}

// Recomputes everything from the current state, so it may be called at any time and in any order
// by the three sources set up in the constructor.
void AdminEditModeSwitch::refresh()
{
    const bool on = container_.read(admin_courses::adminContentEditModeProvider);
    {
        // Without the blocker, setChecked would emit toggled and run the handler that writes to
        // the provider, although the value has just been read from there. The inner scope ends the
        // blocking before anything else is done with the toggle.
        const QSignalBlocker blocker(toggle_);
        toggle_->setChecked(on);
    }
    toggle_->update();
    toggle_->setToolTip(on ? QStringLiteral("Exit edit mode") : QStringLiteral("Edit mode"));
    // In a window narrower than 400 the word "Edit" is dropped and the toggle stands alone,
    // explained by its tooltip. At exactly 400 the label is shown.
    label_->setVisible(administrator_ && windowWidthOf(this) >= 400);
    toggle_->setVisible(administrator_);
    setVisible(administrator_);
    // Must follow the visibility changes, because a box layout leaves hidden widgets out of its
    // size hint: without the label the fixed width shrinks to the toggle. For other users the size
    // is zero, so the switch takes no room.
    setFixedSize(administrator_ ? sizeHint() : QSize(0, 0));
}

AdminOutlineAppBarActions::AdminOutlineAppBarActions(state::Container &container, QString courseId, QWidget *parent)
    : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 8, 0);
    row->setSpacing(4);
    // The switch binds to the administrator state itself, so the binding below handles only the
    // manage button and this container widget.
    switch_ = new AdminEditModeSwitch(container);
    auto *manage = new QToolButton;
    manage->setIcon(tinted(QStringLiteral("settings"), 20, AppTheme::colorScheme().onSurfaceVariant));
    manage->setIconSize(QSize(20, 20));
    manage->setAutoRaise(true);
    manage->setFixedSize(40, 40);
    manage->setCursor(Qt::PointingHandCursor);
    manage->setToolTip(QStringLiteral("Manage course"));
    manage->setObjectName(QStringLiteral("admin-manage-course"));
    state::Container *c = &container;
    // The path is built at the click from a copy of the course id, and push puts the admin page on
    // top of the outline, which stays underneath to return to.
    connect(manage, &QToolButton::clicked, this,
            [c, courseId] { c->read(routerProvider)->push(AppRoutes::adminCourseDetailPath(courseId)); });
    manage_ = manage;
    row->addWidget(switch_);
    row->addWidget(manage);
    state::bind(this, container, admin_courses::isAdminViewerProvider, [this](bool administrator) {
        // Nothing for anyone but an administrator, also when the app bar shows its actions.
        manage_->setVisible(administrator);
        setMaximumWidth(administrator ? QWIDGETSIZE_MAX : 0);
        setVisible(administrator);
    });
}

AdminAddSectionButton::AdminAddSectionButton(state::Container &container, QString courseId, bool alignStart,
                                             QWidget *parent)
    : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    state::Container *c = &container;
    // The returned task is dropped on purpose: a QCoro coroutine starts at once and runs on to its
    // end without anyone holding the task. The button passes this only so that the operation can
    // find its page.
    button_ = addButton(QStringLiteral("Add section"), QStringLiteral("admin-add-section"),
                        [this, c, courseId] { addSection(this, *c, courseId); });
    row->addWidget(button_);
    // With the stretch the button keeps its own width at the leading edge; without it the button
    // is the only item in the row and gets the whole row to itself.
    if (alignStart) {
        row->addStretch(1);
    }
}

AdminAddLessonButton::AdminAddLessonButton(state::Container &container, QString courseId, QString sectionId,
                                           QWidget *parent)
    : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    state::Container *c = &container;
    // The section id is captured by value along with the course id, so the button stays bound to
    // the section it was created for.
    button_ = addButton(QStringLiteral("Add lesson"), QStringLiteral("admin-add-lesson"),
                        [this, c, courseId, sectionId] { addLesson(this, *c, courseId, sectionId); });
    row->addWidget(button_);
    row->addStretch(1);
}

// Holds a fixed snapshot of the links and of its own position in them. There is no setter: when
// the list changes, OutlineSectionEditMenu throws the button away and creates a new one.
AdminSectionOverflow::AdminSectionOverflow(state::Container &container, QString courseId, CourseSection link,
                                           QList<CourseSection> links, int position, QWidget *parent)
    : AppPopupMenuButton({}, {}, parent), container_(container), courseId_(std::move(courseId)), link_(std::move(link)),
      links_(std::move(links)), position_(position)
{
    setTooltip(QStringLiteral("Section actions"));
    setIcon(kitGlyph(KitGlyph::moreVertical));
    setItemBuilder([this] { return editEntries(position_, int(links_.size()), true); });
    connect(this, &AppPopupMenuButton::selected, this, [this](const QVariant &value) { run(OutlineEditAction(value.toInt())); });
}

// Each operation takes its link or list by value, so it can go on after this button has been
// deleted, which the reload following a successful operation brings about.
void AdminSectionOverflow::run(OutlineEditAction action)
{
    switch (action) {
    case OutlineEditAction::edit:
        editSection(this, container_, courseId_, link_);
        break;
    case OutlineEditAction::moveUp:
        moveSection(this, container_, courseId_, links_, position_, -1);
        break;
    case OutlineEditAction::moveDown:
        moveSection(this, container_, courseId_, links_, position_, +1);
        break;
    case OutlineEditAction::detach:
        detachSection(this, container_, courseId_, link_);
        break;
    }
}

// A fixed 32 by 32 slot that finds the admin link for an outline section and puts the overflow
// button into it. The outline's section does not carry the link that the operations need, so the
// slot stays empty until the course's links are loaded and one of them matches.
OutlineSectionEditMenu::OutlineSectionEditMenu(state::Container &container, QString courseId, OutlineSection section,
                                               QWidget *parent)
    : QWidget(parent), container_(container), courseId_(std::move(courseId)), section_(std::move(section))
{
    setFixedSize(32, 32);
    state::bind(this, container_, admin_courses::courseSectionsProvider(courseId_),
                [this](const state::AsyncValue<QList<CourseSection>> &links) {
                    // The overflow may be the sender of what led here: it goes from the event loop.
                    if (overflow_) {
                        // Hidden at once because deleteLater leaves the old button alive until
                        // control returns to the event loop, and it would otherwise lie in the
                        // same place as its successor. Clearing the pointer matters for the early
                        // returns below, which leave the slot empty.
                        overflow_->hide();
                        overflow_->deleteLater();
                        overflow_ = nullptr;
                    }
                    const QList<CourseSection> *list = links.valueOrNull();
                    if (!list) {
                        return;
                    }
                    const std::optional<CourseSection> link = courseSectionFor(*list, section_);
                    if (!link) {
                        return;
                    }
                    // The search always ends in a hit, since link was taken from this same list;
                    // the initial 0 is not a fallback. The position is needed for the choice of
                    // move entries and as the starting point of a move.
                    int position = 0;
                    for (int i = 0; i < list->size(); ++i) {
                        if (list->at(i).id == link->id) {
                            position = i;
                            break;
                        }
                    }
                    overflow_ = new AdminSectionOverflow(container_, courseId_, *link, *list, position, this);
                    overflow_->setPadding(QMargins(4, 4, 4, 4));
                    // The button is in no layout, so it is placed by hand. Once is enough because
                    // the slot has a fixed size. A child created after its parent was shown also
                    // stays hidden until show() is called.
                    overflow_->setGeometry(rect());
                    overflow_->show();
                });
}

// Unlike the section's button, this one is kept and updated through setLinks. The item builder
// reads the members each time it is called, so a menu built after an update has the entries for
// the new position.
AdminLessonOverflow::AdminLessonOverflow(state::Container &container, QString courseId, QString sectionId,
                                         QList<SectionLesson> links, int position, QWidget *parent)
    : AppPopupMenuButton({}, {}, parent), container_(container), courseId_(std::move(courseId)),
      sectionId_(std::move(sectionId)), links_(std::move(links)), position_(position)
{
    setTooltip(QStringLiteral("Lesson actions"));
    setItemBuilder([this] { return editEntries(position_, int(links_.size()), false); });
    connect(this, &AppPopupMenuButton::selected, this, [this](const QVariant &value) { run(OutlineEditAction(value.toInt())); });
}

// Replaces the list and the position together, as the position is meaningful only for the list it
// was taken from.
void AdminLessonOverflow::setLinks(QList<SectionLesson> links, int position)
{
    links_ = std::move(links);
    position_ = position;
}

void AdminLessonOverflow::run(OutlineEditAction action)
{
    // Guards the at() calls below, which require a valid index. A position of -1, the result of
    // sectionLessonIndexFor for a lesson with no link, makes the action do nothing, as does a
    // position past the end or an empty list.
    if (position_ < 0 || position_ >= links_.size()) {
        return;
    }
    // Copies: an operation outlives a later setLinks.
    const QList<SectionLesson> links = links_;
    const int position = position_;
    switch (action) {
    case OutlineEditAction::edit:
        editLesson(this, container_, courseId_, sectionId_, links.at(position));
        break;
    case OutlineEditAction::moveUp:
        moveLesson(this, container_, courseId_, sectionId_, links, position, -1);
        break;
    case OutlineEditAction::moveDown:
        moveLesson(this, container_, courseId_, sectionId_, links, position, +1);
        break;
    case OutlineEditAction::detach:
        detachLesson(this, container_, courseId_, sectionId_, links.at(position));
        break;
    }
}

} // namespace vardek::course_content
