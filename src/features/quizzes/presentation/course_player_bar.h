#pragma once

// Stand-in for the lesson player's title bar (built with the lesson player), with its interface:
// 52 px high with a bottom border; a back control (tooltip "Back") that asks the route to pop if
// it may, shown only when the page can be popped (else a 20 px gap); the title on one elided
// line; the subtitle, when not empty, in the small label style; then the actions.

#include <QList>
#include <QString>
#include <QWidget>

class QHBoxLayout;
class QLabel;
class QToolButton;

namespace vardek::quizzes {

class CoursePlayerBar : public QWidget {
    Q_OBJECT
public:
    explicit CoursePlayerBar(QWidget *parent = nullptr);

    void setTitle(const QString &title);
    QString title() const { return title_; }
    void setSubtitle(const QString &subtitle);
    QString subtitle() const;
    // Replaces the actions (owned by the bar); an empty list removes them.
    void setActions(const QList<QWidget *> &actions);
    QList<QWidget *> actions() const { return actions_; }
    QToolButton *backButton() const { return back_; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void updateBack();
    void elideTitle();

    QString title_;
    QToolButton *back_;
    QWidget *gap_;
    QLabel *titleLabel_;
    QLabel *subtitleLabel_;
    QHBoxLayout *actionsLayout_;
    QList<QWidget *> actions_;
};

} // namespace vardek::quizzes
