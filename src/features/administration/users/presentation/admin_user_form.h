#pragma once

// The user form: create a user (and enrol a new student in published courses, each with its own
// expiry) or edit one's e-mail, names, phone and role. Opened with showAdminUserFormDialog; the
// dirty guard keeps unsaved changes from closing silently; a successful save closes the dialog.

#include "features/administration/users/application/user_form_submit.h"

#include <QMap>
#include <QWidget>

#include <optional>

#include <qcoro/qcorotask.h>

class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace vardek {
class AppButton;
class AppChoiceChip;
class AsyncValueViewBase;
namespace state {
class Container;
}
namespace admin_shared {
class DirtyFlag;
class DirtyFormGuard;
} // namespace admin_shared
} // namespace vardek

namespace vardek::admin_users {

class AdminUserForm : public QWidget {
    Q_OBJECT
public:
    AdminUserForm(state::Container &container, std::optional<AdminUser> user, admin_shared::DirtyFlag *dirty,
                  QWidget *parent = nullptr);

    UserFormValues values() const;
    bool isDirty() const;
    QLineEdit *field(const QString &name) const;
    void chooseRole(const QString &roleName);
    // The chosen courses (course picker's "Done"); expiries of courses no longer chosen go.
    void setSelectedCourses(const QList<std::pair<QString, QString>> &courses);
    void setCourseExpiry(const QString &courseId, std::optional<QDateTime> expiry);
    QList<CourseChoice> courses() const;
    // The primary button: validate, save, report; closes the dialog on success.
    QCoro::Task<> submit();
    QCoro::Task<> openCoursePicker();

    AppButton *primaryButton() const { return primary_; }
    AppButton *cancelButton() const { return cancel_; }
    // The role list's placeholders, error view (with "Retry") or the fields.
    AsyncValueViewBase *rolesView() const { return rolesView_; }
    void setGuard(admin_shared::DirtyFormGuard *guard) { guard_ = guard; }

private:
    void syncDirty();
    void renderRoles();
    void renderCourses();
    bool validate();
    // Creating a user with "Student" chosen: the course enrolments are offered.
    bool showCourseEnrollment() const;
    QCoro::Task<> pickCourseExpiry(QString courseId);

    state::Container &container_;
    std::optional<AdminUser> user_;
    admin_shared::DirtyFlag *dirty_;
    admin_shared::DirtyFormGuard *guard_ = nullptr;
    // The values the form opened with, used only for the dirty test.
    QString initialRoleName_;
    QString initialEmail_;
    QString initialFirstName_;
    QString initialLastName_;
    QString initialPhone_;
    // Always "Administrator" or "Student" when the form opens.
    QString selectedRoleName_;
    std::optional<QList<RoleSummary>> roles_;
    QList<std::pair<QString, QString>> courses_;
    QMap<QString, QDateTime> expiries_;
    bool saving_ = false;

    QLineEdit *emailController_ = nullptr;
    QLineEdit *firstNameController_ = nullptr;
    QLineEdit *lastNameController_ = nullptr;
    QLineEdit *phoneController_ = nullptr;
    QMap<QString, QLabel *> errors_;
    QWidget *roleRow_ = nullptr;
    QLabel *roleError_ = nullptr;
    AsyncValueViewBase *rolesView_ = nullptr;
    QWidget *courseSection_ = nullptr;
    AppButton *selectCourses_ = nullptr;
    QWidget *courseRows_ = nullptr;
    QVBoxLayout *courseRowsLayout_ = nullptr;
    AppButton *primary_ = nullptr;
    AppButton *cancel_ = nullptr;
};

// The dialog's content: the form of the user being edited (none: a new user) in its dialog frame,
// behind the guard of the dirty notifier.
class AdminUserFormScreen : public QWidget {
    Q_OBJECT
public:
    AdminUserFormScreen(state::Container &container, std::optional<AdminUser> user, admin_shared::DirtyFlag *dirty,
                        QWidget *parent = nullptr);

    AdminUserForm *form() const { return form_; }

private:
    AdminUserForm *form_;
};

QCoro::Task<> showAdminUserFormDialog(QWidget *context, state::Container &container,
                                      std::optional<AdminUser> user = std::nullopt);

// "Disable user?" before an account is switched off; true when the administrator confirms.
QCoro::Task<bool> confirmDisableUser(QWidget *context);

} // namespace vardek::admin_users
