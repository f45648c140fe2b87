#pragma once

// The "Cards" panel of a course: the module cards linked to the course, with "Add card" and, per
// card, "Edit card", "Remove from this course" and "Delete card" (only when no course uses it).
// It loads on creation and after each of its own operations. Any failure of an operation shows
// the error snack bar and leaves the panel as it was; a failed load shows its text under the
// heading and keeps the earlier rows.

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

#include <qcoro/qcorotask.h>

class QLabel;
class QMenu;
class QVBoxLayout;

namespace vardek {
class AppButton;
class AppProgressBar;
}

namespace vardek::state {
class Container;
}

namespace vardek::admin_courses {

class AdminCourseModules : public QWidget {
    Q_OBJECT
public:
    AdminCourseModules(state::Container &container, QString courseId, QWidget *parent = nullptr);

    const QList<QJsonObject> &rows() const { return rows_; }
    bool isLoading() const { return loading_; }
    std::optional<QString> errorText() const { return error_; }

    // What a card row shows.
    static QString rowTitle(const QJsonObject &row);
    static QString rowSubtitle(const QJsonObject &row);

    QCoro::Task<> reload();
    QCoro::Task<> create();
    QCoro::Task<> edit(QJsonObject row, int index);
    QCoro::Task<> detach(QJsonObject row);
    QCoro::Task<> deleteLibrary(QJsonObject row);

    AppButton *addButton() const { return add_; }
    // The menu of the card row at `index` ("Edit card", "Remove from this course", "Delete card").
    QMenu *menuOf(int index) const;

Q_SIGNALS:
    // After every load, whether it succeeded or not.
    void loaded();

private:
    void rebuild();

    state::Container &container_;
    QString courseId_;
    QList<QJsonObject> rows_;
    bool loading_ = true;
    std::optional<QString> error_;
    quint64 generation_ = 0;
    AppProgressBar *progress_;
    QWidget *body_;
    QLabel *errorLabel_;
    QVBoxLayout *rowsColumn_;
    QList<QMenu *> menus_;
    AppButton *add_;
};

} // namespace vardek::admin_courses
