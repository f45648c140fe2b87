#pragma once

// TextLessonView: a text lesson's article, copying locked, at most 720 px wide and centred (side
// spacing max(32, (width − 720) / 2), 12 px more on the right, 36 above, 64 below), in the large
// body style at 17 px with line height 1.75; an always-visible 8 px scrollbar. The curriculum pane,
// when given, sits at its right after a 16 px gap. The e-mail stamp is the player stage's.

#include "features/course_content/domain/lesson_detail.h"

#include <QWidget>

namespace vardek {
class AppHtmlText;
}

namespace vardek::course_content {

class TextLessonView : public QWidget {
    Q_OBJECT
public:
    TextLessonView(const TextLessonContent &content, QWidget *overlayPane, QWidget *parent = nullptr);

    AppHtmlText *article() const { return article_; }
    QWidget *overlayPane() const { return pane_; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void applyPadding();

    AppHtmlText *article_;
    QWidget *pane_;
};

} // namespace vardek::course_content
