#include "features/quizzes/presentation/quiz_player_bar.h"

#include "features/course_content/presentation/widgets/lesson_player_chrome.h"
#include "features/quizzes/presentation/quiz_page_route.h"

#include <QEvent>
#include <QPointer>

namespace vardek::quizzes {

namespace {

// Gives the bar the back action of the route holding it whenever it is shown.
class RouteBackBinding final : public QObject {
public:
    explicit RouteBackBinding(course_content::CoursePlayerBar *bar) : QObject(bar), bar_(bar)
    {
        bar->installEventFilter(this);
        update();
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == bar_ && event->type() == QEvent::Show) {
            update();
        }
        return false;
    }

private:
    void update()
    {
        if (!QuizPageRoute::of(bar_)) {
            bar_->setOnBack(nullptr);
            return;
        }
        QPointer<course_content::CoursePlayerBar> bar(bar_);
        bar_->setOnBack([bar] {
            if (QuizPageRoute *route = bar ? QuizPageRoute::of(bar) : nullptr) {
                route->maybePop();
            }
        });
    }

    course_content::CoursePlayerBar *bar_;
};

} // namespace

course_content::CoursePlayerBar *makeQuizPlayerBar(QWidget *parent)
{
    auto *bar = new course_content::CoursePlayerBar(parent);
    new RouteBackBinding(bar);
    return bar;
}

} // namespace vardek::quizzes
