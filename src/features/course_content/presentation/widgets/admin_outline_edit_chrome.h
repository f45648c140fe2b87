#pragma once

// The administrators' edit controls on the student course screens: the edit-mode switch, "Manage
// course", "Add section", "Add lesson", and the section and lesson menus (Edit, Move up, Move
// down, Remove). Sections and lessons are shared library content: a course links sections, a
// section links lessons; removing here detaches a link and never deletes the content. Every
// completed change reads the course's outline and section links (and the section's lessons where
// one is named) again, so the student screens show the new structure.
//
// The operations take the screen's widget as context: work that ends after the screen has gone
// shows nothing. Failed requests show the error snack bar; a failed create, update, move or
// detach refreshes nothing; a failed attach refreshes, since the links attached before it stand,
// and says which were attached and which were not.

#include "core/state/container.h"
#include "core/widgets/menus/menu_button.h"
#include "features/administration/courses/domain/course_structure.h"
#include "features/course_content/domain/course_outline.h"

#include <QAbstractButton>
#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

#include <qcoro/qcorotask.h>

class QLabel;

namespace vardek {
class AppButton;
}

namespace vardek::course_content {

// --- operations

QCoro::Task<> addSection(QWidget *context, state::Container &container, QString courseId);
QCoro::Task<> addLesson(QWidget *context, state::Container &container, QString courseId, QString sectionId);
QCoro::Task<> editSection(QWidget *context, state::Container &container, QString courseId,
                          admin_courses::CourseSection link);
QCoro::Task<> moveSection(QWidget *context, state::Container &container, QString courseId,
                          QList<admin_courses::CourseSection> links, int position, int delta);
QCoro::Task<> detachSection(QWidget *context, state::Container &container, QString courseId,
                            admin_courses::CourseSection link);
QCoro::Task<> editLesson(QWidget *context, state::Container &container, QString courseId, QString sectionId,
                         admin_courses::SectionLesson link);
QCoro::Task<> moveLesson(QWidget *context, state::Container &container, QString courseId, QString sectionId,
                         QList<admin_courses::SectionLesson> links, int position, int delta);
QCoro::Task<> detachLesson(QWidget *context, state::Container &container, QString courseId, QString sectionId,
                           admin_courses::SectionLesson link);

// The first link of the course whose library section is the outline section.
std::optional<admin_courses::CourseSection> courseSectionFor(const QList<admin_courses::CourseSection> &links,
                                                            const OutlineSection &section);
// The index of the first link of the lesson, or −1.
int sectionLessonIndexFor(const QList<admin_courses::SectionLesson> &links, const QString &lessonId);

// The menu entries, in order: edit; move up (position above 0); move down (below the last
// index); detach.
enum class OutlineEditAction { edit, moveUp, moveDown, detach };
QList<OutlineEditAction> outlineEditActions(int position, int count);

// --- views

// A small on/off switch (the track 36 × 20, the thumb sliding over 150 ms).
class EditModeToggle : public QAbstractButton {
    Q_OBJECT
public:
    explicit EditModeToggle(QWidget *parent = nullptr);
    QSize sizeHint() const override { return {40, 24}; }

protected:
    void paintEvent(QPaintEvent *event) override;
};

// Empty and zero-sized for anyone but an administrator; otherwise "Edit" (left out in windows
// narrower than 400) and the switch ("admin-edit-mode-switch", tooltip "Exit edit mode" while
// on, "Edit mode" while off), which sets the edit mode.
class AdminEditModeSwitch : public QWidget {
    Q_OBJECT
public:
    AdminEditModeSwitch(state::Container &container, QWidget *parent = nullptr);

    EditModeToggle *toggle() const { return toggle_; }
    QLabel *label() const { return label_; }

private:
    void refresh();

    state::Container &container_;
    QLabel *label_;
    EditModeToggle *toggle_;
    bool administrator_ = false;
};

// The switch and "Manage course" ("admin-manage-course"), which pushes the administrators'
// course page. Nothing for anyone but an administrator.
class AdminOutlineAppBarActions : public QWidget {
    Q_OBJECT
public:
    AdminOutlineAppBarActions(state::Container &container, QString courseId, QWidget *parent = nullptr);

    AdminEditModeSwitch *modeSwitch() const { return switch_; }
    QAbstractButton *manageButton() const { return manage_; }

private:
    AdminEditModeSwitch *switch_;
    QAbstractButton *manage_;
};

// "Add section" ("admin-add-section"): the sheet "Create new section" / "Reuse from library".
class AdminAddSectionButton : public QWidget {
    Q_OBJECT
public:
    AdminAddSectionButton(state::Container &container, QString courseId, bool alignStart, QWidget *parent = nullptr);
    AppButton *button() const { return button_; }

private:
    AppButton *button_;
};

// "Add lesson" ("admin-add-lesson"): the sheet "Create new lesson" / "Reuse from library".
class AdminAddLessonButton : public QWidget {
    Q_OBJECT
public:
    AdminAddLessonButton(state::Container &container, QString courseId, QString sectionId, QWidget *parent = nullptr);
    AppButton *button() const { return button_; }

private:
    AppButton *button_;
};

// The section's menu ("Section actions"): "Edit section", "Move up", "Move down", "Remove
// section".
class AdminSectionOverflow : public AppPopupMenuButton {
    Q_OBJECT
public:
    AdminSectionOverflow(state::Container &container, QString courseId, admin_courses::CourseSection link,
                         QList<admin_courses::CourseSection> links, int position, QWidget *parent = nullptr);

    QList<OutlineEditAction> actions() const { return outlineEditActions(position_, int(links_.size())); }
    void run(OutlineEditAction action);

private:
    state::Container &container_;
    QString courseId_;
    admin_courses::CourseSection link_;
    QList<admin_courses::CourseSection> links_;
    int position_;
};

// In a section block's header in edit mode: the section's overflow once the course's section
// links have loaded and hold this section, else an empty 32 × 32 box.
class OutlineSectionEditMenu : public QWidget {
    Q_OBJECT
public:
    OutlineSectionEditMenu(state::Container &container, QString courseId, OutlineSection section,
                           QWidget *parent = nullptr);

    // Null while the placeholder stands.
    AdminSectionOverflow *overflow() const { return overflow_; }
    QSize sizeHint() const override { return {32, 32}; }

private:
    state::Container &container_;
    QString courseId_;
    OutlineSection section_;
    AdminSectionOverflow *overflow_ = nullptr;
};

// The lesson's menu ("Lesson actions"): "Edit", "Move up", "Move down", "Remove", for the lesson
// at `position` of the section's links. A section's lesson rows keep one and point it at the row
// whose menu opens.
class AdminLessonOverflow : public AppPopupMenuButton {
    Q_OBJECT
public:
    AdminLessonOverflow(state::Container &container, QString courseId, QString sectionId,
                        QList<admin_courses::SectionLesson> links, int position, QWidget *parent = nullptr);

    void setLinks(QList<admin_courses::SectionLesson> links, int position);
    QList<OutlineEditAction> actions() const { return outlineEditActions(position_, int(links_.size())); }
    void run(OutlineEditAction action);

private:
    state::Container &container_;
    QString courseId_;
    QString sectionId_;
    QList<admin_courses::SectionLesson> links_;
    int position_;
};

} // namespace vardek::course_content
