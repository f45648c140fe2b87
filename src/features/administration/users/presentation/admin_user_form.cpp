/*
 * Lets an administrator create or edit a user account in a dialog and reports the result in the
 * calling window. One dirty flag is shared by the form, which updates it on edits, and by the
 * guard and the dialog opener. Inside the form, a change of role or courses alters the stored
 * state first, then rebuilds the widgets showing it and updates the flag. Saving checks the
 * fields, sends a snapshot of them to submitUserForm and closes the dialog with the message it
 * gets back. The form has to be given its guard before its Cancel button does anything. Code that
 * resumes after a wait first checks that its widget still exists.
 */
#include "features/administration/users/presentation/admin_user_form.h"

#include "core/widgets/dialogs/dialog_confirm.h"
#include "core/async/clock_provider.h"
#include "core/errors/app_feedback.h"
#include "core/errors/error_presenter.h"
#include "core/state/bind.h"
#include "core/utils/app_date_format.h"
#include "core/theme/app_theme.h"
#include "core/utils/validators.h"
#include "core/widgets/base/kit_label.h"
#include "core/widgets/buttons/app_button.h"
#include "core/widgets/base/kit_glyphs.h"
#include "core/widgets/dialogs/dialog_frame.h"
#include "core/widgets/feedback/state_views_async.h"
#include "core/widgets/dialogs/dialog_route.h"
#include "core/widgets/fields/filter_chip.h"
#include "core/widgets/menus/menu_button.h"
#include "features/administration/enrollments/application/published_courses_provider.h"
#include "features/administration/enrollments/presentation/access_duration_dialog.h"
#include "features/administration/enrollments/presentation/published_course_picker.h"
#include "features/administration/shared/presentation/admin_form_dialog.h"
#include "features/administration/users/application/admin_users_providers.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

namespace vardek::admin_users {

namespace {

// A maxLength of 0 leaves Qt's own limit in place. With a positive one, setMaxLength also cuts the
// text already given: a phone number of 35 characters and a limit of 30 leave 30 in the field.
QLineEdit *lineEdit(QWidget *parent, const QString &name, const QString &text, int maxLength)
{
    auto *edit = new QLineEdit(text, parent);
    edit->setObjectName(name);
    if (maxLength > 0) {
        edit->setMaxLength(maxLength);
    }
    return edit;
}

} // namespace

// The container is kept by reference and must outlive the form. The dirty flag may be null, in
// which case changes are simply not reported.
AdminUserForm::AdminUserForm(state::Container &container, std::optional<AdminUser> user, admin_shared::DirtyFlag *dirty,
                             QWidget *parent)
    : QWidget(parent), container_(container), user_(std::move(user)), dirty_(dirty)
{
    // Reads the member user_, because the parameter has already been moved from.
    const UserFormValues start = initialFormValues(user_);
    initialRoleName_ = start.roleName;
    selectedRoleName_ = initialRoleName_;
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // The fields show once the role list has loaded; before that the kit's placeholders, and for a
    // failed list the error view, whose "Retry" reads the roles again.
    auto *fields = new QWidget;
    auto *column = new QVBoxLayout(fields);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    // Creates a hidden error label and files it in errors_ under the field's name. validate()
    // looks labels up by these names and uses the result at once, so a field checked there needs a
    // label registered here under exactly the same name.
    auto addError = [this, fields](QBoxLayout *layout, const QString &name) {
        auto *error = styledLabel(QString(), AppTheme::ui(12, 400, AppTheme::colorScheme().error), fields);
        error->setObjectName(name + QStringLiteral("-error"));
        error->setWordWrap(true);
        error->setVisible(false);
        errors_.insert(name, error);
        layout->addWidget(error);
    };
    // Only this field gets no length limit of its own.
    emailController_ = lineEdit(fields, QStringLiteral("user-email"), start.email, 0);
    emailController_->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    firstNameController_ = lineEdit(fields, QStringLiteral("user-first-name"), start.firstName, 100);
    lastNameController_ = lineEdit(fields, QStringLiteral("user-last-name"), start.lastName, 100);
    phoneController_ = lineEdit(fields, QStringLiteral("user-phone"), start.phone, 30);
    // The starting values are read back from the fields, not taken from start, because a field may
    // have shortened its text. Comparing with the longer original would make an untouched form
    // count as changed.
    initialEmail_ = emailController_->text();
    initialFirstName_ = firstNameController_->text();
    initialLastName_ = lastNameController_->text();
    initialPhone_ = phoneController_->text();
    phoneController_->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    // Connected after the starting values are stored, since syncDirty() compares the current texts
    // with them.
    for (QLineEdit *edit : {emailController_, firstNameController_, lastNameController_, phoneController_}) {
        connect(edit, &QLineEdit::textChanged, this, [this] { syncDirty(); });
    }
    // Return moves on to the next field; in the last one it only leaves the field (it never saves).
    connect(emailController_, &QLineEdit::returnPressed, firstNameController_, qOverload<>(&QWidget::setFocus));
    connect(firstNameController_, &QLineEdit::returnPressed, lastNameController_, qOverload<>(&QWidget::setFocus));
    connect(lastNameController_, &QLineEdit::returnPressed, phoneController_, qOverload<>(&QWidget::setFocus));
    connect(phoneController_, &QLineEdit::returnPressed, phoneController_, &QWidget::clearFocus);

    auto *emailBlock = new QVBoxLayout;
    emailBlock->setSpacing(4);
    emailBlock->addWidget(new QLabel(QStringLiteral("Email"), fields));
    emailBlock->addWidget(emailController_);
    addError(emailBlock, QStringLiteral("user-email"));
    column->addLayout(emailBlock);
    // First and last name share a row, 12 px apart.
    auto *names = new QHBoxLayout;
    names->setSpacing(12);
    for (const auto &[label, edit, name] : {std::tuple{QStringLiteral("First name"), firstNameController_, QStringLiteral("user-first-name")},
                                            std::tuple{QStringLiteral("Last name"), lastNameController_, QStringLiteral("user-last-name")}}) {
        auto *half = new QVBoxLayout;
        half->setSpacing(4);
        half->addWidget(new QLabel(label, fields));
        half->addWidget(edit);
        addError(half, name);
        // Takes the spare height, so that when only one of the two names shows an error, the other
        // field stays at the top, level with its neighbour.
        half->addStretch(1);
        names->addLayout(half, 1);
    }
    column->addLayout(names);
    auto *phoneBlock = new QVBoxLayout;
    phoneBlock->setSpacing(4);
    phoneBlock->addWidget(new QLabel(QStringLiteral("Phone (optional)"), fields));
    phoneBlock->addWidget(phoneController_);
    addError(phoneBlock, QStringLiteral("user-phone"));
    column->addLayout(phoneBlock);

    auto *roleBlock = new QVBoxLayout;
    roleBlock->setSpacing(8);
    roleBlock->addWidget(new QLabel(QStringLiteral("Role"), fields));
    roleRow_ = new QWidget(fields);
    auto *chips = new QHBoxLayout(roleRow_);
    chips->setContentsMargins(0, 0, 0, 0);
    chips->setSpacing(8);
    // Keeps the chips to the left. renderRoles() relies on this stretch being the row's last item:
    // it removes what stands before it and inserts the new chips there.
    chips->addStretch(1);
    roleBlock->addWidget(roleRow_);
    roleError_ = styledLabel(QString(), AppTheme::ui(12, 400, AppTheme::colorScheme().error), fields);
    roleError_->setObjectName(QStringLiteral("role-error"));
    roleError_->setWordWrap(true);
    roleError_->setVisible(false);
    roleBlock->addWidget(roleError_);
    column->addLayout(roleBlock);

    courseSection_ = new QWidget(fields);
    auto *courseColumn = new QVBoxLayout(courseSection_);
    courseColumn->setContentsMargins(0, 0, 0, 0);
    courseColumn->setSpacing(8);
    courseColumn->addWidget(new QLabel(QStringLiteral("Course enrollments"), courseSection_));
    // The returned task is dropped here. A QCoro task starts at once and goes on without its
    // handle, so the coroutine has to check for itself that the form still exists.
    selectCourses_ = new AppButton(QStringLiteral("Select courses"), AppButtonVariant::secondary,
                                   [this] { openCoursePicker(); }, courseSection_);
    selectCourses_->setObjectName(QStringLiteral("user-select-courses"));
    selectCourses_->setIcon(kitGlyph(KitGlyph::checklist));
    courseColumn->addWidget(selectCourses_, 0, Qt::AlignLeft);
    courseRows_ = new QWidget(courseSection_);
    courseRowsLayout_ = new QVBoxLayout(courseRows_);
    courseRowsLayout_->setContentsMargins(0, 0, 0, 0);
    courseColumn->addWidget(courseRows_);
    column->addWidget(courseSection_);
    column->addStretch(1);

    // Both buttons are created without a parent, because AdminUserFormScreen places them in the
    // dialog frame, outside the form's own layout. guard_ is read at the click, so it can be set
    // after the button is made.
    cancel_ = new AppButton(QStringLiteral("Cancel"), AppButtonVariant::tertiary, [this] {
        if (guard_) {
            guard_->requestClose();
        }
    });
    primary_ = new AppButton(user_ ? QStringLiteral("Save changes") : QStringLiteral("Create user"),
                             AppButtonVariant::primary, [this] { submit(); });

    auto *rolesView = new AsyncValueView<QList<RoleSummary>>(fields, [this](const QList<RoleSummary> &roles) {
        // Tells the first delivery of roles from later ones. A list read again redraws the chips
        // but must not pull the focus away from the field being edited.
        const bool first = !roles_.has_value();
        roles_ = roles;
        renderRoles();
        if (first) {
            // The e-mail takes the focus once the fields are there (the dialog's first frame).
            QMetaObject::invokeMethod(emailController_, qOverload<>(&QWidget::setFocus), Qt::QueuedConnection);
        }
    });
    rolesView_ = rolesView;
    rolesView_->setObjectName(QStringLiteral("user-form-roles"));
    rolesView_->setRetryEnabled(true);
    connect(rolesView_, &AsyncValueViewBase::retryRequested, this, [this] { container_.invalidate(adminRolesProvider); });
    outer->addWidget(rolesView_);
    // Bound only now because the callback above uses the role row and the e-mail field, which have
    // to exist when a list arrives.
    rolesView->bindTo(container_, adminRolesProvider);
    // Sets the course section's first visibility and button label, which do not depend on the role
    // list.
    renderCourses();
}

// Searches the form's descendants by object name, such as "user-phone", and returns null when no
// line edit has that name. The error labels can't be found this way, as they are of another type
// and their names end in "-error".
QLineEdit *AdminUserForm::field(const QString &name) const
{
    return findChild<QLineEdit *>(name);
}

// Texts are returned as typed, without trimming. Course ids keep the order of courses_; expiries
// are not part of these values and reach the submission through courses().
UserFormValues AdminUserForm::values() const
{
    QStringList ids;
    for (const auto &course : courses_) {
        ids.append(course.first);
    }
    return UserFormValues{.email = emailController_->text(),
                          .firstName = firstNameController_->text(),
                          .lastName = lastNameController_->text(),
                          .phone = phoneController_->text(),
                          .roleName = selectedRoleName_,
                          .courseIds = ids};
}

bool AdminUserForm::isDirty() const
{
    // courseIds stays empty here because the form opens with no course chosen.
    const UserFormValues initial{.email = initialEmail_,
                                 .firstName = initialFirstName_,
                                 .lastName = initialLastName_,
                                 .phone = initialPhone_,
                                 .roleName = initialRoleName_};
    return isFormDirty(initial, values());
}

void AdminUserForm::syncDirty()
{
    if (dirty_) {
        dirty_->setValue(isDirty());
    }
}

void AdminUserForm::chooseRole(const QString &roleName)
{
    if (roleName == selectedRoleName_) {
        return;
    }
    selectedRoleName_ = roleName;
    // Leaving the student role discards the chosen courses and their expiries. Going from
    // "Student" with two courses to "Administrator" and back therefore shows an empty course list.
    if (selectedRoleName_ != studentRoleName) {
        courses_.clear();
        expiries_.clear();
    }
    // An error left by an earlier save was about the previous role, so a new choice hides it.
    roleError_->setVisible(false);
    renderRoles();
    renderCourses();
    syncDirty();
}

void AdminUserForm::renderRoles()
{
    auto *row = static_cast<QHBoxLayout *>(roleRow_->layout());
    // Every item but the closing stretch is a chip.
    while (row->count() > 1) {
        QLayoutItem *item = row->takeAt(0);
        delete item->widget();
        delete item;
    }
    // A role can be chosen before the list has loaded. The row then stays empty, and the first
    // delivery draws the chips with that role selected.
    if (!roles_) {
        return;
    }
    // Counts inserted chips, not roles, so skipped roles leave no gap. For a list of
    // administrator, some other role and student, the chips go to positions 0 and 1 and the
    // stretch ends at 2.
    int at = 0;
    for (const RoleSummary &role : *roles_) {
        if (role.name != administratorRoleName && role.name != studentRoleName) {
            continue;
        }
        const QString name = role.name;
        auto *chip = new AppChoiceChip(name, name == selectedRoleName_, [this, name] { chooseRole(name); }, roleRow_);
        chip->setObjectName(QStringLiteral("role-") + name);
        row->insertWidget(at++, chip);
    }
}

void AdminUserForm::setSelectedCourses(const QList<std::pair<QString, QString>> &courses)
{
    courses_ = courses;
    // keys() returns a separate list, so entries can be removed from the map during the loop. If A
    // and B were chosen and the new list is B and C, A's expiry goes and B's stays; choosing A
    // again later starts with no expiry.
    for (const QString &id : expiries_.keys()) {
        if (std::none_of(courses_.begin(), courses_.end(), [&](const auto &c) { return c.first == id; })) {
            expiries_.remove(id);
        }
    }
    renderCourses();
    syncDirty();
}

// An empty expiry removes the entry, which is how "no expiry" is stored. The id is not checked
// against courses_: an entry for a course that isn't chosen is kept but not returned by courses().
// The dirty flag needs no update, since the compared values hold no expiries.
void AdminUserForm::setCourseExpiry(const QString &courseId, std::optional<QDateTime> expiry)
{
    if (expiry) {
        expiries_.insert(courseId, *expiry);
    } else {
        expiries_.remove(courseId);
    }
    renderCourses();
}

// Joins the chosen courses with their expiries, in the order of choice. The rows on screen and the
// submission both come from here, so they can't differ in which courses they hold.
QList<CourseChoice> AdminUserForm::courses() const
{
    QList<CourseChoice> out;
    for (const auto &[id, title] : courses_) {
        out.append(CourseChoice{id, title,
                                expiries_.contains(id) ? std::optional<QDateTime>(expiries_.value(id)) : std::nullopt});
    }
    return out;
}

bool AdminUserForm::showCourseEnrollment() const
{
    return !user_ && selectedRoleName_ == studentRoleName;
}

void AdminUserForm::renderCourses()
{
    const bool shown = showCourseEnrollment();
    courseSection_->setVisible(shown);
    selectCourses_->setLabel(courses_.isEmpty() ? QStringLiteral("Select courses")
                                                : QStringLiteral("Select courses (%1)").arg(courses_.size()));
    // takeAt(0) returns null once the layout is empty, which ends the loop. Deleting the layout
    // item does not delete its widget, so both are deleted.
    while (QLayoutItem *item = courseRowsLayout_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const CourseChoice &course : courses()) {
        auto *row = new QWidget(courseRows_);
        row->setObjectName(QStringLiteral("course-") + course.courseId);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        auto *text = new QLabel(course.title + QStringLiteral("\n")
                                    + (course.expiresAt ? QStringLiteral("Expires ") + AppDateFormat::date(*course.expiresAt)
                                                        : QStringLiteral("No expiry")),
                                row);
        // Course titles are shown literally. With automatic detection, a title containing tags
        // could be drawn as rich text, and the line break before the expiry would be lost.
        text->setTextFormat(Qt::PlainText);
        line->addWidget(text, 1);
        const QString id = course.courseId;
        const bool hasExpiry = course.expiresAt.has_value();
        // The menu handler holds a guarded pointer and its own copy of the id, so it depends
        // neither on the loop variable nor on the form outliving the menu.
        QPointer<AdminUserForm> self(this);
        auto *menu = new AppPopupMenuButton(
            [hasExpiry] {
                // hasExpiry is fixed when the row is drawn. Setting or clearing an expiry redraws
                // the rows, so the entries offered match the course's current state.
                QList<AppMenuEntry *> entries{new AppPopupMenuItem(
                    QStringLiteral("setExpiry"), hasExpiry ? QStringLiteral("Change expiry") : QStringLiteral("Set expiry"))};
                if (hasExpiry) {
                    entries.append(new AppPopupMenuItem(QStringLiteral("clearExpiry"), QStringLiteral("Clear expiry")));
                }
                entries.append(new AppPopupMenuItem(QStringLiteral("remove"), QStringLiteral("Remove course")));
                for (AppMenuEntry *entry : entries) {
                    // The cast holds only because the entries built above are all
                    // AppPopupMenuItem; an entry of another type must be kept out of this loop.
                    static_cast<AppPopupMenuItem *>(entry)->setItemHeight(40);
                }
                return entries;
            },
            [self, id](const QVariant &value) {
                if (!self) {
                    return;
                }
                const QString action = value.toString();
                if (action == u"setExpiry") {
                    self->pickCourseExpiry(id);
                } else if (action == u"clearExpiry") {
                    self->setCourseExpiry(id, std::nullopt);
                } else if (action == u"remove") {
                    // Removal goes through setSelectedCourses() with a changed copy, so the
                    // course's expiry is dropped, the rows are redrawn and the dirty flag is
                    // updated along with the list.
                    QList<std::pair<QString, QString>> next = self->courses_;
                    next.removeIf([&](const auto &c) { return c.first == id; });
                    self->setSelectedCourses(next);
                }
            },
            row);
        menu->setObjectName(QStringLiteral("course-menu"));
        line->addWidget(menu);
        courseRowsLayout_->addWidget(row);
    }
}

// The id is taken by value because the coroutine outlives the menu handler's call. The current
// expiry and the title are gathered before the wait, and the title stays empty if the course is no
// longer chosen.
QCoro::Task<> AdminUserForm::pickCourseExpiry(QString courseId)
{
    QPointer<AdminUserForm> self(this);
    const auto current = expiries_.contains(courseId) ? std::optional<QDateTime>(expiries_.value(courseId)) : std::nullopt;
    QString title;
    for (const auto &course : courses_) {
        if (course.first == courseId) {
            title = course.second;
        }
    }
    Clock *clock = container_.read(clockProvider);
    const std::optional<QDateTime> chosen = co_await admin_enrollments::showAccessDurationDialog(this, current, title, clock);
    // An empty result leaves the stored expiry as it was; clearing it is a separate menu action.
    if (self && chosen) {
        setCourseExpiry(courseId, chosen);
    }
}

QCoro::Task<> AdminUserForm::openCoursePicker()
{
    QPointer<AdminUserForm> self(this);
    // The dialog builder captures the container itself instead of the form, so building the
    // content doesn't reach through this.
    state::Container &container = container_;
    admin_enrollments::CourseSelection start;
    for (const auto &[id, title] : courses_) {
        start.toggle({id, title});
    }
    // Shared between this coroutine and the "Done" handler. It stays empty unless "Done" is
    // pressed, which keeps a cancelled dialog apart from a confirmed selection of no courses.
    auto chosen = std::make_shared<std::optional<admin_enrollments::CourseSelection>>();
    const AppModalBuilder builder = [&container, start, chosen](AppModalRoute &route) -> QWidget * {
        auto *content = new QWidget;
        auto *column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 0);
        QLabel *intro = styledLabel(QStringLiteral("Choose one or more published courses."),
                                    AppTheme::ui(14, 400, AppTheme::colorScheme().onSurfaceVariant), content);
        intro->setWordWrap(true);
        column->addWidget(intro);
        auto *picker = new admin_enrollments::PublishedCoursePicker(container, start, content);
        picker->setObjectName(QStringLiteral("course-picker"));
        auto *count = styledLabel(QString(), AppTheme::ui(13, 500, AppTheme::colorScheme().onSurfaceVariant), content);
        count->setObjectName(QStringLiteral("course-picker-count"));
        auto showCount = [count, picker] { count->setText(QString::number(picker->selection().size()) + QStringLiteral(" selected")); };
        showCount();
        // The label is the connection's context, so Qt drops the connection when the label is
        // destroyed and the lambda can't write to a deleted one.
        QObject::connect(picker, &admin_enrollments::PublishedCoursePicker::selectionChanged, count, showCount);
        // The counter sits between the search field and the list.
        if (auto *pickerColumn = qobject_cast<QVBoxLayout *>(picker->layout())) {
            pickerColumn->insertWidget(1, count);
        } else {
            // Without a vertical picker layout the counter goes above the whole picker, which is
            // added to the column just after this.
            column->addWidget(count);
        }
        column->addWidget(picker, 1);
        auto *cancel = new AppButton(QStringLiteral("Cancel"), AppButtonVariant::tertiary, [&route] { route.closeWith(); });
        // The selection is copied out before the route closes, because the picker belongs to the
        // dialog's content and can't be relied on afterwards.
        auto *done = new AppButton(QStringLiteral("Done"), AppButtonVariant::primary, [&route, picker, chosen] {
            *chosen = picker->selection();
            route.closeWith(true);
        });
        auto *frame = new AppDialogFrame(QStringLiteral("Select courses"), content, {cancel, done});
        frame->setMaxWidth(440);
        return frame;
    };
    const std::optional<bool> closed = co_await showAppDialog<bool>(this, builder);
    // The last test asks whether a selection was stored, not whether it holds courses. "Done" with
    // nothing ticked passes and clears the form's courses.
    if (!self || !closed || !*chosen) {
        co_return;
    }
    QList<std::pair<QString, QString>> courses;
    for (const admin_enrollments::EnrollCourseChoice &choice : (*chosen)->choices()) {
        courses.append({choice.courseId, choice.title});
    }
    setSelectedCourses(courses);
}

// Checks the four text fields without stopping at the first failure, so their errors appear
// together and those of corrected fields disappear. The role is not checked here; its error comes
// back from the save.
bool AdminUserForm::validate()
{
    bool ok = true;
    auto show = [&](const QString &name, const std::optional<QString> &message) {
        QLabel *label = errors_.value(name);
        label->setText(message.value_or(QString()));
        label->setVisible(message.has_value());
        // Once a field has failed, ok stays false whatever the later fields give.
        ok = ok && !message;
    };
    show(QStringLiteral("user-email"), Validators::email(emailController_->text()));
    show(QStringLiteral("user-first-name"),
         Validators::requiredField(firstNameController_->text(), QStringLiteral("First name is required"), 100));
    show(QStringLiteral("user-last-name"),
         Validators::requiredField(lastNameController_->text(), QStringLiteral("Last name is required"), 100));
    show(QStringLiteral("user-phone"), Validators::maxLength(phoneController_->text(), 30));
    return ok;
}

QCoro::Task<> AdminUserForm::submit()
{
    // saving_ keeps a second call from starting another save while one is waiting. validate()
    // stands last because it changes the error labels, which should happen only when a save could
    // really start.
    if (saving_ || !roles_ || !validate()) {
        co_return;
    }
    QPointer<AdminUserForm> self(this);
    // A snapshot taken before the wait and kept in the coroutine, so it stays valid even if the
    // form is destroyed, and typing during the save doesn't alter what is sent.
    UserFormSubmission submission{.user = user_,
                                  .initialRole = initialRoleName_,
                                  .values = values(),
                                  .roles = *roles_,
                                  .courses = courses()};
    saving_ = true;
    primary_->setLoading(true);
    primary_->setEnabled(false);
    cancel_->setEnabled(false);
    std::optional<UserFormOutcome> outcome;
    try {
        outcome = co_await submitUserForm(container_, submission);
    } catch (...) {
        // The exception is reported only while the form exists. outcome stays empty, so the code
        // below unlocks the buttons and leaves the dialog open for another try.
        if (self) {
            ErrorPresenter::showSnackBar(this, std::current_exception());
        }
    }
    // Must come before any member is touched, since the form may have been destroyed during the
    // save.
    if (!self) {
        co_return;
    }
    saving_ = false;
    primary_->setLoading(false);
    primary_->setEnabled(true);
    cancel_->setEnabled(true);
    if (!outcome) {
        co_return;
    }
    // A role problem arrives as part of a normal outcome, not as an exception. It is shown under
    // the chips and the dialog stays open.
    if (outcome->roleError) {
        roleError_->setText(*outcome->roleError);
        roleError_->setVisible(true);
        co_return;
    }
    // The caller's window shows the message once the dialog has closed.
    if (AppModalRoute *route = AppModalRoute::of(this)) {
        route->closeWith(outcome->message);
    }
}

AdminUserFormScreen::AdminUserFormScreen(state::Container &container, std::optional<AdminUser> user,
                                         admin_shared::DirtyFlag *dirty, QWidget *parent)
    : QWidget(parent)
{
    // Read before the user is moved into the form, as the moved-from optional can't be relied on
    // for the title.
    const bool editing = user.has_value();
    form_ = new AdminUserForm(container, std::move(user), dirty);
    auto *frame = new AppDialogFrame(editing ? QStringLiteral("Edit user") : QStringLiteral("Create user"), form_,
                                     {form_->cancelButton(), form_->primaryButton()});
    frame->setIcon(kitGlyph(KitGlyph::person));
    frame->setMaxWidth(520);
    frame->setHeightFactor(0.75);
    // Built from the inside out: the frame takes the form and its buttons, and the guard wraps the
    // frame. The form is then told of the guard, as its Cancel button asks the guard to close.
    auto *guard = new admin_shared::DirtyFormGuard(frame, dirty);
    form_->setGuard(guard);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(guard);
}

QCoro::Task<> showAdminUserFormDialog(QWidget *context, state::Container &container, std::optional<AdminUser> user)
{
    auto *dirty = new admin_shared::DirtyFlag;
    // The user is captured by value, so the builder keeps its own copy for creating the content.
    const AppModalBuilder builder = [&container, user, dirty](AppModalRoute &) -> QWidget * {
        return new AdminUserFormScreen(container, user, dirty);
    };
    // The calling window may disappear while the dialog is open, so it is watched through a
    // guarded pointer. A dialog closed without saving gives no message, and then nothing is shown.
    QPointer<QWidget> caller(context);
    const std::optional<QString> message = co_await admin_shared::showAdminFormDialog<QString>(context, builder, dirty);
    if (caller && message) {
        AppFeedback::showSuccess(caller, *message);
    }
}

// Not a coroutine itself: it passes on the confirm dialog's task for the caller to await.
QCoro::Task<bool> confirmDisableUser(QWidget *context)
{
    return showAppConfirmDialog(context, QStringLiteral("Disable user?"),
                                QStringLiteral("This user will not be able to sign in until re-enabled."),
                                QStringLiteral("Disable"), QStringLiteral("Cancel"), true);
}

} // namespace vardek::admin_users
