// The theme: palette, colour scheme, tones, type scale and Qt's standard widgets as themed.

#include "gallery_page.h"

#include "core/theme/app_theme.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSlider>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTabBar>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

using namespace vardek;

// Sets the text colour through a copy of the label's palette, replacing only the WindowText role
// that QLabel draws with, so the other roles keep their themed values. The label has no parent
// until a layout takes it.
QLabel *styledLabel(const QString &text, const AppTextStyle &style)
{
    auto *label = new QLabel(text);
    label->setFont(style.font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, style.color);
    label->setPalette(palette);
    return label;
}

QLabel *sectionTitle(const QString &text)
{
    return styledLabel(text, AppTheme::textStyle(AppTextRole::titleLarge));
}

// A colour chip with its name and value.
class Swatch : public QWidget {
public:
    Swatch(const QString &name, const QColor &color) : color_(color)
    {
        // The fixed size and the top margin below belong together with the chip drawn in
        // paintEvent: the chip ends at 44.5 px and the labels start at 50, in the remaining 92 -
        // 50 = 42 px. Change one and the others must follow.
        setFixedSize(132, 92);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 50, 0, 0);
        layout->setSpacing(0);
        layout->addWidget(styledLabel(name, AppTheme::textStyle(AppTextRole::labelLarge)));
        // The value includes the alpha channel, in the form #AARRGGBB, so a translucent colour can
        // be told from an opaque one with the same red, green and blue.
        layout->addWidget(styledLabel(color.name(QColor::HexArgb).toUpper(), AppTheme::textStyle(AppTextRole::labelSmall)));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(AppColors::border, 1));
        painter.setBrush(color_);
        // The half-pixel offset and the width less one keep the 1 px border sharp and inside the
        // widget. At 132 px wide the outline runs from 0.5 to 131.5.
        painter.drawRoundedRect(QRectF(0.5, 0.5, width() - 1, 44), 8, 8);
    }

private:
    QColor color_;
};

// Fills the grid row by row in the order of the list. The column count must be above zero, since
// it is used as a divisor; an empty list gives an empty grid.
QWidget *swatchGrid(const std::vector<std::pair<QString, QColor>> &colors, int columns)
{
    auto *grid = new QWidget;
    auto *layout = new QGridLayout(grid);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setHorizontalSpacing(12);
    layout->setVerticalSpacing(8);
    for (int i = 0; i < int(colors.size()); ++i) {
        // With 9 columns, index 10 lands in row 10 / 9 = 1 and column 10 % 9 = 1, the second
        // swatch of the second row.
        layout->addWidget(new Swatch(colors[i].first, colors[i].second), i / columns, i % columns);
    }
    // This is the empty column just past the last one used. It soaks up the spare width, so the
    // swatches stay packed to the left at their set spacing.
    layout->setColumnStretch(columns, 1);
    return grid;
}

QWidget *paletteSection()
{
    using namespace AppColors;
    // The colours are named without a qualifier thanks to the using directive above, which is kept
    // inside this function so that short names such as border and white do not spread through the
    // file. The 17 entries fill one row of nine and one of eight. The list is written by hand, so
    // a new palette colour shows up only once it is added here.
    return swatchGrid({{QStringLiteral("ink"), ink},
                       {QStringLiteral("accent"), accent},
                       {QStringLiteral("accentPressed"), accentPressed},
                       {QStringLiteral("accentStrong"), accentStrong},
                       {QStringLiteral("accentSoft"), accentSoft},
                       {QStringLiteral("accentLight"), accentLight},
                       {QStringLiteral("textMuted"), textMuted},
                       {QStringLiteral("textFaint"), textFaint},
                       {QStringLiteral("border"), border},
                       {QStringLiteral("borderStrong"), borderStrong},
                       {QStringLiteral("surfaceSoft"), surfaceSoft},
                       {QStringLiteral("surfaceHigh"), surfaceHigh},
                       {QStringLiteral("surfaceHighest"), surfaceHighest},
                       {QStringLiteral("danger"), danger},
                       {QStringLiteral("dangerSoft"), dangerSoft},
                       {QStringLiteral("shadow"), shadow},
                       {QStringLiteral("white"), white}},
                      9);
}

QWidget *tonesSection()
{
    // The tones come from the default set, separately from the palette constants, so the danger
    // swatch here and the one in the palette section are two different sources that happen to
    // share a name.
    const AppTones tones = AppTones::defaults();
    return swatchGrid({{QStringLiteral("success"), tones.success},
                       {QStringLiteral("successBackground"), tones.successBackground},
                       {QStringLiteral("warning"), tones.warning},
                       {QStringLiteral("warningBackground"), tones.warningBackground},
                       {QStringLiteral("danger"), tones.danger},
                       {QStringLiteral("dangerBackground"), tones.dangerBackground},
                       {QStringLiteral("info"), tones.info},
                       {QStringLiteral("infoStrong"), tones.infoStrong},
                       {QStringLiteral("infoBackground"), tones.infoBackground},
                       {QStringLiteral("neutral"), tones.neutral},
                       {QStringLiteral("neutralBackground"), tones.neutralBackground}},
                      9);
}

QWidget *typeScaleSection()
{
    // The size and weight in each name are typed by hand, while the label is drawn with the style
    // the theme returns for the role. If the theme's type scale changes, these texts have to be
    // updated with it.
    const std::pair<const char *, AppTextRole> roles[] = {
        {"Display small 40/700", AppTextRole::displaySmall},
        {"Headline medium 36/700", AppTextRole::headlineMedium},
        {"Headline small 26/700", AppTextRole::headlineSmall},
        {"Title large 18/600", AppTextRole::titleLarge},
        {"Title medium 16/600", AppTextRole::titleMedium},
        {"Title small 15/500", AppTextRole::titleSmall},
        {"Body large 16/400", AppTextRole::bodyLarge},
        {"Body medium 15/400", AppTextRole::bodyMedium},
        {"Body small 13/400", AppTextRole::bodySmall},
        {"Label large 14/500", AppTextRole::labelLarge},
        {"Label medium 12/500", AppTextRole::labelMedium},
        {"Label small 12/500", AppTextRole::labelSmall},
    };
    auto *column = new QWidget;
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    for (const auto &[name, role] : roles) {
        layout->addWidget(styledLabel(QString::fromUtf8(name), AppTheme::textStyle(role)));
    }
    return column;
}

// Shows the input fields side by side in their different states: empty with a hint, filled, in
// error, disabled, and the combo and spin boxes for comparison.
QWidget *fieldsSection()
{
    auto *column = new QWidget;
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    auto *plain = new QLineEdit;
    plain->setPlaceholderText(QStringLiteral("Hint text"));
    auto *filled = new QLineEdit(QStringLiteral("Filled field"));
    auto *error = new QLineEdit(QStringLiteral("Field in error"));
    // The error look is switched on directly through the theme; no validation runs on the text.
    AppTheme::setFieldError(error, true);
    auto *disabled = new QLineEdit(QStringLiteral("Disabled field"));
    disabled->setEnabled(false);
    auto *combo = new QComboBox;
    combo->addItems({QStringLiteral("Combo box"), QStringLiteral("Second")});
    auto *spin = new QSpinBox;
    // 12 lies within the spin box's default range of 0 to 99. A value outside that range would be
    // clamped unless the range were set first.
    spin->setValue(12);
    // The casts are needed because a braced list in a range-based for must hold a single type, and
    // the compiler does not look for a common base class by itself.
    for (QWidget *field : {static_cast<QWidget *>(plain), static_cast<QWidget *>(filled), static_cast<QWidget *>(error),
                           static_cast<QWidget *>(disabled), static_cast<QWidget *>(combo), static_cast<QWidget *>(spin)}) {
        layout->addWidget(field);
    }
    return column;
}

QWidget *buttonsAndTogglesSection()
{
    auto *column = new QWidget;
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);

    auto *buttons = new QHBoxLayout;
    const std::pair<const char *, ThemedButtonLook> looks[] = {{"Filled", ThemedButtonLook::filled},
                                                                {"Outlined", ThemedButtonLook::outlined},
                                                                {"Text", ThemedButtonLook::text}};
    for (const auto &[name, look] : looks) {
        auto *button = new QPushButton(QString::fromUtf8(name));
        AppTheme::setButtonLook(button, look);
        buttons->addWidget(button);
    }
    auto *pressed = new QPushButton(QStringLiteral("Pressed"));
    AppTheme::setButtonLook(pressed, ThemedButtonLook::filled);
    // Holds the button in its pressed look with no mouse involved. It lasts until someone clicks
    // the button, as the release sets it back up.
    pressed->setDown(true);
    buttons->addWidget(pressed);
    auto *disabled = new QPushButton(QStringLiteral("Disabled"));
    AppTheme::setButtonLook(disabled, ThemedButtonLook::filled);
    disabled->setEnabled(false);
    buttons->addWidget(disabled);
    auto *tool = new QToolButton;
    tool->setText(QStringLiteral("⋯"));
    buttons->addWidget(tool);
    // Takes the spare width, so the buttons keep their natural size and stay on the left.
    buttons->addStretch();
    layout->addLayout(buttons);

    auto *toggles = new QGridLayout;
    auto *unchecked = new QCheckBox(QStringLiteral("Checkbox"));
    auto *checked = new QCheckBox(QStringLiteral("Checked"));
    checked->setChecked(true);
    auto *partial = new QCheckBox(QStringLiteral("Partly"));
    // Lets a click step through all three states, so the partly checked state can be reached again
    // after leaving it.
    partial->setTristate(true);
    partial->setCheckState(Qt::PartiallyChecked);
    auto *checkedDisabled = new QCheckBox(QStringLiteral("Disabled"));
    checkedDisabled->setChecked(true);
    checkedDisabled->setEnabled(false);
    auto *radioA = new QRadioButton(QStringLiteral("Radio"));
    auto *radioB = new QRadioButton(QStringLiteral("Selected"));
    // Radio buttons with the same parent exclude one another by default. Once the layouts are in
    // place these three share the column widget, so choosing the first one clears this one.
    radioB->setChecked(true);
    auto *radioDisabled = new QRadioButton(QStringLiteral("Disabled"));
    radioDisabled->setEnabled(false);
    toggles->addWidget(unchecked, 0, 0);
    toggles->addWidget(checked, 0, 1);
    toggles->addWidget(partial, 0, 2);
    toggles->addWidget(checkedDisabled, 0, 3);
    toggles->addWidget(radioA, 1, 0);
    toggles->addWidget(radioB, 1, 1);
    toggles->addWidget(radioDisabled, 1, 2);
    layout->addLayout(toggles);

    auto *progress = new QProgressBar;
    // The bar's default range is 0 to 100, so this fills 62 percent of it.
    progress->setValue(62);
    // The bar is only 4 px high, which leaves no room for the percentage text.
    progress->setTextVisible(false);
    progress->setFixedHeight(4);
    layout->addWidget(progress);
    auto *slider = new QSlider(Qt::Horizontal);
    slider->setValue(40);
    layout->addWidget(slider);

    auto *tabs = new QTabBar;
    tabs->addTab(QStringLiteral("Overview"));
    tabs->addTab(QStringLiteral("Lessons"));
    tabs->addTab(QStringLiteral("People"));
    // Without its base line the tab bar stands alone, as there is no page area below it to join up
    // with.
    tabs->setDrawBase(false);
    layout->addWidget(tabs);
    auto *divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    layout->addWidget(divider);
    return column;
}

QWidget *tableSection()
{
    // Starts with three columns and no rows; the rows are appended below. It has no parent yet
    // because the table that will own it is created later.
    auto *model = new QStandardItemModel(0, 3);
    model->setHorizontalHeaderLabels({QStringLiteral("Course"), QStringLiteral("Students"), QStringLiteral("Status")});
    const char *rows[][3] = {{"Algebra basics", "124", "Published"},
                             {"Essay writing", "87", "Draft"},
                             {"Cell biology", "203", "Published"},
                             {"World history", "56", "Archived"},
                             {"Statistics", "141", "Published"},
                             {"Chemistry lab", "64", "Draft"},
                             {"Poetry", "39", "Published"}};
    for (const auto &row : rows) {
        // The model takes ownership of the items in an appended row, so they need no cleanup here.
        // The counts are stored as text, which is enough for display.
        model->appendRow({new QStandardItem(QString::fromUtf8(row[0])), new QStandardItem(QString::fromUtf8(row[1])),
                          new QStandardItem(QString::fromUtf8(row[2]))});
    }
    auto *table = new QTableView;
    // A view does not take ownership of the model it is given, so the model is made a child of the
    // table and is deleted with it.
    model->setParent(table);
    table->setModel(model);
    table->setShowGrid(false);
    table->verticalHeader()->hide();
    // The hidden vertical header still decides the row height, so this makes the rows 48 px high
    // even though the header itself is not shown.
    table->verticalHeader()->setDefaultSectionSize(48);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    table->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Selects the second row, "Essay writing", to show the selection colours. It has to come after
    // setModel, since before that there is no row to select.
    table->selectRow(1);
    // Seven rows of 48 px come to 336 px, more than the fixed height even before the header is
    // counted, so the table scrolls and its scroll bar can be seen as well.
    table->setFixedHeight(260);
    return table;
}

QWidget *createThemePage()
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(12);
    layout->addWidget(sectionTitle(QStringLiteral("Palette")));
    layout->addWidget(paletteSection());
    layout->addWidget(sectionTitle(QStringLiteral("Tones")));
    layout->addWidget(tonesSection());

    // Three columns stand side by side, each ending in a stretch that keeps its content at the top
    // when a neighbour is taller.
    auto *columns = new QHBoxLayout;
    columns->setSpacing(32);
    auto *left = new QVBoxLayout;
    left->addWidget(sectionTitle(QStringLiteral("Type scale")));
    left->addWidget(typeScaleSection());
    left->addStretch();
    auto *middle = new QVBoxLayout;
    middle->addWidget(sectionTitle(QStringLiteral("Fields")));
    middle->addWidget(fieldsSection());
    middle->addStretch();
    auto *right = new QVBoxLayout;
    right->addWidget(sectionTitle(QStringLiteral("Standard widgets")));
    right->addWidget(buttonsAndTogglesSection());
    right->addWidget(tableSection());
    right->addStretch();
    // The widths follow the stretch factors 3, 2 and 4 as far as the minimum sizes allow. In a row
    // 964 px wide, the two gaps of 32 leave 900 px, split into 300, 200 and 400. The widest share
    // goes to the column with the table.
    columns->addLayout(left, 3);
    columns->addLayout(middle, 2);
    columns->addLayout(right, 4);
    layout->addLayout(columns);
    layout->addStretch();
    return page;
}

// Passes the page function without calling it, so no widget is created during static
// initialisation, when there is no QApplication yet.
const vardek::gallery::Registration theme{"Theme", 10, createThemePage};

} // namespace
