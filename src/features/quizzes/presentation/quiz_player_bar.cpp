/*
 * Builds the title bar and attaches a small binding object that watches the bar's show events to
 * switch its back button on or off, and passes a press on to whichever route holds the bar at that
 * moment.
 */
#include "features/quizzes/presentation/quiz_player_bar.h"

#include "features/course_content/presentation/widgets/lesson_player_chrome.h"
#include "features/quizzes/presentation/quiz_page_route.h"

#include <QEvent>

namespace vardek::quizzes {

namespace {

// Gives the bar the back action of the route holding it whenever it is shown.
class RouteBackBinding final : public QObject {
public:
    explicit RouteBackBinding(course_content::CoursePlayerBar *bar) : QObject(bar), bar_(bar)
    {
        bar->installEventFilter(this);
        connect(bar, &course_content::CoursePlayerBar::backRequested, this, [this] {
            if (QuizPageRoute *route = QuizPageRoute::of(bar_)) {
                route->maybePop();
            }
        });
        update();
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == bar_ && event->type() == QEvent::Show) {
            update();
        }
        // False lets the bar handle the event itself as well; the filter only observes.
        return false;
    }

private:
    void update() { bar_->setBackEnabled(QuizPageRoute::of(bar_) != nullptr); }

    course_content::CoursePlayerBar *bar_;
};

} // namespace

course_content::CoursePlayerBar *makeQuizPlayerBar(QWidget *parent)
{
    auto *bar = new course_content::CoursePlayerBar(parent);
    // The binding needs no other owner: the bar is its QObject parent and deletes it.
    new RouteBackBinding(bar);
    return bar;
}

} // namespace vardek::quizzes
