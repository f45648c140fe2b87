/*
 * Builds the error and empty screens as a column of labels and widgets that a one-cell grid
 * centres in the view. ShrinkColumn measures its own text to pick a width and asks its layout for
 * the height at that width, so short text stays on one line and long text wraps at the maximum.
 * The gap above the retry button or the action is a widget of its own, because a layout's plain
 * spacing could not be hidden along with that part. Texts go through setMessage and setTitle, in
 * the constructors as well as later, so styling is applied in one place.
 */
#include "core/widgets/feedback/state_views.h"

#include "core/theme/app_theme.h"
#include "core/widgets/buttons/app_button.h"
#include "core/widgets/base/kit_glyphs.h"
#include "core/widgets/base/kit_label.h"
#include "core/widgets/base/motion.h"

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

// This maximum includes the side padding, so the text gets 400 − 2 × 24 = 352.
// errorMessageMaxWidth is the text width itself, with the padding added outside it.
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
        // Read at each paint, so a repaint after a theme change picks up the new colours.
        const AppColorScheme scheme = AppTheme::colorScheme();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(scheme.errorContainer);
        painter.drawRoundedRect(rect(), errorBadgeRadius, errorBadgeRadius);
        // (64 − 30) / 2 = 17 px on each side; this holds because the badge has a fixed size.
        const int offset = (errorBadgeSize - errorIconSize) / 2;
        painter.drawPixmap(offset, offset,
                           tintedPixmap(kitGlyph(KitGlyph::errorOutline), errorIconSize, scheme.error, devicePixelRatioF()));
    }
};

// A column as wide as its widest line of text wants (up to a maximum), so that text wraps only
// at the maximum, and as tall as its content at the width it gets.
class ShrinkColumn : public QWidget {
public:
    explicit ShrinkColumn(int maxWidth) : layout_(new QVBoxLayout(this)), maxWidth_(maxWidth)
    {
        layout_->setContentsMargins(0, 0, 0, 0);
        layout_->setSpacing(0);
        setMaximumWidth(maxWidth);
    }

    QVBoxLayout *column() const { return layout_; }

    QSize sizeHint() const override
    {
        int width = 0;
        for (int i = 0; i < layout_->count(); ++i) {
            // Spacing items have no widget and add no width. isHidden tells of an explicit hide
            // only: isVisible would also be false for every child before the window is first
            // shown, and the width would come out as 0.
            const QWidget *widget = layout_->itemAt(i)->widget();
            if (!widget || widget->isHidden()) {
                continue;
            }
            if (const auto *label = qobject_cast<const QLabel *>(widget)) {
                // One line per paragraph; the widest decides.
                for (const QString &line : styledTextOf(label).split(QLatin1Char('\n'))) {
                    // The 2 px are slack, so that a label given just its measured width does not
                    // wrap its last word.
                    width = std::max(width, label->fontMetrics().horizontalAdvance(line) + 2);
                }
            } else {
                width = std::max(width, widget->sizeHint().width());
            }
        }
        width = std::min(width, maxWidth_);
        // The height is taken at the capped width; at the uncapped one it would miss the lines
        // that wrapping adds.
        return QSize(width, heightForWidth(width));
    }

    bool hasHeightForWidth() const override { return true; }
    // Both views put word-wrapped labels in the column, which is what makes the layout's height
    // depend on its width.
    int heightForWidth(int width) const override { return layout_->totalHeightForWidth(width); }

private:
    QVBoxLayout *layout_;
    int maxWidth_;
};

// Puts `column` in the middle of `outer`, shrunk to its content.
void centre(QWidget *outer, QWidget *column, const QMargins &padding)
{
    // The grid becomes the layout of `outer` and takes `column` as its child, so this is called
    // once per view. The alignment is what keeps the column at its size hint; without it the cell
    // would stretch the column over the whole view.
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
    auto *column = new ShrinkColumn(errorMessageMaxWidth);
    QVBoxLayout *layout = column->column();
    layout->addWidget(new ErrorBadge, 0, Qt::AlignHCenter);
    layout->addSpacing(errorGap);
    text_->setWordWrap(true);
    text_->setAlignment(Qt::AlignHCenter);
    layout->addWidget(text_);
    retryGap_->setFixedHeight(errorGap);
    layout->addWidget(retryGap_);
    retry_->setMinHeight(44);
    retry_->setBorderRadius(10);
    layout->addWidget(retry_, 0, Qt::AlignHCenter);
    centre(this, column, QMargins(errorPadding, errorPadding, errorPadding, errorPadding));

    setMessage(message);
    connect(retry_, &AppButton::clicked, this, &ErrorView::retryRequested);
    // Runs after the layouts have given the button and its gap a parent. Both start out unhidden,
    // so this call is needed although retryEnabled_ is already false.
    setRetryEnabled(false);
    if (onRetry) {
        // The callable moves into the connection and lives as long as it does; onRetry must not be
        // read after this line.
        connect(this, &ErrorView::retryRequested, this, [action = std::move(onRetry)] { action(); });
        setRetryEnabled(true);
    }
}

void ErrorView::setMessage(const QString &message)
{
    message_ = message;
    setStyledText(text_, message, AppTheme::textStyle(AppTextRole::bodyLarge));
}

void ErrorView::setRetryEnabled(bool enabled)
{
    retryEnabled_ = enabled;
    retry_->setActionEnabled(enabled);
    // The gap follows the button, so the column ends right at the message without retry.
    // ShrinkColumn skips hidden widgets, so the button's width stops counting too.
    retryGap_->setVisible(enabled);
    retry_->setVisible(enabled);
}

EmptyStateView::EmptyStateView(const QString &title, const QString &message, QWidget *parent)
    : QWidget(parent), titleLabel_(new QLabel), messageLabel_(new QLabel), actionGap_(new QWidget)
{
    auto *column = new ShrinkColumn(emptyMaxWidth - 2 * emptyPaddingSide);
    // Kept because setAction adds to this layout long after construction.
    column_ = column->column();
    titleLabel_->setWordWrap(true);
    titleLabel_->setAlignment(Qt::AlignHCenter);
    column_->addWidget(titleLabel_);
    column_->addSpacing(emptyMessageGap);
    messageLabel_->setWordWrap(true);
    messageLabel_->setAlignment(Qt::AlignHCenter);
    column_->addWidget(messageLabel_);
    actionGap_->setFixedHeight(emptyActionGap);
    actionGap_->hide();
    column_->addWidget(actionGap_);

    // The grid centres the animated wrapper, not the column itself, so the whole content enters as
    // one piece.
    entrance_ = new FadeSlideIn(column);
    centre(this, entrance_, QMargins(emptyPaddingSide, emptyPaddingVertical, emptyPaddingSide, emptyPaddingVertical));

    setTitle(title);
    setMessage(message);
}

void EmptyStateView::setTitle(const QString &title)
{
    title_ = title;
    AppTextStyle style = AppTheme::textStyle(AppTextRole::headlineSmall).withSize(emptyTitleSize);
    // Absolute spacing is in pixels, so the −0.4 stays the same if emptyTitleSize changes.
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

void EmptyStateView::setAction(QWidget *action)
{
    // Deleting the old action also takes it out of the column, so there is at most one. On the
    // first call the pointer is null, which delete ignores.
    delete action_;
    action_ = action;
    actionGap_->setVisible(action_ != nullptr);
    if (action_) {
        // Appended last, which places it below actionGap_.
        column_->addWidget(action_, 0, Qt::AlignHCenter);
    }
}

} // namespace vardek
