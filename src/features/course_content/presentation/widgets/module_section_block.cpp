/*
 * Shows one course section as a collapsible card, with its lessons painted as rows inside a single
 * widget. The block builds its header once and refills its body on every open or close, creating
 * the rows anew and connecting them to the owner's callbacks. The rows derive their geometry from
 * the row index through a few rect helpers that painting, hit testing and key lookup share, so a
 * layout change belongs in those helpers. Mouse and keyboard input end in signals or in the lesson
 * menu; completion is not changed here but comes in with the section data.
 */
#include "features/course_content/presentation/widgets/module_section_block.h"

#include "core/state/bind.h"
#include "core/theme/app_theme.h"
#include "core/widgets/base/kit_glyphs.h"
#include "core/widgets/base/kit_label.h"
#include "core/widgets/base/motion.h"
#include "core/widgets/lists/drawn_list_keys.h"
#include "core/widgets/menus/menu_button.h"
#include "core/widgets/menus/menu_popup.h"
#include "features/administration/courses/application/admin_course_providers.h"
#include "features/course_content/domain/course_card_rules.h"
#include "features/course_content/presentation/widgets/admin_outline_edit_chrome.h"
#include "features/course_content/presentation/widgets/course_card_marks.h"
#include "features/course_content/presentation/widgets/course_cards_style.h"
#include "features/course_content/presentation/widgets/lesson_type_icon.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>

namespace vardek::course_content {

namespace {

constexpr int minRowHeight = 52;
constexpr int rowPaddingH = 16;
constexpr int menuSide = 32;

// The section's own wash, or the plain paper when its colour key yields no colour. Border, hover
// and divider colours are derived from this same fill, so they stay matched.
QColor blockFill(const QWidget *context, const OutlineSection &section)
{
    return CourseCardsStyle::sectionBackground(context, section.backgroundColorKey)
        .value_or(CourseCardsStyle::sectionPaper(context));
}

QString lessonCountLine(const OutlineSection &section)
{
    if (section.lessons.isEmpty()) {
        return QStringLiteral("No lessons");
    }
    return QStringLiteral("%1 of %2 lessons").arg(section.completedLessonCount()).arg(section.lessons.size());
}

// The expand chevron, turned by `turn` half turns.
class Chevron : public QWidget {
public:
    explicit Chevron(QWidget *parent = nullptr) : QWidget(parent) { setFixedSize(18, 18); }
    void setTurn(double turn)
    {
        turn_ = turn;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The origin moves to the centre of the 18 px square first, so the rotation turns the
        // glyph in place. At turn 0 the tip points down, at 0.5 it has turned 90 degrees, and at 1
        // it points up.
        painter.translate(9, 9);
        painter.rotate(180 * turn_);
        painter.setPen(QPen(CourseCardsStyle::faint(this), 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPolyline(QPolygonF{QPointF(-4.5, -2), QPointF(0, 2.5), QPointF(4.5, -2)});
    }

private:
    double turn_ = 0;
};

class Divider : public QWidget {
public:
    Divider(QColor color, QWidget *parent = nullptr) : QWidget(parent), color_(color) { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), color_); }

private:
    QColor color_;
};

} // namespace

// ---------------------------------------------------------------------------------------------
// LessonRows

LessonRows::LessonRows(state::Container &container, QString courseId, OutlineSection section, bool editMode,
                       QWidget *parent)
    : QWidget(parent), container_(container), courseId_(std::move(courseId)), section_(std::move(section)),
      editMode_(editMode), accent_(CourseCardsStyle::badgeColor(section_.badgeColorKey)), spinner_(new QTimer(this))
{
    // Without tracking, move events arrive only while a button is held, and the hover fill and
    // cursor would not follow the pointer.
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The height is set once, from the section copy taken at construction. Other lessons therefore
    // need a new LessonRows, which is how the block handles it in buildBody.
    setFixedHeight(sizeHint().height());
    spinner_->setInterval(16);
    // A tick merely asks for a repaint. The arc's angle is read from spinClock_, so late or
    // dropped ticks do not slow the rotation.
    connect(spinner_, &QTimer::timeout, this, [this] { update(); });
    spinClock_.start();
    // The key helper is given lookups by row index instead of rects and titles, so it follows the
    // current width. The rect is inset by 2 px on each side of the row.
    keys_ = DrawnListKeys::install(
        this, [this](int row) { return rowRect(row).adjusted(2, 2, -2, -2); },
        [this](int row) { return section_.lessons.at(row).title; });
    keys_->setRingRadius(8);
    // Starts inactive to match openEnabled_, which is false until setOpenEnabled is called.
    keys_->setActive(false);
    keys_->setCount(rowCount());
    connect(keys_, &DrawnListKeys::activated, this, [this](int row) {
        if (openEnabled_) {
            // The lesson is copied so that the reference passed to slots does not point into
            // section_, which is destroyed with this widget if a slot makes the block rebuild its
            // body.
            const OutlineLesson lesson = section_.lessons.at(row);
            emit openRequested(lesson);
        }
    });
    connect(keys_, &DrawnListKeys::alternateActivated, this, &LessonRows::toggleRow);
    connect(keys_, &DrawnListKeys::menuRequested, this, [this](int row) {
        const QString id = section_.lessons.at(row).id;
        if (showsLessonMenu(id)) {
            openLessonMenu(id);
        }
    });
    connect(keys_, &DrawnListKeys::currentChanged, this, &LessonRows::describeCurrent);
    // Outside edit mode nothing is bound and links_ stays empty, which by itself keeps every row
    // without a menu.
    if (editMode_) {
        state::bind(this, container_, admin_courses::sectionLessonsProvider(section_.id),
                    [this](const state::AsyncValue<QList<admin_courses::SectionLesson>> &links) {
                        if (const auto *list = links.valueOrNull()) {
                            links_ = *list;
                        } else {
                            // Without a list the old links are dropped, so the menu glyphs
                            // disappear and openLessonMenu returns early until a list arrives.
                            links_.reset();
                        }
                        update();
                    });
    }
}

void LessonRows::setToggleOffered(std::function<bool(const OutlineLesson &)> offered)
{
    // An empty function is allowed and means no row offers the toggle. The current row's
    // description depends on this answer, so it is refreshed along with the painting.
    toggleOffered_ = std::move(offered);
    describeCurrent();
    update();
}

void LessonRows::setOpenEnabled(bool enabled)
{
    openEnabled_ = enabled;
    // Keyboard handling is switched together with opening, so the toggle and menu keys depend on
    // this flag too.
    keys_->setActive(enabled);
}

void LessonRows::setToggleEnabled(bool enabled)
{
    toggleEnabled_ = enabled;
    describeCurrent();
    update();
}

int LessonRows::currentRow() const
{
    return keys_->current();
}

// The keyboard's counterpart of a click on the mark. It has to test the offer and the busy state
// itself, because hitAt makes those tests for the pointer only.
void LessonRows::toggleRow(int row)
{
    if (row < 0 || row >= rowCount()) {
        return;
    }
    const OutlineLesson lesson = section_.lessons.at(row);
    if (offersToggle(lesson.id) && !isBusy(lesson.id) && toggleEnabled_) {
        emit toggleRequested(lesson);
    }
}

void LessonRows::describeCurrent()
{
    const int row = keys_->current();
    // A row without a toggle gives an empty tooltip, so moving to it clears the description left
    // by the previous row.
    setAccessibleDescription(row >= 0 ? markTooltip(section_.lessons.at(row).id) : QString());
}

void LessonRows::setMarkingLessonId(const std::optional<QString> &lessonId)
{
    marking_ = lessonId;
    // The id may belong to a lesson in another section. The timer runs only if this section holds
    // the lesson, so other open blocks do not keep repainting. With reduced motion the timer stays
    // off, yet the arc is still painted in place of the mark.
    const bool busy = marking_ && std::any_of(section_.lessons.cbegin(), section_.lessons.cend(),
                                              [&](const OutlineLesson &l) { return l.id == *marking_; });
    if (busy && !shouldReduceMotion()) {
        spinner_->start();
    } else {
        spinner_->stop();
    }
    update();
}

// One line of title text plus 24 px, but at least minRowHeight. A 20 px line gives 44 and so
// becomes 52, while a 30 px line gives 54.
int LessonRows::rowHeight() const
{
    const int text = int(std::ceil(QFontMetricsF(CourseCardsStyle::lessonTitle(this).font).height()));
    return std::max(minRowHeight, text + 24);
}

QSize LessonRows::sizeHint() const
{
    // The width is nominal, as the horizontal policy expands. The height is exact: five rows of 52
    // make 260.
    return {400, rowHeight() * rowCount()};
}

QRect LessonRows::rowRect(int row) const
{
    return QRect(0, row * rowHeight(), width(), rowHeight());
}

QRect LessonRows::menuRect(int row) const
{
    // The empty rect outside edit mode keeps the menu from being hit. In edit mode the place is
    // reserved even before the links load, so the marks do not shift when the menus appear.
    if (!editMode_) {
        return {};
    }
    const QRect r = rowRect(row);
    // QRect::right() is the last pixel inside, hence the + 1. In a row 400 wide, 400 - 16 + 8 - 32
    // puts the left edge at 360, leaving 8 px on the right; in a 52 px row the square has 10 px
    // above and below.
    return QRect(r.right() + 1 - rowPaddingH + 8 - menuSide, r.center().y() - menuSide / 2 + 1, menuSide, menuSide);
}

QRect LessonRows::markRect(int row) const
{
    const QRect r = rowRect(row);
    // `right` is where the visible mark ends; the target reaches 6 px further on both sides. At
    // width 400 outside edit mode it is 384, the target starts at 362 and the mark at 368. In edit
    // mode it is 352, so the target covers 330 to 357 and stays clear of the menu at 360.
    const int right = editMode_ ? menuRect(row).left() - 8 : r.right() + 1 - rowPaddingH;
    // A 16 px mark inside a 28 px target.
    return QRect(right - 22, r.center().y() - 13, 28, 28);
}

QRect LessonRows::mainRect(int row) const
{
    const QRect r = rowRect(row);
    // Ends 4 px before the mark's target, so the main area cannot overlap the mark or the menu. At
    // width 400 outside edit mode it is 358 wide.
    return QRect(r.left(), r.top(), markRect(row).left() - 4 - r.left(), r.height());
}

bool LessonRows::offersToggle(const QString &lessonId) const
{
    // Both the predicate and the general switch are needed, and an id that is not in this section
    // gives false. The busy state is left out on purpose of this test, so callers that act on the
    // toggle must check isBusy as well.
    if (!toggleOffered_ || !toggleEnabled_) {
        return false;
    }
    for (const OutlineLesson &lesson : section_.lessons) {
        if (lesson.id == lessonId) {
            return toggleOffered_(lesson);
        }
    }
    return false;
}

// The text names the action, not the state, so a done lesson reads "Mark as incomplete". It serves
// both the pointer's tooltip and the accessible description of the current row.
QString LessonRows::markTooltip(const QString &lessonId) const
{
    if (!offersToggle(lessonId)) {
        return {};
    }
    for (const OutlineLesson &lesson : section_.lessons) {
        if (lesson.id == lessonId) {
            return markForLesson(lesson) == CourseMarkState::done ? QStringLiteral("Mark as incomplete")
                                                                  : QStringLiteral("Mark as complete");
        }
    }
    return {};
}

int LessonRows::linkIndexOf(const QString &lessonId) const
{
    // Gives -1 while no links are loaded. Callers treat any negative index as a lesson without a
    // menu.
    return links_ ? sectionLessonIndexFor(*links_, lessonId) : -1;
}

bool LessonRows::showsLessonMenu(const QString &lessonId) const
{
    return editMode_ && linkIndexOf(lessonId) >= 0;
}

// Lists the names that rectOf resolves. Toggle and menu names appear only for rows that currently
// offer them, so the list can change as links load or the toggle is switched.
QStringList LessonRows::keys() const
{
    QStringList keys;
    for (const OutlineLesson &lesson : section_.lessons) {
        keys << QStringLiteral("lesson-row-") + lesson.id << QStringLiteral("lesson-type-") + lesson.id;
        if (offersToggle(lesson.id)) {
            keys << QStringLiteral("mark-complete-") + lesson.id;
        }
        if (showsLessonMenu(lesson.id)) {
            keys << QStringLiteral("lesson-menu-") + lesson.id;
        }
    }
    return keys;
}

QRect LessonRows::rectOf(const QString &key) const
{
    for (int row = 0; row < section_.lessons.size(); ++row) {
        const QString &id = section_.lessons.at(row).id;
        if (key == QStringLiteral("lesson-row-") + id) {
            return rowRect(row);
        }
        if (key == QStringLiteral("lesson-type-") + id) {
            const QRect r = rowRect(row);
            // The same 28 px square at which paintEvent draws the type tile; the two must be
            // changed together.
            return QRect(rowPaddingH, r.center().y() - 14, 28, 28);
        }
        if (key == QStringLiteral("mark-complete-") + id && offersToggle(id)) {
            return markRect(row);
        }
        if (key == QStringLiteral("lesson-menu-") + id && showsLessonMenu(id)) {
            return menuRect(row);
        }
    }
    // An unknown key, or a toggle or menu the row does not offer, ends here with a null rect,
    // which hasItem reports as false.
    return {};
}

LessonRows::Hit LessonRows::hitAt(QPoint point) const
{
    for (int row = 0; row < section_.lessons.size(); ++row) {
        if (!rowRect(row).contains(point)) {
            continue;
        }
        const QString &id = section_.lessons.at(row).id;
        if (showsLessonMenu(id) && menuRect(row).contains(point)) {
            return {row, Part::menu};
        }
        // A busy mark is not a target. Since the main area ends before it, a click there falls
        // through to Part::none and neither toggles nor opens the lesson.
        if (offersToggle(id) && !isBusy(id) && markRect(row).contains(point)) {
            return {row, Part::mark};
        }
        if (mainRect(row).contains(point)) {
            return {row, Part::main};
        }
        // Rows do not overlap, so no later row can contain the point. The row is still reported,
        // for the gaps between its parts.
        return {row, Part::none};
    }
    return {};
}

void LessonRows::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor dividerColor = CourseCardsStyle::border(this);
    for (int row = 0; row < section_.lessons.size(); ++row) {
        const QRect r = rowRect(row);
        // Rows outside the exposed area are skipped, which keeps partial repaints of a long
        // section cheap.
        if (!r.intersects(event->rect())) {
            continue;
        }
        const OutlineLesson &lesson = section_.lessons.at(row);
        const bool inProgress = lesson.status() == LessonProgressStatus::inProgress;
        painter.fillRect(r, inProgress ? CourseCardsStyle::brandSoft(this) : CourseCardsStyle::surface(this));
        if (row == hoveredRow_) {
            QColor hover = CourseCardsStyle::hoverFill(this);
            if (inProgress) {
                // Halfway between the tint and the hover colour, so a lesson in progress stays
                // recognisable under the pointer.
                hover = CourseCardsStyle::lerp(CourseCardsStyle::brandSoft(this), hover, 0.5);
            }
            painter.fillRect(mainRect(row), hover);
        }
        paintLessonTypeTile(painter, QPointF(rowPaddingH, r.center().y() - 14), lesson.type, inProgress, accent_, this);
        const AppTextStyle titleStyle = CourseCardsStyle::lessonTitle(this);
        painter.setFont(titleStyle.font);
        painter.setPen(titleStyle.color);
        const int titleLeft = rowPaddingH + 28 + 12;
        // The title stops 8 px before the mark's target: at width 400 outside edit mode it runs
        // from 56 and is 298 wide. The clamp to 0 keeps a very narrow widget from producing a
        // negative width for the elision.
        const QRect titleRect(titleLeft, r.top(), std::max(0, markRect(row).left() - 8 - titleLeft), r.height());
        painter.drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         QFontMetricsF(titleStyle.font).elidedText(lesson.title, Qt::ElideRight, titleRect.width()));
        const QRect mark = markRect(row);
        if (isBusy(lesson.id)) {
            const QRectF spin(mark.center().x() - 7, mark.center().y() - 7, 14, 14);
            painter.setPen(QPen(CourseCardsStyle::brand(this), 2, Qt::SolidLine, Qt::RoundCap));
            painter.setBrush(Qt::NoBrush);
            // One turn per second, in the sixteenths of a degree that drawArc expects: at 250 ms
            // this is 1440, or 90 degrees. Positive angles run counter-clockwise in Qt, so the
            // start is negated to spin clockwise.
            const int start = int(spinClock_.elapsed() % 1000) * 360 * 16 / 1000;
            painter.drawArc(spin, -start, 270 * 16);
        } else {
            paintCourseStatusMark(painter, QPointF(mark.center().x() - 7, mark.center().y() - 7), markForLesson(lesson), this);
        }
        if (showsLessonMenu(lesson.id)) {
            // The glyph is painted here as three dots 5 px apart; the menu widget itself is
            // created only when a menu is first opened.
            const QPointF c = QRectF(menuRect(row)).center();
            painter.setPen(Qt::NoPen);
            painter.setBrush(CourseCardsStyle::faint(this));
            for (int dot = -1; dot <= 1; ++dot) {
                painter.drawEllipse(c + QPointF(0, dot * 5), 1.8, 1.8);
            }
        }
        // In edit mode the last row needs a line too, because the "Add lesson" button follows it
        // in the block.
        const bool divider = row < section_.lessons.size() - 1 || editMode_;
        if (divider) {
            painter.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), dividerColor);
        }
    }
    // Painted after all rows, since their opaque fills would otherwise cover the ring.
    keys_->paintRing(painter);
}

void LessonRows::mouseMoveEvent(QMouseEvent *event)
{
    const Hit hit = hitAt(event->position().toPoint());
    // Only the main area highlights, so over the mark or the menu the row loses its hover fill
    // while the cursor stays a hand.
    const int hovered = hit.part == Part::main ? hit.row : -1;
    if (hovered != hoveredRow_) {
        hoveredRow_ = hovered;
        update();
    }
    setCursor(hit.part == Part::none ? Qt::ArrowCursor : Qt::PointingHandCursor);
    QWidget::mouseMoveEvent(event);
}

void LessonRows::leaveEvent(QEvent *event)
{
    hoveredRow_ = -1;
    update();
    QWidget::leaveEvent(event);
}

void LessonRows::mousePressEvent(QMouseEvent *event)
{
    // Another button stores an empty hit, which also cancels a left press still pending.
    pressed_ = event->button() == Qt::LeftButton ? hitAt(event->position().toPoint()) : Hit{};
    QWidget::mousePressEvent(event);
}

void LessonRows::mouseReleaseEvent(QMouseEvent *event)
{
    const Hit hit = event->button() == Qt::LeftButton ? hitAt(event->position().toPoint()) : Hit{};
    // Taking the press out with exchange makes it count for one release only.
    const Hit pressed = std::exchange(pressed_, Hit{});
    // A click needs press and release on the same part of the same row, so dragging away cancels
    // it. The hit is worked out again on release: a mark that turned busy in between no longer
    // matches, and no second toggle is sent.
    if (hit.row < 0 || hit.row != pressed.row || hit.part != pressed.part) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    const OutlineLesson lesson = section_.lessons.at(hit.row);
    switch (hit.part) {
    case Part::main:
        if (openEnabled_) {
            emit openRequested(lesson);
        }
        break;
    case Part::mark:
        if (toggleEnabled_) {
            emit toggleRequested(lesson);
        }
        break;
    case Part::menu:
        openLessonMenu(lesson.id);
        break;
    case Part::none:
        break;
    }
}

bool LessonRows::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        const auto *help = static_cast<QHelpEvent *>(event);
        const Hit hit = hitAt(help->pos());
        QString tip;
        if (hit.part == Part::mark) {
            tip = markTooltip(section_.lessons.at(hit.row).id);
        } else if (hit.part == Part::menu) {
            tip = QStringLiteral("Lesson actions");
        }
        if (tip.isEmpty()) {
            // Hides a tip still showing from another part when the pointer rests where there is
            // none.
            QToolTip::hideText();
        } else {
            QToolTip::showText(help->globalPos(), tip, this);
        }
        return true;
    }
    return QWidget::event(event);
}

void LessonRows::openLessonMenu(const QString &lessonId)
{
    // Two different indexes: `position` is the lesson's place in the loaded links, `row` its place
    // in the painted section. The menu acts on the first and is placed by the second.
    const int position = linkIndexOf(lessonId);
    int row = -1;
    for (int i = 0; i < section_.lessons.size(); ++i) {
        if (section_.lessons.at(i).id == lessonId) {
            row = i;
        }
    }
    if (!editMode_ || position < 0 || row < 0 || !links_) {
        return;
    }
    // The links and the position as they were when the menu opened.
    if (!menu_) {
        // One menu widget serves all rows. It is created on first use with this widget as parent
        // and afterwards just given the new links and position.
        menu_ = new AdminLessonOverflow(container_, courseId_, section_.id, *links_, position, this);
        // A blank child, because paintEvent already draws the dots beneath it.
        menu_->setChild(new QWidget);
    } else {
        menu_->setLinks(*links_, position);
    }
    menu_->setGeometry(menuRect(row));
    menu_->show();
    menu_->raise();
    menu_->openMenu();
}

// ---------------------------------------------------------------------------------------------
// ModuleSectionBlock

ModuleSectionBlock::ModuleSectionBlock(state::Container &container, QString courseId, OutlineSection section,
                                       bool open, bool editMode, Callbacks callbacks, QWidget *parent)
    : QWidget(parent), container_(container), courseId_(std::move(courseId)), section_(std::move(section)),
      open_(open), editMode_(editMode), callbacks_(std::move(callbacks)), turn_(new QVariantAnimation(this))
{
    const QColor fill = blockFill(this, section_);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *headerContent = new QWidget;
    auto *row = new QHBoxLayout(headerContent);
    row->setContentsMargins(16, 14, 14, 14);
    row->setSpacing(0);
    if (const auto badge = CourseCardsStyle::badgeColor(section_.badgeColorKey)) {
        auto *colour = new SectionColorBadge(*badge);
        colour->setObjectName(QStringLiteral("section-badge-") + section_.id);
        row->addWidget(colour);
        row->addSpacing(12);
    }
    row->addWidget(new CourseStatusMark(markForSection(section_)));
    row->addSpacing(12);
    auto *texts = new QWidget;
    auto *textColumn = new QVBoxLayout(texts);
    textColumn->setContentsMargins(0, 0, 0, 0);
    textColumn->setSpacing(2);
    title_ = styledLabel(section_.title, CourseCardsStyle::blockTitle(this));
    title_->setWordWrap(true);
    count_ = styledLabel(lessonCountLine(section_), CourseCardsStyle::cardSubline(this));
    textColumn->addWidget(title_);
    textColumn->addWidget(count_);
    // The stretch gives the texts all spare width, which pushes the menu and the chevron to the
    // right edge.
    row->addWidget(texts, 1);
    if (editMode_) {
        editMenu_ = new OutlineSectionEditMenu(container_, courseId_, section_);
        row->addSpacing(8);
        row->addWidget(editMenu_);
    }
    row->addSpacing(8);
    auto *chevron = new Chevron;
    chevron_ = chevron;
    row->addWidget(chevron);
    // A tap is only reported to the owner. The block does not open or close itself; open_ changes
    // when the owner calls setOpen.
    header_ = new CourseCardHover(headerContent, 16, [this] {
        if (callbacks_.toggle) {
            callbacks_.toggle();
        }
    });
    header_->setHoverColor(CourseCardsStyle::sectionBlockHover(this, fill));
    column->addWidget(header_);

    body_ = new QWidget;
    auto *bodyColumn = new QVBoxLayout(body_);
    bodyColumn->setContentsMargins(0, 0, 0, 0);
    bodyColumn->setSpacing(0);
    column->addWidget(body_);

    surface_ = new BorderedSurface(content, fill, CourseCardsStyle::sectionBlockBorder(this, fill), 16);
    surface_->setObjectName(QStringLiteral("section-block-") + section_.id);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(surface_);

    turn_->setDuration(150);
    connect(turn_, &QVariantAnimation::valueChanged, this, [this, chevron](const QVariant &value) {
        // Kept up to date on every step, so that setOpen can reverse a running turn from where it
        // stands.
        chevronTurn_ = value.toDouble();
        chevron->setTurn(chevronTurn_);
    });
    // The initial state is applied directly, without an animation.
    chevronTurn_ = open_ ? 1 : 0;
    chevron->setTurn(chevronTurn_);
    buildBody();
}

// Empties the body and, if the block is open, fills it again from section_ and callbacks_. The
// constructor must have created body_ and its layout before the first call.
void ModuleSectionBlock::buildBody()
{
    QLayout *layout = body_->layout();
    while (QLayoutItem *item = layout->takeAt(0)) {
        // takeAt hands over the layout item, and deleting the item does not delete its widget, so
        // both are deleted.
        delete item->widget();
        delete item;
    }
    // These pointed at widgets just deleted. While the block is closed they stay null, and users
    // of the accessors must expect that.
    rows_ = nullptr;
    empty_ = nullptr;
    addLesson_ = nullptr;
    body_->setVisible(open_);
    if (!open_) {
        return;
    }
    const QColor fill = blockFill(this, section_);
    layout->addWidget(new Divider(CourseCardsStyle::sectionBlockBorder(this, fill)));
    if (section_.lessons.isEmpty()) {
        empty_ = styledLabel(QStringLiteral("No lessons in this section yet."), CourseCardsStyle::empty(this));
        empty_->setContentsMargins(16, 14, 16, 14);
        layout->addWidget(empty_);
    } else {
        rows_ = new LessonRows(container_, courseId_, section_, editMode_);
        // Connecting and enabling go together: without a callback the action stays switched off,
        // and no empty function is connected, which would throw when called.
        if (callbacks_.openLesson) {
            connect(rows_, &LessonRows::openRequested, this, callbacks_.openLesson);
            rows_->setOpenEnabled(true);
        }
        if (callbacks_.toggleCompletion) {
            connect(rows_, &LessonRows::toggleRequested, this, callbacks_.toggleCompletion);
            rows_->setToggleEnabled(true);
        }
        rows_->setToggleOffered(callbacks_.toggleOffered);
        // New rows know of no pending change, so the stored id is handed over again. A spinner
        // thus survives closing and reopening the block.
        rows_->setMarkingLessonId(marking_);
        layout->addWidget(rows_);
    }
    if (editMode_) {
        addLesson_ = new AdminAddLessonButton(container_, courseId_, section_.id);
        addLesson_->setContentsMargins(8, 6, 8, 8);
        layout->addWidget(addLesson_);
    }
}

void ModuleSectionBlock::setOpen(bool open)
{
    // Returning early avoids a needless rebuild, which would discard the rows along with their
    // keyboard position and hover.
    if (open == open_) {
        return;
    }
    open_ = open;
    turn_->stop();
    if (shouldReduceMotion()) {
        chevronTurn_ = open ? 1 : 0;
        // The member is a plain QWidget pointer because Chevron is local to this source file. The
        // cast holds as the constructor stores nothing else in it.
        static_cast<Chevron *>(chevron_)->setTurn(chevronTurn_);
    } else {
        // Starting from the current turn avoids a jump: a block closed again at 0.4 turns from 0.4
        // back to 0.
        turn_->setStartValue(chevronTurn_);
        turn_->setEndValue(open ? 1.0 : 0.0);
        turn_->start();
    }
    // The body appears or disappears at once; only the chevron is animated.
    buildBody();
}

void ModuleSectionBlock::setMarkingLessonId(const std::optional<QString> &lessonId)
{
    // Stored even while the block is closed and has no rows, so that buildBody can apply it later.
    marking_ = lessonId;
    if (rows_) {
        rows_->setMarkingLessonId(lessonId);
    }
}

} // namespace vardek::course_content
