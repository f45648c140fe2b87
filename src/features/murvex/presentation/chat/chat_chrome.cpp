/*
 * Paints the small parts of the chat view: tinted glyphs, buttons, chips, and the loading and
 * empty states. The widgets keep their state in members and call update(); paintEvent works the
 * picture out again from those and the fixed kScheme. Glyphs go through paintChatGlyph to the
 * cache in chatGlyph. The size hints of the day chip, the pill and the jump chip repeat the fonts
 * and paddings of their paint code, so the two must change together. ChatColorFade has no timer of
 * its own: callers pass the time, from one clock, to retarget, colorAt and runningAt.
 */
#include "features/murvex/presentation/chat/chat_chrome.h"

#include "core/widgets/base/motion.h"
#include "core/widgets/feedback/state_views_skeletons.h"
#include "features/murvex/domain/course_chat_timeline.h"

#include <QEnterEvent>
#include <QFocusEvent>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <cmath>

namespace vardek::murvex {

namespace {

constexpr AppColorScheme kScheme = appColorScheme();

QFont sized(QFont font, double pixels, int weight)
{
    font.setPixelSize(int(std::lround(pixels)));
    font.setWeight(QFont::Weight(weight));
    return font;
}

// Replaces the alpha the colour already has rather than multiplying it.
QColor withAlpha(QColor color, double alpha)
{
    color.setAlphaF(float(alpha));
    return color;
}

// A soft shadow under a shape: the shape moved 1 px down and grown by a pixel, twice, fainter.
void paintSoftShadow(QPainter &p, const QPainterPath &shape, const QColor &color)
{
    p.save();
    p.setPen(Qt::NoPen);
    // Both copies keep the shape's size: the one 2 px down gets half the alpha and goes first,
    // then the one 1 px down is laid over it. They also fill the area under the shape, so the
    // shape itself has to be painted afterwards.
    QColor faint = color;
    faint.setAlphaF(color.alphaF() * 0.5f);
    p.setBrush(faint);
    p.drawPath(shape.translated(0, 2));
    p.setBrush(color);
    p.drawPath(shape.translated(0, 1));
    p.restore();
}

// Used for measuring and for painting, so that the spacing between letters is part of the measured
// width.
QFont dayChipFont(const QFont &base)
{
    QFont font = sized(base, 11, QFont::Medium);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.15);
    return font;
}

} // namespace

QColor chatBubbleShadow()
{
    return withAlpha(argbColor(0xFF0B141A), 0.13);
}

ChatPanelDecoration chatComposerPanel(const AppColorScheme &scheme)
{
    return ChatPanelDecoration{.fill = scheme.surface,
                               .radius = 24,
                               .border = withAlpha(scheme.outlineVariant, 0.85),
                               .shadow = withAlpha(argbColor(0xFF0B141A), 0.05),
                               .shadowOffset = QPointF(0, 1)};
}

// Mixes 1.5 % of a darker tone into the base colour. For a white outgoing bubble, red goes from
// 255 to 255 × 0.985 + 11 × 0.015, about 251.
QColor chatMessageHoverColor(const QColor &base, bool outgoing)
{
    const QColor over = outgoing ? argbColor(0xFF0B141A) : argbColor(0xFF5E6A75);
    const double a = 0.015;
    QColor out = QColor::fromRgbF(float(base.redF() * (1 - a) + over.redF() * a), float(base.greenF() * (1 - a) + over.greenF() * a),
                                  float(base.blueF() * (1 - a) + over.blueF() * a));
    // fromRgbF returned an opaque colour, so the base's alpha is put back.
    out.setAlphaF(base.alphaF());
    return out;
}

QColor chatColorBetween(const QColor &from, const QColor &to, double t)
{
    const double k = std::clamp(t, 0.0, 1.0);
    const auto mix = [k](float a, float b) { return float(a + (b - a) * k); };
    QColor out;
    out.setRgbF(mix(from.redF(), to.redF()), mix(from.greenF(), to.greenF()), mix(from.blueF(), to.blueF()),
                mix(from.alphaF(), to.alphaF()));
    return out;
}

QColor ChatColorFade::colorAt(qint64 nowMs) const
{
    if (!start_ || nowMs - *start_ >= kDurationMs) {
        return to_;
    }
    // A time before start_ counts as the start itself. Halfway through, t = 0.5 gives 1 - 0.125 =
    // 0.875, so the colour has already gone 87.5 % of the way.
    const double t = std::max<qint64>(0, nowMs - *start_) / double(kDurationMs);
    // Ease-out: fast at first, settling at the end.
    const double eased = 1 - (1 - t) * (1 - t) * (1 - t);
    return chatColorBetween(from_, to_, eased);
}

bool ChatColorFade::runningAt(qint64 nowMs) const
{
    // Turns false at the very moment colorAt settles on to_, so one more repaint is due then if
    // the last one came earlier.
    return start_ && nowMs - *start_ < kDurationMs;
}

void ChatColorFade::retarget(const QColor &color, qint64 nowMs)
{
    // Asking for the same target again must not restart a running fade.
    if (color == to_) {
        return;
    }
    // Must come first: colorAt still needs the old target and start. Beginning from the colour now
    // on show avoids a jump when a fade is interrupted.
    from_ = colorAt(nowMs);
    to_ = color;
    start_ = nowMs;
}

std::optional<KitGlyph> chatCaptionGlyph(ReplyCaptionIcon icon)
{
    switch (icon) {
    case ReplyCaptionIcon::microphone: return KitGlyph::mic;
    case ReplyCaptionIcon::photo: return KitGlyph::photo;
    case ReplyCaptionIcon::videoCamera: return KitGlyph::videocam;
    case ReplyCaptionIcon::gif: return KitGlyph::gifBox;
    case ReplyCaptionIcon::audioFile: return KitGlyph::audioFile;
    case ReplyCaptionIcon::document: return KitGlyph::description;
    case ReplyCaptionIcon::none: break;
    }
    return std::nullopt;
}

QPixmap chatGlyph(KitGlyph glyph, int size, const QColor &color, qreal devicePixelRatio)
{
    // The views run on the interface thread only.
    static QHash<QString, QPixmap> drawn;
    // Everything that changes the picture belongs in the key; a value left out would hand back a
    // pixmap drawn for another case. rgba() includes the alpha.
    const QString key = QStringLiteral("%1/%2/%3/%4").arg(int(glyph)).arg(size).arg(color.rgba()).arg(devicePixelRatio);
    const auto found = drawn.constFind(key);
    if (found != drawn.constEnd()) {
        return *found;
    }
    const QPixmap pixmap = tintedPixmap(kitGlyph(glyph), size, color, devicePixelRatio);
    // The whole cache is dropped rather than single entries, and before the insert so that the new
    // pixmap stays. It peaks at 513 entries. Pixmaps handed out earlier stay valid, since QPixmap
    // shares its data by reference count.
    if (drawn.size() > 512) {
        drawn.clear();
    }
    drawn.insert(key, pixmap);
    return pixmap;
}

QIcon chatGlyphIcon(KitGlyph glyph, int size, const QColor &color)
{
    QIcon icon;
    icon.addPixmap(chatGlyph(glyph, size, color, 1.0));
    icon.addPixmap(chatGlyph(glyph, size, color, 2.0));
    return icon;
}

void paintChatGlyph(QPainter &painter, KitGlyph glyph, const QRectF &box, int size, const QColor &color)
{
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QPixmap pixmap = chatGlyph(glyph, size, color, ratio);
    // The target is in logical pixels and the source in the pixmap's own, so a denser pixmap is
    // not drawn larger. A 22 px glyph in a 40 px box at 0 starts at 20 - 11 = 9.
    const QRectF target(box.center().x() - size / 2.0, box.center().y() - size / 2.0, size, size);
    painter.drawPixmap(target, pixmap, QRectF(pixmap.rect()));
}

// ---------------------------------------------------------------------------------------------
// ChatIconButton

ChatIconButton::ChatIconButton(KitGlyph glyph, const QString &tooltip, QWidget *parent)
    : QAbstractButton(parent), glyph_(glyph), hover_(withAlpha(kScheme.onSurface, 0.08))
{
    // The Tab key gives it focus; a click does not.
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(40, 40);
    setLabel(tooltip);
}

// The button paints its glyph and no text, so the label reaches the user through the tooltip and
// assistive tools.
void ChatIconButton::setLabel(const QString &label)
{
    setToolTip(label);
    setAccessibleName(label);
    setText(label);
}

void ChatIconButton::setGlyph(KitGlyph glyph)
{
    glyph_ = glyph;
    update();
}

void ChatIconButton::setGlyphColor(const QColor &color)
{
    color_ = color;
    update();
}

void ChatIconButton::setGlyphSize(int size)
{
    glyphSize_ = size;
    update();
}

void ChatIconButton::setHoverColor(const QColor &color)
{
    hover_ = color;
    update();
}

void ChatIconButton::setBackgroundColor(const QColor &color)
{
    background_ = color;
    update();
}

void ChatIconButton::setHoverRadius(double radius)
{
    radius_ = radius;
    update();
}

void ChatIconButton::enterEvent(QEnterEvent *event)
{
    QAbstractButton::enterEvent(event);
    if (!hovered_) {
        hovered_ = true;
        update();
    }
}

void ChatIconButton::leaveEvent(QEvent *event)
{
    QAbstractButton::leaveEvent(event);
    if (hovered_) {
        hovered_ = false;
        update();
    }
}

void ChatIconButton::focusInEvent(QFocusEvent *event)
{
    QAbstractButton::focusInEvent(event);
    // The ring shows for focus that came from the keyboard, not for a window's first focus.
    keyboardFocus_ = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
    update();
}

void ChatIconButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (background_.alpha() > 0) {
        p.setPen(Qt::NoPen);
        p.setBrush(background_);
        if (radius_) {
            p.drawRoundedRect(box, *radius_, *radius_);
        } else {
            p.drawEllipse(box);
        }
    }
    if ((hovered_ || isDown()) && isEnabled()) {
        p.setPen(Qt::NoPen);
        p.setBrush(hover_);
        if (radius_) {
            p.drawRoundedRect(box, *radius_, *radius_);
        } else {
            p.drawEllipse(box);
        }
    }
    // Scales the colour's own alpha, so a glyph that is already translucent still fades: 0.5
    // becomes 0.19.
    const QColor color = isEnabled() ? color_ : withAlpha(color_, color_.alphaF() * 0.38);
    paintChatGlyph(p, glyph_, rect(), glyphSize_, color);
    // keyboardFocus_ keeps its value after focus is lost, so hasFocus() has to be asked too.
    if (hasFocus() && keyboardFocus_) {
        p.setPen(QPen(kScheme.primary, 2));
        p.setBrush(Qt::NoBrush);
        const QRectF ring = QRectF(rect()).adjusted(1, 1, -1, -1);
        if (radius_) {
            p.drawRoundedRect(ring, *radius_, *radius_);
        } else {
            p.drawEllipse(ring);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// The day chip

QSizeF chatDayChipSize(const QString &label, const QFont &base)
{
    const QFontMetricsF fm(dayChipFont(base));
    // 8 px on each side and 3 px above and below, on text sizes rounded up so that nothing is cut.
    return {std::ceil(fm.horizontalAdvance(label)) + 16, std::ceil(fm.height()) + 6};
}

void paintChatDayChip(QPainter &painter, const QRectF &box, const QString &label, const QFont &base)
{
    // The painter comes from the caller, so its font, pen and brush are put back at the end.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(withAlpha(AppColors::white, 0.6));
    painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
    painter.setFont(dayChipFont(base));
    painter.setPen(chatTimeOf(kScheme));
    painter.drawText(box, Qt::AlignCenter, label);
    painter.restore();
}

ChatDayChip::ChatDayChip(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("chat-sticky-day"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ChatDayChip::setLabel(const QString &label)
{
    label_ = label;
    // Resizing keeps the top left corner, so an owner that centres the chip has to place it again
    // after a label of another width.
    resize(sizeHint());
    update();
}

QSize ChatDayChip::sizeHint() const
{
    return chatDayChipSize(label_, font()).toSize();
}

void ChatDayChip::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    paintChatDayChip(p, QRectF(rect()), label_, font());
}

// ---------------------------------------------------------------------------------------------
// ChatEarlierPill

ChatEarlierPill::ChatEarlierPill(QWidget *parent) : QWidget(parent), spin_(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("chat-earlier-pill"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    spin_->setStartValue(0.0);
    spin_->setEndValue(360.0);
    // One turn takes 900 ms and repeats until stopped. paintEvent reads the angle itself; the
    // signal only asks for a repaint.
    spin_->setDuration(900);
    spin_->setLoopCount(-1);
    connect(spin_, &QVariantAnimation::valueChanged, this, [this] { update(); });
    resize(sizeHint());
}

QString ChatEarlierPill::text() const
{
    return QStringLiteral("Earlier messages");
}

QSize ChatEarlierPill::sizeHint() const
{
    // The width adds up as padding 12, spinner 12, gap 8, text and padding 12, the same steps
    // paintEvent takes from the left. The height is the taller of spinner and text with 6 px above
    // and below.
    const QFontMetricsF fm(sized(font(), 12, QFont::DemiBold));
    // A 3 px shadow room below.
    return QSize(int(std::ceil(12 + 12 + 8 + fm.horizontalAdvance(text()) + 12)), int(std::ceil(std::max(12.0, fm.height()) + 12 + 3)));
}

void ChatEarlierPill::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // With reduced motion the arc stands still. Otherwise it turns only between show and hide, so
    // a hidden pill asks for no repaints.
    if (!shouldReduceMotion()) {
        spin_->start();
    }
}

void ChatEarlierPill::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    spin_->stop();
}

void ChatEarlierPill::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The bottom 3 px stay free for the shadow, as sizeHint() has added them.
    const QRectF pill = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -3.5);
    QPainterPath shape;
    shape.addRoundedRect(pill, pill.height() / 2, pill.height() / 2);
    paintSoftShadow(p, shape, chatBubbleShadow());
    p.fillPath(shape, kScheme.surface);
    const QRectF spinner(pill.left() + 12, pill.center().y() - 6, 12, 12);
    QPen pen(kScheme.primary, 1.6);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // Qt counts angles counter-clockwise from 3 o'clock, in sixteenths of a degree for drawArc. 90
    // is the top, and subtracting the value turns the arc clockwise: at 90 it starts at 3 o'clock.
    // The span of -270 leaves a quarter open.
    const int start = int(90 - spin_->currentValue().toDouble());
    p.drawArc(spinner.adjusted(0.8, 0.8, -0.8, -0.8), start * 16, -270 * 16);
    p.setFont(sized(font(), 12, QFont::DemiBold));
    p.setPen(kScheme.onSurfaceVariant);
    p.drawText(QRectF(spinner.right() + 8, pill.top(), pill.right() - spinner.right() - 8, pill.height()),
               Qt::AlignLeft | Qt::AlignVCenter, text());
}

// ---------------------------------------------------------------------------------------------
// ChatJumpChip

ChatJumpChip::ChatJumpChip(QWidget *parent) : QAbstractButton(parent)
{
    setObjectName(QStringLiteral("chat-jump-chip"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
}

QSize ChatJumpChip::sizeHint() const
{
    const QFontMetricsF fm(sized(font(), 12, QFont::Medium));
    return QSize(int(std::ceil(fm.horizontalAdvance(text()) + 24)), int(std::ceil(fm.height() + 12 + 3)));
}

void ChatJumpChip::enterEvent(QEnterEvent *event)
{
    QAbstractButton::enterEvent(event);
    hovered_ = true;
    update();
}

void ChatJumpChip::leaveEvent(QEvent *event)
{
    QAbstractButton::leaveEvent(event);
    hovered_ = false;
    update();
}

void ChatJumpChip::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF chip = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -3.5);
    QPainterPath stadium;
    stadium.addRoundedRect(chip, chip.height() / 2, chip.height() / 2);
    paintSoftShadow(p, stadium, kChatSoftShadow);
    p.fillPath(stadium, kScheme.surface);
    if (hovered_ || isDown()) {
        // The highlight has its own corner radius, so it is cut to the chip's outline and cannot
        // spill past the round ends.
        QPainterPath highlight;
        highlight.addRoundedRect(chip, 20, 20);
        p.fillPath(highlight.intersected(stadium), withAlpha(kScheme.onSurface, 0.08));
    }
    p.setFont(sized(font(), 12, QFont::Medium));
    p.setPen(kScheme.onSurfaceVariant);
    p.drawText(chip, Qt::AlignCenter, text());
    if (hasFocus()) {
        p.setPen(QPen(kScheme.primary, 2));
        p.setBrush(Qt::NoBrush);
        p.drawPath(stadium);
    }
}

// ---------------------------------------------------------------------------------------------
// ChatLatestButton

ChatLatestButton::ChatLatestButton(QWidget *parent) : QAbstractButton(parent)
{
    setObjectName(QStringLiteral("chat-latest"));
    setToolTip(QStringLiteral("Latest messages"));
    setAccessibleName(QStringLiteral("Latest messages"));
    setText(QStringLiteral("Latest messages"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    resize(sizeHint());
}

QColor ChatLatestButton::fillColor() const
{
    return hovered_ ? kScheme.surfaceContainerHigh : kScheme.surface;
}

void ChatLatestButton::enterEvent(QEnterEvent *event)
{
    QAbstractButton::enterEvent(event);
    hovered_ = true;
    update();
}

void ChatLatestButton::leaveEvent(QEvent *event)
{
    QAbstractButton::leaveEvent(event);
    hovered_ = false;
    update();
}

void ChatLatestButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Sits 2 px from the left and 1 px from the top. The lower shadow copy reaches down to y = 43,
    // so the widget must be that high to show it whole.
    const QRectF circle(2, 1, 40, 40);
    QPainterPath shape;
    shape.addEllipse(circle);
    paintSoftShadow(p, shape, kChatSoftShadow);
    p.fillPath(shape, fillColor());
    paintChatGlyph(p, KitGlyph::arrowDownward, circle, 22, kScheme.onSurfaceVariant);
    if (hasFocus()) {
        p.setPen(QPen(kScheme.primary, 2));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(circle.adjusted(1, 1, -1, -1));
    }
}

// ---------------------------------------------------------------------------------------------
// The placeholder and the empty transcript

ChatSkeletonShapes::ChatSkeletonShapes(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("chat-skeleton"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

// A chip and two bubbles at the left are laid down from the top, two at the right up from the
// bottom, so the space between takes up a change of height. At height 600 the lowest spans 534 to
// 588 and the one above it 492 to 528.
QList<QRectF> ChatSkeletonShapes::shapes(const QSizeF &size)
{
    const double inset = chatTranscriptInset(size.width());
    const double left = inset;
    const double right = size.width() - inset;
    const double top = 28;
    const double bottom = size.height() - 12;
    QList<QRectF> out;
    out << QRectF(size.width() / 2 - 36, top, 72, 22);
    out << QRectF(left, top + 22 + 22, 220, 42);
    out << QRectF(left, top + 22 + 22 + 42 + 8, 156, 36);
    out << QRectF(right - 248, bottom - 54, 248, 54);
    out << QRectF(right - 188, bottom - 54 - 6 - 36, 188, 36);
    return out;
}

void ChatSkeletonShapes::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(kScheme.surfaceContainer);
    const QList<QRectF> boxes = shapes(QSizeF(size()));
    for (int i = 0; i < boxes.size(); ++i) {
        // The first shape is the 22 px high chip, so 11 rounds its ends fully; the order in
        // shapes() matters here.
        const double radius = i == 0 ? 11 : 12;
        p.drawRoundedRect(boxes.at(i), radius, radius);
    }
}

QWidget *createChatSkeleton(QWidget *parent)
{
    auto *pulse = new SkeletonPulse(new ChatSkeletonShapes, parent);
    pulse->setObjectName(QStringLiteral("chat-skeleton-pulse"));
    return pulse;
}

ChatEmptyView::ChatEmptyView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("chat-empty"));
    // The text is painted, not held by a label, so assistive tools need it as the name.
    setAccessibleName(text());
}

QString ChatEmptyView::text() const
{
    return QStringLiteral("No messages yet");
}

void ChatEmptyView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Leaves 32 px on each side, stops at 360 and never goes below 0: a view 300 px wide gives
    // 236.
    const double width = std::min(360.0, std::max(0.0, double(this->width()) - 64));
    const QFont font = sized(this->font(), 15, QFont::Medium);
    const QFontMetricsF fm(font);
    // Glyph 28, gap 10 and one line of text, centred as a block; the 38 below is 28 + 10. Text
    // that is too long is elided, not wrapped.
    const double height = 28 + 10 + fm.height();
    const QRectF column((this->width() - width) / 2, (this->height() - height) / 2, width, height);
    paintChatGlyph(p, KitGlyph::chatBubbleOutline, QRectF(column.left(), column.top(), column.width(), 28), 28,
                   withAlpha(kScheme.onSurfaceVariant, 0.7));
    p.setFont(font);
    p.setPen(kScheme.onSurface);
    p.drawText(QRectF(column.left(), column.top() + 38, column.width(), fm.height()), Qt::AlignCenter,
               fm.elidedText(text(), Qt::ElideRight, column.width()));
}

} // namespace vardek::murvex
