/*
 * Holds the kit's animations: an entrance, a fading cover, an on/off value, a box that grows with
 * its child, and smooth scrolling. Each asks shouldReduceMotion() when it is about to start and,
 * if motion is reduced, goes straight to the end state. The completion signal of FadeSlideIn and
 * the value signal of ValueTransition are still sent in that case, so callers can rely on them;
 * FadeCover sends fadeStarted() for a real fade alone.
 */
#include "core/widgets/base/motion.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPointer>
#include <QPropertyAnimation>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <utility>

namespace vardek {

namespace {

constexpr int frameFallbackMs = 100;

// The static inside the function is built at first use, so it does not depend on the
// initialization order of other files.
std::optional<bool> &reduceMotionSetting()
{
    static std::optional<bool> setting;
    return setting;
}

std::function<std::optional<bool>()> &desktopMotionReader()
{
    static std::function<std::optional<bool>()> reader;
    return reader;
}

} // namespace

// The first answer is cached, so the desktop is not asked again until the setting is reset. A
// missing reader, or one that returns nothing, counts as false.
bool shouldReduceMotion()
{
    std::optional<bool> &setting = reduceMotionSetting();
    if (!setting) {
        const std::function<std::optional<bool>()> &reader = desktopMotionReader();
        setting = (reader ? reader() : std::nullopt).value_or(false);
    }
    return *setting;
}

// A value overrides the desktop; nullopt clears the cache, and the next query asks the reader
// again.
void setShouldReduceMotion(std::optional<bool> reduce)
{
    reduceMotionSetting() = reduce;
}

void setDesktopMotionReader(std::function<std::optional<bool>()> reader)
{
    desktopMotionReader() = std::move(reader);
    // Drops the answer of the previous reader, and with it any value given to
    // setShouldReduceMotion(), so install the reader before setting an override.
    reduceMotionSetting().reset();
}

// ---------------------------------------------------------------------------------------------

FadeSlideIn::FadeSlideIn(QWidget *child, QWidget *parent) : QWidget(parent), child_(child)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(child_);
    setSizePolicy(child_->sizePolicy());
    child_->installEventFilter(this);
}

FadeSlideIn::~FadeSlideIn() = default;

qreal FadeSlideIn::currentOpacity() const
{
    return opacity_ ? opacity_->opacity() : 1.0;
}

// The size functions pass the child's answers through, so the wrapper takes the same room in a
// layout; the slide moves the child without changing that room.
QSize FadeSlideIn::sizeHint() const
{
    return child_->sizeHint();
}

QSize FadeSlideIn::minimumSizeHint() const
{
    return child_->minimumSizeHint();
}

bool FadeSlideIn::hasHeightForWidth() const
{
    return child_->hasHeightForWidth();
}

int FadeSlideIn::heightForWidth(int width) const
{
    return child_->heightForWidth(width);
}

void FadeSlideIn::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The entrance belongs to the first showing; hiding and showing again does not replay it.
    if (started_) {
        return;
    }
    started_ = true;
    if (animate_ && !shouldReduceMotion() && !finished_) {
        start();
    } else {
        finished_ = true;
        scheduleNotify();
    }
}

void FadeSlideIn::start()
{
    opacity_ = new QGraphicsOpacityEffect(child_);
    child_->setGraphicsEffect(opacity_);
    // Applied before the delay, so the child waits invisible and displaced instead of flashing at
    // its final place.
    setProgress(0.0);

    animation_ = new QVariantAnimation(this);
    animation_->setStartValue(0.0);
    animation_->setEndValue(1.0);
    animation_->setDuration(durationMs_);
    animation_->setEasingCurve(QEasingCurve::OutCubic);
    connect(animation_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { setProgress(value.toReal()); });
    connect(animation_, &QVariantAnimation::finished, this, &FadeSlideIn::finish);
    if (delayMs_ > 0) {
        // The animation is the timer's context object, so the call is dropped if the animation is
        // destroyed during the delay.
        QTimer::singleShot(delayMs_, animation_, [animation = animation_] { animation->start(); });
    } else {
        animation_->start();
    }
}

void FadeSlideIn::setProgress(qreal progress)
{
    if (opacity_) {
        opacity_->setOpacity(progress);
    }
    // The offset shrinks as the progress grows: an offset of 16 at progress 0.25 leaves 12.
    currentOffset_ = offset_ * (1.0 - progress);
    placeChild();
}

void FadeSlideIn::finish()
{
    finished_ = true;
    currentOffset_ = 0;
    // The plain child from now on.
    child_->setGraphicsEffect(nullptr);
    // setGraphicsEffect(nullptr) has deleted the effect, so the pointer is cleared and
    // currentOpacity() reports 1.
    opacity_ = nullptr;
    // Deleted later because this method runs inside the animation's own finished signal.
    animation_->deleteLater();
    animation_ = nullptr;
    placeChild();
    scheduleNotify();
}

void FadeSlideIn::scheduleNotify()
{
    if (notified_ || notifyPending_) {
        return;
    }
    notifyPending_ = true;
    // Notified right after the next frame that paints this widget or its child; when nothing is
    // painted (empty, covered or hidden again) a short fallback counts as the frame.
    update();
    child_->update();
    QTimer::singleShot(frameFallbackMs, this, &FadeSlideIn::notify);
}

// Can be called by both the paint timer and the fallback timer; notified_ makes the first call
// win, so completed() is emitted once.
void FadeSlideIn::notify()
{
    notifyPending_ = false;
    if (notified_) {
        return;
    }
    notified_ = true;
    emit completed();
}

bool FadeSlideIn::event(QEvent *event)
{
    const bool result = QWidget::event(event);
    if (event->type() == QEvent::Paint) {
        framePainted();
    } else if (event->type() == QEvent::LayoutRequest) {
        // The layout has just put the child back at the top, which would undo the slide until the
        // next animation step.
        placeChild();
    }
    return result;
}

bool FadeSlideIn::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == child_ && event->type() == QEvent::Paint) {
        framePainted();
    }
    return false;
}

void FadeSlideIn::framePainted()
{
    if (notifyPending_ && finished_) {
        // A zero timer runs after the current paint has returned, so receivers of completed() do
        // not act in the middle of painting.
        QTimer::singleShot(0, this, &FadeSlideIn::notify);
    }
}

void FadeSlideIn::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeChild();
}

void FadeSlideIn::placeChild()
{
    // The layout puts the child in its place; while moving, it sits `currentOffset_` lower.
    const int y = qRound(currentOffset_);
    if (child_->y() != y) {
        child_->move(child_->x(), y);
    }
}

FadeCover::FadeCover(const QColor &color, QWidget *parent)
    : QWidget(parent), color_(color), fade_(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("fade-cover"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    hide();
    fade_->setEasingCurve(QEasingCurve::OutCubic);
    fade_->setEndValue(0.0);
    connect(fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        opacity_ = value.toReal();
        update();
    });
    connect(fade_, &QVariantAnimation::finished, this, [this] {
        opacity_ = 0;
        hide();
    });
    // The parent must not be null: the cover filters its events and copies its size.
    parent->installEventFilter(this);
}

void FadeCover::play(int milliseconds)
{
    fade_->stop();
    if (shouldReduceMotion() || milliseconds <= 0) {
        opacity_ = 0;
        hide();
        return;
    }
    // Made opaque before show(), so the first frame hides what lies beneath.
    opacity_ = 1;
    setGeometry(parentWidget()->rect());
    show();
    raise();
    fade_->setDuration(milliseconds);
    fade_->setStartValue(1.0);
    fade_->start();
    emit fadeStarted();
}

bool FadeCover::isPlaying() const
{
    return fade_->state() == QAbstractAnimation::Running;
}

void FadeCover::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setOpacity(opacity_);
    painter.fillRect(rect(), color_);
}

bool FadeCover::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
    } else if (watched == parentWidget() && event->type() == QEvent::ChildAdded && isVisible()) {
        // A child added under a running fade stays under the cover.
        QTimer::singleShot(0, this, [this] {
            if (isVisible()) {
                raise();
            }
        });
    }
    return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------------

ValueTransition::ValueTransition(int durationMs, QWidget *owner, QEasingCurve curve)
    : QObject(owner), owner_(owner), durationMs_(durationMs), animation_(new QVariantAnimation(this))
{
    animation_->setStartValue(0.0);
    animation_->setEndValue(1.0);
    animation_->setDuration(durationMs);
    animation_->setEasingCurve(curve);
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant &progress) {
        const qreal target = on_ ? 1.0 : 0.0;
        // Interpolates from where the value stood when the direction last changed. Switched off at
        // 0.6, it passes 0.3 at half progress, so a reversal does not jump.
        value_ = from_ + (target - from_) * progress.toReal();
        Q_EMIT changed(value_);
    });
}

void ValueTransition::setOn(bool on)
{
    if (on == on_) {
        return;
    }
    on_ = on;
    animation_->stop();
    from_ = value_;
    const qreal target = on ? 1.0 : 0.0;
    // An animation nobody can see is skipped, but changed() is still emitted once with the final
    // value.
    if (shouldReduceMotion() || !owner_ || !owner_->isVisible()) {
        value_ = target;
        Q_EMIT changed(value_);
        return;
    }
    animation_->start();
}

bool ValueTransition::isRunning() const
{
    return animation_->state() == QAbstractAnimation::Running;
}

// ---------------------------------------------------------------------------------------------

AnimatedSizeBox::AnimatedSizeBox(int durationMs, Qt::Alignment alignment, QWidget *parent)
    : QWidget(parent), durationMs_(durationMs), alignment_(alignment), animation_(new QVariantAnimation(this))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    animation_->setStartValue(0.0);
    animation_->setEndValue(1.0);
    animation_->setDuration(durationMs);
    animation_->setEasingCurve(QEasingCurve::OutCubic);
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant &progress) {
        const qreal t = progress.toReal();
        // The target is measured at every step, so a child that changes size during the animation
        // is still met at the end. From 100 × 40 to 200 × 80, t = 0.5 gives 150 × 60.
        const QSize to = childSize();
        current_ = QSize(qRound(from_.width() + (to.width() - from_.width()) * t),
                         qRound(from_.height() + (to.height() - from_.height()) * t));
        updateGeometry();
    });
    connect(animation_, &QVariantAnimation::finished, this, [this] {
        current_ = childSize();
        updateGeometry();
        placeChild();
    });
}

QSize AnimatedSizeBox::childSize() const
{
    if (!child_) {
        return QSize(0, 0);
    }
    // The maximum is applied after the minimums, and the last step turns the invalid hint of -1
    // that a plain widget gives into 0.
    QSize size = child_->sizeHint().expandedTo(child_->minimumSizeHint()).expandedTo(child_->minimumSize());
    size = size.boundedTo(child_->maximumSize());
    return size.expandedTo(QSize(0, 0));
}

void AnimatedSizeBox::setChild(QWidget *child)
{
    // Measured before the child is replaced; during an animation the size reached so far is taken,
    // so the next one continues from there.
    const QSize before = isAnimating() ? current_ : childSize();
    const bool hadChild = child_ != nullptr;
    if (child_) {
        child_->removeEventFilter(this);
        child_->hide();
        // The box owns its child: the old one is hidden at once and deleted by the event loop.
        child_->deleteLater();
    }
    child_ = child;
    if (child_) {
        child_->setParent(this);
        child_->installEventFilter(this);
        child_->show();
    }
    animation_->stop();
    from_ = before;
    // The first child appears at full size, as there is no earlier content to grow from.
    if (!hadChild || shouldReduceMotion() || !isVisible()) {
        current_ = childSize();
    } else {
        current_ = before;
        animation_->start();
    }
    updateGeometry();
    placeChild();
}

bool AnimatedSizeBox::isAnimating() const
{
    return animation_->state() == QAbstractAnimation::Running;
}

QSize AnimatedSizeBox::sizeHint() const
{
    return current_;
}

QSize AnimatedSizeBox::minimumSizeHint() const
{
    // The width is held, while a layout may squeeze the height down to 0.
    return QSize(current_.width(), 0);
}

void AnimatedSizeBox::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeChild();
}

bool AnimatedSizeBox::eventFilter(QObject *watched, QEvent *event)
{
    // During an animation the steps already follow the child's size, so a request is ignored then.
    if (watched == child_ && event->type() == QEvent::LayoutRequest && !isAnimating()) {
        current_ = childSize();
        updateGeometry();
    }
    return QWidget::eventFilter(watched, event);
}

void AnimatedSizeBox::placeChild()
{
    if (!child_) {
        return;
    }
    // The child at its own width and the box's height, anchored as asked.
    const QSize size(childSize().width(), height());
    // In a box 200 wide, a child of 120 sits at x = 80 for right, 40 for centre and 0 otherwise.
    // Vertical alignment has no effect.
    const int x = (alignment_ & Qt::AlignRight) ? width() - size.width()
                  : (alignment_ & Qt::AlignHCenter) ? (width() - size.width()) / 2
                                                     : 0;
    child_->setGeometry(QRect(QPoint(x, 0), size));
}

void animateScrollTo(QScrollBar *bar, int value, int durationMs)
{
    if (!bar) {
        return;
    }
    if (shouldReduceMotion()) {
        bar->setValue(value);
        return;
    }
    // With no start value set, the animation begins at the bar's current value. The bar is its
    // parent, so it cannot outlive the bar, and it deletes itself once stopped.
    auto *animation = new QPropertyAnimation(bar, "value", bar);
    animation->setDuration(durationMs);
    animation->setEndValue(value);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

} // namespace vardek
