/*
 * Builds two centred placeholder views, one for a failure with an optional retry button and one
 * for an empty list or page with an optional action below its text. Both constructors stack their
 * widgets in a column, let centre() place it in the middle, and then fill in the texts through the
 * same setters that callers use later. The optional part at the bottom has its own gap widget,
 * which is shown and hidden together with it.
 */
#include "core/widgets/state_views.h"

#include "core/theme/app_theme.h"
#include "core/widgets/app_button.h"
#include "core/widgets/kit_glyphs.h"
#include "core/widgets/kit_label.h"
#include "core/widgets/motion.h"

#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace vardek {

namespace {

constexpr int errorPadding = 24;
constexpr int errorBadgeSize = 64;
constexpr int errorBadgeRadius = 10;
constexpr int errorIconSize = 30;
constexpr int errorGap = 16;
constexpr int errorMessageMaxWidth = 320;

constexpr int emptyMaxWidth = 400;
constexpr int emptyPaddingSide = 24;
constexpr int emptyPaddingVertical = 32;
constexpr int emptyTitleSize = 22;
constexpr qreal emptyTitleLetterSpacing = -0.4;
constexpr qreal emptyMessageLineHeight = 1.5;
constexpr int emptyMessageGap = 12;
constexpr int emptyActionGap = 24;

class ErrorBadge : public QWidget {
public:
    explicit ErrorBadge(QWidget *parent = nullptr) : QWidget(parent) { setFixedSize(errorBadgeSize, errorBadgeSize); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // Read on each paint, so the badge takes the colours in force at that moment.
        const AppColorScheme scheme = AppTheme::colorScheme();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(scheme.errorContainer);
        painter.drawRoundedRect(rect(), errorBadgeRadius, errorBadgeRadius);
        // Equal margins around the icon: (64 - 30) / 2 leaves 17 px on each side.
        const int offset = (errorBadgeSize - errorIconSize) / 2;
        painter.drawPixmap(offset, offset,
                           tintedPixmap(kitGlyph(KitGlyph::errorOutline), errorIconSize, scheme.error, devicePixelRatioF()));
    }
};

// Puts `column` in the middle of `outer`, shrunk to its content.
void centre(QWidget *outer, QWidget *column, const QMargins &padding)
{
    // One grid cell with centre alignment keeps the column at its own size instead of stretching
    // it. Adding it to the layout also makes it a child of outer, which is how the columns created
    // without a parent get an owner.
    auto *grid = new QGridLayout(outer);
    grid->setContentsMargins(padding);
    grid->addWidget(column, 0, 0, Qt::AlignCenter);
}

} // namespace

ErrorView::ErrorView(const QString &message, std::function<void()> onRetry, QWidget *parent)
    : QWidget(parent),
      text_(new QLabel),
      retryGap_(new QWidget),
      retry_(new AppButton(QStringLiteral("Retry"), AppButtonVariant::secondary))
{
    auto *column = new QWidget;
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new ErrorBadge, 0, Qt::AlignHCenter);
    layout->addSpacing(errorGap);
    text_->setWordWrap(true);
    text_->setAlignment(Qt::AlignHCenter);
    text_->setMaximumWidth(errorMessageMaxWidth);
    layout->addWidget(text_, 0, Qt::AlignHCenter);
    // A widget and not layout spacing, because spacing cannot be hidden when there is no retry
    // button.
    retryGap_->setFixedHeight(errorGap);
    layout->addWidget(retryGap_);
    retry_->setMinHeight(44);
    retry_->setBorderRadius(10);
    layout->addWidget(retry_, 0, Qt::AlignHCenter);
    centre(this, column, QMargins(errorPadding, errorPadding, errorPadding, errorPadding));

    // The setters come last: the button and the gap have a parent by now, whereas showing a widget
    // without one would open it as a window of its own.
    setMessage(message);
    setOnRetry(std::move(onRetry));
}

void ErrorView::setMessage(const QString &message)
{
    message_ = message;
    setStyledText(text_, message, AppTheme::textStyle(AppTextRole::bodyLarge));
}

// Replaces the callback and shows the button only while there is one. An empty function hides both
// the button and its gap, so the message stays centred without blank space below.
void ErrorView::setOnRetry(std::function<void()> onRetry)
{
    onRetry_ = std::move(onRetry);
    if (onRetry_) {
        // Looks up the member at the time of the press. The branch matters because calling an
        // empty std::function throws.
        retry_->setOnPressed([this] { onRetry_(); });
    } else {
        retry_->setOnPressed({});
    }
    retryGap_->setVisible(static_cast<bool>(onRetry_));
    retry_->setVisible(static_cast<bool>(onRetry_));
}

EmptyStateView::EmptyStateView(const QString &title, const QString &message, QWidget *parent)
    : QWidget(parent), titleLabel_(new QLabel), messageLabel_(new QLabel), actionGap_(new QWidget)
{
    auto *column = new QWidget;
    // The side padding is taken off the outer limit: 400 - 2 * 24 leaves 352 px for the texts.
    column->setMaximumWidth(emptyMaxWidth - 2 * emptyPaddingSide);
    column_ = new QVBoxLayout(column);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
    titleLabel_->setWordWrap(true);
    titleLabel_->setAlignment(Qt::AlignHCenter);
    column_->addWidget(titleLabel_);
    column_->addSpacing(emptyMessageGap);
    messageLabel_->setWordWrap(true);
    messageLabel_->setAlignment(Qt::AlignHCenter);
    column_->addWidget(messageLabel_);
    actionGap_->setFixedHeight(emptyActionGap);
    // Without an action the 24 px below the message must not count towards the centred height.
    // setAction() shows the gap again.
    actionGap_->hide();
    column_->addWidget(actionGap_);

    // The animated wrapper, not the bare column, is what gets centred, so title, message and any
    // later action sit inside it together.
    entrance_ = new FadeSlideIn(column);
    centre(this, entrance_, QMargins(emptyPaddingSide, emptyPaddingVertical, emptyPaddingSide, emptyPaddingVertical));

    setTitle(title);
    setMessage(message);
}

void EmptyStateView::setTitle(const QString &title)
{
    title_ = title;
    AppTextStyle style = AppTheme::textStyle(AppTextRole::headlineSmall).withSize(emptyTitleSize);
    // Absolute spacing is in pixels, so -0.4 draws the letters slightly closer whatever the font
    // size.
    style.font.setLetterSpacing(QFont::AbsoluteSpacing, emptyTitleLetterSpacing);
    setStyledText(titleLabel_, title, style);
}

void EmptyStateView::setMessage(const QString &message)
{
    message_ = message;
    AppTextStyle style = AppTheme::textStyle(AppTextRole::bodyMedium).withColor(AppTheme::colorScheme().onSurfaceVariant);
    style.lineHeight = emptyMessageLineHeight;
    setStyledText(messageLabel_, message, style);
}

// Puts the widget below the message, in place of the former one; null leaves the view without an
// action and closes the gap.
void EmptyStateView::setAction(QWidget *action)
{
    // Deleting a widget also takes it out of its layout, and deleting null does nothing, so the
    // first call needs no special case.
    delete action_;
    action_ = action;
    actionGap_->setVisible(action_ != nullptr);
    if (action_) {
        // Appended after the gap widget, which the constructor put last in the column, so the gap
        // stays between message and action.
        column_->addWidget(action_, 0, Qt::AlignHCenter);
    }
}

} // namespace vardek
