#pragma once

// Motion: whether animations run at all, and the kit's one entrance animation.

#include <QEasingCurve>
#include <QWidget>

#include <functional>
#include <optional>

class QGraphicsOpacityEffect;
class QScrollBar;
class QVariantAnimation;

namespace vardek {

// True when the desktop asks to disable animations (read once, on first use, from the desktop
// settings). Every kit animation is skipped while it is true.
bool shouldReduceMotion();
// Overrides the desktop setting for the whole process; nullopt reads the desktop again on next
// use. Meant for tests and for an in-app setting.
void setShouldReduceMotion(std::optional<bool> reduce);
// How the desktop setting is read: the host installs the platform's reader
// (desktopDisablesAnimations, platform/desktop_motion_settings.h) before anything animates.
// Without a reader, or when it has no answer, animations run.
void setDesktopMotionReader(std::function<std::optional<bool>()> reader);

// Shows its child fading in from transparent while moving up from `offset` px below its place,
// over `duration` with an ease-out cubic curve, starting `delay` after the widget is first
// shown. Without animation (animate false, or reduced motion) the child shows at once. Either
// way completed() fires exactly once, after the first frame that shows the child in its place.
// The animation plays at most once per widget.
class FadeSlideIn : public QWidget {
    Q_OBJECT
public:
    explicit FadeSlideIn(QWidget *child, QWidget *parent = nullptr);
    ~FadeSlideIn() override;

    QWidget *child() const { return child_; }

    void setDelay(int milliseconds) { delayMs_ = milliseconds; }
    void setDuration(int milliseconds) { durationMs_ = milliseconds; }
    void setOffset(int pixels) { offset_ = pixels; }
    void setAnimate(bool animate) { animate_ = animate; }

    bool isFinished() const { return finished_; }
    bool isNotified() const { return notified_; }
    // The child's current opacity and its offset below its place (1.0 and 0 once finished).
    qreal currentOpacity() const;
    qreal currentOffset() const { return currentOffset_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

signals:
    void completed();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void start();
    void setProgress(qreal progress);
    void finish();
    void scheduleNotify();
    void notify();
    void framePainted();
    void placeChild();

    QWidget *child_;
    int delayMs_ = 0;
    int durationMs_ = 220;
    int offset_ = 8;
    bool animate_ = true;

    bool started_ = false;
    bool finished_ = false;
    bool notified_ = false;
    bool notifyPending_ = false;
    qreal currentOffset_ = 0;
    QGraphicsOpacityEffect *opacity_ = nullptr;
    QVariantAnimation *animation_ = nullptr;
};

// A cover of one colour over the whole of its parent that fades out, so that what the parent
// shows under it fades in; it never takes input and hides itself at the end. Unlike an opacity
// effect it also works over native and GL-composed children (web and document views).
class FadeCover : public QWidget {
    Q_OBJECT
public:
    FadeCover(const QColor &color, QWidget *parent);

    // Covers the parent and fades out over `milliseconds` with an ease-out cubic curve, from
    // where a running fade is; with reduced motion nothing shows.
    void play(int milliseconds);
    bool isPlaying() const;
    // The cover's current opacity (0 while hidden).
    qreal coverOpacity() const { return isVisible() ? opacity_ : 0.0; }

signals:
    // A fade has begun.
    void fadeStarted();

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QColor color_;
    qreal opacity_ = 0;
    QVariantAnimation *fade_;
};

// A value that moves from 0 (off) to 1 (on) over `duration` with a curve whenever its target
// changes, from where it is: a chosen card's colours and border, a pill's tint. Owners read
// value() when they paint and repaint on changed(). Under reduced motion, or while the owner is
// not shown, it jumps.
class ValueTransition : public QObject {
    Q_OBJECT
public:
    ValueTransition(int durationMs, QWidget *owner, QEasingCurve curve = QEasingCurve::OutCubic);

    void setOn(bool on);
    bool isOn() const { return on_; }
    qreal value() const { return value_; }
    bool isRunning() const;
    int duration() const { return durationMs_; }

signals:
    void changed(qreal value);

private:
    QWidget *owner_;
    int durationMs_;
    bool on_ = false;
    qreal value_ = 0;
    qreal from_ = 0;
    QVariantAnimation *animation_;
};

// Holds one child and takes its size, animating from the size of the child it held before to the
// new one's over `duration` with an ease-out cubic curve: a side panel that collapses into a rail.
// The child is laid out at its own size, anchored by `alignment` (top right for a panel at the
// right edge) and clipped by the box while it moves. Under reduced motion the box changes at once.
class AnimatedSizeBox : public QWidget {
    Q_OBJECT
public:
    explicit AnimatedSizeBox(int durationMs = 220, Qt::Alignment alignment = Qt::AlignTop | Qt::AlignRight,
                             QWidget *parent = nullptr);

    QWidget *child() const { return child_; }
    // Owned from now on; the earlier child is deleted.
    void setChild(QWidget *child);
    bool isAnimating() const;
    int duration() const { return durationMs_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QSize childSize() const;
    void placeChild();

    int durationMs_;
    Qt::Alignment alignment_;
    QWidget *child_ = nullptr;
    QSize from_;
    QSize current_;
    QVariantAnimation *animation_;
};

// Scrolls the bar to `value` over `durationMs` (ease-out cubic), or at once under reduced motion.
void animateScrollTo(QScrollBar *bar, int value, int durationMs);

} // namespace vardek
