/*
 * Builds a page's boxes and headings from layouts around a PanelSurface, which does the painting
 * and clipping. In AppPanel the setters store a change and then call rebuild(), which empties the
 * column and fills it again from the fields. AppSettingsGroup only grows: its constructor and its
 * callers append rows through addRow(). Theme colours are read at construction, so widgets already
 * built keep the ones they started with.
 */
#include "core/widgets/panels/panel.h"

#include "core/theme/app_theme.h"
#include "core/widgets/panels/panel_style.h"
#include "core/widgets/panels/panel_surface.h"

#include <QFrame>
#include <QVBoxLayout>

namespace vardek {

namespace {

// QLabel paints its text in the WindowText role. All three groups are set so that the colour stays
// the same when the window is inactive or the label disabled.
void setTextColor(QLabel *label, const QColor &color)
{
    QPalette palette = label->palette();
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::WindowText, color);
    }
    label->setPalette(palette);
}

// A 1 px line in the outline-variant colour.
QWidget *divider()
{
    auto *line = new QWidget;
    line->setFixedHeight(1);
    // A bare QWidget paints no background; auto-fill makes it paint the Window colour set below.
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, AppTheme::colorScheme().outlineVariant);
    line->setPalette(palette);
    return line;
}

} // namespace

AppPanel::AppPanel(QWidget *child, QWidget *parent)
    : QWidget(parent),
      surface_(new PanelSurface(AppPanelMetrics::radius, AppTheme::colorScheme().surface,
                                AppTheme::colorScheme().outlineVariant, this)),
      column_(new QVBoxLayout(surface_->contentArea())), child_(child)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(surface_);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
    rebuild();
}

void AppPanel::setChild(QWidget *child)
{
    // Without this test, passing the current child again would delete it and then lay out a dead
    // pointer.
    if (child == child_) {
        return;
    }
    delete child_;
    child_ = child;
    rebuild();
}

void AppPanel::setHeader(QWidget *header)
{
    if (header == header_) {
        return;
    }
    delete header_;
    header_ = header;
    rebuild();
}

void AppPanel::setPadding(std::optional<QMargins> padding)
{
    padding_ = std::move(padding);
    rebuild();
}

QMargins AppPanel::childPadding() const
{
    return appPanelChildPadding(header_ != nullptr, padding_);
}

void AppPanel::setExpand(bool expand)
{
    expand_ = expand;
    rebuild();
}

void AppPanel::rebuild()
{
    // Deleting a layout item frees the wrapper, not the widget in it, so the header and child
    // survive and are laid out again below.
    while (QLayoutItem *item = column_->takeAt(0)) {
        if (QLayout *box = item->layout()) {
            while (QLayoutItem *inner = box->takeAt(0)) {
                delete inner;
            }
        }
        delete item;
    }
    if (header_) {
        auto *box = new QVBoxLayout;
        box->setContentsMargins(AppPanelMetrics::headerPadding);
        box->addWidget(header_);
        column_->addLayout(box);
    }
    if (child_) {
        auto *box = new QVBoxLayout;
        box->setContentsMargins(childPadding());
        // In a panel that fills its space the child keeps its height at the top, unless it asks
        // to grow (a list, a text area).
        const bool childGrows = child_->sizePolicy().verticalPolicy() & QSizePolicy::ExpandFlag;
        // Top alignment holds the child at its preferred height but still gives it the full width.
        // The child's policy is read only here, so a later change to it counts from the next
        // rebuild.
        box->addWidget(child_, 0, expand_ && !childGrows ? Qt::AlignTop : Qt::Alignment());
        column_->addLayout(box, expand_ ? 1 : 0);
    }
    // Maximum makes the size hint the upper limit of the height, so an unexpanded panel takes no
    // spare space from its column.
    setSizePolicy(expand_ ? QSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding)
                          : QSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum));
    updateGeometry();
}

AppSettingsGroup::AppSettingsGroup(const QString &title, const QList<QWidget *> &rows, QWidget *parent)
    : QWidget(parent), title_(new QLabel(title)),
      surface_(new PanelSurface(AppSettingsGroupMetrics::radius, AppTheme::colorScheme().surface,
                                AppTheme::colorScheme().outlineVariant)),
      rowsLayout_(new QVBoxLayout(surface_->contentArea()))
{
    const AppTextStyle titleStyle =
        AppTheme::textStyle(AppTextRole::titleSmall).withWeight(AppSettingsGroupMetrics::titleWeight);
    title_->setFont(titleStyle.font);
    setTextColor(title_, titleStyle.color);
    title_->setTextFormat(Qt::PlainText);
    // The gap belongs to the label instead of the layout spacing, so it disappears together with a
    // hidden title.
    title_->setContentsMargins(0, 0, 0, AppSettingsGroupMetrics::titleGap);
    title_->setVisible(!title.isEmpty());

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(title_);
    column->addWidget(surface_);
    rowsLayout_->setContentsMargins(0, 0, 0, 0);
    rowsLayout_->setSpacing(0);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    for (QWidget *row : rows) {
        addRow(row);
    }
}

QString AppSettingsGroup::title() const
{
    return title_->text();
}

void AppSettingsGroup::setTitle(const QString &title)
{
    title_->setText(title);
    title_->setVisible(!title.isEmpty());
}

void AppSettingsGroup::addRow(QWidget *row)
{
    // The divider goes in before the new row, so three rows give two dividers and none at either
    // end.
    if (!rows_.isEmpty()) {
        rowsLayout_->addWidget(divider());
    }
    rowsLayout_->addWidget(row);
    rows_.append(row);
}

SectionHeader::SectionHeader(const QString &title, QWidget *parent) : QLabel(title, parent)
{
    const AppTextStyle style = AppTheme::textStyle(AppTextRole::titleSmall).withWeight(600);
    setFont(style.font);
    setTextColor(this, AppTheme::colorScheme().onSurface);
    setTextFormat(Qt::PlainText);
    setContentsMargins(0, 20, 0, 8);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

} // namespace vardek
