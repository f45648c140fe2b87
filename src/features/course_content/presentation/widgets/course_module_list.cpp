/*
 * Shows a course's modules as cards, or the lessons that match a search, drawn in one widget
 * instead of a child widget per card. A change of outline, search text or edit mode goes through
 * rebuild(), which refills the data and lays it out as a flat list of keyed rectangles. Painting,
 * pointer, keyboard and menu all work from that list, so a measure changed in the layout must also
 * change where it is drawn. Hover fades and band bubbles are kept by key or module id and advance
 * on one timer. A chosen item leaves as a signal that carries a copy of its module.
 */
#include "features/course_content/presentation/widgets/course_module_list.h"

#include "core/theme/app_colors.h"
#include "core/widgets/base/motion.h"
#include "core/widgets/lists/drawn_list_keys.h"
#include "core/widgets/menus/menu_button.h"
#include "core/widgets/menus/menu_popup.h"
#include "features/course_content/domain/course_card_rules.h"
#include "features/course_content/presentation/widgets/course_card_marks.h"
#include "features/course_content/presentation/widgets/course_cards_style.h"
#include "features/course_content/presentation/widgets/lesson_type_icon.h"

#include <QEasingCurve>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QTimer>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace vardek::course_content {

namespace {

constexpr int cardGap = 16;
constexpr int cardRadius = 16;
// Also the side inset of the sections below the band and the space above the header row.
constexpr int bandInset = 18;
constexpr int badgeSide = 36;
constexpr int rowPaddingH = 6;
constexpr int rowPaddingV = 9;
constexpr int hitGap = 8;
constexpr int menuSide = 28;
// This and the next two are the times in milliseconds for a full run from 0 to 1; tick() divides
// the elapsed time by them.
constexpr double hoverFadeMs = 200;
constexpr double spreadMs = 760;
constexpr double presenceMs = 220;
constexpr QColor continueBorder = argbColor(0xFFC5D6EA);
constexpr QColor continueShadow = argbColor(0x14171717);

// Rounded up so that a fractional height such as 18.2 gets 19 whole pixels. Layout and painting
// both measure through here, which keeps their text positions equal. A style without a line height
// falls back to the font's own.
int lineHeight(const AppTextStyle &style)
{
    return int(std::ceil(style.lineHeight ? style.lineHeightPx() : QFontMetricsF(style.font).height()));
}

// Returns a fraction, which callers round up before building an integer rectangle; a rectangle
// even slightly too narrow would make drawText() cut the text it was measured for.
double textWidth(const AppTextStyle &style, const QString &text)
{
    return QFontMetricsF(style.font).horizontalAdvance(text);
}

// Cuts the text to the rectangle's width on one line. A given colour replaces the style's own.
void drawText(QPainter &painter, const QRectF &rect, const AppTextStyle &style, const QString &text,
              Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter, std::optional<QColor> color = std::nullopt)
{
    painter.setFont(style.font);
    painter.setPen(color.value_or(style.color));
    const QString shown = QFontMetricsF(style.font).elidedText(text, Qt::ElideRight, rect.width());
    painter.drawText(rect, int(align) | Qt::TextSingleLine, shown);
}

// Starts fast and slows towards the end. The last point must be (1, 1), where Qt expects an easing
// spline to finish.
QEasingCurve ringCurve()
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.215, 0.61), QPointF(0.355, 1.0), QPointF(1.0, 1.0));
    return curve;
}

void paintProgressBar(QPainter &painter, const QRectF &rect, double value, bool onWash, const QWidget *context)
{
    value = std::clamp(value, 0.0, 1.0);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    QColor track = onWash ? QColor(255, 255, 255, 204) : CourseCardsStyle::alt(context);
    painter.setBrush(track);
    const double r = rect.height() / 2;
    painter.drawRoundedRect(rect, r, r);
    if (value > 0) {
        painter.setBrush(CourseCardsStyle::brand(context));
        // The filled part is at least as wide as the bar is high: 1 % of a 300 px bar would be 3
        // px, but a 4 px bar draws 4 so that its ends stay round. A value of 0 draws no fill.
        painter.drawRoundedRect(QRectF(rect.topLeft(), QSizeF(std::max(rect.height(), rect.width() * value), rect.height())), r, r);
    }
    painter.restore();
}

// A section without lessons reads "Empty" instead of "0/0".
QString countText(const OutlineSection &section)
{
    if (section.lessons.isEmpty()) {
        return QStringLiteral("Empty");
    }
    return QStringLiteral("%1/%2").arg(section.completedLessonCount()).arg(section.lessons.size());
}

QColor countColor(CourseMarkState mark, const QWidget *context)
{
    switch (mark) {
    case CourseMarkState::done:
        return argbColor(0xFF6A9A7C);
    case CourseMarkState::partial:
        return CourseCardsStyle::ink(context);
    case CourseMarkState::none:
        break;
    }
    return CourseCardsStyle::faint(context);
}

} // namespace

// ---------------------------------------------------------------------------------------------

CourseCardsProgressBar::CourseCardsProgressBar(double value, QWidget *parent)
    : QWidget(parent), value_(std::clamp(value, 0.0, 1.0))
{
    setFixedHeight(4);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// The track takes the theme's alt tone here, since this bar does not lie on a module wash.
void CourseCardsProgressBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintProgressBar(painter, QRectF(rect()), value_, false, this);
}

// ---------------------------------------------------------------------------------------------

CourseModuleList::CourseModuleList(QWidget *parent) : QWidget(parent), ticker_(new QTimer(this))
{
    // Delivers mouse moves without a pressed button, which the hover and band effects depend on.
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    ticker_->setInterval(16);
    connect(ticker_, &QTimer::timeout, this, &CourseModuleList::tick);
    clock_.start();
    // The key helper counts in positions of keyItems_, and those hold positions in layout_.items,
    // so a lookup takes two steps. Out-of-range positions answer with an empty rectangle or name.
    keys_ = DrawnListKeys::install(
        this,
        [this](int index) {
            return index >= 0 && index < keyItems_.size() ? layout_.items.at(keyItems_.at(index)).rect : QRect();
        },
        [this](int index) { return keyItemName(index); });
    keys_->setRingRadius(8);
    keys_->setActive(false);
    connect(keys_, &DrawnListKeys::activated, this, [this](int index) {
        if (index >= 0 && index < keyItems_.size()) {
            // A copy, because a receiver of the signal may call setOutline() and replace the list
            // this item lives in.
            const Item chosen = layout_.items.at(keyItems_.at(index));
            activate(chosen);
        }
    });
    connect(keys_, &DrawnListKeys::menuRequested, this, [this](int index) {
        if (index < 0 || index >= keyItems_.size()) {
            return;
        }
        const int module = layout_.items.at(keyItems_.at(index)).module;
        // Search hits carry module -1 and stop here. For cards the menu opens only if the layout
        // holds its button, which needs edit mode and a module that allows a menu.
        if (module >= 0 && module < modules_.size() && hasItem(QStringLiteral("module-menu-") + modules_.at(module).id)) {
            openCardMenu(modules_.at(module).id);
        }
    });
}

// Switches the keyboard and the opening of modules together. The card menu still opens while this
// is off, and its edit entry still works.
void CourseModuleList::setOpenEnabled(bool enabled)
{
    openEnabled_ = enabled;
    keys_->setActive(enabled);
}

// Must run after every new layout, since it stores positions in layout_.items. The stops follow
// the layout's order: a card's header, its section rows, then its link to further sections. Menu
// buttons are no stops; they are reached through menuRequested.
void CourseModuleList::collectKeyItems()
{
    keyItems_.clear();
    for (int i = 0; i < layout_.items.size(); ++i) {
        switch (layout_.items.at(i).kind) {
        case Item::Kind::header:
        case Item::Kind::sectionRow:
        case Item::Kind::more:
        case Item::Kind::hit:
            keyItems_.append(i);
            break;
        default:
            break;
        }
    }
}

QString CourseModuleList::keyItemName(int index) const
{
    if (index < 0 || index >= keyItems_.size()) {
        return {};
    }
    const Item &item = layout_.items.at(keyItems_.at(index));
    switch (item.kind) {
    case Item::Kind::header:
        return modules_.at(item.module).title;
    case Item::Kind::sectionRow:
        return modules_.at(item.module).sections.at(item.section).title;
    case Item::Kind::more:
        // The subtraction is positive, since the layout adds this item only to modules with more
        // sections than the limit.
        return moreSectionsLabel(int(modules_.at(item.module).sections.size()) - moduleCardSectionLimit);
    case Item::Kind::hit:
        return hits_.at(item.hit).lesson.title;
    default:
        break;
    }
    return {};
}

QString CourseModuleList::currentKey() const
{
    const int current = keys_->current();
    return current >= 0 && current < keyItems_.size() ? layout_.items.at(keyItems_.at(current)).key : QString();
}

CourseModuleList::~CourseModuleList() = default;

void CourseModuleList::setOutline(const QString &courseId, const CourseOutline &outline)
{
    courseId_ = courseId;
    outline_ = outline;
    rebuild();
}

// Compared after trimming, so typing a space behind "loop" neither rebuilds the list nor moves the
// keyboard position.
void CourseModuleList::setSearchText(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed != search_) {
        search_ = trimmed;
        rebuild();
        // Other items now: the keyboard starts again at the first.
        keys_->reset(int(keyItems_.size()));
    }
}

// The menu buttons take room from the headers, so a change needs a new layout and not just a
// repaint.
void CourseModuleList::setEditMode(bool editMode)
{
    if (editMode != editMode_) {
        editMode_ = editMode;
        rebuild();
    }
}

QString CourseModuleList::noMatchText() const
{
    return showsSearch() && hits_.isEmpty() ? noLessonMatchText(search_) : QString();
}

// The order matters: the data is refilled first, the layout reads it, the key items index the
// layout, and the key helper gets their count. One of modules_ and hits_ is emptied, so items of
// the other mode cannot be looked up.
void CourseModuleList::rebuild()
{
    if (showsSearch()) {
        modules_.clear();
        continueModuleId_.reset();
        hits_ = outlineSearchHits(outline_, search_);
    } else {
        hits_.clear();
        modules_ = outline_.displayModules();
        continueModuleId_ = continueModuleId(outline_);
    }
    // The cached height belongs to the old data and would otherwise be returned again for the same
    // width.
    measured_.reset();
    layout_ = layOut(width());
    collectKeyItems();
    keys_->setCount(int(keyItems_.size()));
    // The hovered key may no longer exist; the next mouse move finds the item under the pointer
    // again.
    hovered_.clear();
    // The menu's anchor still lies where its button was. It is hidden unless its menu is open, and
    // openCardMenu() places it anew.
    if (menu_ && !menu_->isMenuOpen()) {
        menu_->hide();
    }
    updateGeometry();
    update();
}

// Keeps the result for the last width asked, because measuring runs the whole layout. layout_
// stays untouched, so asking about another width does not disturb what is painted.
int CourseModuleList::heightForWidth(int width) const
{
    if (!measured_ || measured_->first != width) {
        measured_ = std::make_pair(width, layOut(width).height);
    }
    return measured_->second;
}

QSize CourseModuleList::sizeHint() const
{
    // Before the widget has a width, the height is measured for 600 px.
    return {600, heightForWidth(width() > 0 ? width() : 600)};
}

void CourseModuleList::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Follows the same order as rebuild(). A width of zero gives an empty layout, so the number of
    // key stops can change here too.
    layout_ = layOut(width());
    collectKeyItems();
    keys_->setCount(int(keyItems_.size()));
}

CourseModuleList::Layout CourseModuleList::layOut(int width) const
{
    Layout layout;
    if (width <= 0) {
        return layout;
    }
    if (showsSearch()) {
        layOutHits(layout, width);
    } else {
        layOutCards(layout, width);
    }
    return layout;
}

// Stacks the cards from top to bottom. A card's own rectangle is known only once its contents are
// placed, so these are collected in cardItems and appended after the card and its band.
void CourseModuleList::layOutCards(Layout &layout, int width) const
{
    const int titleH = lineHeight(CourseCardsStyle::cardTitle(this));
    const int sublineH = lineHeight(CourseCardsStyle::cardSubline(this));
    const int rowTextH = std::max(16, lineHeight(CourseCardsStyle::sectionName(this)));
    const int rowH = rowTextH + 2 * rowPaddingV;
    // The taller of badge and text wins: a 20 px title and a 16 px subline give 20 + 3 + 16 = 39,
    // more than the badge's 36.
    const int headerH = std::max(badgeSide, titleH + 3 + sublineH);
    const AppTextStyle chipStyle = CourseCardsStyle::chip(this);
    int y = 0;
    for (int m = 0; m < modules_.size(); ++m) {
        const OutlineModule &module = modules_.at(m);
        if (m > 0) {
            y += cardGap;
        }
        const int top = y;
        using K = Item::Kind;
        QList<Item> cardItems;
        // Header row: [tap area: badge, title, subline] [chip] [menu].
        const int rowTop = top + bandInset;
        // The edge moves left as menu and chip take their room, and the header gets the rest. At a
        // width of 400 it starts at 382; the menu moves it to 354, a 66 px chip to 280, and the
        // header then runs from 18 to 272.
        int right = width - bandInset;
        if (editMode_ && moduleCardAllowsMenu(module)) {
            const QRect menu(right - menuSide, rowTop + (headerH - menuSide) / 2, menuSide, menuSide);
            cardItems.append({K::menu, QStringLiteral("module-menu-") + module.id, menu, m});
            right = menu.left();
        }
        if (continueModuleId_ && *continueModuleId_ == module.id) {
            // The text width plus 8 px of padding on both sides.
            const int chipW = int(std::ceil(textWidth(chipStyle, QStringLiteral("Continue")))) + 16;
            const int chipH = lineHeight(chipStyle) + 8;
            const QRect chip(right - chipW, rowTop + (headerH - chipH) / 2, chipW, chipH);
            cardItems.append({K::chip, QStringLiteral("continue-chip"), chip, m});
            right = chip.left() - 8;
        }
        const QRect header(bandInset, rowTop, std::max(0, right - 8 - bandInset), headerH);
        cardItems.append({K::header, QStringLiteral("module-open-") + module.id, header, m});
        cardItems.append({K::badge, QStringLiteral("module-badge-") + module.id,
                          QRect(bandInset, rowTop + (headerH - badgeSide) / 2, badgeSide, badgeSide), m});
        // With a 39 px header row in a card at 0, the row starts at 18, the bar at 71, the band
        // ends at 83 and the sections begin at 91.
        const int progressTop = rowTop + headerH + 14;
        cardItems.append({K::progress, QStringLiteral("module-progress-") + module.id,
                          QRect(bandInset, progressTop, width - 2 * bandInset, 4), m});
        const int bandBottom = progressTop + 4 + 8;
        const QRect band(0, top, width, bandBottom - top);

        // Sections below the band.
        int sy = bandBottom + 8;
        const int shown = int(std::min<qsizetype>(module.sections.size(), moduleCardSectionLimit));
        if (module.sections.isEmpty()) {
            const int h = lineHeight(CourseCardsStyle::empty(this));
            cardItems.append({K::empty, QStringLiteral("module-empty-") + module.id,
                              QRect(bandInset, sy, width - 2 * bandInset, h), m});
            sy += h;
        }
        for (int s = 0; s < shown; ++s) {
            const OutlineSection &section = module.sections.at(s);
            const QRect row(bandInset, sy, width - 2 * bandInset, rowH);
            cardItems.append({K::sectionRow, QStringLiteral("module-section-") + section.id, row, m, s});
            if (CourseCardsStyle::badgeColor(section.badgeColorKey)) {
                // The badge is not painted from this item: paintCard() works out the same spot
                // from the row, so both calculations must change together.
                cardItems.append({K::sectionBadge, QStringLiteral("section-badge-") + section.id,
                                  QRect(row.left() + rowPaddingH, row.center().y() - 5, 12, 12), m, s});
            }
            sy += rowH;
        }
        const int hidden = int(module.sections.size()) - shown;
        if (hidden > 0) {
            const AppTextStyle more = CourseCardsStyle::more(this);
            // The link is only as wide as its text and padding, so a click beside it does not open
            // the module.
            const int w = int(std::ceil(textWidth(more, moreSectionsLabel(hidden)))) + 2 * rowPaddingH;
            const QRect link(bandInset, sy, w, lineHeight(more) + 2 * 6);
            cardItems.append({K::more, QStringLiteral("module-more-") + module.id, link, m});
            sy += link.height();
        }
        const int bottom = sy + 10;
        // The card and the band go in before their contents because itemAt() lets the last match
        // win; in another order they would cover the rows and buttons.
        layout.items.append({K::card, QStringLiteral("module-card-") + module.id, QRect(0, top, width, bottom - top), m});
        layout.items.append({K::band, QStringLiteral("module-header-") + module.id, band, m});
        layout.items.append(cardItems);
        // The gap is added before the next card, so none is left below the last one.
        y = bottom;
    }
    layout.height = y;
}

// Lays out one box per hit with equal heights. A 20 px title and a 16 px second line give 38 px of
// content and a 62 px box, which puts the second hit at 62 + 8 = 70.
void CourseModuleList::layOutHits(Layout &layout, int width) const
{
    using K = Item::Kind;
    if (hits_.isEmpty()) {
        const int h = lineHeight(CourseCardsStyle::meta(this));
        layout.items.append({K::noMatch, QStringLiteral("search-no-match"), QRect(0, 32, width, h)});
        layout.height = 32 + h + 32;
        return;
    }
    const int titleH = lineHeight(CourseCardsStyle::hitTitle(this));
    const int whereH = lineHeight(CourseCardsStyle::hitWhere(this));
    const int contentH = std::max(28, titleH + 2 + whereH);
    const int boxH = contentH + 24;
    int y = 0;
    for (int h = 0; h < hits_.size(); ++h) {
        if (h > 0) {
            y += hitGap;
        }
        const OutlineSearchHit &hit = hits_.at(h);
        layout.items.append({K::hit, QStringLiteral("search-hit-") + hit.lesson.id, QRect(0, y, width, boxH), -1, -1, h});
        if (CourseCardsStyle::badgeColor(hit.section.badgeColorKey)) {
            const int whereTop = y + 12 + (contentH - (titleH + 2 + whereH)) / 2 + titleH + 2;
            // The left edge is the box padding, the 28 px type tile and a 12 px gap, as in
            // paintHit(). Hits from one section share this key, and rectOf() then answers with the
            // first.
            layout.items.append({K::hitBadge, QStringLiteral("search-badge-") + hit.section.id,
                                 QRect(14 + 28 + 12, whereTop + (whereH - 12) / 2, 12, 12), -1, -1, h});
        }
        y += boxH;
    }
    layout.height = y;
}

QStringList CourseModuleList::keys() const
{
    QStringList keys;
    for (const Item &item : layout_.items) {
        keys.append(item.key);
        if (item.kind == Item::Kind::band) {
            // The bubble area has a key but no item of its own; rectOf() translates the key to
            // that of the band.
            keys.append(QStringLiteral("module-header-splash-") + modules_.at(item.module).id);
        }
    }
    return keys;
}

QRect CourseModuleList::rectOf(const QString &key) const
{
    const QString splash = QStringLiteral("module-header-splash-");
    const QString lookup = key.startsWith(splash) ? QStringLiteral("module-header-") + key.mid(splash.size()) : key;
    for (const Item &item : layout_.items) {
        if (item.key == lookup) {
            return item.rect;
        }
    }
    // An unknown key gives an invalid rectangle, which openCardMenu() takes as a sign that the
    // module has no menu button.
    return {};
}

// A negative section matches the first item of that kind in the module, whichever section it
// belongs to.
QRect CourseModuleList::firstRect(Item::Kind kind, int module, int section) const
{
    for (const Item &item : layout_.items) {
        if (item.kind == kind && item.module == module && (section < 0 || item.section == section)) {
            return item.rect;
        }
    }
    return {};
}

// ---------------------------------------------------------------------------------------------
// Painting

void CourseModuleList::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QRect exposed = event->rect();
    if (showsSearch()) {
        for (const Item &item : layout_.items) {
            if (item.kind == Item::Kind::noMatch) {
                drawText(painter, item.rect, CourseCardsStyle::meta(this), noMatchText());
            } else if (item.kind == Item::Kind::hit && item.rect.intersects(exposed)) {
                paintHit(painter, item.hit);
            }
        }
    } else {
        for (const Item &item : layout_.items) {
            // The test area is larger than the card because the shadow of the card to continue
            // with falls outside it. It reaches furthest below, so a repaint of just the strip
            // under a card must still paint that card.
            if (item.kind == Item::Kind::card && item.rect.adjusted(-16, -16, 16, 32).intersects(exposed)) {
                paintCard(painter, item.module);
            }
        }
    }
    // Drawn last, so that no card or hit covers the ring.
    keys_->paintRing(painter);
}

void CourseModuleList::paintHover(QPainter &painter, const Item &item) const
{
    // Items without an entry count as 0 and draw nothing. In between, the amount scales the fill's
    // opacity, so 0.5 shows half of it.
    const double amount = hoverAmount_.value(item.key, 0);
    if (amount <= 0) {
        return;
    }
    QColor fill = CourseCardsStyle::hoverFill(this);
    fill.setAlphaF(fill.alphaF() * amount);
    const double radius = item.kind == Item::Kind::hit ? 12 : 8;
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(item.rect), radius, radius);
}

// Works from back to front: surface, band, bubbles, header, remaining items, border. The header
// and badge are drawn ahead of the loop, which skips their kinds.
void CourseModuleList::paintCard(QPainter &painter, int m) const
{
    const OutlineModule &module = modules_.at(m);
    const QRectF card = firstRect(Item::Kind::card, m);
    const QRectF band = firstRect(Item::Kind::band, m);
    const bool isContinue = continueModuleId_ && *continueModuleId_ == module.id;
    const QList<SurfaceShadow> shadows =
        isContinue ? QList<SurfaceShadow>{SurfaceShadow{continueShadow, QPointF(0, 8), 24}} : QList<SurfaceShadow>{};
    paintSurfaceBehind(painter, card, CourseCardsStyle::surface(this), cardRadius, shadows);

    // The band, clipped to the card's inner corners.
    const QColor washColor = CourseCardsStyle::moduleBackground(this, module.backgroundColorKey, m);
    painter.save();
    QPainterPath clip;
    // One pixel inside the card and with a radius smaller by one, so the wash follows the rounded
    // corners and leaves room for the border.
    clip.addRoundedRect(card.adjusted(1, 1, -1, -1), cardRadius - 1, cardRadius - 1);
    painter.setClipPath(clip);
    painter.fillRect(band, washColor);
    // The bubbles.
    const BandMotion motion = bands_.value(module.id);
    if (motion.presence > 0 && motion.spread > 0 && !band.isEmpty()) {
        // Narrows the card clip instead of replacing it, so the bubbles stay in the band and still
        // respect the rounded corners.
        painter.setClipRect(band, Qt::IntersectClip);
        // No corner of the band is further from a point inside it than the diagonal, so the
        // largest bubble fills the band wherever the pointer came in.
        const double diagonal = std::hypot(band.width(), band.height());
        const QColor bubble = CourseCardsStyle::moduleHeaderHover(this, washColor);
        static const QEasingCurve curve = ringCurve();
        const double delays[] = {0.0, 0.1, 0.2};
        const double factors[] = {1.0, 0.68, 0.42};
        for (int k = 0; k < 3; ++k) {
            // The later bubbles start late but finish together: at a spread of 0.4 they stand at
            // 0.4, 0.3 / 0.9 = 0.33 and 0.2 / 0.8 = 0.25, and at 1 all three reach 1.
            double local = std::clamp((motion.spread - delays[k]) / (1 - delays[k]), 0.0, 1.0);
            if (local <= 0) {
                continue;
            }
            if (local < 1) {
                local = curve.valueForProgress(local);
            }
            const double radius = factors[k] * diagonal * local;
            if (radius <= 0) {
                continue;
            }
            // A bubble loses a fifth of its strength while it grows; presence fades it in and out.
            // Fully spread and present, the centre has an opacity of 0.55 * 0.8 = 0.44.
            const double a = (1 - 0.2 * local) * motion.presence;
            // The entry point is relative to the band, so the bubble stays with its card when a
            // new layout moves it.
            const QPointF centre = band.topLeft() + motion.entry;
            QRadialGradient gradient(centre, radius);
            QColor inner = bubble;
            inner.setAlphaF(0.55 * a);
            QColor middle(255, 255, 255);
            middle.setAlphaF(0.34 * a);
            QColor outer = bubble;
            outer.setAlphaF(0);
            gradient.setColorAt(0, inner);
            gradient.setColorAt(0.68, middle);
            gradient.setColorAt(1, outer);
            painter.setPen(Qt::NoPen);
            painter.setBrush(gradient);
            painter.drawEllipse(centre, radius, radius);
        }
    }
    // Lifts the clip again before the header and the border are drawn.
    painter.restore();

    // Header content.
    const QRect header = firstRect(Item::Kind::header, m);
    const QRect badge = firstRect(Item::Kind::badge, m);
    painter.setPen(Qt::NoPen);
    painter.setBrush(CourseCardsStyle::surface(this));
    painter.drawRoundedRect(QRectF(badge), 10, 10);
    drawText(painter, badge, CourseCardsStyle::badge(this), QString::number(m + 1), Qt::AlignCenter,
             CourseCardsStyle::ink(this));
    const AppTextStyle titleStyle = CourseCardsStyle::cardTitle(this);
    const AppTextStyle sublineStyle = CourseCardsStyle::cardSubline(this);
    const int titleH = lineHeight(titleStyle);
    const int sublineH = lineHeight(sublineStyle);
    // QRect::right() is the last pixel inside, hence the + 1: a badge at 18 with a width of 36
    // ends at 53, and the text starts at 54 + 12 = 66.
    const int textLeft = badge.right() + 1 + 12;
    const int textTop = header.top() + (header.height() - (titleH + 3 + sublineH)) / 2;
    const int textW = std::max(0, header.right() + 1 - textLeft);
    drawText(painter, QRect(textLeft, textTop, textW, titleH), titleStyle, module.title);
    drawText(painter, QRect(textLeft, textTop + titleH + 3, textW, sublineH), sublineStyle, moduleCardSubline(module));

    for (const Item &item : layout_.items) {
        if (item.module != m) {
            continue;
        }
        switch (item.kind) {
        case Item::Kind::chip: {
            painter.setPen(Qt::NoPen);
            painter.setBrush(CourseCardsStyle::brandSoft(this));
            painter.drawRoundedRect(QRectF(item.rect), item.rect.height() / 2.0, item.rect.height() / 2.0);
            drawText(painter, item.rect, CourseCardsStyle::chip(this), QStringLiteral("Continue"), Qt::AlignCenter);
            break;
        }
        case Item::Kind::menu: {
            paintHover(painter, item);
            painter.setPen(Qt::NoPen);
            painter.setBrush(CourseCardsStyle::faint(this));
            const QPointF c = QRectF(item.rect).center();
            for (int dot = -1; dot <= 1; ++dot) {
                painter.drawEllipse(c + QPointF(dot * 5.5, 0), 1.8, 1.8);
            }
            break;
        }
        case Item::Kind::progress:
            paintProgressBar(painter, item.rect, module.progressPercent() / 100.0, true, this);
            break;
        case Item::Kind::empty:
            drawText(painter, item.rect, CourseCardsStyle::empty(this), QStringLiteral("No sections yet."));
            break;
        case Item::Kind::sectionRow: {
            paintHover(painter, item);
            const OutlineSection &section = module.sections.at(item.section);
            const QRect inner = item.rect.adjusted(rowPaddingH, rowPaddingV, -rowPaddingH, -rowPaddingV);
            // x moves past whatever was drawn. With the inner edge at 24, a badge puts the status
            // mark at 46 and the title at 72; without one they move up to 24 and 50.
            int x = inner.left();
            if (const auto badgeColour = CourseCardsStyle::badgeColor(section.badgeColorKey)) {
                paintSectionColorBadge(painter, QPointF(x, inner.center().y() - 5), *badgeColour);
                x += 12 + 10;
            }
            const CourseMarkState mark = markForSection(section);
            paintCourseStatusMark(painter, QPointF(x, inner.center().y() - 7), mark, this);
            x += 16 + 10;
            const AppTextStyle countStyle = CourseCardsStyle::count(countColor(mark, this));
            const QString count = countText(section);
            // The count is measured first and set against the right edge; the title gets what
            // remains less a 10 px gap and is cut there.
            const int countW = int(std::ceil(textWidth(countStyle, count)));
            drawText(painter, QRect(inner.right() + 1 - countW, inner.top(), countW, inner.height()), countStyle, count,
                     Qt::AlignRight | Qt::AlignVCenter);
            drawText(painter, QRect(x, inner.top(), std::max(0, inner.right() + 1 - countW - 10 - x), inner.height()),
                     CourseCardsStyle::sectionName(this), section.title);
            break;
        }
        case Item::Kind::more: {
            paintHover(painter, item);
            const int hidden = int(module.sections.size()) - moduleCardSectionLimit;
            drawText(painter, item.rect.adjusted(rowPaddingH, 0, 0, 0), CourseCardsStyle::more(this),
                     moreSectionsLabel(hidden));
            break;
        }
        default:
            break;
        }
    }
    // Comes after the contents, so the band cannot cover the card's outline.
    paintSurfaceBorder(painter, card, isContinue ? continueBorder : CourseCardsStyle::borderStrong(this), cardRadius);
}

// Takes the box from the layout and works out the inside again with the sums of layOutHits(). The
// hover fill goes beneath the outline and the text.
void CourseModuleList::paintHit(QPainter &painter, int h) const
{
    const OutlineSearchHit &hit = hits_.at(h);
    const Item *box = nullptr;
    for (const Item &item : layout_.items) {
        if (item.kind == Item::Kind::hit && item.hit == h) {
            box = &item;
            break;
        }
    }
    if (!box) {
        return;
    }
    paintHover(painter, *box);
    painter.save();
    painter.setPen(QPen(CourseCardsStyle::border(this), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(box->rect).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    painter.restore();
    const QRect inner = box->rect.adjusted(14, 12, -14, -12);
    paintLessonTypeTile(painter, QPointF(inner.left(), inner.center().y() - 14), hit.lesson.type, false, std::nullopt, this);
    paintCourseStatusMark(painter, QPointF(inner.right() + 1 - 16, inner.center().y() - 8), markForLesson(hit.lesson), this);
    const AppTextStyle titleStyle = CourseCardsStyle::hitTitle(this);
    const AppTextStyle whereStyle = CourseCardsStyle::hitWhere(this);
    const int titleH = lineHeight(titleStyle);
    const int whereH = lineHeight(whereStyle);
    const int left = inner.left() + 28 + 12;
    // Leaves out the 16 px status mark at the right edge and a 12 px gap before it.
    const int textW = std::max(0, inner.right() + 1 - 16 - 12 - left);
    const int top = inner.top() + (inner.height() - (titleH + 2 + whereH)) / 2;
    drawText(painter, QRect(left, top, textW, titleH), titleStyle, hit.lesson.title);
    int whereLeft = left;
    if (const auto colour = CourseCardsStyle::badgeColor(hit.section.badgeColorKey)) {
        paintSectionColorBadge(painter, QPointF(whereLeft, top + titleH + 2 + (whereH - 12) / 2.0), *colour);
        whereLeft += 12 + 6;
    }
    // The second line starts after the badge, if there is one, but ends at the same right edge as
    // the title.
    drawText(painter, QRect(whereLeft, top + titleH + 2, std::max(0, left + textW - whereLeft), whereH), whereStyle,
             hit.module.title + QStringLiteral(" · ") + hit.section.title);
}

// ---------------------------------------------------------------------------------------------
// Pointer

const CourseModuleList::Item *CourseModuleList::itemAt(QPoint point, bool tappableOnly) const
{
    // The search does not stop at the first match: a point on a section row lies in the card as
    // well, and the later, more specific item must win. The result points into layout_.items and
    // is valid only until the next layout.
    const Item *found = nullptr;
    for (const Item &item : layout_.items) {
        if (!item.rect.contains(point)) {
            continue;
        }
        switch (item.kind) {
        case Item::Kind::header:
        case Item::Kind::menu:
        case Item::Kind::sectionRow:
        case Item::Kind::more:
        case Item::Kind::hit:
            found = &item;
            break;
        default:
            // A badge lies on top of its header and comes later in the list. Skipping it for taps
            // keeps the header as the result, so a click on the number opens the module.
            if (!tappableOnly) {
                found = &item;
            }
            break;
        }
    }
    return found;
}

// The new key starts at 0, and the one left behind keeps its entry so that tick() can fade it out.
// With reduced motion the amounts jump straight to their ends and no timer starts.
void CourseModuleList::setHovered(const QString &key)
{
    if (key == hovered_) {
        return;
    }
    hovered_ = key;
    if (!key.isEmpty() && !hoverAmount_.contains(key)) {
        hoverAmount_.insert(key, 0);
    }
    if (shouldReduceMotion()) {
        for (auto it = hoverAmount_.begin(); it != hoverAmount_.end(); ++it) {
            it.value() = it.key() == hovered_ ? 1 : 0;
        }
        update();
        return;
    }
    ensureTicking();
}

void CourseModuleList::updateBands(QPoint point)
{
    QString under;
    QRect bandRect;
    for (const Item &item : layout_.items) {
        if (item.kind == Item::Kind::band && item.rect.contains(point)) {
            under = modules_.at(item.module).id;
            bandRect = item.rect;
        }
    }
    // Moves within the same band end here, so they do not restart its bubbles.
    if (under == bandUnderPointer_) {
        return;
    }
    if (!bandUnderPointer_.isEmpty()) {
        bands_[bandUnderPointer_].presenceTarget = 0;
    }
    bandUnderPointer_ = under;
    if (!under.isEmpty() && !shouldReduceMotion()) {
        BandMotion &motion = bands_[under];
        // The spread starts again from the new entry point, while presence keeps its value, so
        // coming back during the fade-out does not blink. With reduced motion no bubble begins.
        motion.entry = QPointF(point - bandRect.topLeft());
        motion.spread = 0;
        motion.spreading = true;
        motion.presenceTarget = 1;
    }
    ensureTicking();
}

void CourseModuleList::ensureTicking()
{
    // The time is taken afresh only when the timer starts; otherwise the idle time since the last
    // animation would count as one huge step.
    if (!ticker_->isActive()) {
        lastTick_ = clock_.elapsed();
        ticker_->start();
    }
}

// Steps depend on the measured time, not on the number of ticks, so a late timer does not stretch
// an animation. After 16 ms a hover amount moves by 0.08, a spread by about 0.021 and a presence
// by about 0.073.
void CourseModuleList::tick()
{
    const qint64 now = clock_.elapsed();
    const double dt = double(now - lastTick_);
    lastTick_ = now;
    bool active = false;
    for (auto it = hoverAmount_.begin(); it != hoverAmount_.end();) {
        const double target = it.key() == hovered_ ? 1 : 0;
        const double step = dt / hoverFadeMs;
        // The step is held at the target, which makes the exact comparison below reliable.
        it.value() = target > it.value() ? std::min(target, it.value() + step) : std::max(target, it.value() - step);
        if (it.value() != target) {
            active = true;
        }
        // Faded items leave the map, so it does not collect keys of rows that were once hovered.
        if (it.value() == 0 && it.key() != hovered_) {
            it = hoverAmount_.erase(it);
        } else {
            ++it;
        }
    }
    for (BandMotion &motion : bands_) {
        if (motion.spreading) {
            motion.spread = std::min(1.0, motion.spread + dt / spreadMs);
            motion.spreading = motion.spread < 1;
            active = active || motion.spreading;
        }
        if (motion.presence != motion.presenceTarget) {
            const double step = dt / presenceMs;
            motion.presence = motion.presenceTarget > motion.presence ? std::min(1.0, motion.presence + step)
                                                                      : std::max(0.0, motion.presence - step);
            active = active || motion.presence != motion.presenceTarget;
        }
    }
    // Once every value is at its target the timer stops; the update below still paints that final
    // state.
    if (!active) {
        ticker_->stop();
    }
    update();
}

void CourseModuleList::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint point = event->position().toPoint();
    const Item *item = itemAt(point, true);
    // A header gets no hover fill, since the bubbles of its band already answer the pointer.
    setHovered(item && item->kind != Item::Kind::header ? item->key : QString());
    // The bands show the click cursor over their whole area.
    const Item *under = itemAt(point, false);
    const bool onBand = under && (under->kind == Item::Kind::band || under->kind == Item::Kind::badge ||
                                  under->kind == Item::Kind::chip || under->kind == Item::Kind::progress);
    setCursor(item || onBand ? Qt::PointingHandCursor : Qt::ArrowCursor);
    if (!showsSearch()) {
        updateBands(point);
    }
    QWidget::mouseMoveEvent(event);
}

void CourseModuleList::leaveEvent(QEvent *event)
{
    setHovered(QString());
    // The point lies outside all items, so the band last under the pointer begins to fade.
    updateBands(QPoint(-1, -1));
    QWidget::leaveEvent(event);
}

void CourseModuleList::mousePressEvent(QMouseEvent *event)
{
    const Item *item = event->button() == Qt::LeftButton ? itemAt(event->position().toPoint(), true) : nullptr;
    // The key is remembered, not the item, because a rebuild between press and release would leave
    // a pointer dangling. Another mouse button clears it.
    pressed_ = item ? item->key : QString();
    QWidget::mousePressEvent(event);
}

void CourseModuleList::mouseReleaseEvent(QMouseEvent *event)
{
    const Item *item = event->button() == Qt::LeftButton ? itemAt(event->position().toPoint(), true) : nullptr;
    const QString pressed = std::exchange(pressed_, QString());
    // A click counts only when the release is on the item that was pressed; dragging off it
    // cancels.
    if (item && item->key == pressed) {
        const Item chosen = *item;
        activate(chosen);
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

bool CourseModuleList::event(QEvent *event)
{
    // Only the menu button has a tip. Elsewhere a tip still on screen is hidden, and the event
    // counts as handled in both cases.
    if (event->type() == QEvent::ToolTip) {
        const auto *help = static_cast<QHelpEvent *>(event);
        const Item *item = itemAt(help->pos(), true);
        if (item && item->kind == Item::Kind::menu) {
            QToolTip::showText(help->globalPos(), QStringLiteral("Card actions"), this);
        } else {
            QToolTip::hideText();
        }
        return true;
    }
    return QWidget::event(event);
}

// Mouse and keyboard both end here. Modules and hits are copied before the signal goes out,
// because a receiver may replace the outline and with it the stored originals.
void CourseModuleList::activate(const Item &item)
{
    switch (item.kind) {
    case Item::Kind::header:
    case Item::Kind::more:
        if (openEnabled_) {
            const OutlineModule module = modules_.at(item.module);
            emit openModuleRequested(module, std::nullopt);
        }
        break;
    case Item::Kind::sectionRow:
        if (openEnabled_) {
            const OutlineModule module = modules_.at(item.module);
            const std::optional<QString> sectionId = module.sections.at(item.section).id;
            emit openModuleRequested(module, sectionId);
        }
        break;
    case Item::Kind::hit:
        if (openEnabled_) {
            const OutlineSearchHit hit = hits_.at(item.hit);
            const std::optional<QString> sectionId = hit.section.id;
            emit openModuleRequested(hit.module, sectionId);
        }
        break;
    case Item::Kind::menu:
        openCardMenu(modules_.at(item.module).id);
        break;
    default:
        break;
    }
}

void CourseModuleList::openCardMenu(const QString &moduleId)
{
    const QRect glyph = rectOf(QStringLiteral("module-menu-") + moduleId);
    int index = -1;
    for (int i = 0; i < modules_.size(); ++i) {
        if (modules_.at(i).id == moduleId) {
            index = i;
        }
    }
    if (!glyph.isValid() || index < 0) {
        return;
    }
    if (!menu_) {
        // One menu anchor, moved to the glyph that was used; it draws nothing of its own.
        menu_ = new AppPopupMenuButton({}, {}, this);
        menu_->setChild(new QWidget);
        menu_->setTooltip(QStringLiteral("Card actions"));
        menu_->setBorderRadius(8);
        // Connected once for the reused menu. The handler reads menuModule_ and menuIndex_ when an
        // entry is chosen, so it follows whichever card opened the menu last.
        connect(menu_, &AppPopupMenuButton::selected, this, [this](const QVariant &value) {
            if (value.toString() == QLatin1String("open")) {
                if (openEnabled_) {
                    const OutlineModule module = menuModule_;
                    emit openModuleRequested(module, std::nullopt);
                }
            } else if (value.toString() == QLatin1String("edit")) {
                const OutlineModule module = menuModule_;
                emit editCardRequested(module, menuIndex_);
            }
        });
    }
    // A copy, so that a choice still refers to the card the menu was opened on if the outline
    // changes meanwhile.
    menuModule_ = modules_.at(index);
    menuIndex_ = index;
    menu_->setItemBuilder([] {
        auto *edit = new AppPopupMenuItem(QStringLiteral("edit"), QStringLiteral("Edit card"));
        auto *open = new AppPopupMenuItem(QStringLiteral("open"), QStringLiteral("Open card"));
        return QList<AppMenuEntry *>{edit, open};
    });
    // rebuild() may have hidden the anchor and the button may have moved, so it is placed, shown
    // and raised before the menu opens from it.
    menu_->setGeometry(glyph);
    menu_->show();
    menu_->raise();
    menu_->openMenu();
}

} // namespace vardek::course_content
