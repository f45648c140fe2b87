#pragma once

// The rows of the Courses tab as a model, drawn by AdminCourseTile: the sorted courses
// with their category names and selection, and a last spinner row while a next page loads.

#include "features/administration/courses/domain/admin_course.h"

#include <QAbstractItemView>
#include <QAbstractListModel>
#include <QCache>
#include <QHash>
#include <QList>
#include <QPixmap>
#include <QSet>
#include <QStyledItemDelegate>

#include <optional>

namespace vardek::admin_courses {

class AdminCourseListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { courseIdRole = Qt::UserRole + 1, subtitleRole, statusRole, selectedRole, spinnerRole, coverRole };

    explicit AdminCourseListModel(QObject *parent = nullptr);

    void setCourses(QList<AdminCourse> courses, QHash<QString, QString> categoryNames, bool loadingMore);
    void setSelection(const QSet<QString> &selected, bool selecting);
    const QList<AdminCourse> &courses() const { return courses_; }
    bool isSelecting() const { return selecting_; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    QList<AdminCourse> courses_;
    QHash<QString, QString> categoryNames_;
    // Subtitles by course id (the date's local formatting is costly to repeat on every paint).
    mutable QHash<QString, QString> subtitles_;
    QSet<QString> selected_;
    bool selecting_ = false;
    bool loadingMore_ = false;
};

class CourseCoverImages;

// One card per row (drawn once into a picture, then copied while the row shows): 12 px corners,
// a 1 px border (the primary colour at 35 % and a 6 % fill when selected), a check box in
// selection mode, the cover box (72 × 48, 56 × 40 when compact) with 6 px corners, the title (two
// lines at most) over the subtitle, and the status pill. The cover box shows the course's uploaded
// cover through the image cache of the view's window (empty while it loads), and the generated
// cover of the course id when the course has none or its cover fails to load; a row drawn before
// its cover arrived is drawn again when it does. The delegate's parent is the view it draws.
class AdminCourseTile : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit AdminCourseTile(QAbstractItemView *view);

    // The rows' uploaded covers (tests and tools give them a cache of their own).
    CourseCoverImages &covers() const { return *covers_; }

    void setCompact(bool compact) { compact_ = compact; }
    bool isCompact() const { return compact_; }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    // `cover`: the uploaded cover to show; null with `generated` (none, or it failed) or while it
    // loads.
    void paintTile(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index, const QImage &cover,
                   bool generated) const;

    CourseCoverImages *covers_;
    bool compact_ = false;
    // Rows already drawn, by everything they show.
    mutable QCache<QString, QPixmap> rows_;
};

// The status pill of a course: "Draft" warning, "Published" success, "Archived" neutral.
struct CourseStatusChip {
    QString label;
    int tone; // PillTone
};
CourseStatusChip courseStatusChip(CourseStatus status);

} // namespace vardek::admin_courses
