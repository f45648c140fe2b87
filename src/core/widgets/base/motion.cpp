#include "core/widgets/base/motion.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <utility>

namespace vardek {

namespace {

constexpr int frameFallbackMs = 100;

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

bool shouldReduceMotion()
{
    std::optional<bool> &setting = reduceMotionSetting();
    if (!setting) {
        const std::function<std::optional<bool>()> &reader = desktopMotionReader();
        setting = (reader ? reader() : std::nullopt).value_or(false);
    }
    return *setting;
}

void setShouldReduceMotion(std::optional<bool> reduce)
{
    reduceMotionSetting() = reduce;
}

void setDesktopMotionReader(std::function<std::optional<bool>()> reader)
{
    desktopMotionReader() = std::move(reader);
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
    currentOffset_ = offset_ * (1.0 - progress);
    placeChild();
}

void FadeSlideIn::finish()
{
    finished_ = true;
    currentOffset_ = 0;
    // The plain child from now on.
    child_->setGraphicsEffect(nullptr);
    opacity_ = nullptr;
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

} // namespace vardek
