#pragma once

// CourseAssessmentsPane: the administrator's "Assessments" tab of the course outline. The quiz
// and assignment lessons of the outline's top-level sections, under group headings of their
// section titles, with the filter "All" / "Quizzes" / "Assignments" and the summary
// "1 quiz · 0 assignments". Each card: the lesson-type icon, the title (two lines at most), the
// pill "Quiz" (accent) or "Assignment" (brand), and the buttons "Questions" and "Attempts" for a
// quiz, "Submissions" for an assignment, which open the grading pages. "No assessments" when the
// course has none; "No quizzes" / "No assignments" ("Nothing in this filter.") when the filter
// leaves none. The filter starts at "All" each time the pane is made.
//
// The cards are painted in one view (AssessmentList), not a widget each. From the keyboard the
// list is one stop in the Tab chain (DrawnListKeys): its buttons, card after card, are visited
// with the arrow keys (Home, End), Space, Enter and Return press the current one, which carries
// the accent ring while the focus came from the keyboard, is scrolled into view, and names the
// list for assistive technology ("Questions: " and the lesson's title).

#include "core/state/container.h"
#include "features/course_content/domain/assessment_rules.h"

#include <QAbstractButton>
#include <QList>
#include <QWidget>

class QLabel;
class QScrollArea;
class QStackedLayout;

namespace vardek {
class DrawnListKeys;
class EmptyStateView;
}

namespace vardek::course_content {

// A pill-shaped filter button: selected, filled with the highest surface container and its label
// weight 700 in the on-surface colour; otherwise transparent, weight 500, muted.
class AssessmentFilterChip : public QAbstractButton {
    Q_OBJECT
public:
    explicit AssessmentFilterChip(const QString &label, QWidget *parent = nullptr);
    bool isSelected() const { return selected_; }
    void setSelected(bool selected);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool selected_ = false;
};

// The painted cards with their group headings.
class AssessmentList : public QWidget {
    Q_OBJECT
public:
    enum class Button { questions, attempts, submissions };

    explicit AssessmentList(QWidget *parent = nullptr);

    void setItems(const QList<AssessmentItem> &items);
    const QList<AssessmentItem> &items() const { return items_; }
    // Whether the cards' buttons take presses and Space/Enter (buttonPressed); off by default.
    void setButtonsEnabled(bool enabled);
    bool areButtonsEnabled() const { return buttonsEnabled_; }

    // The group headings shown, in order.
    QStringList headings() const;
    // The button of an entry, as laid out now ("Questions", "Attempts", "Submissions").
    QRect buttonRect(int entry, Button button) const;
    QList<Button> buttonsOf(int entry) const;
    // The keyboard's current button: its entry and button, or {−1, …} without items.
    std::pair<int, Button> currentButton() const;
    DrawnListKeys *keyboard() const { return keys_; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override { return {600, heightForWidth(width() > 0 ? width() : 600)}; }

signals:
    // A card's button was pressed (or chosen from the keyboard).
    void buttonPressed(const vardek::course_content::AssessmentItem &item,
                       vardek::course_content::AssessmentList::Button button);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    struct Entry {
        int item = -1;
        QRect heading; // empty without a heading
        QRect card;
        QRect icon;
        QRect title;
        QRect pill;
        QList<std::pair<Button, QRect>> buttons;
    };
    QList<Entry> layOut(int width) const;
    std::pair<int, int> buttonAt(QPoint point) const; // entry, index in its buttons; -1 for none
    // The keyboard's n-th button: entry, index in its buttons; -1 for none.
    std::pair<int, int> keyButton(int index) const;
    int keyButtonCount() const;

    QList<AssessmentItem> items_;
    QList<Entry> entries_;
    bool buttonsEnabled_ = false;
    DrawnListKeys *keys_ = nullptr;
    std::pair<int, int> hovered_{-1, -1};
    std::pair<int, int> pressed_{-1, -1};
};

class CourseAssessmentsPane : public QWidget {
    Q_OBJECT
public:
    CourseAssessmentsPane(state::Container &container, const CourseOutline &outline, QWidget *parent = nullptr);

    void setOutline(const CourseOutline &outline);
    AssessmentFilter filter() const { return filter_; }
    void setFilter(AssessmentFilter filter);

    QLabel *summaryLabel() const { return summary_; }
    QList<AssessmentFilterChip *> chips() const { return chips_; }
    AssessmentList *list() const { return list_; }
    // The empty state in force ("No assessments", "No quizzes", "No assignments"), or null.
    EmptyStateView *shownEmptyState() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void refresh();
    void updateMargins();

    state::Container &container_;
    QList<AssessmentItem> all_;
    AssessmentFilter filter_ = AssessmentFilter::all;
    QStackedLayout *pages_;
    EmptyStateView *noAssessments_;
    QWidget *content_;
    QWidget *header_;
    QLabel *summary_;
    QList<AssessmentFilterChip *> chips_;
    QStackedLayout *listPages_;
    QScrollArea *scroll_;
    QWidget *listFrame_;
    AssessmentList *list_;
    EmptyStateView *filterEmpty_;
};

} // namespace vardek::course_content
