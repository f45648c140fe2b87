/*
 * Builds the two update-gate widgets from labels and buttons styled through AppTheme, and fills
 * each widget's background by hand. Each constructor lays out its children, passes the button
 * clicks on as signals of the widget and ends with setUpdateShown(false), so "Update" stays hidden
 * until the owner turns it on. The widgets decide nothing themselves: the owner reacts to the
 * signals.
 */
#include "features/update_gate/presentation/update_gate_views.h"

#include "core/theme/app_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace vardek {

namespace {

QPushButton *makeButton(const QString &text, ThemedButtonLook look, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    AppTheme::setButtonLook(button, look);
    return button;
}

// The role's font and colour are read once, when the label is made, while the paintEvent methods
// below ask for the colour scheme at each paint.
QLabel *makeLabel(const QString &text, AppTextRole role, QWidget *parent)
{
    const AppTextStyle style = AppTheme::textStyle(role);
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(style.font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, style.color);
    label->setPalette(palette);
    return label;
}

// Set explicitly on the widget, both values win over those inherited from the application and pass
// down to its child widgets.
void outsideTheApp(QWidget *widget)
{
    widget->setLayoutDirection(Qt::LeftToRight);
    widget->setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
}

} // namespace

UpdateAvailableBar::UpdateAvailableBar(QWidget *parent)
    : QWidget(parent),
      later_(makeButton(QStringLiteral("Later"), ThemedButtonLook::text, this)),
      update_(makeButton(QStringLiteral("Update"), ThemedButtonLook::filled, this))
{
    setObjectName(QStringLiteral("app-update-available"));
    outsideTheApp(this);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 8, 16, 8);
    row->setSpacing(0);
    // The stretch of 1 gives the text all the spare width and pushes the buttons to the right
    // edge.
    row->addWidget(makeLabel(QStringLiteral("A newer version is available."), AppTextRole::bodyMedium, this), 1);
    row->addWidget(later_);
    // This spacer is item 2 of the row (text 0, "Later" 1, spacer 2, "Update" 3). setUpdateShown()
    // finds it by that index, so a change in the order of items must change the index too.
    row->addSpacing(8);
    row->addWidget(update_);
    connect(later_, &QPushButton::clicked, this, &UpdateAvailableBar::laterClicked);
    connect(update_, &QPushButton::clicked, this, &UpdateAvailableBar::updateClicked);
    setUpdateShown(false);
}

void UpdateAvailableBar::setUpdateShown(bool shown)
{
    update_->setVisible(shown);
    // The gap before "Update" goes with it.
    auto *row = static_cast<QHBoxLayout *>(layout());
    row->itemAt(2)->spacerItem()->changeSize(shown ? 8 : 0, 0);
    // A spacer's changed size takes effect only once its layout is invalidated.
    row->invalidate();
}

void UpdateAvailableBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), AppTheme::colorScheme().secondaryContainer);
}

UpdateRequiredScreen::UpdateRequiredScreen(QWidget *parent)
    : QWidget(parent), update_(makeButton(QStringLiteral("Update"), ThemedButtonLook::filled, this))
{
    setObjectName(QStringLiteral("app-update-required"));
    outsideTheApp(this);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 24, 24, 24);
    auto *column = new QVBoxLayout;
    column->setSpacing(0);
    auto *title = makeLabel(QStringLiteral("Update required"), AppTextRole::headlineSmall, this);
    title->setAlignment(Qt::AlignHCenter);
    auto *body = makeLabel(QStringLiteral("This version of the app is no longer supported."), AppTextRole::bodyMedium, this);
    body->setAlignment(Qt::AlignHCenter);
    column->addWidget(title);
    column->addSpacing(12);
    column->addWidget(body);
    column->addSpacing(16);
    column->addWidget(update_, 0, Qt::AlignHCenter);
    // Equal stretches above and below keep the column vertically centred.
    outer->addStretch(1);
    outer->addLayout(column);
    outer->addStretch(1);
    connect(update_, &QPushButton::clicked, this, &UpdateRequiredScreen::updateClicked);
    setUpdateShown(false);
}

void UpdateRequiredScreen::setUpdateShown(bool shown)
{
    update_->setVisible(shown);
}

void UpdateRequiredScreen::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), AppTheme::colorScheme().surface);
}

} // namespace vardek
