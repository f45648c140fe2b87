#pragma once

// CourseCurriculumPanel: the lesson player's list of the current module's lessons, one numbered
// queue under "COURSE CONTENT", the current lesson marked, a tap opening a lesson. Its header's
// second line is "<context> · <position> / <count>". With a toggle it has an open/close control
// ("Open sidebar" while collapsed, "Close sidebar" otherwise) and a collapsed panel is only its
// header. The list's scroll offset is kept per course for the run (OutlineViewSession), so the side
// pane and the sheet open where the other left it. The rows are drawn by a delegate.

#include "features/course_content/domain/course_outline.h"

#include <QAbstractListModel>
#include <QListView>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QToolButton;

namespace vardek::state {
class Container;
}

namespace vardek::course_content {

struct OutlineViewSession;

class CurriculumQueueModel final : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { LessonTypeRole = Qt::UserRole + 1, CurrentRole, PositionRole, LessonIdRole };
    using QAbstractListModel::QAbstractListModel;
    void setLessons(QList<OutlineLesson> lessons, QString currentId);
    void setCurrent(QString currentId);
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    QList<OutlineLesson> lessons_;
    QString currentId_;
};

class CourseCurriculumPanel : public QWidget {
    Q_OBJECT
public:
    struct Params {
        QString courseId;
        CourseOutline outline;
        std::function<void(QString)> onSelect;
        QString currentLessonId;
        std::optional<QString> contextTitle;
        std::function<void()> onToggle; // none: no open/close control
        bool collapsed = false;
        QWidget *footer = nullptr; // taken as a child
    };

    CourseCurriculumPanel(state::Container &container, Params params, QWidget *parent = nullptr);

    // Another current lesson in the same panel: the header is updated, the list does not move.
    void setCurrentLesson(const QString &lessonId);
    QString headerLine() const;
    QListView *list() const { return list_; }
    QToolButton *toggleButton() const { return toggle_; }
    bool isCollapsed() const { return params_.collapsed; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void updateHeader();
    // A change of the list's scroll position: once the stored offset was reached (or the user
    // scrolled), it becomes the course's stored offset.
    void storeOffset(int offset);

    Params params_;
    std::shared_ptr<OutlineViewSession> session_;
    CurriculumQueueModel *model_ = nullptr;
    QListView *list_ = nullptr;
    QLabel *subtitle_ = nullptr;
    QToolButton *toggle_ = nullptr;
    QWidget *header_ = nullptr;
    bool restored_ = false;
};

} // namespace vardek::course_content
