#pragma once

// The question navigation of the quiz attempt page: one tile per question showing which is
// current, answered, judged right or wrong after a check, and flagged; a tap moves there.
// - QuizNavigationPanel: the full list with counts, a progress bar and "Finish attempt" (the side
//   panel of the wide layout and the content of the navigation sheet);
// - QuizNavigationStrip: a one-row window of up to 9 tiles with "All questions" (narrow layout);
// - QuizNavigationCollapsedRail: the slim view in place of a hidden side panel;
// - QuizNavTile: one tile.
// The views are built from the attempt page's values each time and call back only through the
// actions they were given.

#include "features/quizzes/domain/quiz_attempt.h"
#include "features/quizzes/domain/quiz_display_rules.h"

#include <QList>
#include <QPushButton>
#include <QWidget>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

class QLabel;
class QScrollArea;
class QToolButton;

namespace vardek {
class AppProgressBar;
}

namespace vardek::quizzes {

class QuizNavTile : public QWidget {
    Q_OBJECT
public:
    QuizNavTile(int index, const NavTileState &state, bool enabled, std::optional<int> size,
                std::function<void()> onTap, QWidget *parent = nullptr);

    int index() const { return index_; }
    const NavTileState &state() const { return state_; }
    bool isTapEnabled() const { return enabled_; }
    QColor fillColor() const;
    QColor numberColor() const;
    // The colours of the flag and of the check or cross.
    QColor flagBadgeColor() const;
    QColor correctnessBadgeColor() const;
    void tap();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    int index_;
    NavTileState state_;
    bool enabled_;
    std::optional<int> size_;
    std::function<void()> onTap_;
};

// Lays tiles out in the side panel's grid or the sheet's justified wrap.
class QuizNavTileArea : public QWidget {
    Q_OBJECT
public:
    enum class Form { grid, wrap };
    QuizNavTileArea(Form form, QList<QuizNavTile *> tiles, QWidget *parent = nullptr);

    Form form() const { return form_; }
    int columns() const { return columns_; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    int place(int width, bool apply);

    Form form_;
    QList<QuizNavTile *> tiles_;
    int columns_ = 2;
};

class QuizNavigationPanel : public QWidget {
    Q_OBJECT
public:
    enum class Form { sidePanel, sheet };
    struct Inputs {
        QList<AttemptQuestion> questions;
        int currentIndex = 0;
        std::function<void(int)> onSelect;
        std::function<void()> onFinish;
        bool enabled = true;
        // The questions of the current page that hold an answer not saved yet.
        QStringList unsaved;
        Form form = Form::sidePanel;
        std::function<void()> onHide;
    };

    explicit QuizNavigationPanel(Inputs inputs, QWidget *parent = nullptr);

    QList<QuizNavTile *> tiles() const { return tiles_; }
    QString countsText() const;
    double progress() const;
    QPushButton *finishButton() const { return finish_; }
    QToolButton *hideButton() const { return hide_; }
    QScrollArea *tileScroll() const { return scroll_; }
    QuizNavTileArea *tileArea() const { return area_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Inputs inputs_;
    QList<QuizNavTile *> tiles_;
    QLabel *counts_;
    AppProgressBar *bar_;
    QPushButton *finish_;
    QToolButton *hide_ = nullptr;
    QScrollArea *scroll_;
    QuizNavTileArea *area_;
};

class QuizNavigationStrip : public QWidget {
    Q_OBJECT
public:
    QuizNavigationStrip(const QList<AttemptQuestion> &questions, int currentIndex, std::function<void(int)> onSelect,
                        std::function<void()> onShowAll, bool enabled, QStringList unsaved, QWidget *parent = nullptr);

    QList<QuizNavTile *> tiles() const { return tiles_; }
    QToolButton *allQuestionsButton() const { return all_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QList<QuizNavTile *> tiles_;
    QToolButton *all_;
};

class QuizNavigationCollapsedRail : public QWidget {
    Q_OBJECT
public:
    QuizNavigationCollapsedRail(int currentIndex, int count, int flagged, std::function<void()> onShow,
                                QWidget *parent = nullptr);
    // A tap, as the pointer would make it.
    void tap()
    {
        if (onShow_) {
            onShow_();
        }
    }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    std::function<void()> onShow_;
};

// Opens the panel in its sheet form in a modal bottom sheet 55 % of the window tall, with the
// values of the moment. A tile tap closes the sheet and then selects; "Finish attempt" closes it
// and then finishes. Completes when the sheet has closed.
QCoro::Task<> showQuizNavigationSheet(QWidget *context, QStringList unsaved, int currentIndex, bool enabled,
                                      std::function<void()> onFinish, std::function<void(int)> onSelect,
                                      QList<AttemptQuestion> questions);

} // namespace vardek::quizzes
