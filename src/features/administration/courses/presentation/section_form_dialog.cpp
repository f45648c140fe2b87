/*
 * Assembles the section form and tracks whether it differs from the values it started with. Each
 * edit of a text or colour ends in syncDirty, which compares values() with baseline_ and writes
 * the result to a flag shared with the close guard and the dialog helper. Submitting validates the
 * two texts and closes the modal route with a result, while Cancel goes through the guard. The
 * history path awaits the revision dialog, sends the restore, then puts the restored texts into
 * the fields and takes a new baseline.
 */
#include "features/administration/courses/presentation/section_form_dialog.h"

#include "core/errors/app_feedback.h"
#include "core/errors/error_presenter.h"
#include "core/theme/app_theme.h"
#include "core/widgets/base/kit_glyphs.h"
#include "core/widgets/base/kit_label.h"
#include "core/widgets/buttons/app_button.h"
#include "core/widgets/dialogs/dialog_frame.h"
#include "features/administration/courses/application/admin_course_providers.h"
#include "features/administration/courses/presentation/content_color_picker.h"
#include "features/administration/courses/presentation/revision_history_dialog.h"
#include "features/administration/courses/presentation/strategy_picker.h"
#include "features/administration/shared/presentation/admin_form_dialog.h"
#include "features/administration/shared/presentation/admin_text_field.h"
#include "features/course_content/domain/course_card_rules.h"
#include "features/course_content/presentation/widgets/course_cards_style.h"
#include "features/course_content/presentation/widgets/lesson_type_icon.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace vardek::admin_courses {

using admin_shared::AdminTextField;
using course_content::CourseCardsStyle;

namespace {

// The chosen colours on a small card with the word "Preview".
class ColorPreview : public QWidget {
public:
    // Lays out badge, tile slot and word once; the colours come later through display, which must
    // run before the card has a tile.
    explicit ColorPreview(QWidget *parent = nullptr) : QWidget(parent)
    {
        setMinimumHeight(48);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(14, 8, 14, 8);
        badge_ = new QLabel;
        badge_->setFixedSize(14, 14);
        // The tile gets a layout of its own because display replaces it each time: a new tile
        // added here still lands between the badge and the word.
        tileSlot_ = new QHBoxLayout;
        tileSlot_->setContentsMargins(0, 0, 0, 0);
        row->addWidget(badge_);
        row->addLayout(tileSlot_);
        row->addWidget(styledLabel(QStringLiteral("Preview"), AppTheme::ui(14, 600)));
        row->addStretch(1);
    }

    void display(const std::optional<QString> &backgroundKey, const std::optional<QString> &badgeKey)
    {
        // Without a key, or with one that yields no colour, the card falls back to the plain
        // section paper.
        const QColor paper = CourseCardsStyle::sectionBackground(this, backgroundKey).value_or(CourseCardsStyle::sectionPaper(this));
        // A plain QWidget paints its palette's Window colour only when auto fill is on.
        setAutoFillBackground(true);
        QPalette palette = this->palette();
        palette.setColor(QPalette::Window, paper);
        setPalette(palette);
        const std::optional<QColor> badge = CourseCardsStyle::badgeColor(badgeKey);
        badge_->setVisible(badge.has_value());
        if (badge) {
            // A radius of 7 on the fixed 14 by 14 label draws a full circle.
            badge_->setStyleSheet(QStringLiteral("background: %1; border-radius: 7px;").arg(badge->name()));
        }
        // The PDF lesson tile, tinted with the badge colour (its own tint without one).
        delete tile_;
        // The old tile was deleted just above, which also takes it out of the slot, so the slot
        // holds one tile at a time. On the first call the pointer is null and the delete does
        // nothing.
        tile_ = new course_content::LessonTypeTile(course_content::LessonType::pdf, true, badge, this);
        tile_->setObjectName(QStringLiteral("section-preview-tile"));
        tile_->setFixedSize(28, 28);
        tileSlot_->addWidget(tile_);
    }

private:
    QLabel *badge_;
    QHBoxLayout *tileSlot_;
    QWidget *tile_ = nullptr;
};

} // namespace

// The baseline is computed from the member existing_, not from the parameter, which has been moved
// from by then. This relies on existing_ being declared before baseline_ in the class, since
// members are initialised in declaration order.
SectionFormDialog::SectionFormDialog(state::Container &container, std::optional<CourseSection> existing,
                                     std::function<void()> onRestored, admin_shared::DirtyFlag *dirty, QWidget *parent)
    : QWidget(parent), container_(container), existing_(std::move(existing)), onRestored_(std::move(onRestored)),
      dirty_(dirty), baseline_(sectionFormStart(existing_))
{
    const bool editing = existing_.has_value();
    title_ = new AdminTextField({.label = QStringLiteral("Title"), .maxLength = sectionTitleLimit, .showCounter = true});
    description_ = new AdminTextField({.label = QStringLiteral("Description (optional)"),
                                       .maxLength = sectionDescriptionLimit,
                                       .multiLine = true,
                                       .lines = 2});
    // The texts are set before textChanged is connected at the end of the constructor. syncDirty
    // reads both colour pickers, which do not exist yet at this point.
    title_->setText(baseline_.title);
    description_->setText(baseline_.description);
    auto *preview = new ColorPreview;
    preview_ = preview;
    // Reads both pickers through the members, so the first call has to wait until background_ and
    // badge_ are assigned. A change in either one redraws the whole preview.
    auto refreshPreview = [this, preview] { preview->display(background_->value(), badge_->value()); };
    background_ = new ContentColorPicker(
        QStringLiteral("Background"), course_content::courseColorKeys(), baseline_.backgroundColorKey,
        [this](const QString &key) { return CourseCardsStyle::sectionBackground(this, key); },
        [this, refreshPreview](std::optional<QString>) {
            refreshPreview();
            syncDirty();
        });
    badge_ = new ContentColorPicker(
        QStringLiteral("Badge and icons"), course_content::badgeColorKeys(), baseline_.badgeColorKey,
        [](const QString &key) { return CourseCardsStyle::badgeColor(key); },
        [this, refreshPreview](std::optional<QString>) {
            refreshPreview();
            syncDirty();
        });
    refreshPreview();

    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    for (QWidget *part : QList<QWidget *>{title_, description_, background_, badge_, preview_}) {
        column->addWidget(part);
    }
    // When no strategy is offered, strategyPicker_ stays null and strategy_ keeps its
    // value-initialised setting, which submit still passes on.
    if (offersStrategy(existing_)) {
        strategyPicker_ = new StrategyPicker(
            strategy_, [this](ContentEditStrategy strategy) { strategy_ = strategy; }, StrategyPickerScope::section);
        column->addWidget(strategyPicker_);
    }

    QList<QWidget *> actions;
    // A new section has no history button, so history_ stays null and its users must check it.
    if (editing) {
        history_ = new QToolButton;
        history_->setIcon(kitGlyph(KitGlyph::history));
        history_->setIconSize(QSize(22, 22));
        AppTheme::setButtonLook(history_, ThemedButtonLook::icon);
        history_->setToolTip(QStringLiteral("History"));
        history_->setAccessibleName(QStringLiteral("History"));
        history_->setAutoRaise(true);
        connect(history_, &QToolButton::clicked, this, [this] { openHistory(); });
        actions.append(history_);
    }
    // guard_ is created further down; the lambda reads the member only on a click, when it is set.
    cancel_ = new AppButton(QStringLiteral("Cancel"), AppButtonVariant::tertiary, [this] { guard_->requestClose(); });
    save_ = new AppButton(editing ? QStringLiteral("Save") : QStringLiteral("Add"), AppButtonVariant::primary,
                          [this] { submit(); });
    actions.append(cancel_);
    actions.append(save_);
    frame_ = new AppDialogFrame(editing ? QStringLiteral("Edit section") : QStringLiteral("Add section"), content, actions);
    frame_->setHeightFactor(0.85);
    frame_->setScrollable(true);
    guard_ = new admin_shared::DirtyFormGuard(frame_, dirty);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(guard_);

    connect(title_, &AdminTextField::textChanged, this, &SectionFormDialog::syncDirty);
    connect(description_, &AdminTextField::textChanged, this, &SectionFormDialog::syncDirty);
    // The zero timer delays the focus until control returns to the event loop, after the
    // constructor has finished. With title_ as the context object, the call is dropped if the
    // field is destroyed first.
    QTimer::singleShot(0, title_, [field = title_] { field->focusInput(); });
}

SectionFormValues SectionFormDialog::values() const
{
    return {title_->text(), description_->text(), background_->value(), badge_->value()};
}

// Compares against the baseline rather than noting that an edit took place, so undoing an edit
// makes the form clean again: "Intro" changed to "Intro 2" sets the flag, and deleting the " 2"
// clears it.
void SectionFormDialog::syncDirty()
{
    const bool dirty = values() != baseline_;
    // The flag is held by a QPointer and may be null or already gone. It is written only when the
    // value differs, so typing on in a dirty form does not set it again.
    if (dirty_ && dirty_->value() != dirty) {
        dirty_->setValue(dirty);
    }
}

void SectionFormDialog::setBusy(bool busy)
{
    busy_ = busy;
    if (history_) {
        history_->setEnabled(!busy);
    }
}

// Both errors are set before either is tested, so two bad fields are marked in one attempt, and a
// field that is now valid loses its earlier error. With an error the dialog stays open; outside a
// modal route a valid submit has no effect.
void SectionFormDialog::submit()
{
    const SectionFormValues current = values();
    title_->setError(sectionTitleError(current.title));
    description_->setError(sectionDescriptionError(current.description));
    if (title_->error() || description_->error()) {
        return;
    }
    if (AppModalRoute *route = AppModalRoute::of(this)) {
        route->closeWith(QVariant::fromValue(sectionFormResult(current, strategy_, existing_.has_value())));
    }
}

// Does nothing for a new section or while a restore is running. The form can be destroyed during
// either co_await, so self is checked after each one before a member is used.
QCoro::Task<> SectionFormDialog::openHistory()
{
    if (!existing_ || busy_) {
        co_return;
    }
    const QPointer<SectionFormDialog> self(this);
    state::Container &container = container_;
    auto repository = container.read(adminCourseStructureRepositoryProvider);
    const QString sectionId = existing_->section.id;
    // The request starts before the dialog opens, and the dialog shows its spinner until this
    // shared future settles.
    const SharedFuture<QList<ContentRevision>> revisions = share(repository->listSectionRevisions(sectionId));
    const std::optional<ContentRevision> chosen = co_await showRevisionHistoryDialog(this, revisions);
    if (!chosen || !self) {
        co_return;
    }
    setBusy(true);
    try {
        // The fields are written only after this returns, so a failed restore leaves the texts and
        // the baseline as they were.
        const AdminSection restored = co_await repository->restoreSectionRevision(sectionId, chosen->id);
        if (!self) {
            co_return;
        }
        title_->setText(restored.title);
        description_->setText(restored.description.value_or(QString()));
        // The colours stay as chosen; the form is clean again.
        baseline_ = values();
        // Runs after the new baseline is taken, so the comparison finds no difference and the flag
        // ends false, whatever the two setText calls did to it.
        syncDirty();
        if (onRestored_) {
            onRestored_();
        }
        AppFeedback::showSuccess(this, QStringLiteral("Section restored."));
    } catch (...) {
        if (self) {
            ErrorPresenter::showSnackBar(self, std::current_exception());
        }
    }
    // Success and failure both arrive here, so the history button is enabled again in either case.
    if (self) {
        setBusy(false);
    }
}

QCoro::Task<std::optional<SectionFormResult>> showSectionFormDialog(QWidget *context, state::Container &container,
                                                                   std::optional<CourseSection> existing,
                                                                   std::function<void()> onRestored)
{
    auto *dirty = new admin_shared::DirtyFlag;
    // The builder copies this pointer, not the container, so the container must outlive the
    // dialog.
    state::Container *holder = &container;
    const AppModalBuilder builder = [holder, existing, onRestored, dirty](AppModalRoute &) -> QWidget * {
        return new SectionFormDialog(*holder, existing, onRestored, dirty);
    };
    co_return co_await admin_shared::showAdminFormDialog<SectionFormResult>(context, builder, dirty);
}

} // namespace vardek::admin_courses
