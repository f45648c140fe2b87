#pragma once

// The question editor's motion. Everything that moves in the editor moves over one length,
// 200 ms, and not at all while the kit's reduced-motion setting is on. The moving parts:
// - EditorTween: a value between 0 and 1 that goes to a new end from where it is;
// - TurningChevron: the advanced settings' chevron, a quarter turn from right to down;
// - HeightReveal: a panel whose height opens from and closes to nothing, anchored at the top;
// - QuestionOptionTile: an answer's card whose border goes from one colour and width to another;
// - CorrectMark: an answer's letter, which fills green with a check when marked;
// - EditorProgressRing: the small ring shown while a photo uploads or the question saves.
// Each exposes its tween, whose animation a test moves with setCurrentTime.

#include <QColor>
#include <QEasingCurve>
#include <QFrame>
#include <QObject>
#include <QToolButton>
#include <QWidget>

class QVariantAnimation;

namespace vardek::assessments {

// The editor's animation length: 200 ms, or 0 while motion is reduced.
int questionEditorAnim();

class EditorTween final : public QObject {
    Q_OBJECT
public:
    explicit EditorTween(QEasingCurve curve = QEasingCurve::Linear, qreal value = 0, QObject *parent = nullptr);

    qreal value() const { return value_; }
    qreal target() const { return target_; }
    // Moves to `target` from the current value over the editor's length (at once without it).
    void animateTo(qreal target);
    // Sets the value at once, stopping a running move.
    void jumpTo(qreal value);
    bool isRunning() const;
    QVariantAnimation *animation() const { return animation_; }

Q_SIGNALS:
    void valueChanged(qreal value);
    // A move ended (also at once, for a jump asked through animateTo).
    void settled();

private:
    void set(qreal value);

    QVariantAnimation *animation_;
    qreal value_;
    qreal target_;
};

// A chevron pointing right, turned a quarter turn to point down while expanded.
class TurningChevron final : public QWidget {
    Q_OBJECT
public:
    explicit TurningChevron(QWidget *parent = nullptr);
    void setExpanded(bool expanded);
    bool isExpanded() const { return expanded_; }
    // 0 pointing right, 1 pointing down.
    qreal turn() const { return tween_->value(); }
    EditorTween *tween() const { return tween_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    EditorTween *tween_;
    bool expanded_ = false;
};

// Shows its content at full height while open and takes no space while closed; in between
// its height follows the tween (ease-out cubic), the content staying at the top and clipped
// below.
class HeightReveal final : public QWidget {
    Q_OBJECT
public:
    explicit HeightReveal(QWidget *content, QWidget *parent = nullptr);
    QWidget *content() const { return content_; }
    void setOpen(bool open);
    bool isOpen() const { return open_; }
    // 0 closed, 1 open.
    qreal openness() const { return tween_->value(); }
    EditorTween *tween() const { return tween_; }
    // The content's own height at this width (the height while open).
    int fullHeight(int width) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void place();
    void follow();

    QWidget *content_;
    EditorTween *tween_;
    bool open_ = false;
};

// An answer's card: white, 8 px corners, its border drawn in the current colour and width.
class QuestionOptionTile final : public QFrame {
    Q_OBJECT
public:
    struct Look {
        QColor color;
        qreal width = 1;
    };
    explicit QuestionOptionTile(Look look, QWidget *parent = nullptr);
    // Moves the border to `look` (ease-out cubic) from the border drawn now.
    void setLook(Look look);
    Look targetLook() const { return to_; }
    Look currentLook() const;
    EditorTween *tween() const { return tween_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Look from_;
    Look to_;
    EditorTween *tween_;
};

// The 28 × 28 mark before an answer: a circle (one correct answer) or a square with 6 px
// corners (several). Unmarked: white, a light grey border and the letter; marked: green with a
// white check. Between the two the colours blend and the letter gives way to the check.
class CorrectMark final : public QToolButton {
    Q_OBJECT
public:
    CorrectMark(const QString &letter, bool round, bool marked, QWidget *parent = nullptr);
    void setMarked(bool marked);
    bool isMarked() const { return marked_; }
    // Starts drawn as `progress` (0 unmarked, 1 marked) and moves to its mark from there.
    void startFrom(qreal progress);
    // 0 unmarked, 1 marked.
    qreal progress() const { return tween_->value(); }
    QColor fillColor() const;
    EditorTween *tween() const { return tween_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString letter_;
    bool round_;
    bool marked_;
    EditorTween *tween_;
};

// A small turning ring of the given size (a still quarter ring while motion is reduced).
class EditorProgressRing final : public QWidget {
    Q_OBJECT
public:
    explicit EditorProgressRing(int size, QWidget *parent = nullptr);
    bool isSpinning() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QVariantAnimation *spin_;
    qreal angle_ = 0;
};

} // namespace vardek::assessments
