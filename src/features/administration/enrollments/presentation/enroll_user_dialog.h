#pragma once

// The enrol-user dialog of the course roster: search users (400 ms after the last keystroke;
// only the answer to the latest text fills the list), pick one (the pick survives a search that no
// longer lists it), optionally choose an access expiry. It sends no enrolment itself.

#include "features/administration/users/domain/admin_user.h"

#include <QDateTime>
#include <QWidget>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

class QLabel;

namespace vardek {
class AppButton;
class AppPickList;
class AppSearchField;
class TimerHandle;
namespace state {
class Container;
}
} // namespace vardek

namespace vardek::admin_enrollments {

struct EnrollResult {
    QString userId;
    std::optional<QDateTime> expiresAt;
};

class EnrollUserDialog : public QWidget {
    Q_OBJECT
public:
    explicit EnrollUserDialog(state::Container &container, QWidget *parent = nullptr);
    ~EnrollUserDialog() override;

    const QList<admin_users::AdminUser> &found() const { return found_; }
    const std::optional<admin_users::AdminUser> &picked() const { return picked_; }
    const std::optional<QDateTime> &expiry() const { return expiry_; }
    bool isLoading() const { return loading_; }
    void pick(const admin_users::AdminUser &user);
    void setExpiry(std::optional<QDateTime> expiry);
    // Runs the search for a text at once (the debounce calls it).
    QCoro::Task<> search(std::optional<QString> text);
    QCoro::Task<> pickExpiry();
    std::optional<EnrollResult> result() const;
    // The names of the rows shown (none while a search runs or when nothing was found).
    QStringList shownUsers() const;
    AppPickList *results() const { return list_; }

    AppButton *enrollButton() const { return enroll_; }
    void setEnrollButton(AppButton *button);

private:
    void onSearchChanged(const QString &text);
    void render();
    void renderUsers();

    state::Container &container_;
    QList<admin_users::AdminUser> found_;
    std::optional<admin_users::AdminUser> picked_;
    std::optional<QDateTime> expiry_;
    bool loading_ = false;
    int searchSequence_ = 0;
    std::unique_ptr<TimerHandle> debounce_;
    AppSearchField *search_ = nullptr;
    QWidget *loadingBox_ = nullptr;
    AppPickList *list_ = nullptr;
    QLabel *empty_ = nullptr;
    AppButton *expiryButton_ = nullptr;
    AppButton *clearExpiry_ = nullptr;
    AppButton *enroll_ = nullptr;
};

QCoro::Task<std::optional<EnrollResult>> showEnrollUserDialog(QWidget *context, state::Container &container,
                                                             QString courseTitle);

} // namespace vardek::admin_enrollments
