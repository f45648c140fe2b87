#pragma once

// The "Email templates" page at "/admin/email-templates": choose a kind (and a course for the
// course kinds), edit the subject and HTML body with a live preview, save, or reset a custom
// template to the built-in one. Leaving with unsaved edits asks first: the page's own back and
// "Settings" controls, and every back request of the window (mouse back button, Alt+Left).

#include "core/router/router.h"
#include "features/administration/courses/domain/course_email_template.h"

#include <QWidget>

#include <optional>

#include <qcoro/qcorotask.h>

class QLabel;
class QVBoxLayout;

namespace vardek {
class AppButton;
class AppHtmlEditor;
class AppHtmlText;
class AppSelect;
class TextController;
namespace state {
class Container;
}
namespace admin_shared {
class AdminTextField;
}
} // namespace vardek

namespace vardek::admin_courses {

class CourseEmailTemplatesScreen : public QWidget, public RouteAware {
    Q_OBJECT
public:
    CourseEmailTemplatesScreen(state::Container &container, std::optional<QString> courseId, QWidget *parent = nullptr);

    CourseEmailKind kind() const { return kind_; }
    const std::optional<QString> &courseId() const { return courseId_; }
    bool isDirty() const;
    bool isBusy() const { return busy_; }
    bool isLoaded() const { return loaded_; }
    QString subjectText() const;
    QString bodyText() const;
    void setSubjectText(const QString &text);
    void setBodyText(const QString &text);
    // Whether the template shown is custom ("Reset to default" shows).
    bool showsReset() const;
    bool showsSaveBar() const;
    QString descriptionText() const;
    // The message of the template area ("Select a course…", an error) or empty.
    QString stateText() const;
    AppSelect *courseSelect() const { return courseSelect_; }
    AppSelect *kindSelect() const { return kindSelect_; }

    void chooseKind(CourseEmailKind kind);
    void chooseCourse(const QString &courseId);
    QCoro::Task<> save();
    QCoro::Task<> reset();
    // Back and the "Settings" breadcrumb: asks first while dirty, then leaves.
    QCoro::Task<> requestLeave();

    void routeChanged(const RouteMatch &) override {}
    // A back request: leaves while clean; while dirty keeps the page and asks first.
    bool willPop() override;

Q_SIGNALS:
    // After the template's value or the selection changed.
    void templateChanged();

private:
    void bindTemplate();
    void bindCourses();
    void showTemplate();
    void apply(const CourseEmailTemplate &email);
    void refreshPreview();
    void leave();
    std::optional<QString> validate();
    void setBusy(bool busy);
    // Whether the page still shows the template of this course (for a course kind) and kind.
    bool selects(const std::optional<QString> &courseId, CourseEmailKind kind) const;

    state::Container &container_;
    std::optional<QString> courseId_;
    CourseEmailKind kind_;
    bool loaded_ = false;
    bool busy_ = false;
    QString savedSubject_;
    QString savedBody_;
    std::optional<CourseEmailTemplate> shown_;
    std::optional<QString> error_;
    bool templateLoading_ = false;
    int generation_ = 0;
    QObject *templateBinding_ = nullptr;

    QLabel *description_;
    AppSelect *kindSelect_;
    QWidget *courseArea_;
    AppSelect *courseSelect_;
    QLabel *courseState_;
    QWidget *courseLoading_;
    AppButton *courseRetry_;
    QLabel *state_;
    QWidget *loading_;
    AppButton *retry_;
    QWidget *form_;
    AppButton *reset_;
    admin_shared::AdminTextField *subject_;
    TextController *bodyController_;
    AppHtmlEditor *body_;
    QLabel *bodyError_;
    AppHtmlText *preview_;
    QLabel *placeholders_;
    QWidget *saveBar_;
    AppButton *save_;
};

} // namespace vardek::admin_courses
