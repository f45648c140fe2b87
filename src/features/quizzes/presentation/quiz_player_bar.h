#pragma once

// The course player's title bar on the quiz and grading pages: its back button asks the route that
// holds the page to pop (QuizPageRoute::maybePop) and is shown only inside such a route (else the
// bar's 20 px gap). The route is looked up each time the bar is shown, since a page is built before
// it is pushed.

class QWidget;

namespace vardek::course_content {
class CoursePlayerBar;
}

namespace vardek::quizzes {

course_content::CoursePlayerBar *makeQuizPlayerBar(QWidget *parent);

} // namespace vardek::quizzes
