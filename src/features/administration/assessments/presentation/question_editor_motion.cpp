/*
 * Animates the small moving parts of the question editor, all through EditorTween, apart from the
 * ring's endless spin. A widget keeps its logical state in a field, asks its tween to go to the
 * matching end and redraws or resizes itself from tween value() on each valueChanged. A move can
 * thus be turned round halfway without a jump, because it starts from the value reached.
 * HeightReveal also waits for settled before it hides its closed content. With reduced motion a
 * move ends inside animateTo itself, so valueChanged and settled can arrive before that call
 * returns.
 */
#include "features/administration/assessments/presentation/question_editor_motion.h"

#include "core/widgets/base/motion.h"
#include "features/administration/shared/presentation/fixed_tool_button.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <cmath>

namespace vardek::assessments {

namespace {

constexpr int kAnimMs = 200;
const QColor kGreen(0x2F, 0x6F, 0x4A);
const QColor kMarkBorder(0xD9, 0xD6, 0xD2);

// Mixes each channel linearly and rounds it: red going from 255 to 47 is 255 - 208 * 0.5 = 151 at
// t = 0.5. Alpha is mixed too, so a translucent end colour fades as well.
QColor blend(const QColor &from, const QColor &to, qreal t)
{
    const auto mix = [t](int a, int b) { return int(std::lround(a + (b - a) * t)); };
    return QColor(mix(from.red(), to.red()), mix(from.green(), to.green()), mix(from.blue(), to.blue()),
                  mix(from.alpha(), to.alpha()));
}

} // namespace

int questionEditorAnim()
{
    return shouldReduceMotion() ? 0 : kAnimMs;
}

// ---------------------------------------------------------------------------------------------

EditorTween::EditorTween(QEasingCurve curve, qreal value, QObject *parent)
    : QObject(parent), animation_(new QVariantAnimation(this)), value_(value), target_(value)
{
    animation_->setEasingCurve(curve);
    // QVariantAnimation can also report values while it is stopped, for instance when its start or
    // end value is replaced. Those are dropped here, or preparing a new move would disturb value_
    // before the move begins.
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        if (animation_->state() == QAbstractAnimation::Running) {
            set(v.toReal());
        }
    });
    // Lands exactly on the target before settled goes out, so a listener of settled reads the end
    // value. Stopping a move midway does not finish it, and so reports no settled.
    connect(animation_, &QVariantAnimation::finished, this, [this] {
        set(target_);
        emit settled();
    });
}

void EditorTween::animateTo(qreal target)
{
    // A repeated request for the running or reached target must not restart the move, or frequent
    // state refreshes would keep stretching it. This also means that replaying 0 to 1 from a tween
    // resting at 1 needs jumpTo(0) first, which resets target_ too.
    if (target == target_ && (isRunning() || value_ == target)) {
        return;
    }
    target_ = target;
    const int length = questionEditorAnim();
    animation_->stop();
    // Without a length, or with nothing to travel, the move ends here and still reports settled,
    // so that listeners do their closing work in this case as well.
    if (length <= 0 || value_ == target) {
        set(target);
        emit settled();
        return;
    }
    animation_->setDuration(length);
    animation_->setStartValue(value_);
    animation_->setEndValue(target);
    animation_->start();
}

// Reports valueChanged when the value differs, but no settled: a jump is a starting position, not
// the end of a move.
void EditorTween::jumpTo(qreal value)
{
    animation_->stop();
    target_ = value;
    set(value);
}

bool EditorTween::isRunning() const
{
    return animation_->state() == QAbstractAnimation::Running;
}

void EditorTween::set(qreal value)
{
    if (value == value_) {
        return;
    }
    value_ = value;
    emit valueChanged(value_);
}

// ---------------------------------------------------------------------------------------------

TurningChevron::TurningChevron(QWidget *parent) : QWidget(parent), tween_(new EditorTween(QEasingCurve::Linear, 0, this))
{
    setFixedSize(20, 20);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(tween_, &EditorTween::valueChanged, this, [this] { update(); });
}

void TurningChevron::setExpanded(bool expanded)
{
    if (expanded == expanded_) {
        return;
    }
    expanded_ = expanded;
    tween_->animateTo(expanded ? 1.0 : 0.0);
}

void TurningChevron::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(width() / 2.0, height() / 2.0);
    painter.rotate(90.0 * tween_->value());
    QPen pen(palette().color(QPalette::WindowText), 1.8);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(pen);
    // A right-pointing chevron around the centre.
    const QPointF points[] = {{-2.5, -5}, {2.5, 0}, {-2.5, 5}};
    painter.drawPolyline(points, 3);
}

// ---------------------------------------------------------------------------------------------

HeightReveal::HeightReveal(QWidget *content, QWidget *parent)
    : QWidget(parent), content_(content), tween_(new EditorTween(QEasingCurve::OutCubic, 0, this))
{
    // The content is placed by hand, not by a layout. The explicit hide keeps Qt from showing it
    // together with this widget, and the event filter is how a change of its own size hint is
    // noticed.
    content_->setParent(this);
    content_->hide();
    content_->installEventFilter(this);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    connect(tween_, &EditorTween::valueChanged, this, [this] { follow(); });
    // The content stays visible during the closing move and is hidden at its end. open_ is tested
    // because an opening move settles here too.
    connect(tween_, &EditorTween::settled, this, [this] {
        // Closed, the content leaves the focus chain.
        if (!open_) {
            content_->hide();
        }
        follow();
    });
}

void HeightReveal::setOpen(bool open)
{
    if (open == open_) {
        return;
    }
    open_ = open;
    if (open_) {
        // Shown before the move starts, so that there is something to see in the first frames.
        content_->show();
    }
    tween_->animateTo(open_ ? 1.0 : 0.0);
    // Needed besides the tween's signal: when the tween has not changed its value yet, the content
    // still has to be placed at the current width.
    follow();
}

int HeightReveal::fullHeight(int width) const
{
    if (content_->hasHeightForWidth()) {
        return content_->heightForWidth(width);
    }
    return content_->sizeHint().height();
}

QSize HeightReveal::sizeHint() const
{
    return {content_->sizeHint().width(), heightForWidth(width())};
}

QSize HeightReveal::minimumSizeHint() const
{
    return {content_->minimumSizeHint().width(), heightForWidth(width())};
}

int HeightReveal::heightForWidth(int width) const
{
    const qreal openness = tween_->value();
    if (openness <= 0) {
        return 0;
    }
    // Rounded up so that a barely open panel keeps at least one pixel: a full height of 101 at 0.5
    // gives 50.5, hence 51.
    return int(std::ceil(fullHeight(width) * openness));
}

void HeightReveal::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
}

bool HeightReveal::eventFilter(QObject *watched, QEvent *event)
{
    // The content's layout asks for a new pass when something inside it grows or shrinks. No
    // layout above the content handles that, so its height is measured again and passed on to this
    // widget's parent.
    if (watched == content_ && event->type() == QEvent::LayoutRequest) {
        follow();
    }
    return QWidget::eventFilter(watched, event);
}

void HeightReveal::place()
{
    // The content keeps its full height at the top; this widget's own height clips it.
    const QRect wanted(0, 0, width(), fullHeight(width()));
    if (content_->geometry() != wanted) {
        content_->setGeometry(wanted);
    }
}

void HeightReveal::follow()
{
    place();
    updateGeometry();
}

// ---------------------------------------------------------------------------------------------

QuestionOptionTile::QuestionOptionTile(Look look, QWidget *parent)
    : QFrame(parent), from_(look), to_(look), tween_(new EditorTween(QEasingCurve::OutCubic, 1, this))
{
    connect(tween_, &EditorTween::valueChanged, this, [this] { update(); });
}

void QuestionOptionTile::setLook(Look look)
{
    if (look.color == to_.color && look.width == to_.width) {
        return;
    }
    // The order matters. The border drawn now is read while from_, to_ and the tween still
    // describe the old move; only then are they replaced. Caught halfway from width 1 to 1.6, the
    // new move starts at 1.3. The jump to 0 makes animateTo(1) run although 1 was the last target.
    from_ = currentLook();
    to_ = look;
    tween_->jumpTo(0);
    tween_->animateTo(1);
}

QuestionOptionTile::Look QuestionOptionTile::currentLook() const
{
    const qreal t = tween_->value();
    return {blend(from_.color, to_.color, t), from_.width + (to_.width - from_.width) * t};
}

void QuestionOptionTile::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Look look = currentLook();
    const qreal inset = look.width / 2;
    const QRectF box = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    painter.setPen(QPen(look.color, look.width));
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(box, 8, 8);
}

// ---------------------------------------------------------------------------------------------

CorrectMark::CorrectMark(const QString &letter, bool round, bool marked, QWidget *parent)
    : QToolButton(parent), letter_(letter), round_(round), marked_(marked),
      tween_(new EditorTween(QEasingCurve::Linear, marked ? 1 : 0, this))
{
    admin_shared::keepToolButtonSize(this, QSize(28, 28));
    setCursor(Qt::PointingHandCursor);
    setAutoRaise(true);
    connect(tween_, &EditorTween::valueChanged, this, [this] { update(); });
}

void CorrectMark::setMarked(bool marked)
{
    if (marked == marked_) {
        return;
    }
    marked_ = marked;
    tween_->animateTo(marked ? 1.0 : 0.0);
}

// Lets a newly built mark continue its predecessor's fill: the constructor puts the tween at its
// end, this moves it back to the given progress.
void CorrectMark::startFrom(qreal progress)
{
    tween_->jumpTo(progress);
    tween_->animateTo(marked_ ? 1.0 : 0.0);
}

QColor CorrectMark::fillColor() const
{
    return blend(Qt::white, kGreen, tween_->value());
}

void CorrectMark::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal t = tween_->value();
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(blend(kMarkBorder, kGreen, t), 1));
    painter.setBrush(fillColor());
    if (round_) {
        painter.drawEllipse(box);
    } else {
        painter.drawRoundedRect(box, 6, 6);
    }
    // Letter and check are both drawn in between, at opacities 1 - t and t; at either end the
    // invisible one is skipped.
    if (t < 1) {
        painter.setOpacity(1 - t);
        QFont letterFont = font();
        letterFont.setPixelSize(12);
        letterFont.setWeight(QFont::ExtraBold);
        painter.setFont(letterFont);
        painter.setPen(QColor(0x1F, 0x1F, 0x1F));
        painter.drawText(rect(), Qt::AlignCenter, letter_);
    }
    if (t > 0) {
        painter.setOpacity(t);
        QPen check(Qt::white, 2.2);
        check.setCapStyle(Qt::RoundCap);
        check.setJoinStyle(Qt::RoundJoin);
        painter.setPen(check);
        painter.setBrush(Qt::NoBrush);
        const QPointF points[] = {{8.5, 14.5}, {12.5, 18.5}, {19.5, 10.5}};
        painter.drawPolyline(points, 3);
    }
    if (hasFocus()) {
        painter.setOpacity(1);
        painter.setPen(QPen(QColor(0x1C, 0x65, 0xB4), 2));
        painter.setBrush(Qt::NoBrush);
        if (round_) {
            painter.drawEllipse(box.adjusted(1, 1, -1, -1));
        } else {
            painter.drawRoundedRect(box.adjusted(1, 1, -1, -1), 6, 6);
        }
    }
}

// ---------------------------------------------------------------------------------------------

EditorProgressRing::EditorProgressRing(int size, QWidget *parent) : QWidget(parent), spin_(new QVariantAnimation(this))
{
    setFixedSize(size, size);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAccessibleName(QStringLiteral("Busy"));
    spin_->setStartValue(0.0);
    spin_->setEndValue(360.0);
    spin_->setDuration(900);
    spin_->setLoopCount(-1);
    connect(spin_, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        angle_ = value.toReal();
        update();
    });
}

bool EditorProgressRing::isSpinning() const
{
    return spin_->state() == QAbstractAnimation::Running;
}

void EditorProgressRing::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!shouldReduceMotion()) {
        spin_->start();
    }
}

void EditorProgressRing::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    spin_->stop();
}

// The arc starts at the top, 90 degrees in Qt's count, and moves clockwise as angle_ grows: at
// angle_ = 90 the start is -1440 + 1440 = 0, three o'clock. The negative span draws 100 degrees
// clockwise from there.
void EditorProgressRing::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal stroke = std::max(1.5, width() / 9.0);
    const QRectF box = QRectF(rect()).adjusted(stroke, stroke, -stroke, -stroke);
    QPen track(QColor(0xE7, 0xE5, 0xE2), stroke);
    painter.setPen(track);
    painter.drawEllipse(box);
    QPen arc(QColor(0x1C, 0x65, 0xB4), stroke);
    arc.setCapStyle(Qt::RoundCap);
    painter.setPen(arc);
    // Qt counts angles anticlockwise in sixteenths of a degree.
    painter.drawArc(box, int(-angle_ * 16) + 90 * 16, -100 * 16);
}

} // namespace vardek::assessments
