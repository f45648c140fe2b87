// Buttons and the pointer model: every AppButton variant in every state, icons, loading, busy,
// expand, quiet links, pressables and the entrance animation.

#include "gallery_page.h"

#include "core/theme/app_theme.h"
#include "core/widgets/buttons/app_button.h"
#include "core/widgets/buttons/app_pressable.h"
#include "core/widgets/buttons/app_quiet_link.h"
#include "core/widgets/buttons/hover_reset.h"
#include "core/widgets/base/motion.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVBoxLayout>

namespace {

using namespace vardek;

QLabel *styledLabel(const QString &text, const AppTextStyle &style)
{
    auto *label = new QLabel(text);
    label->setFont(style.font);
    // Copies the label's palette, changes one role and sets it back, so the other colours stay as
    // they were. WindowText is the role in which QLabel draws its text.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, style.color);
    label->setPalette(palette);
    return label;
}

QLabel *sectionTitle(const QString &text)
{
    return styledLabel(text, AppTheme::textStyle(AppTextRole::titleLarge));
}

// A "+" drawn as a mask; buttons tint it with their foreground.
QIcon plusIcon()
{
    // The strokes run from 5 to 27 with a 4 px pen, and the round caps add 2 px at each end. The
    // plus therefore covers 3 to 29 and leaves 3 px free on every side of the 32 px square.
    QPixmap pixmap(32, 32);
    // A new pixmap has undefined content, and the area around the plus must be transparent for the
    // shape to work as a mask.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(AppColors::ink, 4);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    painter.drawLine(QPointF(16, 5), QPointF(16, 27));
    painter.drawLine(QPointF(5, 16), QPointF(27, 16));
    return QIcon(pixmap);
}

// Serves as the action of samples that must look active. The disabled and inactive samples get an
// empty function instead, so the presence of an action makes the difference.
void noop() {}

// The states a sample can be shown in. showState acts on hovered and pressed, button() handles
// disabled and loading while it builds the button, and rest needs nothing from either.
enum class Shown { rest, hovered, pressed, disabled, loading };

// Puts a widget's HoverReset into a state once it is on screen (as a resting pointer would);
// the first real pointer move elsewhere clears it.
void showState(QWidget *widget, HoverReset &reset, Shown shown)
{
    if (shown != Shown::hovered && shown != Shown::pressed) {
        return;
    }
    // The zero timer waits for the event loop. At the time of the call the widget is not yet in
    // its layout, so its size and global position would be meaningless. The widget is also the
    // timer's context: if it is destroyed first, the lambda does not run and the captured
    // reference to its HoverReset is not touched. For a widget of 200 by 88 the point reported is
    // its centre, (100, 44), mapped to the screen.
    QTimer::singleShot(0, widget, [widget, &reset, shown] {
        reset.noteHoverPointer(widget->mapToGlobal(QPointF(widget->width() / 2.0, widget->height() / 2.0)));
        // Pressed builds on hovered: the pointer is noted first, then the press is added.
        if (shown == Shown::pressed) {
            reset.setHoverResetPressed(true);
        }
    });
}

AppButton *button(const QString &label, AppButtonVariant variant, Shown shown)
{
    // Disabled is expressed by the empty action and not by a flag, while loading keeps its action
    // and is switched on separately.
    auto *result = new AppButton(label, variant, shown == Shown::disabled ? std::function<void()>() : noop);
    result->setLoading(shown == Shown::loading);
    showState(result, result->hoverReset(), shown);
    return result;
}

// Lays out the variants as rows and the states as columns. Row 0 and column 0 hold the titles, so
// each button sits one cell further on: danger (index 3) in the disabled state (index 3) lands in
// cell (4, 4).
QWidget *variantGrid()
{
    auto *grid = new QWidget;
    auto *layout = new QGridLayout(grid);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setHorizontalSpacing(16);
    layout->setVerticalSpacing(12);
    const std::pair<const char *, Shown> states[] = {{"Rest", Shown::rest},
                                                      {"Hovered", Shown::hovered},
                                                      {"Pressed", Shown::pressed},
                                                      {"Disabled", Shown::disabled},
                                                      {"Loading", Shown::loading}};
    const std::pair<const char *, AppButtonVariant> variants[] = {{"primary", AppButtonVariant::primary},
                                                                   {"secondary", AppButtonVariant::secondary},
                                                                   {"tertiary", AppButtonVariant::tertiary},
                                                                   {"danger", AppButtonVariant::danger}};
    // The bounds 5 and 4 are written out and must match the lengths of the two arrays. A state or
    // variant added to an array stays unseen until its loop is changed, and one removed would make
    // the loop read past the end.
    for (int column = 0; column < 5; ++column) {
        layout->addWidget(styledLabel(QString::fromUtf8(states[column].first),
                                      AppTheme::textStyle(AppTextRole::labelMedium)),
                          0, column + 1);
    }
    for (int row = 0; row < 4; ++row) {
        const auto &[name, variant] = variants[row];
        layout->addWidget(styledLabel(QString::fromUtf8(name), AppTheme::textStyle(AppTextRole::labelLarge)), row + 1, 0);
        for (int column = 0; column < 5; ++column) {
            layout->addWidget(button(QStringLiteral("Continue"), variant, states[column].second), row + 1, column + 1,
                              Qt::AlignLeft);
        }
    }
    // Titles and buttons fill columns 0 to 5. The empty column 6 takes the spare width, which
    // keeps the grid together on the left.
    layout->setColumnStretch(6, 1);
    return grid;
}

QWidget *iconRow()
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    for (auto variant : {AppButtonVariant::primary, AppButtonVariant::secondary, AppButtonVariant::tertiary,
                         AppButtonVariant::danger}) {
        auto *withIcon = new AppButton(QStringLiteral("New course"), variant, noop);
        withIcon->setIcon(plusIcon());
        layout->addWidget(withIcon);
    }
    // Leaving out the action gives the disabled sample; the icon is the same one, so its tint can
    // be compared with the active buttons beside it.
    auto *disabled = new AppButton(QStringLiteral("New course"), AppButtonVariant::primary);
    disabled->setIcon(plusIcon());
    layout->addWidget(disabled);
    auto *compact = new AppButton(QStringLiteral("Compact 36"), AppButtonVariant::secondary, noop);
    compact->setMinHeight(36);
    layout->addWidget(compact);
    layout->addStretch();
    return row;
}

QWidget *sizingColumn()
{
    auto *column = new QWidget;
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    auto *expanded = new AppButton(QStringLiteral("Sign in (expand)"), AppButtonVariant::primary, noop);
    expanded->setExpand(true);
    layout->addWidget(expanded);
    auto *expandedLoading = new AppButton(QStringLiteral("Sign in"), AppButtonVariant::primary, noop);
    // Combines expand with loading, so the full width can be checked against the button above
    // while the loading state is shown.
    expandedLoading->setExpand(true);
    expandedLoading->setLoading(true);
    layout->addWidget(expandedLoading);
    // Busy: the progress ring before the label ("Saving…", "Checking…").
    auto *busyRow = new QHBoxLayout;
    busyRow->setSpacing(12);
    auto *saving = new AppButton(QStringLiteral("Saving…"), AppButtonVariant::primary, noop);
    saving->setBusy(true);
    busyRow->addWidget(saving);
    auto *checking = new AppButton(QStringLiteral("Checking…"), AppButtonVariant::secondary, noop);
    checking->setBusy(true);
    busyRow->addWidget(checking);
    // The stretch takes the rest of the line, so the two busy buttons are not widened like the
    // expanded ones above.
    busyRow->addStretch();
    layout->addLayout(busyRow);
    auto *narrow = new AppButton(QStringLiteral("A label far too long for the room it is given"),
                                 AppButtonVariant::secondary, noop);
    narrow->setIcon(plusIcon());
    // The fixed width is deliberately too small for the icon and the whole label, which forces the
    // label to be elided.
    narrow->setFixedWidth(220);
    layout->addWidget(narrow);
    return column;
}

QWidget *linksRow()
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    layout->addWidget(new AppQuietLink(QStringLiteral("Forgot password?"), noop, true));
    layout->addWidget(new AppQuietLink(QStringLiteral("Back to sign in"), noop, false));
    auto *hovered = new AppQuietLink(QStringLiteral("Hovered link"), noop, true);
    showState(hovered, hovered->hoverReset(), Shown::hovered);
    layout->addWidget(hovered);
    // The empty braces make an empty function. Apart from its text, the missing action is all that
    // separates this link from the first one.
    layout->addWidget(new AppQuietLink(QStringLiteral("No action (inactive)"), {}, true));
    layout->addStretch();
    return row;
}

// A card-like content for pressables: a bordered surface with a title and a line of text.
class Card : public QWidget {
public:
    Card(const QString &title, const QString &text)
    {
        // The fixed size keeps the four cards alike whatever their titles, so only the pressable's
        // state differs between them.
        setFixedSize(200, 88);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(16, 14, 16, 14);
        layout->addWidget(styledLabel(title, AppTheme::textStyle(AppTextRole::titleMedium)));
        layout->addWidget(styledLabel(text, AppTheme::textStyle(AppTextRole::bodySmall)));
    }

protected:
    // Paints the surface by hand, because a plain QWidget subclass draws nothing itself. Child
    // widgets are painted after their parent, so the labels end up on top of the white fill.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(AppColors::border, 1));
        painter.setBrush(AppColors::white);
        // A 1 px pen is centred on the outline, so half of it would fall outside the widget and be
        // cut off. Moved in by 0.5, the outline of a 200 by 88 card runs from (0.5, 0.5) to
        // (199.5, 87.5) and the whole stroke fits.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    }
};

QWidget *pressablesRow()
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    // The percentages are fixed text and are not read from AppPressable, so they must be edited by
    // hand if its opacities change. The inactive card is at rest and differs from the first by its
    // missing action.
    const std::tuple<const char *, Shown, bool> cards[] = {{"Rest", Shown::rest, true},
                                                           {"Hovered (94 %)", Shown::hovered, true},
                                                           {"Pressed (88 %)", Shown::pressed, true},
                                                           {"Inactive", Shown::rest, false}};
    for (const auto &[title, shown, active] : cards) {
        auto *pressable = new AppPressable(new Card(QString::fromUtf8(title), QStringLiteral("Algebra basics")),
                                           active ? std::function<void()>(noop) : std::function<void()>());
        showState(pressable, pressable->hoverReset(), shown);
        layout->addWidget(pressable);
    }
    layout->addStretch();
    return row;
}

QWidget *fadeRow()
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    // The duration in this label is typed in and not taken from the animation, so it has to be
    // kept in step by hand.
    auto *fade = new FadeSlideIn(styledLabel(QStringLiteral("Faded and slid in over 220 ms"),
                                             AppTheme::textStyle(AppTextRole::bodyMedium)));
    fade->setDelay(100);
    layout->addWidget(fade);
    layout->addStretch();
    return row;
}

// Nothing here enters the event loop, so the hover and press timers queued by the helpers wait
// until the whole page has been put together.
QWidget *createButtonsPage()
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(14);
    layout->addWidget(sectionTitle(QStringLiteral("AppButton: variants × states")));
    layout->addWidget(variantGrid());
    layout->addWidget(sectionTitle(QStringLiteral("Icon, disabled icon, compact height")));
    layout->addWidget(iconRow());
    layout->addWidget(sectionTitle(QStringLiteral("Expand, loading, busy, elided label")));
    layout->addWidget(sizingColumn());
    layout->addWidget(sectionTitle(QStringLiteral("AppQuietLink")));
    layout->addWidget(linksRow());
    layout->addWidget(sectionTitle(QStringLiteral("AppPressable")));
    layout->addWidget(pressablesRow());
    layout->addWidget(sectionTitle(QStringLiteral("FadeSlideIn")));
    layout->addWidget(fadeRow());
    layout->addStretch();
    return page;
}

// Passes the factory as a function, so that no widget is created while namespace-scope objects are
// being constructed.
const vardek::gallery::Registration buttons{"Buttons", 20, createButtonsPage};

} // namespace
