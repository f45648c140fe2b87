/*
 * Provides small themed widgets: a filled page stack, a section heading, a label above its value,
 * a padded number and a thin line. The first three are put together in their constructors, where
 * the layouts make the added labels children of the widget. The last two paint themselves and read
 * the theme's colours at each paint.
 */
#include "core/widgets/pages/workspace_views.h"

#include "core/theme/app_theme.h"
#include "core/widgets/base/kit_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace vardek {

AppWorkspacePane::AppWorkspacePane(QWidget *parent) : QStackedWidget(parent)
{
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, AppTheme::colorScheme().surface);
    setPalette(palette);
    // A child widget does not fill its background by default, so without this the palette colour
    // would not show and the parent would be seen through the pane.
    setAutoFillBackground(true);
}

AppSectionLabel::AppSectionLabel(const QString &title, QWidget *trailing, QWidget *parent)
    : QWidget(parent), title_(styledLabel(title, AppTheme::textStyle(AppTextRole::titleMedium)))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 10);
    row->setSpacing(0);
    // The stretch gives the title all the spare width, which pushes a trailing view to the end of
    // the row.
    row->addWidget(title_, 1);
    if (trailing) {
        row->addWidget(trailing);
    }
}

AppMetaPair::AppMetaPair(const QString &label, const QString &value, QWidget *parent)
    : QWidget(parent),
      label_(styledLabel(label, AppTheme::textStyle(AppTextRole::labelMedium).withColor(AppTheme::colorScheme().onSurfaceVariant))),
      value_(new QLabel)
{
    // Body large without its line height: a value is one short line.
    AppTextStyle valueStyle = AppTheme::textStyle(AppTextRole::bodyLarge).withColor(AppTheme::colorScheme().onSurface);
    // Has to happen before the style is handed to setStyledText().
    valueStyle.lineHeight.reset();
    setStyledText(value_, value, valueStyle);
    value_->setWordWrap(true);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 10, 0, 10);
    column->setSpacing(4);
    column->addWidget(label_);
    column->addWidget(value_);
}

QString appIndexText(int position)
{
    // Zero-padded to at least two digits: 7 becomes 07, 12 stays as it is and 123 is not cut.
    return QStringLiteral("%1").arg(position, 2, 10, QLatin1Char('0'));
}

namespace {
constexpr int indexWidth = 28;

QFont indexFont()
{
    return AppTheme::textStyle(AppTextRole::labelMedium).withWeight(500).font;
}
} // namespace

AppIndex::AppIndex(int position, QWidget *parent) : QWidget(parent), position_(position)
{
    setFixedWidth(indexWidth);
}

QSize AppIndex::sizeHint() const
{
    // Measured in the same font that paintEvent() sets, so the height suits the drawn digits.
    return QSize(indexWidth, QFontMetrics(indexFont()).height());
}

void AppIndex::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setFont(indexFont());
    painter.setPen(AppTheme::colorScheme().onSurfaceVariant);
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, text());
}

AppRowDivider::AppRowDivider(QWidget *parent) : QWidget(parent)
{
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void AppRowDivider::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), AppTheme::colorScheme().outlineVariant);
}

} // namespace vardek
