/*
 * Provides the widgets that show a question's text, its photos and the countdown. Heights follow
 * the content: a text view is pinned to the height of its document, and pictures are limited to
 * half of the window's height. The countdown banner holds the seconds and an opacity that its
 * animation drives. It has no clock of its own, so the owner has to push each new value through
 * setRemainingSeconds.
 */
#include "features/quizzes/presentation/quiz_text_views.h"

#include "core/widgets/base/kit_label.h"

#include "core/theme/app_theme.h"
#include "core/widgets/base/motion.h"
#include "features/quizzes/domain/quiz_display_rules.h"
#include "core/widgets/documents/content_copy_lock.h"

#include <QAbstractTextDocumentLayout>
#include <QEasingCurve>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QLabel>
#include <QVariantAnimation>

#include <cmath>

namespace vardek::quizzes {

// Half of the window's height, at least 1. Without a context, or with a window of height 0, it
// assumes 800 and gives 400; a window 701 high gives 350.
int quizPhotoMaxHeight(const QWidget *context)
{
    const QWidget *window = context ? context->window() : nullptr;
    const int height = window && window->height() > 0 ? window->height() : 800;
    return std::max(1, height / 2);
}

AppTextStyle QuizTypography::question()
{
    AppTextStyle style = AppTheme::textStyle(AppTextRole::bodyLarge).withSize(18).withWeight(500);
    style.lineHeight = 1.45;
    return style.withColor(AppTheme::colorScheme().onSurface);
}

// ---------------------------------------------------------------------------------------------
// FittedHtmlText

FittedHtmlText::FittedHtmlText(QWidget *parent) : AppHtmlText(parent)
{
    // Text on the page, not a field: no frame, padding or background of its own in any state.
    setStyleSheet(QStringLiteral("QTextBrowser, QTextBrowser:focus, QTextBrowser:disabled { border: none; "
                                 "padding: 0px; background: transparent; }"));
    setFocusPolicy(Qt::NoFocus);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The document can change its size without a resize of the widget, for example after new
    // content, so the layout's signal has to trigger fit() as well.
    connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            [this] { fit(); });
}

// Rounds up so that the last line is not cut: 57.2 with no frame or margins gives 58.
// setFixedHeight can lead back here through resizeEvent, and the comparison ends that loop. The
// minimum is compared too, since a height that matches by chance is not yet fixed.
void FittedHtmlText::fit()
{
    const QMargins margins = contentsMargins();
    const int height = std::max(1, static_cast<int>(std::ceil(document()->size().height())) + 2 * frameWidth()
                                       + margins.top() + margins.bottom());
    if (height != this->height() || minimumHeight() != height) {
        setFixedHeight(height);
    }
}

QSize FittedHtmlText::minimumSizeHint() const
{
    return QSize(40, 1);
}

void FittedHtmlText::resizeEvent(QResizeEvent *event)
{
    AppHtmlText::resizeEvent(event);
    fit();
}

void FittedHtmlText::showEvent(QShowEvent *event)
{
    AppHtmlText::showEvent(event);
    fit();
}

// ---------------------------------------------------------------------------------------------
// QuizHtmlText

QuizHtmlText::QuizHtmlText(const QString &html, QWidget *parent) : QWidget(parent), view_(new FittedHtmlText)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new ContentCopyLock(view_));
    view_->setBaseStyle(QuizTypography::question());
    setHtml(html);
}

void QuizHtmlText::setHtml(const QString &html)
{
    // The image limit comes from the window as it is now. Before the widget is placed in its final
    // window the value is provisional, and showEvent sets it again.
    view_->setContent(html, AppHtmlText::Options{.flattenTypography = true, .email = false,
                                                 .imageMaxHeight = quizPhotoMaxHeight(this)});
}

QString QuizHtmlText::html() const
{
    return view_->html();
}

void QuizHtmlText::setTextStyle(const AppTextStyle &style)
{
    view_->setBaseStyle(style);
}

void QuizHtmlText::showEvent(QShowEvent *event)
{
    // The window is known now: images take half its height at most.
    view_->setImageMaxHeight(quizPhotoMaxHeight(this));
    QWidget::showEvent(event);
}

// ---------------------------------------------------------------------------------------------
// Photos

QLabel *centredWrappedLabel(const QString &text, const AppTextStyle &style, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    setStyledText(label, text, style);
    return label;
}

QuizPhoto::QuizPhoto(const QString &url, QWidget *parent) : CachedNetworkImage(parent)
{
    setFit(ImageFit::contain);
    setCornerRadius(6);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    setUrl(QUrl(url));
    // The size hints depend on the picture, so the layout must ask again when the loading status
    // changes; otherwise the photo could keep the height used before it arrived.
    connect(this, &CachedNetworkImage::statusChanged, this, [this] { updateGeometry(); });
}

// A picture of 1000 by 600 in a width of 500 is scaled by 0.5 to a height of 300. One of 400 by
// 900 keeps scale 1, and its 900 is limited to 400 in a window 800 high. Without a picture the
// height is 160, or the limit if that is lower.
int QuizPhoto::heightForWidth(int width) const
{
    const int maxHeight = quizPhotoMaxHeight(this);
    const QImage shown = image();
    if (shown.isNull()) {
        return std::min(maxHeight, 160);
    }
    // Never enlarged beyond the picture's own size.
    const double scale = std::min(1.0, double(width) / std::max(1, shown.width()));
    return std::max(1, std::min(maxHeight, static_cast<int>(std::round(shown.height() * scale))));
}

QSize QuizPhoto::sizeHint() const
{
    return QSize(320, heightForWidth(320));
}

QuizStemPhotos::QuizStemPhotos(const QStringList &urls, QWidget *parent) : QWidget(parent), column_(new QVBoxLayout(this))
{
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
    setUrls(urls);
}

// Rebuilds the photos even for an unchanged list. Deleting the layout items leaves their widgets
// alone, so the photos go separately through deleteLater. An empty list hides the widget, which
// then takes no room in its parent's layout.
void QuizStemPhotos::setUrls(const QStringList &urls)
{
    urls_ = urls;
    for (QuizPhoto *photo : std::as_const(photos_)) {
        photo->deleteLater();
    }
    photos_.clear();
    while (QLayoutItem *item = column_->takeAt(0)) {
        delete item;
    }
    for (const QString &url : urls) {
        column_->addSpacing(12);
        auto *photo = new QuizPhoto(url, this);
        photos_.append(photo);
        column_->addWidget(photo);
    }
    setVisible(!urls.isEmpty());
}

// ---------------------------------------------------------------------------------------------
// QuizCountdownBanner

QuizCountdownBanner::QuizCountdownBanner(int remainingSeconds, QWidget *parent)
    : QWidget(parent), seconds_(remainingSeconds), pulse_(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("quiz-countdown"));
    // One run fades from 1.0 to 0.35 in 700 ms and the finished handler turns the direction, so a
    // full cycle takes 1.4 seconds.
    pulse_->setStartValue(1.0);
    pulse_->setEndValue(0.35);
    pulse_->setDuration(700);
    pulse_->setEasingCurve(QEasingCurve::InOutSine);
    connect(pulse_, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        opacity_ = value.toReal();
        update();
    });
    // Out and back in, again and again.
    connect(pulse_, &QVariantAnimation::finished, this, [this] {
        pulse_->setDirection(pulse_->direction() == QAbstractAnimation::Forward ? QAbstractAnimation::Backward
                                                                               : QAbstractAnimation::Forward);
        if (isPulsing()) {
            pulse_->start();
        }
    });
    // Comes last because it reaches updatePulse, which needs pulse_ set up. The banner is not
    // visible yet, so the pulse waits for showEvent.
    setRemainingSeconds(remainingSeconds);
}

QuizCountdownBanner::~QuizCountdownBanner() = default;

void QuizCountdownBanner::setRemainingSeconds(int seconds)
{
    seconds_ = seconds;
    setToolTip(QStringLiteral("Time remaining ") + timeText());
    setAccessibleName(toolTip());
    updateGeometry();
    updatePulse();
    update();
}

QString QuizCountdownBanner::timeText() const
{
    return countdownText(seconds_);
}

bool QuizCountdownBanner::isUrgent() const
{
    return isCountdownUrgent(seconds_);
}

bool QuizCountdownBanner::isPulsing() const
{
    return isUrgent() && !shouldReduceMotion() && isVisible();
}

// A running animation is left alone, so a new value each second does not disturb the fade. stop()
// keeps the last opacity, hence the return to 1.0; otherwise the pill could stay partly faded.
void QuizCountdownBanner::updatePulse()
{
    if (isPulsing()) {
        if (pulse_->state() != QAbstractAnimation::Running) {
            pulse_->start();
        }
    } else {
        pulse_->stop();
        opacity_ = 1.0;
    }
}

QColor QuizCountdownBanner::textColor() const
{
    return isUrgent() ? QColor(0xB4, 0x23, 0x18) : QColor(0x13, 0x45, 0x7A);
}

QColor QuizCountdownBanner::backgroundColor() const
{
    return isUrgent() ? QColor(0xF8, 0xE6, 0xE4) : QColor(0xED, 0xF2, 0xF8);
}

QFont QuizCountdownBanner::timeFont() const
{
    // Qt 6.4 cannot ask the font for tabular figures; the pill reserves the width of the widest
    // digits instead (sizeHint), so it does not jump.
    return AppTheme::ui(13, 700).font;
}

// The width is 12 left, 16 for the icon, 6 between and 12 right, so 46 plus the text. paintEvent
// uses the same numbers and has to change with them.
QSize QuizCountdownBanner::sizeHint() const
{
    const QFontMetrics metrics(timeFont());
    // Wide enough for the widest digits, so the pill does not jump.
    const int textWidth = metrics.horizontalAdvance(QString(timeText()).replace(QRegularExpression(QStringLiteral("\\d")), QStringLiteral("0")));
    return QSize(12 + 16 + 6 + textWidth + 12, std::max(16, metrics.height()) + 12);
}

void QuizCountdownBanner::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    updatePulse();
}

// When the banner is hidden, isVisible() is already false here, so updatePulse stops the
// animation.
void QuizCountdownBanner::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    updatePulse();
}

void QuizCountdownBanner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Set before any drawing, so that the background, border, icon and time fade together.
    painter.setOpacity(opacity_);
    const QRectF pill = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = pill.height() / 2;
    QColor border = textColor();
    border.setAlphaF(0.18);
    painter.setPen(QPen(border, 1));
    painter.setBrush(backgroundColor());
    painter.drawRoundedRect(pill, radius, radius);
    const QIcon timer(QStringLiteral(":/quizzes/timer.svg"));
    QImage icon = timer.pixmap(16, 16).toImage();
    QPainter tint(&icon);
    tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
    tint.fillRect(icon.rect(), textColor());
    tint.end();
    const int iconTop = (height() - 16) / 2;
    painter.drawImage(QPoint(12, iconTop), icon);
    painter.setPen(textColor());
    painter.setFont(timeFont());
    painter.drawText(QRect(12 + 16 + 6, 0, width() - 34 - 12, height()), Qt::AlignVCenter | Qt::AlignLeft, timeText());
}

} // namespace vardek::quizzes
