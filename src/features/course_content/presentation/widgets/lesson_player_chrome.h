#pragma once

// The lesson player's chrome. CoursePlayerBar: the title bar (52 px on the page background with a
// 1 px bottom border): a back button (tooltip "Back") when the page can be popped, else 20 px of
// space; the title on one elided line; an optional short label followed by 12 px; the actions; 12
// px. LessonPlayerFooter: "Previous lesson" / "Next lesson" ("Previous" / "Next" in a window
// narrower than 600 px), each enabled only when there is such a lesson and an action for it.

#include "features/course_content/domain/course_outline.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QHBoxLayout;
class QLabel;
class QToolButton;

namespace vardek {
class AppButton;
}

namespace vardek::course_content {

class CoursePlayerBar : public QWidget {
    Q_OBJECT
public:
    explicit CoursePlayerBar(QWidget *parent = nullptr);

    void setTitle(const QString &title);
    QString title() const { return title_; }
    void setLabel(const QString &label);
    QString label() const;
    // Replaces the actions (owned by the bar); an empty list removes them.
    void setActions(const QList<QWidget *> &actions);
    QList<QWidget *> actions() const { return actions_; }
    // Whether the bar shows its back button (backRequested on a press); without it, a 20 px
    // space. Off until set.
    void setBackEnabled(bool enabled);
    bool backEnabled() const { return backEnabled_; }
    QToolButton *backButton() const { return back_; }

signals:
    void backRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void elideTitle();

    QString title_;
    bool backEnabled_ = false;
    QToolButton *back_;
    QWidget *gap_;
    QLabel *titleLabel_;
    QLabel *label_;
    QWidget *labelGap_;
    QHBoxLayout *actionsLayout_;
    QList<QWidget *> actions_;
};

class LessonPlayerFooter : public QWidget {
    Q_OBJECT
public:
    LessonPlayerFooter(std::optional<OutlineLesson> previous, std::optional<OutlineLesson> next,
                       std::function<void()> onPrevious, std::function<void()> onNext, QWidget *parent = nullptr);

    AppButton *previousButton() const { return previous_; }
    AppButton *nextButton() const { return next_; }

protected:
    bool event(QEvent *event) override;

private:
    void updateLabels();

    AppButton *previous_;
    AppButton *next_;
};

} // namespace vardek::course_content
