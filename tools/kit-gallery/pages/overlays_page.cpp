// Overlays: dialog frames and the confirmation on their barrier, a sheet menu on its surface, and
// popup menus (plain items, check rows, the account menu) drawn open in place, with their anchors
// in every state. The buttons at the top open the live versions.

#include "gallery_page.h"

#include "core/theme/app_theme.h"
#include "core/widgets/buttons/app_button.h"
#include "core/widgets/dialogs/dialog_confirm.h"
#include "core/widgets/dialogs/dialog_frame.h"
#include "core/widgets/dialogs/dialog_route.h"
#include "core/widgets/dialogs/dialog_rules.h"
#include "core/widgets/base/kit_glyphs.h"
#include "core/widgets/base/kit_label.h"
#include "features/shell/presentation/menu_account.h"
#include "core/widgets/menus/menu_button.h"
#include "core/widgets/menus/menu_popup.h"
#include "core/widgets/menus/sheet_menu.h"
#include "core/widgets/menus/sheet_surface.h"
#include "core/widgets/pages/workspace_views.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace {

using namespace vardek;

QLabel *sectionTitle(const QString &text)
{
    return styledLabel(text, AppTheme::textStyle(AppTextRole::titleLarge));
}

// Wrapping is on, so inside a layout the text takes the width it is given and grows downwards, and
// a long caption does not widen its grid cell.
QLabel *caption(const QString &text)
{
    auto *label = styledLabel(text, AppTheme::textStyle(AppTextRole::bodySmall));
    label->setWordWrap(true);
    return label;
}

// Simple line icons for the examples; menus and sheets tint them.
enum class Glyph { person, key, logout, plus, folder, chart, list };

// Draws one glyph with a round 4 px pen on a transparent 48 × 48 pixmap. All coordinates below are
// in that square, so a new glyph needs about 2 px of room at the edges for half the pen width. No
// brush is set, so closed shapes stay outlines.
QIcon lineIcon(Glyph glyph)
{
    QPixmap pixmap(48, 48);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(AppColors::ink, 4);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(pen);
    switch (glyph) {
    case Glyph::person:
        painter.drawEllipse(QPointF(24, 16), 8, 8);
        // Qt measures arc angles in sixteenths of a degree, counter-clockwise from three o'clock.
        // From 0 over 180 * 16 this is the upper half of the ellipse: it starts at (39, 41), peaks
        // at y = 28 and ends at (9, 41), which makes the shoulders below the head.
        painter.drawArc(QRectF(9, 28, 30, 26), 0, 180 * 16);
        break;
    case Glyph::key:
        // The circle has its centre at x = 15 and radius 8, so its right edge is at x = 23,
        // exactly where the shaft begins. Move one and the other has to follow.
        painter.drawEllipse(QPointF(15, 24), 8, 8);
        painter.drawLine(QPointF(23, 24), QPointF(42, 24));
        painter.drawLine(QPointF(36, 24), QPointF(36, 32));
        break;
    case Glyph::logout:
        // A polyline stays open, which leaves the right side of the door frame free for the arrow
        // that runs from x = 18 to x = 40.
        painter.drawPolyline(QPolygonF{QPointF(22, 8), QPointF(8, 8), QPointF(8, 40), QPointF(22, 40)});
        painter.drawLine(QPointF(18, 24), QPointF(40, 24));
        painter.drawPolyline(QPolygonF{QPointF(32, 16), QPointF(40, 24), QPointF(32, 32)});
        break;
    case Glyph::plus:
        painter.drawLine(QPointF(24, 8), QPointF(24, 40));
        painter.drawLine(QPointF(8, 24), QPointF(40, 24));
        break;
    case Glyph::folder:
        // Unlike a polyline, drawPolygon joins the last point to the first, so the left edge from
        // (6, 38) up to (6, 12) needs no point of its own.
        painter.drawPolygon(QPolygonF{QPointF(6, 12), QPointF(18, 12), QPointF(22, 16), QPointF(42, 16),
                                      QPointF(42, 38), QPointF(6, 38)});
        break;
    case Glyph::chart:
        for (int i = 0; i < 3; ++i) {
            // Three bars on a common base at y = 40, each 8 px taller than the one before: for i =
            // 0, 1, 2 they stand at x = 12, 24, 36 and reach up to y = 28, 20, 12.
            painter.drawLine(QPointF(12 + i * 12, 40), QPointF(12 + i * 12, 28 - i * 8));
        }
        break;
    case Glyph::list:
        for (int i = 0; i < 3; ++i) {
            painter.drawLine(QPointF(8, 12 + i * 12), QPointF(40, 12 + i * 12));
        }
        break;
    }
    return QIcon(pixmap);
}

QLabel *bodyText(const QString &text)
{
    auto *label = new QLabel;
    label->setWordWrap(true);
    setStyledText(label, text, AppTheme::textStyle(AppTextRole::bodyMedium));
    return label;
}

// A piece of a window dimmed by the modal barrier, with an overlay laid out on it as a route
// would: a dialog in the middle, a sheet along the bottom.
class BarrierBox : public QWidget {
public:
    // The flag has to match the real type of the overlay, because resizeEvent casts on it without
    // a check: true needs an AppSheetSurface, false an AppDialogFrame. Setting the parent makes
    // the box the owner of the overlay, so callers pass a new widget and do not delete it.
    BarrierBox(QWidget *overlay, QSize window, bool sheet) : overlay_(overlay), sheet_(sheet)
    {
        setFixedSize(window);
        overlay_->setParent(this);
    }

protected:
    // The overlay is in no layout, so this is the one place where it gets its position and size.
    // With a fixed box size the event comes when the box is first shown.
    void resizeEvent(QResizeEvent *) override
    {
        if (sheet_) {
            auto *surface = static_cast<AppSheetSurface *>(overlay_);
            // The local variable hides the member function of the same name, even inside its own
            // initialiser, so this-> is required here. The sheet's height is asked for at the
            // capped width, since wrapped rows can need more height when the sheet is narrower.
            const int width = std::min(this->width(), AppSheetMetrics::maxWidth);
            overlay_->setGeometry(appSheetGeometry(size(), surface->preferredHeight(width)));
        } else {
            // The frame decides its own size from the size of the window, which here is the box.
            // As above, this-> is needed because the local name is already in scope.
            const QSize size = static_cast<AppDialogFrame *>(overlay_)->sizeIn(this->size());
            // Centres the frame by halving what is left on each axis. For a box 560 px wide and a
            // frame of 512, x is (560 - 512) / 2 = 24.
            overlay_->setGeometry(QRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size));
        }
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // The page under the barrier, then the barrier.
        painter.fillRect(rect(), AppTheme::colorScheme().surfaceContainer);
        // Dividing by 255.0 turns the 0 to 255 alpha into an opacity between 0 and 1, and the
        // decimal point keeps the division from being done in integers. The overlay is a child
        // widget, so Qt paints it after this and it is not dimmed.
        painter.fillRect(rect(), AppColorMath::withOpacity(AppTheme::colorScheme().scrim, AppDialogMetrics::barrierAlpha / 255.0));
    }

private:
    // Owned through the Qt parent set in the constructor, so there is no destructor that deletes
    // it.
    QWidget *overlay_;
    // Chooses both the layout and the cast in resizeEvent; it does not change after construction.
    bool sheet_;
};

// Puts together the same parts for both confirmation samples, with the cancel button first and the
// confirming one last. The callbacks are empty functions, so clicking either button in the sample
// does nothing. The frame has no parent yet; the caller hands it to a BarrierBox, which adopts it.
AppDialogFrame *confirmFrame(const QString &title, const QString &message, const QString &confirm,
                             const QString &cancel, bool destructive)
{
    auto *frame = new AppDialogFrame(
        title, bodyText(message),
        {new AppButton(cancel, AppButtonVariant::tertiary, [] {}),
         new AppButton(confirm, destructive ? AppButtonVariant::danger : AppButtonVariant::primary, [] {})});
    // These messages are a line or two, so the scrolling that the dense terms sample shows is
    // turned off.
    frame->setScrollable(false);
    return frame;
}

// The layout gives both widgets to the box as their parent. With left alignment the widget keeps
// its own preferred size instead of being stretched, while the caption has no alignment and wraps
// at the full width of the box.
QWidget *withCaption(QWidget *widget, const QString &text)
{
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(widget, 0, Qt::AlignLeft);
    layout->addWidget(caption(text));
    return box;
}

// ---- live openers ---------------------------------------------------------------------------

QCoro::Task<> askToLogOut(QWidget *context, QPointer<QLabel> result)
{
    // The coroutine pauses here until the dialog is answered, and the event loop keeps running
    // meanwhile. Both parameters are taken by value, so they are copied into the coroutine and do
    // not depend on the click handler that started it.
    const bool chosen = co_await showAppConfirmDialog(context, QStringLiteral("Log out?"),
                                                      QStringLiteral("You can sign back in at any time."),
                                                      QStringLiteral("Log out"), QStringLiteral("Cancel"), true);
    // The page can be destroyed while the dialog is open. The QPointer turns null when its label
    // is deleted, so the answer is then dropped instead of being written to a dead widget.
    if (result) {
        result->setText(chosen ? QStringLiteral("Confirmed.") : QStringLiteral("Cancelled."));
    }
}

// Works like askToLogOut, but the result is optional: a row closes the route with a number, and
// leaving the sheet in another way gives no value.
QCoro::Task<> openMoreSheet(QWidget *context, QPointer<QLabel> result)
{
    // The rows capture the route by reference, so the route has to outlive the menu built here.
    // The builder itself is a local of the coroutine and therefore stays alive across the co_await
    // below.
    const AppModalBuilder builder = [](AppModalRoute &route) {
        return new AppSheetMenu(QStringLiteral("More"),
                                {AppSheetMenuItem{QStringLiteral("Reports"), QStringLiteral("Enrolments and completion"),
                                                  lineIcon(Glyph::chart), [&route] { route.closeWith(4); }},
                                 AppSheetMenuItem{QStringLiteral("Audit log"), {}, lineIcon(Glyph::list),
                                                  [&route] { route.closeWith(5); }}});
    };
    // The template argument has to agree with what the rows pass to closeWith, which are plain
    // ints.
    const std::optional<int> tab = co_await showAppSheet<int>(context, builder);
    if (result) {
        // The test is whether a value is present, not whether it is nonzero, so a tab 0 would
        // count as chosen. Closing with 4 gives “Tab 4 chosen.”.
        result->setText(tab ? QStringLiteral("Tab %1 chosen.").arg(*tab) : QStringLiteral("Sheet dismissed."));
    }
}

// Builds one row with three openers that all report to the same label, so the latest result
// replaces the one before.
QWidget *liveOpeners()
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    auto *result = caption(QStringLiteral("Results appear here."));
    // The handlers hold this guard and not the raw pointer, because a dialog, sheet or menu may
    // deliver its result after the label is gone.
    QPointer<QLabel> resultGuard(result);

    // No callback is given to the constructor, so the button is enabled by hand and its click is
    // taken from the signal below.
    auto *confirm = new AppButton(QStringLiteral("Open “Log out?”"), AppButtonVariant::secondary);
    confirm->setActionEnabled(true);
    // The button is both sender and context object, so the connection ends with it. It is also the
    // widget from which the dialog is opened. The returned task is not kept: a QCoro coroutine
    // runs on after its task object is dropped.
    QObject::connect(confirm, &AppButton::clicked, confirm, [confirm, resultGuard] { askToLogOut(confirm, resultGuard); });
    auto *sheet = new AppButton(QStringLiteral("Open the “More” sheet"), AppButtonVariant::secondary);
    sheet->setActionEnabled(true);
    QObject::connect(sheet, &AppButton::clicked, sheet, [sheet, resultGuard] { openMoreSheet(sheet, resultGuard); });

    // The button gets a function that makes the entries, not a finished list, so each call yields
    // new items. The second function receives the chosen value as a QVariant; the value edit, for
    // instance, is shown as “Menu: edit.”.
    auto *menu = new AppPopupMenuButton(
        [] {
            return QList<AppMenuEntry *>{new AppPopupMenuItem(QStringLiteral("edit"), QStringLiteral("Edit")),
                                         new AppPopupMenuItem(QStringLiteral("duplicate"), QStringLiteral("Duplicate")),
                                         new AppPopupMenuItem(QStringLiteral("delete"), QStringLiteral("Delete"))};
        },
        [resultGuard](const QVariant &value) {
            if (resultGuard) {
                resultGuard->setText(QStringLiteral("Menu: %1.").arg(value.toString()));
            }
        });

    layout->addWidget(confirm);
    layout->addWidget(sheet);
    layout->addWidget(menu);
    // The label alone has a stretch factor, so it takes the spare width and the three buttons stay
    // together on the left.
    layout->addWidget(result, 1);
    return row;
}

// ---- dialogs and sheets page ----------------------------------------------------------------

QWidget *createDialogsPage()
{
    // The page stacks the live openers over a grid of still samples, two columns by three rows.
    // Each sample is an overlay inside a BarrierBox inside withCaption, and each of these takes
    // ownership of what it wraps.
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(12);
    layout->addWidget(sectionTitle(QStringLiteral("Dialogs and sheets")));
    layout->addWidget(liveOpeners());

    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(8);

    // The last argument of BarrierBox is false for the dialogs in the first two grid rows and true
    // for the sheets in the third. It has to change together with the type of the overlay.
    grid->addWidget(withCaption(new BarrierBox(confirmFrame(QStringLiteral("Log out?"),
                                                            QStringLiteral("You can sign back in at any time."),
                                                            QStringLiteral("Log out"), QStringLiteral("Cancel"), true),
                                               QSize(560, 300), false),
                                QStringLiteral("Destructive confirmation: danger button; a 560 px window gives 512.")),
                    0, 0);
    grid->addWidget(withCaption(new BarrierBox(confirmFrame(QStringLiteral("Publish course?"),
                                                            QStringLiteral("“Design basics” will be available for enrollment."),
                                                            QStringLiteral("Publish"), QStringLiteral("Cancel"), false),
                                               QSize(560, 300), false),
                                QStringLiteral("Confirmation: primary button.")),
                    0, 1);

    auto *iconFrame = new AppDialogFrame(QStringLiteral("Device limit reached"),
                                         bodyText(QStringLiteral("You're signed in on 3 devices. Ask an administrator to "
                                                                 "log one of them out, then sign in again.")),
                                         {new AppButton(QStringLiteral("OK"), AppButtonVariant::primary, [] {})});
    iconFrame->setIcon(kitGlyph(KitGlyph::errorOutline));
    // The box is 560 px wide, so a frame that uses the whole 420 is left with (560 - 420) / 2 = 70
    // px on either side.
    iconFrame->setMaxWidth(420);
    grid->addWidget(withCaption(new BarrierBox(iconFrame, QSize(560, 300), false),
                                QStringLiteral("Icon badge, maxWidth 420.")),
                    1, 0);

    // Twelve numbered lines make a text long enough to show scrolling. Each line ends in a
    // newline, so the text is trimmed before use, or an empty line would follow the twelfth.
    QString terms;
    for (int i = 1; i <= 12; ++i) {
        terms += QStringLiteral("%1. Lessons stay available for the length of your enrolment.\n").arg(i);
    }
    auto *dense = new AppDialogFrame(QStringLiteral("Course terms"), bodyText(terms.trimmed()),
                                     {new AppButton(QStringLiteral("Close"), AppButtonVariant::tertiary, [] {}),
                                      new AppButton(QStringLiteral("Accept"), AppButtonVariant::primary, [] {})});
    // The box is 300 px high, so the 85 % named in the caption comes to 255 px. Scrolling is left
    // at the frame's default here, unlike in confirmFrame.
    dense->setDense(true);
    grid->addWidget(withCaption(new BarrierBox(dense, QSize(560, 300), false),
                                QStringLiteral("Dense and scrollable: content taller than 85 % of the window scrolls, "
                                               "without a scrollbar.")),
                    1, 1);

    // The empty braces at the end of each item stand where the live sheet has its callback, so
    // these rows have no action. The menu must be wrapped in an AppSheetSurface before it goes
    // into a BarrierBox, as that is the type the box casts to.
    auto *sheetMenu = new AppSheetMenu(
        QStringLiteral("Add section"),
        {AppSheetMenuItem{QStringLiteral("Create new"), QStringLiteral("An empty section in this course"),
                          lineIcon(Glyph::plus), {}},
         AppSheetMenuItem{QStringLiteral("From library"), QStringLiteral("Reuse a section shared between courses"),
                          lineIcon(Glyph::folder), {}}});
    grid->addWidget(withCaption(new BarrierBox(new AppSheetSurface(sheetMenu), QSize(560, 300), true),
                                QStringLiteral("Sheet menu: drag handle, title, rows with a divider between them.")),
                    2, 0);
    grid->addWidget(withCaption(new BarrierBox(new AppSheetSurface(new AppSheetMenu(
                                                   QStringLiteral("More"),
                                                   {AppSheetMenuItem{QStringLiteral("Reports"), {},
                                                                     lineIcon(Glyph::chart), {}}})),
                                               QSize(560, 300), true),
                                QStringLiteral("One row: no divider.")),
                    2, 1);

    layout->addLayout(grid);
    // Takes up the spare height, so the grid stays at the top and its rows are not pulled apart.
    layout->addStretch(1);
    return page;
}

// ---- menus page -----------------------------------------------------------------------------

// A menu drawn open in place, as it looks under its anchor.
QWidget *openMenu(const QList<AppMenuEntry *> &entries, const AppMenuConstraints &limits)
{
    // The limits are set before surfaceSize is read below, because the size has to be worked out
    // under them.
    auto *menu = new AppPopupMenu(entries);
    menu->setConstraints(limits);
    // Shown as a child widget rather than a popup window.
    menu->setWindowFlags(Qt::Widget);
    // The menu paints its shadow inside its own widget, so the fixed size is the surface plus this
    // margin on both sides of each axis. With the bare surface size there would be no room left
    // for it.
    const int margin = AppMenuMetrics::shadowMargin;
    menu->setFixedSize(menu->surfaceSize() + QSize(2 * margin, 2 * margin));
    return menu;
}

// Sets up a check row and wraps it as a menu entry. The defaults describe a plain row at the top
// level, so callers name only what differs from it.
AppPopupMenuItem *checkItem(const QString &label, bool selected, int depth = 0, const QString &subtitle = {},
                            bool muted = false, bool divider = false)
{
    auto *row = new AppPopupMenuCheckRow(label);
    row->setSelected(selected);
    row->setDepth(depth);
    row->setSubtitle(subtitle);
    row->setMuted(muted);
    row->setShowDivider(divider);
    // The label serves as the text of the row and as the value of the entry. Labels within one
    // menu therefore have to differ, and an initial value has to be spelled exactly like its
    // label.
    return AppPopupMenuCheckRow::item(label, row);
}

// Makes a new set of entries on every call. The account button gets the function itself and the
// open sample gets the result of a call, so the two menus share no entry.
QList<AppMenuEntry *> accountEntries()
{
    return {new AppAccountMenuHeader(QStringLiteral("Ada Lovelace"), QStringLiteral("ada.lovelace@example.org"),
                                     QStringLiteral("Ada")),
            new AppAccountMenuDivider,
            new AppAccountMenuAction(QStringLiteral("account"), lineIcon(Glyph::person),
                                     QStringLiteral("Account")),
            new AppAccountMenuAction(QStringLiteral("password"), lineIcon(Glyph::key),
                                     QStringLiteral("Change password")),
            new AppAccountMenuDivider,
            new AppAccountMenuAction(QStringLiteral("logout"), lineIcon(Glyph::logout),
                                     QStringLiteral("Log out"), true)};
}

QWidget *createMenusPage()
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(12);
    layout->addWidget(sectionTitle(QStringLiteral("Menus")));

    // Anchors in their states; each opens its menu.
    auto *anchors = new QHBoxLayout;
    anchors->setSpacing(24);
    // Captures nothing and builds new items each time, so the same function can serve two anchor
    // buttons and the menu drawn open further down.
    const auto plainEntries = [] {
        auto *disabled = new AppPopupMenuItem(QStringLiteral("archive"), QStringLiteral("Archive"));
        disabled->setEnabled(false);
        return QList<AppMenuEntry *>{new AppPopupMenuItem(QStringLiteral("edit"), QStringLiteral("Edit")), disabled,
                                     new AppPopupMenuItem(QStringLiteral("delete"), QStringLiteral("Delete"))};
    };
    anchors->addWidget(withCaption(new AppPopupMenuButton(plainEntries, [](const QVariant &) {}),
                                   QStringLiteral("Icon button")));
    auto *disabledAnchor = new AppPopupMenuButton(plainEntries, [](const QVariant &) {});
    disabledAnchor->setMenuEnabled(false);
    anchors->addWidget(withCaption(disabledAnchor, QStringLiteral("Disabled")));
    auto *sort = new AppPopupMenuButton(
        [] {
            return QList<AppMenuEntry *>{checkItem(QStringLiteral("Newest"), true), checkItem(QStringLiteral("Oldest"), false),
                                         checkItem(QStringLiteral("Title"), false)};
        },
        [](const QVariant &) {});
    // A text label takes the place of the icon as the anchor. It is fixed text: the handler above
    // is empty, so choosing another order does not change it.
    sort->setChild(styledLabel(QStringLiteral("Sort: Newest"), AppTheme::textStyle(AppTextRole::labelLarge)));
    sort->setBorderRadius(8);
    sort->setMatchAnchorWidth(true);
    // Matches the value of the first check row, which is also the one built as selected. If the
    // default order changes, this line, that row and the anchor's text have to change together.
    sort->setInitialValue(QStringLiteral("Newest"));
    anchors->addWidget(withCaption(sort, QStringLiteral("Widget anchor, as wide as its menu")));
    anchors->addWidget(withCaption(
        new AppAccountMenuButton(QStringLiteral("Account"), QStringLiteral("Ada"), accountEntries, [](const QVariant &) {}),
        QStringLiteral("Account menu")));
    anchors->addStretch(1);
    layout->addLayout(anchors);

    // Menus drawn open.
    auto *open = new QHBoxLayout;
    open->setSpacing(24);
    open->addWidget(withCaption(openMenu(plainEntries(), appMenuConstraints(std::nullopt, false, 40)),
                                QStringLiteral("Items; “Archive” disabled")),
                    0, Qt::AlignTop);
    // The positional arguments after the label are selected, depth, subtitle, muted and divider.
    // “All categories” is thus muted with a divider, “Design” is selected with a subtitle, and the
    // last two sit one level deeper. QWIDGETSIZE_MAX is Qt's largest widget size, so that limit
    // does not restrict anything.
    open->addWidget(
        withCaption(openMenu({checkItem(QStringLiteral("All categories"), false, 0, {}, true, true),
                              checkItem(QStringLiteral("Design"), true, 0, QStringLiteral("12 courses")),
                              checkItem(QStringLiteral("Typography"), false, 1),
                              checkItem(QStringLiteral("Colour"), false, 1)},
                             AppMenuConstraints{240, 280, 0, QWIDGETSIZE_MAX}),
                    QStringLiteral("Check rows: muted, divider, selected with subtitle, indented")),
        0, Qt::AlignTop);
    // Top alignment keeps the samples level at their upper edge, although their menus differ in
    // height.
    open->addWidget(withCaption(openMenu(accountEntries(), AppMenuConstraints{240, 280, 0, QWIDGETSIZE_MAX}),
                                QStringLiteral("Account menu: header, actions, destructive “Log out”")),
                    0, Qt::AlignTop);
    open->addStretch(1);
    layout->addLayout(open);

    // The workspace views kept beside the menus.
    auto *workspace = new QWidget;
    auto *column = new QVBoxLayout(workspace);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new AppSectionLabel(QStringLiteral("Section label"),
                                          new AppButton(QStringLiteral("Add"), AppButtonVariant::tertiary, [] {})));
    auto *pairs = new QHBoxLayout;
    pairs->setSpacing(32);
    pairs->addWidget(new AppMetaPair(QStringLiteral("Enrolled"), QStringLiteral("148")));
    pairs->addWidget(new AppMetaPair(QStringLiteral("Completed"), QStringLiteral("61 %")));
    pairs->addStretch(1);
    column->addLayout(pairs);
    // The positions mix one and two digits, which shows how the lesson titles line up behind
    // numbers of different width.
    for (int position : {1, 7, 12}) {
        auto *row = new QHBoxLayout;
        row->setContentsMargins(0, 8, 0, 8);
        row->addWidget(new AppIndex(position));
        row->addWidget(styledLabel(QStringLiteral("Lesson %1").arg(position), AppTheme::textStyle(AppTextRole::bodyMedium)), 1);
        // The row layout has no parent while it is being filled. Adding it to the column is what
        // makes its widgets children of the workspace.
        column->addLayout(row);
        column->addWidget(new AppRowDivider);
    }
    // Keeps the rows and dividers from running across the whole page in a wide window.
    workspace->setMaximumWidth(520);
    layout->addWidget(sectionTitle(QStringLiteral("Workspace views")));
    layout->addWidget(workspace);
    layout->addStretch(1);
    return page;
}

// These objects do their work in their constructors, during static initialisation. They are given
// the page functions without calling them, and that matters: a QWidget may be created only once a
// QApplication exists.
const vardek::gallery::Registration dialogs{"Dialogs and sheets", 60, createDialogsPage};
const vardek::gallery::Registration menus{"Menus", 61, createMenusPage};

} // namespace
