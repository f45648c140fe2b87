#include "core/errors/snack_bar.h"

#include <QAccessible>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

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
            painter.drawPoint(QPointF(c.x(), c.y() - r * 0.42));
            break;
        case FeedbackTone::error:
            painter.setPen(stroke);
            painter.setBrush(Qt::NoBrush);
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

} // namespace

AppSnackBar::AppSnackBar(SnackBarContent content, QWidget *parent)
    : QWidget(parent), content_(std::move(content)), label_(new QLabel(content_.message, this))
{
    setObjectName(QStringLiteral("appSnackBar"));
    setAccessibleName(content_.message);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    const SnackBarColors palette = colors();

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(snack_bar_style::kPadding);
    row->setSpacing(snack_bar_style::kIconGap);
    if (content_.tone) {
        row->addWidget(new FeedbackIcon(*content_.tone, palette, this), 0, Qt::AlignVCenter);
    }
    label_->setWordWrap(true);
    label_->setTextFormat(Qt::PlainText);
    label_->setFont(snack_bar_style::messageFont());
    QPalette labelPalette = label_->palette();
    labelPalette.setColor(QPalette::WindowText, palette.foreground);
    label_->setPalette(labelPalette);
    row->addWidget(label_, 1);
}

QString AppSnackBar::text() const
{
    return label_->text();
}

void AppSnackBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colors().background);
    painter.drawRoundedRect(QRectF(rect()), snack_bar_style::kCornerRadius, snack_bar_style::kCornerRadius);
}

SnackBarHost &SnackBarHost::of(QWidget &context)
{
    return install(*context.window(), Clock::system());
}

SnackBarHost &SnackBarHost::install(QWidget &window, Clock &clock)
{
    if (auto *existing = window.findChild<SnackBarHost *>(QString(), Qt::FindDirectChildrenOnly)) {
        return *existing;
    }
    return *new SnackBarHost(window, clock);
}

SnackBarHost::SnackBarHost(QWidget &window, Clock &clock) : QObject(&window), window_(window), clock_(clock)
{
    window_.installEventFilter(this);
}

void SnackBarHost::show(SnackBarContent content)
{
    hideCurrent();
    current_ = new AppSnackBar(std::move(content), &window_);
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
    current_ = nullptr;
    bar->hide();
    bar->deleteLater();
    Q_EMIT currentChanged();
}

bool SnackBarHost::eventFilter(QObject *watched, QEvent *event)
{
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

void SnackBarHost::place()
{
    const int width = std::max(0, window_.width() - 2 * snack_bar_style::kSideMargin);
    const int heightForWidth = current_->heightForWidth(width);
    const int height = heightForWidth > 0 ? heightForWidth : current_->sizeHint().height();
    current_->setGeometry(snack_bar_style::kSideMargin,
                          window_.height() - snack_bar_style::kBottomMargin - height, width, height);
}

} // namespace vardek
