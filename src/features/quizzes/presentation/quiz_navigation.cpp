/*
 * Shows a quiz's questions as numbered tiles and lets the student jump between them, in a panel, a
 * one-line strip, a collapsed rail or a modal sheet. makeTiles turns the question list into tiles
 * whose look is fixed by the state they get at construction. The panel hands its tiles to a tile
 * area that works out columns and height from the width, while the strip puts a window of them in
 * a plain row. Taps travel back through callbacks that carry the question's index in the full
 * list. The sheet wraps the panel, remembers the choice and runs the matching callback only after
 * it has closed.
 */
#include "features/quizzes/presentation/quiz_navigation.h"

#include "core/theme/app_theme.h"
#include "core/widgets/dialogs/dialog_route.h"
#include "core/widgets/base/kit_label.h"
#include "core/widgets/feedback/progress_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace vardek::quizzes {

namespace {

// The plain accent fills the current tile, the soft one fills answered tiles and the strong one is
// for numbers on the soft fill. Green and red mark correctness, and red also colours the finish
// button.
const QColor kAccent(0x1C, 0x65, 0xB4);
const QColor kAccentSoft(0xED, 0xF2, 0xF8);
const QColor kAccentStrong(0x13, 0x45, 0x7A);
const QColor kGreen(0x2F, 0x6F, 0x4A);
const QColor kRed(0xB4, 0x23, 0x18);

// Fills with the colour through the icon's alpha, so only the shape of the icon survives and one
// file can serve several colours.
QPixmap tinted(const QString &icon, int size, const QColor &color)
{
    QImage image = QIcon(icon).pixmap(size, size).toImage();
    QPainter painter(&image);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(image.rect(), color);
    painter.end();
    return QPixmap::fromImage(image);
}

// The text scale of the run: the default is 1.
constexpr double kTextScale = 1.0;

QList<QuizNavTile *> makeTiles(const QList<AttemptQuestion> &questions, int first, int end, int currentIndex,
                               const QStringList &unsaved, bool enabled, std::optional<int> size,
                               const std::function<void(int)> &onSelect)
{
    // Covers the half-open range from first up to but not including end. Each tile keeps its index
    // in the full list, not its place in the range: first 3 and end 6 give tiles numbered 4, 5 and
    // 6, which report 3, 4 and 5. The tiles have no parent yet, so the caller has to put them into
    // an area or a layout that takes them over.
    QList<QuizNavTile *> tiles;
    for (int i = first; i < end; ++i) {
        const NavTileState state =
            navTileState(questions.at(i), i, currentIndex, unsaved.contains(questions.at(i).questionId));
        tiles.append(new QuizNavTile(i, state, enabled, size, [onSelect, i] {
            // Calling an empty std::function throws, so a missing callback is checked here and
            // makes the tap do nothing.
            if (onSelect) {
                onSelect(i);
            }
        }));
    }
    return tiles;
}

void paintBox(QWidget *widget, qreal radius, const QColor &fill, const QColor &border)
{
    QPainter p(widget);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(border, 1));
    p.setBrush(fill);
    // A pen of width 1 is centred on the outline. Pulling the rectangle in by half a pixel puts
    // the line on whole pixels: at a width of 100 it runs from 0.5 to 99.5 and covers the first
    // and last pixel columns, instead of being half cut off at the edge.
    p.drawRoundedRect(QRectF(widget->rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Tile

QuizNavTile::QuizNavTile(int index, const NavTileState &state, bool enabled, std::optional<int> size,
                         std::function<void()> onTap, QWidget *parent)
    : QWidget(parent), index_(index), state_(state), enabled_(enabled), size_(size), onTap_(std::move(onTap))
{
    setObjectName(QStringLiteral("quiz-nav-tile-%1").arg(index));
    setToolTip(navTileTooltip(index, state));
    setAccessibleName(toolTip());
    setCursor(enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // A given size is binding, while the fallback of 36 is only a minimum, so that a tile area can
    // stretch the tile to its cell. sizeHint uses the same fallback and has to stay in step with
    // it.
    const int side = static_cast<int>(std::round(size.value_or(36) * kTextScale));
    if (size) {
        setFixedSize(side, side);
    } else {
        setMinimumSize(side, side);
    }
}

QSize QuizNavTile::sizeHint() const
{
    const int side = static_cast<int>(std::round(size_.value_or(36) * kTextScale));
    return QSize(side, side);
}

// Being current wins over being answered, here and in the number and border colours, so an
// answered question looks like any other current one while it is open.
QColor QuizNavTile::fillColor() const
{
    if (state_.current) {
        return kAccent;
    }
    return state_.answered ? kAccentSoft : QColor(Qt::white);
}

QColor QuizNavTile::numberColor() const
{
    if (state_.current) {
        return Qt::white;
    }
    return state_.answered ? kAccentStrong : AppTheme::colorScheme().onSurfaceVariant;
}

// The accent would vanish on the current tile, whose fill is the accent itself, so the badge turns
// white there.
QColor QuizNavTile::flagBadgeColor() const
{
    return state_.current ? QColor(Qt::white) : kAccent;
}

// Anything other than correct comes out red, including the case of no mark; paintEvent asks for
// this colour only when there is one. On the current tile both marks are white and only the icon
// tells them apart.
QColor QuizNavTile::correctnessBadgeColor() const
{
    if (state_.current) {
        return Qt::white;
    }
    return state_.correctness == TileCorrectness::correct ? kGreen : kRed;
}

// Disabled tiles are stopped here by the tile's own flag, so they still paint in their normal
// colours.
void QuizNavTile::tap()
{
    if (enabled_ && onTap_) {
        onTap_();
    }
}

void QuizNavTile::mouseReleaseEvent(QMouseEvent *event)
{
    // The tap counts on release and only inside the tile, so pressing, dragging off and letting go
    // cancels it.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        tap();
    }
}

void QuizNavTile::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor border = AppTheme::colorScheme().outlineVariant;
    // Both states use the accent, but the answered border is at 28 % opacity, so it stays weaker
    // than the solid current one.
    if (state_.current) {
        border = kAccent;
    } else if (state_.answered) {
        border = kAccent;
        border.setAlphaF(0.28);
    }
    p.setPen(QPen(border, 1));
    p.setBrush(fillColor());
    p.drawRoundedRect(box, 10, 10);
    QFont font = AppTheme::ui(12, 800).font;
    p.setFont(font);
    p.setPen(numberColor());
    // Indexes start at 0 while the student sees numbers from 1.
    p.drawText(rect(), Qt::AlignCenter, QString::number(index_ + 1));
    // The two badges use different corners, so a tile can show both. On a 44 px tile the flag
    // starts at x 32 and y 2, the correctness mark at x 32 and y 32, each 10 px wide and 2 px from
    // the edges.
    const int badge = static_cast<int>(std::round(10 * kTextScale));
    const int inset = static_cast<int>(std::round(2 * kTextScale));
    if (state_.flagged) {
        p.drawPixmap(QRect(width() - inset - badge, inset, badge, badge),
                     tinted(QStringLiteral(":/quizzes/flag.svg"), badge, flagBadgeColor()));
    }
    if (state_.correctness != TileCorrectness::none) {
        const QString icon = state_.correctness == TileCorrectness::correct ? QStringLiteral(":/quizzes/check.svg")
                                                                           : QStringLiteral(":/quizzes/close.svg");
        p.drawPixmap(QRect(width() - inset - badge, height() - inset - badge, badge, badge),
                     tinted(icon, badge, correctnessBadgeColor()));
    }
}

// ---------------------------------------------------------------------------------------------
// Tile area

QuizNavTileArea::QuizNavTileArea(Form form, QList<QuizNavTile *> tiles, QWidget *parent)
    : QWidget(parent), form_(form), tiles_(std::move(tiles))
{
    // The tiles arrive without a parent; from here on the area owns them. There is no layout
    // object, so place() alone positions them.
    for (QuizNavTile *tile : std::as_const(tiles_)) {
        tile->setParent(this);
    }
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // The number of rows depends on the width, so the layout around the area has to ask
    // heightForWidth rather than rely on a fixed hint.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// Measures and places with the same arithmetic, so the reported height matches the tiles'
// positions. With apply false no tile moves, but columns_ is updated in both cases. An empty list
// needs no height and leaves before the columns are worked out.
int QuizNavTileArea::place(int width, bool apply)
{
    const double gap = 6;
    if (tiles_.isEmpty()) {
        return 0;
    }
    if (form_ == Form::grid) {
        columns_ = navigationGridColumns(width, kTextScale);
        // The cells share what the gaps leave over. With 5 columns in 240 px that is (240 - 4 * 6)
        // / 5 = 43.2; the lower limit of 1 keeps the cell positive when the width is tiny.
        const double cell = std::max(1.0, (width - (columns_ - 1) * gap) / columns_);
        int y = 0;
        for (int i = 0; i < tiles_.size(); ++i) {
            const int column = i % columns_;
            const int row = i / columns_;
            // The position is rounded from the exact product, not added up from rounded cells, so
            // errors do not build up. With cells of 43.2, row 1 starts at 49.2, rounded to 49, and
            // row 2 at 98.4, rounded to 98.
            y = static_cast<int>(std::round(row * (cell + gap)));
            if (apply) {
                tiles_.at(i)->setGeometry(static_cast<int>(std::round(column * (cell + gap))), y,
                                          static_cast<int>(cell), static_cast<int>(cell));
            }
        }
        // Integer division rounded up: 12 tiles in 5 columns give (12 + 4) / 5 = 3 rows. Their
        // height is 3 * 43.2 + 2 * 6 = 141.6, returned as 142 so that the last row is not cut.
        const int rows = (static_cast<int>(tiles_.size()) + columns_ - 1) / columns_;
        return static_cast<int>(std::ceil(rows * cell + (rows - 1) * gap));
    }
    // Here the tiles keep a fixed 44 px and the horizontal gap comes from the layout rule instead.
    // The vertical gap remains 6, so three rows need 3 * 44 + 2 * 6 = 144 px.
    const double extent = 44 * kTextScale;
    // The wrap's own 16 px go to the scrollbar lane of the scroll area around it.
    const WrapLayout layout = navigationWrapLayout(width + 16, extent);
    columns_ = layout.columns;
    for (int i = 0; i < tiles_.size(); ++i) {
        const int column = i % columns_;
        const int row = i / columns_;
        if (apply) {
            tiles_.at(i)->setGeometry(static_cast<int>(std::round(column * (extent + layout.gap))),
                                      static_cast<int>(std::round(row * (extent + gap))), static_cast<int>(extent),
                                      static_cast<int>(extent));
        }
    }
    const int rows = (static_cast<int>(tiles_.size()) + columns_ - 1) / columns_;
    return static_cast<int>(std::ceil(rows * extent + (rows - 1) * gap));
}

// The const_cast is needed because place() writes columns_ even when it only measures.
int QuizNavTileArea::heightForWidth(int width) const
{
    return const_cast<QuizNavTileArea *>(this)->place(width, false);
}

QSize QuizNavTileArea::sizeHint() const
{
    return QSize(240, heightForWidth(240));
}

void QuizNavTileArea::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int height = place(width(), true);
    // The minimum height makes the scroll area give the content its full height and scroll,
    // instead of squeezing the rows. The test is for any difference, so the minimum also shrinks
    // again when a wider area needs fewer rows.
    if (height != minimumHeight()) {
        setMinimumHeight(height);
    }
}

// ---------------------------------------------------------------------------------------------
// Panel

QuizNavigationPanel::QuizNavigationPanel(Inputs inputs, QWidget *parent) : QWidget(parent), inputs_(std::move(inputs))
{
    setObjectName(QStringLiteral("quiz-nav-panel"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(14, 12, 14, 14);
    column->setSpacing(10);

    auto *titleRow = new QHBoxLayout;
    titleRow->addWidget(styledLabel(QStringLiteral("Questions"), AppTheme::textStyle(AppTextRole::titleMedium), this), 1);
    // The button exists only when there is something to call, which is why its handler can call
    // onHide without a test.
    if (inputs_.onHide) {
        hide_ = new QToolButton(this);
        hide_->setObjectName(QStringLiteral("quiz-nav-hide"));
        hide_->setIcon(QIcon(QStringLiteral(":/quizzes/chevron_right.svg")));
        hide_->setToolTip(QStringLiteral("Hide panel"));
        hide_->setAccessibleName(QStringLiteral("Hide panel"));
        connect(hide_, &QToolButton::clicked, this, [this] { inputs_.onHide(); });
        titleRow->addWidget(hide_);
    }
    column->addLayout(titleRow);

    counts_ = styledLabel(countsText(), AppTheme::textStyle(AppTextRole::bodySmall)
                                            .withColor(AppTheme::colorScheme().onSurfaceVariant),
                          this);
    column->addWidget(counts_);
    bar_ = new AppProgressBar(progress(), 6, this);
    bar_->setColor(kAccent);
    column->addWidget(bar_);

    tiles_ = makeTiles(inputs_.questions, 0, static_cast<int>(inputs_.questions.size()), inputs_.currentIndex,
                       inputs_.unsaved, inputs_.enabled, std::nullopt, inputs_.onSelect);
    // In the wrap form place() lays the tiles out at 44 px. The fixed size here has to match that
    // number, since setGeometry cannot resize a fixed-size widget.
    if (inputs_.form == Form::sheet) {
        for (QuizNavTile *tile : std::as_const(tiles_)) {
            tile->setFixedSize(44, 44);
        }
    }
    area_ = new QuizNavTileArea(inputs_.form == Form::sidePanel ? QuizNavTileArea::Form::grid
                                                                : QuizNavTileArea::Form::wrap,
                                tiles_);
    // The lane's right margin is the 16 px that place() adds back before it asks for the wrap
    // columns; the two numbers have to change together. The stretch keeps a short list at the top.
    auto *lane = new QWidget;
    auto *laneLayout = new QVBoxLayout(lane);
    // 16 px free on the right for the scrollbar.
    laneLayout->setContentsMargins(0, 0, 16, 0);
    laneLayout->addWidget(area_);
    laneLayout->addStretch(1);
    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("quiz-nav-tiles"));
    scroll_->setFrameShape(QFrame::NoFrame);
    // The lane follows the width of the viewport, so a resize reaches the area, which then works
    // out its columns again. That is also why no horizontal scrollbar is needed.
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Up to 24 questions the bar comes and goes as needed; from 25 on it stays, which keeps the
    // width for the tiles steady.
    scroll_->setVerticalScrollBarPolicy(inputs_.questions.size() > 24 ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAsNeeded);
    scroll_->setWidget(lane);
    column->addWidget(scroll_, 1);

    finish_ = new QPushButton(QStringLiteral("Finish attempt"), this);
    finish_->setObjectName(QStringLiteral("quiz-nav-finish"));
    finish_->setIcon(QIcon(tinted(QStringLiteral(":/quizzes/check_circle_outline.svg"), 18, kRed)));
    finish_->setMinimumHeight(36);
    finish_->setCursor(Qt::PointingHandCursor);
    // The red is written out three times here and equals kRed: 0xB4, 0x23 and 0x18 are 180, 35 and
    // 24. A change to kRed has to be repeated in this string, or the icon and the text will
    // differ.
    finish_->setStyleSheet(QStringLiteral("QPushButton { color: #B42318; border: 1px solid #B42318; border-radius: 8px;"
                                          " padding: 6px 14px; background: transparent; font-weight: 600; }"
                                          "QPushButton:disabled { color: rgba(180,35,24,0.38);"
                                          " border-color: rgba(180,35,24,0.24); }"));
    finish_->setEnabled(inputs_.enabled);
    connect(finish_, &QPushButton::clicked, this, [this] {
        if (inputs_.enabled && inputs_.onFinish) {
            inputs_.onFinish();
        }
    });
    // The side panel lets the button fill its width; the sheet keeps it at its own size on the
    // left.
    if (inputs_.form == Form::sidePanel) {
        column->addWidget(finish_);
    } else {
        column->addWidget(finish_, 0, Qt::AlignLeft);
    }
}

// The text and the bar take their answered count from the same function and inputs, so they cannot
// disagree.
QString QuizNavigationPanel::countsText() const
{
    const int answered = answeredTileCount(inputs_.questions, inputs_.currentIndex, inputs_.unsaved);
    return navigationCountsText(answered, static_cast<int>(inputs_.questions.size()), flaggedCount(inputs_.questions));
}

double QuizNavigationPanel::progress() const
{
    // Guards the division below. The cast to double matters too: 3 answered of 12 gives 0.25,
    // where integer division would give 0.
    if (inputs_.questions.isEmpty()) {
        return 0;
    }
    return double(answeredTileCount(inputs_.questions, inputs_.currentIndex, inputs_.unsaved))
           / inputs_.questions.size();
}

void QuizNavigationPanel::paintEvent(QPaintEvent *)
{
    paintBox(this, 10, AppTheme::colorScheme().surface, AppTheme::colorScheme().outline);
}

// ---------------------------------------------------------------------------------------------
// Strip

QuizNavigationStrip::QuizNavigationStrip(const QList<AttemptQuestion> &questions, int currentIndex,
                                         std::function<void(int)> onSelect, std::function<void()> onShowAll,
                                         bool enabled, QStringList unsaved, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("quiz-nav-strip"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(8, 6, 6, 6);
    row->setSpacing(4);
    // The window is a half-open range of indexes, and the tiles keep their places in the full
    // list. A window from 5 to 10 shows the numbers 6 to 10, and tapping the first selects index
    // 5.
    const auto [first, end] = navigationStripWindow(static_cast<int>(questions.size()), currentIndex);
    tiles_ = makeTiles(questions, first, end, currentIndex, unsaved, enabled, std::nullopt, onSelect);
    auto *tileRow = new QWidget;
    auto *tileLayout = new QHBoxLayout(tileRow);
    tileLayout->setContentsMargins(0, 0, 0, 0);
    tileLayout->setSpacing(6);
    for (QuizNavTile *tile : std::as_const(tiles_)) {
        // Tiles from makeTiles have only a minimum size, so they are fixed at their hint of 36 px
        // here; otherwise the row could stretch them. They fit into the scroll area's height of
        // 40.
        tile->setFixedSize(tile->sizeHint());
        tileLayout->addWidget(tile);
    }
    tileLayout->addStretch(1);
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setWidget(tileRow);
    scroll->setFixedHeight(40);
    // The selectors reach the viewport and the tile row inside it. Without them their backgrounds
    // could cover the white box that paintEvent draws behind.
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    row->addWidget(scroll, 1);
    // This button does not depend on enabled, which applies to the tiles alone, so the full list
    // can still be opened while selecting is off.
    all_ = new QToolButton(this);
    all_->setObjectName(QStringLiteral("quiz-nav-all"));
    all_->setIcon(QIcon(QStringLiteral(":/quizzes/apps.svg")));
    all_->setToolTip(QStringLiteral("All questions"));
    all_->setAccessibleName(QStringLiteral("All questions"));
    connect(all_, &QToolButton::clicked, this, [onShowAll] {
        if (onShowAll) {
            onShowAll();
        }
    });
    row->addWidget(all_);
}

void QuizNavigationStrip::paintEvent(QPaintEvent *)
{
    paintBox(this, 8, Qt::white, AppTheme::colorScheme().outlineVariant);
}

// ---------------------------------------------------------------------------------------------
// Collapsed rail

QuizNavigationCollapsedRail::QuizNavigationCollapsedRail(int currentIndex, int count, int flagged,
                                                         std::function<void()> onShow, QWidget *parent)
    : QWidget(parent), onShow_(std::move(onShow))
{
    // The rail as a whole acts as one button, so the name, tooltip and hand cursor are set on it
    // and not on its labels.
    setObjectName(QStringLiteral("quiz-nav-show"));
    setToolTip(QStringLiteral("Show question list"));
    setAccessibleName(toolTip());
    setCursor(Qt::PointingHandCursor);
    setFixedWidth(56);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(6, 12, 6, 12);
    column->setSpacing(6);
    auto *grid = new QLabel(this);
    grid->setPixmap(tinted(QStringLiteral(":/quizzes/apps.svg"), 20, kAccent));
    grid->setAlignment(Qt::AlignCenter);
    column->addWidget(grid);
    // The position is shown from 1 above the total: index 4 of 20 questions reads "5" and then "/
    // 20".
    auto *current = styledLabel(QString::number(currentIndex + 1), AppTheme::ui(15, 700), this);
    current->setAlignment(Qt::AlignCenter);
    column->addWidget(current);
    auto *total = styledLabel(QStringLiteral("/ %1").arg(count),
                              AppTheme::ui(11, 500, AppTheme::colorScheme().onSurfaceVariant), this);
    total->setAlignment(Qt::AlignCenter);
    column->addWidget(total);
    // With nothing flagged, both the icon and the count are left out, rather than showing a 0.
    if (flagged > 0) {
        auto *flag = new QLabel(this);
        flag->setPixmap(tinted(QStringLiteral(":/quizzes/flag.svg"), 16, kAccent));
        flag->setAlignment(Qt::AlignCenter);
        column->addWidget(flag);
        auto *flags = styledLabel(QString::number(flagged), AppTheme::ui(12, 700, kAccent), this);
        flags->setObjectName(QStringLiteral("quiz-nav-flagged-count"));
        flags->setAlignment(Qt::AlignCenter);
        column->addWidget(flags);
    }
    column->addStretch(1);
    // The labels let mouse events through, so a click on them lands on the rail. This has to come
    // after the last child is created, because findChildren sees only those that exist at this
    // moment.
    for (QWidget *child : findChildren<QWidget *>()) {
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
}

void QuizNavigationCollapsedRail::mouseReleaseEvent(QMouseEvent *event)
{
    // As with the tiles, only a left release inside the rail counts.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        tap();
    }
}

void QuizNavigationCollapsedRail::paintEvent(QPaintEvent *)
{
    paintBox(this, 8, Qt::white, AppTheme::colorScheme().outlineVariant);
}

// ---------------------------------------------------------------------------------------------
// Sheet

QCoro::Task<> showQuizNavigationSheet(QWidget *context, QStringList unsaved, int currentIndex, bool enabled,
                                      std::function<void()> onFinish, std::function<void(int)> onSelect,
                                      QList<AttemptQuestion> questions)
{
    // What to do once the sheet has closed: select a question (>= 0) or finish (-2).
    auto choice = std::make_shared<int>(-1);
    // Read once before the sheet opens, with 800 when there is no window to ask. The panel below
    // takes 55 % of it, so 800 gives 440 px, and a later resize of the window does not change
    // that.
    const int windowHeight = context && context->window() ? context->window()->height() : 800;
    // The builder copies what it captures. choice is a shared pointer, so the copies in the
    // panel's callbacks and the coroutine all see the same number. onHide is left unset, and so
    // the sheet has no hide button.
    const AppModalBuilder builder = [=](AppModalRoute &route) -> QWidget * {
        QPointer<AppModalRoute> routePointer(&route);
        QuizNavigationPanel::Inputs inputs;
        inputs.questions = questions;
        inputs.currentIndex = currentIndex;
        inputs.enabled = enabled;
        inputs.unsaved = unsaved;
        inputs.form = QuizNavigationPanel::Form::sheet;
        // The choice is stored before the route is asked to close, because the coroutine reads it
        // as soon as it resumes. The guarded pointer covers a route that is already gone.
        inputs.onSelect = [choice, routePointer](int index) {
            *choice = index;
            if (routePointer) {
                routePointer->closeWith();
            }
        };
        inputs.onFinish = [choice, routePointer] {
            *choice = -2;
            if (routePointer) {
                routePointer->closeWith();
            }
        };
        auto *panel = new QuizNavigationPanel(inputs);
        // Replaces the name that the panel's constructor sets, so that the sheet and the side
        // panel can be told apart.
        panel->setObjectName(QStringLiteral("quiz-nav-sheet"));
        panel->setFixedHeight(static_cast<int>(windowHeight * 0.55));
        return panel;
    };
    // The caller's callbacks wait until the sheet has closed, so a new page or dialog that they
    // open does not compete with it. If the sheet is dismissed without a tap, choice is still -1
    // and neither branch runs. Index 0 is a valid selection, hence the test for >= 0.
    co_await showAppSheet(context, builder);
    if (*choice >= 0 && onSelect) {
        onSelect(*choice);
    } else if (*choice == -2 && onFinish) {
        onFinish();
    }
}

} // namespace vardek::quizzes
