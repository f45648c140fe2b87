#pragma once

// ModuleSectionBlock: one section of the module page. A bordered surface ("section-block-" +
// section id, radius 16) in the section's wash (or the section paper), its border and hover
// derived from that fill. The header, a hover area whose tap toggles the block: the colour badge
// ("section-badge-" + id) when the section has a badge colour, the section's completion mark,
// the title over "2 of 5 lessons" (or "No lessons"), in edit mode the section's menu, and the
// chevron, turned half a turn while open (150 ms).
//
// Open, below a divider: the lessons as painted rows (LessonRows), or "No lessons in this
// section yet."; in edit mode then "Add lesson".
//
// LessonRows: one row per lesson, at least 52 high, in the brand's soft tint while in progress:
// the lesson-type tile ("lesson-type-" + lesson id; highlighted while in progress, tinted with
// the section's badge colour), the title, then a spinner while the lesson's completion change is
// in flight, else the lesson's mark, which, when the row offers the completion toggle, is
// tappable ("mark-complete-" + lesson id, tooltip "Mark as complete" / "Mark as incomplete");
// in edit mode last the lesson's menu, once the section's lesson links have loaded and hold the
// lesson (else an empty 32 × 32 place). A divider under every row but the last (in edit mode
// under the last too). A tap on the row's main area opens the lesson.
//
// From the keyboard the rows are one stop in the Tab chain (DrawnListKeys) while a lesson can be
// opened: Up and Down (Home, End) move the current row, Space, Enter and Return open its lesson,
// Ctrl+Space, Ctrl+Enter or Ctrl+Return marks it complete or incomplete where the row offers the
// toggle (not while its change is in flight), and the Menu key or Shift+F10 opens the lesson's
// menu where the row shows one. The current row carries the accent ring while the focus came from
// the keyboard, is scrolled into view, and names the rows for assistive technology (the lesson's
// title; the toggle's label as the description).

#include "core/state/container.h"
#include "features/administration/courses/domain/course_structure.h"
#include "features/course_content/domain/course_outline.h"

#include <QElapsedTimer>
#include <QHash>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QTimer;
class QVariantAnimation;

namespace vardek {
class AppPopupMenuButton;
class DrawnListKeys;
}

namespace vardek::course_content {

class BorderedSurface;
class CourseCardHover;
class OutlineSectionEditMenu;
class AdminAddLessonButton;
class AdminLessonOverflow;

class LessonRows : public QWidget {
    Q_OBJECT
public:
    using LessonAction = std::function<void(const OutlineLesson &lesson)>;

    LessonRows(state::Container &container, QString courseId, OutlineSection section, bool editMode,
               QWidget *parent = nullptr);

    // Whether a lesson's row offers the completion toggle.
    void setToggleOffered(std::function<bool(const OutlineLesson &)> offered);
    // Whether a row's lesson can be opened (openRequested), by pointer and keyboard; off by default.
    void setOpenEnabled(bool enabled);
    bool isOpenEnabled() const { return openEnabled_; }
    // Whether rows offer the completion toggle at all (toggleRequested); off by default.
    void setToggleEnabled(bool enabled);
    bool isToggleEnabled() const { return toggleEnabled_; }

    void setMarkingLessonId(const std::optional<QString> &lessonId);

    int rowCount() const { return int(section_.lessons.size()); }
    QStringList keys() const;
    QRect rectOf(const QString &key) const;
    bool hasItem(const QString &key) const { return rectOf(key).isValid(); }
    bool offersToggle(const QString &lessonId) const;
    bool isBusy(const QString &lessonId) const { return marking_ == lessonId; }
    // "Mark as complete" / "Mark as incomplete" for a row with a toggle, else empty.
    QString markTooltip(const QString &lessonId) const;
    // Whether a row shows its lesson menu (edit mode, links loaded, lesson found).
    bool showsLessonMenu(const QString &lessonId) const;
    // Opens the lesson's menu as a click on its glyph does.
    void openLessonMenu(const QString &lessonId);
    AdminLessonOverflow *lessonMenu() const { return menu_; }
    // The keyboard's current row (−1 without lessons).
    int currentRow() const;
    DrawnListKeys *keyboard() const { return keys_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }

signals:
    // A row's main area was tapped, or Space, Enter or Return pressed on it (while opening is on).
    void openRequested(const vardek::course_content::OutlineLesson &lesson);
    // A row's mark was tapped, or Ctrl+Space/Enter/Return pressed on it, where it offers the toggle.
    void toggleRequested(const vardek::course_content::OutlineLesson &lesson);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    bool event(QEvent *event) override;

private:
    enum class Part { none, main, mark, menu };
    struct Hit {
        int row = -1;
        Part part = Part::none;
    };
    int rowHeight() const;
    QRect rowRect(int row) const;
    QRect markRect(int row) const;
    QRect menuRect(int row) const;
    QRect mainRect(int row) const;
    Hit hitAt(QPoint point) const;
    int linkIndexOf(const QString &lessonId) const;
    void toggleRow(int row);
    void describeCurrent();

    state::Container &container_;
    QString courseId_;
    OutlineSection section_;
    bool editMode_;
    std::optional<QColor> accent_;
    std::function<bool(const OutlineLesson &)> toggleOffered_;
    bool openEnabled_ = false;
    bool toggleEnabled_ = false;
    std::optional<QString> marking_;
    std::optional<QList<admin_courses::SectionLesson>> links_;
    int hoveredRow_ = -1;
    Hit pressed_;
    AdminLessonOverflow *menu_ = nullptr;
    DrawnListKeys *keys_ = nullptr;
    QTimer *spinner_;
    QElapsedTimer spinClock_;
};

class ModuleSectionBlock : public QWidget {
    Q_OBJECT
public:
    struct Callbacks {
        std::function<void()> toggle;
        LessonRows::LessonAction openLesson;
        // Empty for viewers who get no toggle at all.
        LessonRows::LessonAction toggleCompletion;
        std::function<bool(const OutlineLesson &)> toggleOffered;
    };

    ModuleSectionBlock(state::Container &container, QString courseId, OutlineSection section, bool open, bool editMode,
                       Callbacks callbacks, QWidget *parent = nullptr);

    const OutlineSection &section() const { return section_; }
    bool isOpen() const { return open_; }
    void setOpen(bool open);
    void setMarkingLessonId(const std::optional<QString> &lessonId);

    BorderedSurface *surface() const { return surface_; }
    CourseCardHover *header() const { return header_; }
    QLabel *titleLabel() const { return title_; }
    QLabel *countLabel() const { return count_; }
    // Present while open and the section has lessons.
    LessonRows *rows() const { return rows_; }
    // Present while open and the section has none.
    QLabel *emptyLabel() const { return empty_; }
    OutlineSectionEditMenu *editMenu() const { return editMenu_; }
    AdminAddLessonButton *addLessonButton() const { return addLesson_; }
    double chevronTurn() const { return chevronTurn_; }

private:
    void buildBody();

    state::Container &container_;
    QString courseId_;
    OutlineSection section_;
    bool open_;
    bool editMode_;
    Callbacks callbacks_;
    std::optional<QString> marking_;

    BorderedSurface *surface_;
    CourseCardHover *header_;
    QLabel *title_;
    QLabel *count_;
    QWidget *chevron_;
    OutlineSectionEditMenu *editMenu_ = nullptr;
    QWidget *body_ = nullptr;
    LessonRows *rows_ = nullptr;
    QLabel *empty_ = nullptr;
    AdminAddLessonButton *addLesson_ = nullptr;
    double chevronTurn_ = 0;
    QVariantAnimation *turn_;
};

} // namespace vardek::course_content
