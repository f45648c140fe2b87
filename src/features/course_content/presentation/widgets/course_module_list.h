#pragma once

// CourseModuleList: the module cards of the course outline page, or, while the lesson search has
// text, the lessons that match. One painted view (no widget per card or row): it lays its items
// out for its width and paints only what is exposed.
//
// Cards (one per display module, 16 px apart, the full width): a header band in the module's
// wash with the number badge, the title, the subline ("2 sections · 5 lessons · 40%"), the
// "Continue" chip on the card that holds the lesson to continue (which also gets a blue border
// and a shadow), in edit mode the card menu ("Edit card", "Open card") on cards that allow it,
// and the module's progress bar; below the band the first six sections as rows (colour badge,
// completion mark, title, "2/5" or "Empty") and "+ N more sections", or "No sections yet.".
// Moving the pointer into a band spreads three bubbles from the entry point (760 ms) that fade
// in and out with the pointer's presence (220 ms).
//
// Search: every lesson of a matching module or section and every lesson whose title matches,
// as boxed rows (lesson tile, title, "Module · Section" with the section's badge, the lesson's
// mark), 8 px apart; "No lessons match “…”." when nothing does.
//
// Taps open the module page through the open-module callback: a card's header, its more-link and
// "Open card" with the module alone; a section row or a search hit with the module and the
// section. The list never navigates and never loads data.
//
// From the keyboard the list is one stop in the Tab chain (DrawnListKeys) while it can open
// something: its tappable items (a card's header, its section rows and more-link; the search
// hits) are visited in order with the arrow keys, Home and End; Space, Enter and Return open the
// current one as a tap does, and the Menu key or Shift+F10 opens the card menu of the current
// item's module where the card has one. The current item carries the accent ring while the focus
// came from the keyboard, is scrolled into view, and names the list for assistive technology.
//
// Items carry the keys of the course screens ("module-card-" + module id, "module-header-",
// "module-header-splash-", "module-more-", "module-section-" + section id, "section-badge-",
// "continue-chip", "search-hit-" + lesson id, "search-badge-" + section id; the card menu is
// "module-menu-" + module id); keys() and rectOf() give them to tests and automation.

#include "features/course_content/domain/course_outline.h"
#include "features/course_content/domain/outline_page_rules.h"

#include <QElapsedTimer>
#include <QHash>
#include <QPointF>
#include <QRect>
#include <QWidget>

#include <functional>
#include <optional>

class QTimer;

namespace vardek {
class AppPopupMenuButton;
class DrawnListKeys;
}

namespace vardek::course_content {

// The thin progress bar of the module page's header: 4 px high, fully rounded, the value (0 to 1,
// clamped) in the brand colour over the alt track.
class CourseCardsProgressBar : public QWidget {
    Q_OBJECT
public:
    explicit CourseCardsProgressBar(double value, QWidget *parent = nullptr);
    double value() const { return value_; }
    QSize sizeHint() const override { return {200, 4}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double value_;
};

class CourseModuleList : public QWidget {
    Q_OBJECT
public:
    explicit CourseModuleList(QWidget *parent = nullptr);
    ~CourseModuleList() override;

    // The course, its outline and the search text (trimmed here again).
    void setOutline(const QString &courseId, const CourseOutline &outline);
    void setSearchText(const QString &text);
    void setEditMode(bool editMode);
    // Whether a module, section or search hit can be opened (openModuleRequested), by pointer and
    // keyboard; off by default.
    void setOpenEnabled(bool enabled);
    bool isOpenEnabled() const { return openEnabled_; }


    const QString &searchText() const { return search_; }
    bool isEditMode() const { return editMode_; }
    bool showsSearch() const { return !search_.isEmpty(); }
    // The display modules shown as cards (empty while searching).
    const QList<OutlineModule> &modules() const { return modules_; }
    const QList<OutlineSearchHit> &hits() const { return hits_; }
    // The no-match sentence while a search finds nothing, else empty.
    QString noMatchText() const;

    // The keys of the items laid out now, in paint order, and where they are.
    QStringList keys() const;
    QRect rectOf(const QString &key) const;
    bool hasItem(const QString &key) const { return rectOf(key).isValid(); }
    // The card menu while its menu is shown or was last used.
    AppPopupMenuButton *cardMenu() const { return menu_; }
    // Opens the card menu of the module (as a click on its glyph does).
    void openCardMenu(const QString &moduleId);

    // The keyboard's current item: its key, or empty.
    QString currentKey() const;
    DrawnListKeys *keyboard() const { return keys_; }

    // The bubbles of a band: spread and presence, from 0 to 1.
    struct BandMotion {
        QPointF entry;
        double spread = 0;
        double presence = 0;
        double presenceTarget = 0;
        bool spreading = false;
    };
    BandMotion bandMotion(const QString &moduleId) const { return bands_.value(moduleId); }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {0, 0}; }

signals:
    // A module was chosen (its header, "more", the card menu's "Open card"), or a section of it (a
    // section row, a search hit), while opening is enabled.
    void openModuleRequested(const vardek::course_content::OutlineModule &module,
                             const std::optional<QString> &sectionId);
    // "Edit card" of the card menu (edit mode only), for the module at its index.
    void editCardRequested(const vardek::course_content::OutlineModule &module, int index);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    bool event(QEvent *event) override;

private:
    struct Item {
        enum class Kind { card, band, header, badge, chip, menu, progress, sectionRow, sectionBadge, more, empty, hit,
                          hitBadge, noMatch };
        Kind kind;
        QString key;
        QRect rect;
        int module = -1;  // index in modules_
        int section = -1; // index in the module's sections
        int hit = -1;     // index in hits_
    };
    struct Layout {
        QList<Item> items;
        int height = 0;
    };

    void rebuild();
    Layout layOut(int width) const;
    void layOutCards(Layout &layout, int width) const;
    void layOutHits(Layout &layout, int width) const;
    const Item *itemAt(QPoint point, bool tappableOnly) const;
    void activate(const Item &item);
    void setHovered(const QString &key);
    void updateBands(QPoint point);
    void tick();
    void ensureTicking();

    void paintCard(QPainter &painter, int module) const;
    void paintHit(QPainter &painter, int hit) const;
    void paintHover(QPainter &painter, const Item &item) const;
    QRect firstRect(Item::Kind kind, int module, int section = -1) const;
    // The items the keyboard visits (indices into layout_.items), in order.
    void collectKeyItems();
    QString keyItemName(int index) const;

    QString courseId_;
    CourseOutline outline_;
    QString search_;
    bool editMode_ = false;
    QList<OutlineModule> modules_;
    std::optional<QString> continueModuleId_;
    QList<OutlineSearchHit> hits_;
    Layout layout_;
    QList<int> keyItems_;
    DrawnListKeys *keys_ = nullptr;
    mutable std::optional<std::pair<int, int>> measured_; // width, height

    bool openEnabled_ = false;
    AppPopupMenuButton *menu_ = nullptr;
    // The module (and its index) whose card menu is shown or was last used.
    OutlineModule menuModule_;
    int menuIndex_ = -1;

    QString hovered_;
    QString pressed_;
    QHash<QString, double> hoverAmount_;
    QHash<QString, BandMotion> bands_;
    QString bandUnderPointer_;
    QTimer *ticker_;
    QElapsedTimer clock_;
    qint64 lastTick_ = 0;
};

} // namespace vardek::course_content
