/*
 * Paints the bars and keeps at most one on screen per window. A show request goes to the window's
 * SnackBarHost, which drops the bar it holds, builds an AppSnackBar as a child of the window,
 * places and raises it, and schedules its dismissal. A bar's height comes from its wrapped text:
 * MessageText counts its lines for a given width, the row layout adds the padding, and the host
 * asks for that total before it sets the geometry. The host also filters the window's events, so
 * that the bar follows a resize and stays above its siblings.
 */
#include "core/errors/snack_bar.h"

#include <QAccessible>
#include <QEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QtMath>

#include <algorithm>

namespace vardek {

namespace {

// The bar's icon, drawn in the foreground colour: a check mark in a circle (success), an "i" in
// a circle (information) or an exclamation mark in a circle outline (error).
class FeedbackIcon final : public QWidget {
public:
    FeedbackIcon(FeedbackTone tone, SnackBarColors colors, QWidget *parent)
        : QWidget(parent), tone_(tone), color_(colors.foreground), cutOut_(colors.background)
    {
        setFixedSize(snack_bar_style::kIconSize, snack_bar_style::kIconSize);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The 20-pixel widget less 1.5 on each side leaves a box of 17, so r is 8.5 and the
        // antialiased rim is not cut off at the widget's edge.
        const QRectF box = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
        const QPointF c = box.center();
        const qreal r = box.width() / 2;
        const QPen stroke(color_, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        // The marks inside the filled discs are drawn in the bar's colour.
        const QPen cutOut(cutOut_, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        switch (tone_) {
        case FeedbackTone::success: {
            painter.setPen(Qt::NoPen);
            painter.setBrush(color_);
            painter.drawEllipse(c, r, r);
            painter.setPen(cutOut);
            QPainterPath mark;
            mark.moveTo(c.x() - r * 0.45, c.y() + r * 0.02);
            mark.lineTo(c.x() - r * 0.12, c.y() + r * 0.35);
            mark.lineTo(c.x() + r * 0.48, c.y() - r * 0.3);
            painter.setBrush(Qt::NoBrush);
            painter.drawPath(mark);
            break;
        }
        case FeedbackTone::info:
            painter.setPen(Qt::NoPen);
            painter.setBrush(color_);
            painter.drawEllipse(c, r, r);
            painter.setPen(cutOut);
            painter.drawLine(QPointF(c.x(), c.y() - r * 0.05), QPointF(c.x(), c.y() + r * 0.45));
            // The round cap of the 2-pixel pen turns this point into a dot.
            painter.drawPoint(QPointF(c.x(), c.y() - r * 0.42));
            break;
        case FeedbackTone::error:
            painter.setPen(stroke);
            painter.setBrush(Qt::NoBrush);
            // Half of the 2-pixel stroke lies outside the ellipse, so a radius of 7.5 reaches out
            // to 8.5, the same outer edge as the filled discs.
            painter.drawEllipse(c, r - 1, r - 1);
            painter.drawLine(QPointF(c.x(), c.y() - r * 0.45), QPointF(c.x(), c.y() + r * 0.05));
            painter.drawPoint(QPointF(c.x(), c.y() + r * 0.42));
            break;
        }
    }

private:
    FeedbackTone tone_;
    QColor color_;
    QColor cutOut_;
};

// The message: wrapped at word boundaries, every line as high as the style's line height, the
// extra space shared above and below the glyphs in proportion to their ascent and descent.
class MessageText final : public QWidget {
public:
    MessageText(QString text, AppTextStyle style, QWidget *parent)
        : QWidget(parent), text_(std::move(text)), style_(std::move(style))
    {
        QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        setFont(style_.font);
    }

    // Layouts ask this before they call heightForWidth; without it a message of several lines
    // would get only the height of its one-line size hint.
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return lineCount(width) * lineHeight(); }
    QSize sizeHint() const override
    {
        // The preferred size is the whole text on one line, rounded up so that a fraction of a
        // pixel does not force a wrap.
        const int width = qCeil(QFontMetricsF(style_.font).horizontalAdvance(text_));
        return {width, heightForWidth(width)};
    }
    // A minimum width of 0 lets the row shrink below the text's length, which is when the message
    // wraps.
    QSize minimumSizeHint() const override { return {0, lineHeight()}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setPen(style_.color);
        const QFontMetricsF metrics(style_.font);
        // With an ascent of 15, a descent of 5 and a line height of 24 the baseline is at 18: of
        // the 4 extra pixels, 3 go above the glyphs and 1 below.
        const qreal baseline = metrics.ascent() * lineHeight() / (metrics.ascent() + metrics.descent());
        QTextLayout layout(text_, style_.font);
        layout.setTextOption(wrapping());
        layout.beginLayout();
        for (int row = 0;; ++row) {
            QTextLine line = layout.createLine();
            if (!line.isValid()) {
                break;
            }
            line.setLineWidth(width());
            // The position is the top of the line, so the line's own ascent is subtracted to bring
            // its baseline to the computed place.
            line.setPosition(QPointF(0, row * lineHeight() + baseline - line.ascent()));
        }
        layout.endLayout();
        layout.draw(&painter, QPointF());
    }

private:
    static QTextOption wrapping()
    {
        QTextOption option;
        // A single word wider than the bar is broken inside the word instead of running out of it.
        // Counting and painting share this option, so the painted lines match the height that was
        // reserved.
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        return option;
    }

    int lineHeight() const { return qRound(style_.lineHeightPx()); }

    int lineCount(int width) const
    {
        QTextLayout layout(text_, style_.font);
        layout.setTextOption(wrapping());
        int count = 0;
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            // A zero or negative width is laid out as one pixel, so the count still ends.
            line.setLineWidth(std::max(width, 1));
            ++count;
        }
        layout.endLayout();
        return std::max(count, 1);
    }

    QString text_;
    AppTextStyle style_;
};

} // namespace

// The colours are read from content_, not from the moved-from parameter; this relies on content_
// being declared before colors_ in the class.
AppSnackBar::AppSnackBar(SnackBarContent content, const AppTones &tones, QWidget *parent)
    : QWidget(parent), content_(std::move(content)), colors_(snack_bar_style::colors(content_.tone, tones))
{
    setObjectName(QStringLiteral("appSnackBar"));
    setAccessibleName(content_.message);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(snack_bar_style::kPadding);
    row->setSpacing(snack_bar_style::kIconGap);
    if (content_.tone) {
        row->addWidget(new FeedbackIcon(*content_.tone, colors_, this), 0, Qt::AlignVCenter);
    }
    // The stretch of 1 gives the message the width that the icon and the gap leave over.
    row->addWidget(new MessageText(content_.message, snack_bar_style::messageStyle(colors_), this), 1);
}

void AppSnackBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colors_.background);
    painter.drawRoundedRect(QRectF(rect()), snack_bar_style::kCornerRadius, snack_bar_style::kCornerRadius);
}

SnackBarHost &SnackBarHost::of(QWidget &context)
{
    return install(*context.window(), Clock::system());
}

SnackBarHost &SnackBarHost::install(QWidget &window, Clock &clock)
{
    // Only direct children are searched, so a host deeper in the widget tree is not mistaken for
    // this window's. An existing host keeps its clock, so a different clock has to be installed
    // before the first call of of() for the window.
    if (auto *existing = window.findChild<SnackBarHost *>(QString(), Qt::FindDirectChildrenOnly)) {
        return *existing;
    }
    // The window is the host's parent and deletes it.
    return *new SnackBarHost(window, clock);
}

SnackBarHost::SnackBarHost(QWidget &window, Clock &clock) : QObject(&window), window_(window), clock_(clock)
{
    window_.installEventFilter(this);
}

void SnackBarHost::show(SnackBarContent content, const AppTones &tones)
{
    // The old bar and its timer handle go first, so that one timer belongs to one bar. Replacing a
    // bar therefore emits currentChanged twice: with no bar, then with the new one.
    hideCurrent();
    current_ = new AppSnackBar(std::move(content), tones, &window_);
    // Placed while still hidden, so the bar first appears at its final position.
    place();
    current_->show();
    current_->raise();
    // Read out by screen readers as it appears.
    QAccessibleEvent announcement(current_, QAccessible::Alert);
    QAccessible::updateAccessibility(&announcement);
    dismissTimer_ = clock_.schedule(kDisplayDuration, [this] { hideCurrent(); });
    Q_EMIT currentChanged();
}

void SnackBarHost::hideCurrent()
{
    dismissTimer_.reset();
    if (!current_) {
        return;
    }
    AppSnackBar *bar = current_;
    // Cleared before the signal, so that a slot sees no current bar and may call show() itself.
    current_ = nullptr;
    bar->hide();
    // Deletion waits for the event loop, because this call may come from an event that the bar is
    // still handling.
    bar->deleteLater();
    Q_EMIT currentChanged();
}

bool SnackBarHost::eventFilter(QObject *watched, QEvent *event)
{
    // While show() constructs a bar, the window already reports the new child but current_ is
    // still null, so that event is passed over.
    if (watched == &window_ && current_) {
        if (event->type() == QEvent::Resize) {
            place();
        } else if (event->type() == QEvent::ChildAdded) {
            // Pages added later must not cover the bar.
            current_->raise();
        }
    }
    return QObject::eventFilter(watched, event);
}

// Needs a current bar; both callers make sure of one. In a window of 400 by 800 a bar 48 high gets
// a width of 370 and the top left corner (15, 742).
void SnackBarHost::place()
{
    const int width = std::max(0, window_.width() - 2 * snack_bar_style::kSideMargin);
    const int heightForWidth = current_->heightForWidth(width);
    // QWidget answers -1 when its height does not depend on its width; the size hint then stands
    // in.
    const int height = heightForWidth > 0 ? heightForWidth : current_->sizeHint().height();
    current_->setGeometry(snack_bar_style::kSideMargin,
                          window_.height() - snack_bar_style::kBottomMargin - height, width, height);
}

} // namespace vardek
