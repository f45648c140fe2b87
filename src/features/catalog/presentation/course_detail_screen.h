#pragma once

// The catalog course page ("/catalog/courses/:courseId"): one course and what the viewer may do
// with it. The app bar carries the course title ("Course" until it is known) and the back control
// of a pushed page; the body shows placeholders, the error view (its "Retry" reads the course
// again) or one scrolling column within the stable content width: the cover (when the course has
// one), the title with the viewer's action, and the description and course information.
//
// The action follows the viewer: "View content" for an administrator; for a student an opening
// button ("Open course", "Continue", "Review course") for an active or completed enrolment, a
// sentence for an expired or cancelled one, "You are not enrolled in this course." once the
// look-up is final, and nothing before. The page offers no way to enrol and no course chat.

#include "core/state/container.h"
#include "features/catalog/domain/course.h"

#include <QList>
#include <QWidget>

#include <optional>

class QLabel;

namespace vardek {
class AppButton;
class AppMetaPair;
class AppPageAppBar;
class CourseThumbnail;
class AppPageHeader;
class AsyncValueViewBase;
class ContentScrollArea;
} // namespace vardek

namespace vardek::catalog {

class CourseDetailScreen : public QWidget {
    Q_OBJECT
public:
    CourseDetailScreen(state::Container &container, QString courseId, QWidget *parent = nullptr);

    QString courseId() const { return courseId_; }

    AppPageAppBar *appBar() const { return appBar_; }
    AsyncValueViewBase *body() const { return body_; }
    // Present once the course is shown.
    AppPageHeader *identity() const { return identity_; }
    // The action's button, or its sentence; null when the action shows neither.
    AppButton *actionButton() const { return actionButton_; }
    QLabel *actionText() const { return actionText_; }
    QLabel *aboutText() const { return about_; }
    QList<AppMetaPair *> informationRows() const { return information_; }
    bool showsCover() const { return cover_ != nullptr; }
    // The cover image inside its card, present with the cover.
    CourseThumbnail *coverImage() const { return coverImage_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void showCourse(const Course &course);
    void rebuild();
    void updateAction();

    state::Container &container_;
    QString courseId_;
    std::optional<Course> course_;
    bool isAdministrator_ = false;

    AppPageAppBar *appBar_;
    AsyncValueViewBase *body_;
    ContentScrollArea *scroll_;
    QWidget *cover_ = nullptr;
    CourseThumbnail *coverImage_ = nullptr;
    AppPageHeader *identity_ = nullptr;
    QWidget *actionSlot_ = nullptr;
    AppButton *actionButton_ = nullptr;
    QLabel *actionText_ = nullptr;
    QLabel *about_ = nullptr;
    QList<AppMetaPair *> information_;
};

} // namespace vardek::catalog
