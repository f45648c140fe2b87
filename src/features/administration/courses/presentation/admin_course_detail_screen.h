#pragma once

// The course builder at "/admin/courses/:courseId": the course's facts and cover with its actions
// (edit details, publish, archive, delete, cover, roster, chat), its module cards and its
// sections with their lessons. AdminCourseDetailScreen waits for the course
// (adminCourseByIdProvider) and then shows AdminCourseDetailBody, which keeps its own copy of the
// course from then on.

#include "features/administration/courses/domain/admin_course.h"
#include "features/administration/courses/domain/course_structure.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <optional>

#include <qcoro/qcorotask.h>

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace vardek {
class AppButton;
class AppPageAppBar;
class AppPopupMenuButton;
class AppProgressBar;
namespace state {
class Container;
}
} // namespace vardek

namespace vardek::admin_courses {

class AdminCourseModules;
class AdminSectionCard;

class AdminCourseDetailBody : public QWidget {
    Q_OBJECT
public:
    AdminCourseDetailBody(state::Container &container, AdminCourse course, QWidget *parent = nullptr);

    const AdminCourse &course() const { return course_; }
    bool isBusy() const { return busy_; }
    bool isTwoColumn() const { return twoColumn_; }
    // The header's buttons in order, by label ("Publish", "Enrollments", "Chat", "Edit details").
    QList<AppButton *> headerButtons() const { return headerButtons_; }
    AppButton *headerButton(const QString &label) const;
    AppPopupMenuButton *moreActions() const { return more_; }
    QString metaLine() const;
    QString coverCaptionText() const;
    QList<AdminSectionCard *> sectionCards() const { return cards_; }
    // "Add first section" or "Add section", whichever shows; null while the list loads or failed.
    AppButton *addSectionButton() const { return addSection_; }

    // Reads the course's sections again (F5).
    void refresh();
    QCoro::Task<> publish();
    QCoro::Task<> archive();
    QCoro::Task<> remove();
    QCoro::Task<> edit();
    QCoro::Task<> uploadCover();
    // After the cover preview's "Upload cover".
    QCoro::Task<> sendCover(QString filePath);
    void openEnrollments();
    void openChat();

    QCoro::Task<> addSection();
    QCoro::Task<> createSection();
    QCoro::Task<> reuseSections();
    QCoro::Task<> attachSections(QList<AdminSection> chosen);
    QCoro::Task<> editSection(CourseSection link);
    QCoro::Task<> moveSection(int index, int delta);
    QCoro::Task<> detachSection(CourseSection link);

Q_SIGNALS:
    void courseChanged();
    void sectionsChanged();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    using Call = std::function<QCoro::Task<AdminCourse>()>;
    QCoro::Task<> runCourseMutation(Call call, QString success);
    QCoro::Task<> refreshList();
    void setBusy(bool busy);
    void arrange();
    void renderHeader();
    void renderSections();
    void invalidateSections();

    state::Container &container_;
    AdminCourse course_;
    bool busy_ = false;
    bool twoColumn_ = false;
    bool arranged_ = false;
    std::optional<QList<CourseSection>> sections_;
    bool sectionsLoading_ = true;
    std::optional<QString> sectionsError_;

    AppPageAppBar *appBar_;
    AppPopupMenuButton *more_;
    QWidget *content_;
    QLabel *title_;
    AppProgressBar *progress_;
    QLabel *contentHeading_;
    QWidget *header_;
    QVBoxLayout *headerLayout_;
    AdminCourseModules *modules_;
    QWidget *sectionsColumn_;
    QVBoxLayout *sectionsLayout_;
    QList<AppButton *> headerButtons_;
    QList<AdminSectionCard *> cards_;
    AppButton *addSection_ = nullptr;
    QLabel *meta_ = nullptr;
    QLabel *caption_ = nullptr;
};

class AdminCourseDetailScreen : public QWidget {
    Q_OBJECT
public:
    AdminCourseDetailScreen(state::Container &container, QString courseId, QWidget *parent = nullptr);

    // The body once the course has arrived, else null.
    AdminCourseDetailBody *body() const { return body_; }

private:
    state::Container &container_;
    QString courseId_;
    QVBoxLayout *layout_;
    QWidget *waiting_;
    AdminCourseDetailBody *body_ = nullptr;
};

} // namespace vardek::admin_courses
