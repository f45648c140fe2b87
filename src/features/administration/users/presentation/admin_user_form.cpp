#include "features/administration/users/presentation/admin_user_form.h"

#include "core/async/clock_provider.h"
#include "core/errors/app_feedback.h"
#include "core/errors/error_presenter.h"
#include "core/state/bind.h"
#include "core/utils/app_date_format.h"
#include "core/theme/app_theme.h"
#include "core/utils/validators.h"
#include "core/widgets/base/kit_label.h"
#include "core/widgets/buttons/app_button.h"
#include "core/widgets/dialogs/dialog_frame.h"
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

AdminUserForm::AdminUserForm(state::Container &container, std::optional<AdminUser> user, admin_shared::DirtyFlag *dirty,
                             QWidget *parent)
    : QWidget(parent), container_(container), user_(std::move(user)), dirty_(dirty)
{
    initial_ = initialFormValues(user_);
    roleName_ = initial_.roleName;
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto addField = [&](const QString &label, QLineEdit *edit, const QString &name) {
        column->addWidget(new QLabel(label, this));
        column->addWidget(edit);
        auto *error = new QLabel(this);
        error->setObjectName(name + QStringLiteral("-error"));
        error->setVisible(false);
        errors_.insert(name, error);
        column->addWidget(error);
        connect(edit, &QLineEdit::textChanged, this, [this] { syncDirty(); });
    };
    email_ = lineEdit(this, QStringLiteral("user-email"), initial_.email, 0);
    firstName_ = lineEdit(this, QStringLiteral("user-first-name"), initial_.firstName, 100);
    lastName_ = lineEdit(this, QStringLiteral("user-last-name"), initial_.lastName, 100);
    phone_ = lineEdit(this, QStringLiteral("user-phone"), initial_.phone, 30);
    addField(QStringLiteral("Email"), email_, QStringLiteral("user-email"));
    // First and last name share a row, 12 px apart.
    auto *names = new QHBoxLayout;
    names->setSpacing(12);
    for (const auto &[label, edit, name] : {std::tuple{QStringLiteral("First name"), firstName_, QStringLiteral("user-first-name")},
                                            std::tuple{QStringLiteral("Last name"), lastName_, QStringLiteral("user-last-name")}}) {
        auto *half = new QVBoxLayout;
        half->addWidget(new QLabel(label, this));
        half->addWidget(edit);
        auto *error = new QLabel(this);
        error->setObjectName(name + QStringLiteral("-error"));
        error->setVisible(false);
        errors_.insert(name, error);
        half->addWidget(error);
        connect(edit, &QLineEdit::textChanged, this, [this] { syncDirty(); });
        names->addLayout(half, 1);
    }
    column->addLayout(names);
    addField(QStringLiteral("Phone (optional)"), phone_, QStringLiteral("user-phone"));

    column->addWidget(new QLabel(QStringLiteral("Role"), this));
    roleRow_ = new QWidget(this);
    new QHBoxLayout(roleRow_);
    roleRow_->layout()->setContentsMargins(0, 0, 0, 0);
    column->addWidget(roleRow_);
    roleError_ = new QLabel(this);
    roleError_->setObjectName(QStringLiteral("role-error"));
    roleError_->setWordWrap(true);
    roleError_->setVisible(false);
    column->addWidget(roleError_);
    rolesState_ = new QLabel(this);
    column->addWidget(rolesState_);

    courseSection_ = new QWidget(this);
    auto *courseColumn = new QVBoxLayout(courseSection_);
    courseColumn->setContentsMargins(0, 0, 0, 0);
    courseColumn->addWidget(new QLabel(QStringLiteral("Course enrollments"), courseSection_));
    selectCourses_ = new AppButton(QStringLiteral("Select courses"), AppButtonVariant::secondary,
                                   [this] { openCoursePicker(); }, courseSection_);
    courseColumn->addWidget(selectCourses_);
    courseRows_ = new QWidget(courseSection_);
    courseRowsLayout_ = new QVBoxLayout(courseRows_);
    courseRowsLayout_->setContentsMargins(0, 0, 0, 0);
    courseColumn->addWidget(courseRows_);
    column->addWidget(courseSection_);

    cancel_ = new AppButton(QStringLiteral("Cancel"), AppButtonVariant::tertiary, [this] {
        if (guard_) {
            guard_->requestClose();
        }
    });
    primary_ = new AppButton(user_ ? QStringLiteral("Save changes") : QStringLiteral("Create user"),
                             AppButtonVariant::primary, [this] { submit(); });

    state::bind(this, container_, adminRolesProvider, [this](const state::AsyncValue<QList<RoleSummary>> &value) {
        if (const QList<RoleSummary> *roles = value.valueOrNull(); roles && !value.isError()) {
            roles_ = *roles;
            rolesState_->setVisible(false);
        } else if (value.isError()) {
            rolesState_->setText(ErrorPresenter::messageFor(value.error()));
            rolesState_->setVisible(true);
        } else {
            rolesState_->setText(QStringLiteral("Loading roles…"));
            rolesState_->setVisible(true);
        }
        renderRoles();
    });
    renderCourses();
}

QLineEdit *AdminUserForm::field(const QString &name) const
{
    return findChild<QLineEdit *>(name);
}

UserFormValues AdminUserForm::values() const
{
    QStringList ids;
    for (const auto &course : courses_) {
        ids.append(course.first);
    }
    return UserFormValues{.email = email_->text(),
                          .firstName = firstName_->text(),
                          .lastName = lastName_->text(),
                          .phone = phone_->text(),
                          .roleName = roleName_,
                          .courseIds = ids};
}

bool AdminUserForm::isDirty() const
{
    return isFormDirty(initial_, values());
}

void AdminUserForm::syncDirty()
{
    if (dirty_) {
        dirty_->setValue(isDirty());
    }
}

void AdminUserForm::chooseRole(const QString &roleName)
{
    if (roleName == roleName_) {
        return;
    }
    roleName_ = roleName;
    if (roleName_ != studentRoleName) {
        courses_.clear();
        expiries_.clear();
    }
    roleError_->setVisible(false);
    renderRoles();
    renderCourses();
    syncDirty();
}

void AdminUserForm::renderRoles()
{
    QLayout *row = roleRow_->layout();
    while (QLayoutItem *item = row->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (!roles_) {
        return;
    }
    for (const RoleSummary &role : *roles_) {
        if (role.name != administratorRoleName && role.name != studentRoleName) {
            continue;
        }
        const QString name = role.name;
        auto *chip = new AppChoiceChip(name, name == roleName_, [this, name] { chooseRole(name); }, roleRow_);
        chip->setObjectName(QStringLiteral("role-") + name);
        row->addWidget(chip);
    }
}

void AdminUserForm::setSelectedCourses(const QList<std::pair<QString, QString>> &courses)
{
    courses_ = courses;
    for (const QString &id : expiries_.keys()) {
        if (std::none_of(courses_.begin(), courses_.end(), [&](const auto &c) { return c.first == id; })) {
            expiries_.remove(id);
        }
    }
    renderCourses();
    syncDirty();
}

void AdminUserForm::setCourseExpiry(const QString &courseId, std::optional<QDateTime> expiry)
{
    if (expiry) {
        expiries_.insert(courseId, *expiry);
    } else {
        expiries_.remove(courseId);
    }
    renderCourses();
}

QList<CourseChoice> AdminUserForm::courses() const
{
    QList<CourseChoice> out;
    for (const auto &[id, title] : courses_) {
        out.append(CourseChoice{id, title,
                                expiries_.contains(id) ? std::optional<QDateTime>(expiries_.value(id)) : std::nullopt});
    }
    return out;
}

void AdminUserForm::renderCourses()
{
    const bool shown = !user_ && roleName_ == studentRoleName;
    courseSection_->setVisible(shown);
    selectCourses_->setLabel(courses_.isEmpty() ? QStringLiteral("Select courses")
                                                : QStringLiteral("Select courses (%1)").arg(courses_.size()));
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
        line->addWidget(text, 1);
        const QString id = course.courseId;
        const bool hasExpiry = course.expiresAt.has_value();
        QPointer<AdminUserForm> self(this);
        auto *menu = new AppPopupMenuButton(
            [hasExpiry] {
                QList<AppMenuEntry *> entries{new AppPopupMenuItem(
                    QStringLiteral("setExpiry"), hasExpiry ? QStringLiteral("Change expiry") : QStringLiteral("Set expiry"))};
                if (hasExpiry) {
                    entries.append(new AppPopupMenuItem(QStringLiteral("clearExpiry"), QStringLiteral("Clear expiry")));
                }
                entries.append(new AppPopupMenuItem(QStringLiteral("remove"), QStringLiteral("Remove course")));
                for (AppMenuEntry *entry : entries) {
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
                    self->pickExpiry(id);
                } else if (action == u"clearExpiry") {
                    self->setCourseExpiry(id, std::nullopt);
                } else if (action == u"remove") {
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

QCoro::Task<> AdminUserForm::pickExpiry(QString courseId)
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
    if (self && chosen) {
        setCourseExpiry(courseId, chosen);
    }
}

QCoro::Task<> AdminUserForm::openCoursePicker()
{
    QPointer<AdminUserForm> self(this);
    state::Container &container = container_;
    admin_enrollments::CourseSelection start;
    for (const auto &[id, title] : courses_) {
        start.toggle({id, title});
    }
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
        QObject::connect(picker, &admin_enrollments::PublishedCoursePicker::selectionChanged, count, showCount);
        column->addWidget(count);
        column->addWidget(picker, 1);
        auto *cancel = new AppButton(QStringLiteral("Cancel"), AppButtonVariant::tertiary, [&route] { route.closeWith(); });
        auto *done = new AppButton(QStringLiteral("Done"), AppButtonVariant::primary, [&route, picker, chosen] {
            *chosen = picker->selection();
            route.closeWith(true);
        });
        auto *frame = new AppDialogFrame(QStringLiteral("Select courses"), content, {cancel, done});
        frame->setMaxWidth(440);
        return frame;
    };
    const std::optional<bool> closed = co_await showAppDialog<bool>(this, builder);
    if (!self || !closed || !*chosen) {
        co_return;
    }
    QList<std::pair<QString, QString>> courses;
    for (const admin_enrollments::EnrollCourseChoice &choice : (*chosen)->choices()) {
        courses.append({choice.courseId, choice.title});
    }
    setSelectedCourses(courses);
}

bool AdminUserForm::validate()
{
    bool ok = true;
    auto show = [&](const QString &name, const std::optional<QString> &message) {
        QLabel *label = errors_.value(name);
        label->setText(message.value_or(QString()));
        label->setVisible(message.has_value());
        ok = ok && !message;
    };
    show(QStringLiteral("user-email"), Validators::email(email_->text()));
    show(QStringLiteral("user-first-name"),
         Validators::requiredField(firstName_->text(), QStringLiteral("First name is required"), 100));
    show(QStringLiteral("user-last-name"),
         Validators::requiredField(lastName_->text(), QStringLiteral("Last name is required"), 100));
    show(QStringLiteral("user-phone"), Validators::maxLength(phone_->text(), 30));
    return ok;
}

QCoro::Task<> AdminUserForm::submit()
{
    if (saving_ || !roles_ || !validate()) {
        co_return;
    }
    QPointer<AdminUserForm> self(this);
    UserFormSubmission submission{.user = user_,
                                  .initialRole = initial_.roleName,
                                  .values = values(),
                                  .roles = *roles_,
                                  .courses = courses()};
    saving_ = true;
    primary_->setEnabled(false);
    cancel_->setEnabled(false);
    std::optional<UserFormOutcome> outcome;
    try {
        outcome = co_await submitUserForm(container_, submission);
    } catch (...) {
        if (self) {
            ErrorPresenter::showSnackBar(this, std::current_exception());
        }
    }
    if (!self) {
        co_return;
    }
    saving_ = false;
    primary_->setEnabled(true);
    cancel_->setEnabled(true);
    if (!outcome) {
        co_return;
    }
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

QCoro::Task<> showAdminUserFormDialog(QWidget *context, state::Container &container, std::optional<AdminUser> user)
{
    auto *dirty = new admin_shared::DirtyFlag;
    const AppModalBuilder builder = [&container, user, dirty](AppModalRoute &) -> QWidget * {
        auto *form = new AdminUserForm(container, user, dirty);
        auto *frame = new AppDialogFrame(user ? QStringLiteral("Edit user") : QStringLiteral("Create user"), form,
                                         {form->cancelButton(), form->primaryButton()});
        frame->setMaxWidth(520);
        auto *guard = new admin_shared::DirtyFormGuard(frame, dirty);
        form->setGuard(guard);
        return guard;
    };
    QPointer<QWidget> caller(context);
    const std::optional<QString> message = co_await admin_shared::showAdminFormDialog<QString>(context, builder, dirty);
    if (caller && message) {
        AppFeedback::showSuccess(caller, *message);
    }
}

} // namespace vardek::admin_users
