/*
 * Shows one module card's title and background colour for editing and sends both to the
 * repository. The constructor fills the field and the picker from the card, and the picker reports
 * each choice back into color_, while the title is read from its field at save time. save() is a
 * coroutine that outlives a click: it copies what it needs, waits for the repository, marks the
 * course outline and section providers stale, and closes the route with true. The dialog may be
 * closed while it waits, so the code after the wait checks that the widget still exists.
 */
#include "features/administration/courses/presentation/edit_module_card_dialog.h"

#include "core/errors/error_presenter.h"
#include "core/widgets/buttons/app_button.h"
#include "core/widgets/dialogs/dialog_frame.h"
#include "core/widgets/dialogs/dialog_route.h"
#include "features/administration/courses/application/admin_course_providers.h"
#include "features/administration/courses/presentation/content_color_picker.h"
#include "features/administration/shared/presentation/admin_text_field.h"
#include "features/course_content/application/course_content_providers.h"
#include "features/course_content/domain/course_card_rules.h"
#include "features/course_content/presentation/widgets/course_cards_style.h"

#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace vardek::admin_courses {

using admin_shared::AdminTextField;
using course_content::CourseCardsStyle;

// color_ starts as the key that moduleColorKey works out from the stored key and the card's index.
// save() sends color_ whether or not the picker was touched, so this starting key goes out with a
// change of title alone.
EditModuleCardDialog::EditModuleCardDialog(state::Container &container, ModuleCardEdit card, QWidget *parent)
    : QWidget(parent), container_(container), card_(std::move(card)),
      color_(course_content::moduleColorKey(card_.backgroundColorKey, card_.index))
{
    title_ = new AdminTextField({.label = QStringLiteral("Title"), .maxLength = titleLimit});
    title_->setText(card_.title);
    picker_ = new ContentColorPicker(
        QStringLiteral("Background"), course_content::courseColorKeys(), color_,
        [this](const QString &key) -> std::optional<QColor> { return CourseCardsStyle::moduleBackground(this, key); },
        [this](std::optional<QString> key) {
            // An empty key leaves the previous colour, so color_ keeps a value that can be sent.
            if (key) {
                color_ = *key;
            }
        },
        false);

    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    column->addWidget(title_);
    column->addWidget(picker_);

    cancel_ = new AppButton(QStringLiteral("Cancel"), AppButtonVariant::tertiary, [this] {
        if (AppModalRoute *route = AppModalRoute::of(this)) {
            route->closeWith();
        }
    });
    save_ = new AppButton(QStringLiteral("Save"), AppButtonVariant::primary, [this] { save(); });
    frame_ = new AppDialogFrame(QStringLiteral("Edit card"), content, {cancel_, save_});
    frame_->setHeightFactor(0.85);
    frame_->setScrollable(true);
    frame_->setDense(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(frame_);
    // The focus call waits for the next turn of the event loop, after the caller has had the
    // chance to place and show the dialog. Naming title_ as the context drops the call if the
    // field is destroyed first.
    QTimer::singleShot(0, title_, [field = title_] { field->focusInput(); });
}

void EditModuleCardDialog::setSaving(bool saving)
{
    // saving_ is also the guard that makes a second save() return at once.
    saving_ = saving;
    save_->setLoading(saving);
    cancel_->setActionEnabled(!saving);
}

QCoro::Task<> EditModuleCardDialog::save()
{
    // Trimming comes before the length test, so 200 characters followed by spaces pass while 201
    // characters do not.
    const QString title = title_->text().trimmed();
    // A stored title beyond the limit is not sent until it is shortened (the field says so).
    if (title.isEmpty() || saving_ || title.size() > titleLimit) {
        co_return;
    }
    setSaving(true);
    // The dialog can go away during the request. The container reference and the card copy live in
    // the coroutine, so the steps after the wait need no member of the dialog.
    const QPointer<EditModuleCardDialog> self(this);
    state::Container &container = container_;
    const ModuleCardEdit card = card_;
    auto repository = container.read(adminCourseStructureRepositoryProvider);
    try {
        co_await repository->updateModuleCard(card.moduleId, title, color_);
    } catch (...) {
        if (self) {
            self->setSaving(false);
            ErrorPresenter::showSnackBar(self, std::current_exception());
        }
        co_return;
    }
    // Both providers are invalidated before the check of self, because the stored card has changed
    // even if the dialog has closed in the meantime.
    container.invalidate(course_content::courseOutlineProvider(card.courseId));
    container.invalidate(courseSectionsProvider(card.courseId));
    if (!self) {
        co_return;
    }
    if (AppModalRoute *route = AppModalRoute::of(self)) {
        route->closeWith(true);
    }
}

QCoro::Task<> showEditModuleCardDialog(QWidget *context, state::Container &container, ModuleCardEdit card)
{
    // The builder keeps a pointer to the container, not a copy, so the container must outlive the
    // dialog and a save still running in it.
    state::Container *holder = &container;
    const AppModalBuilder builder = [holder, card](AppModalRoute &) -> QWidget * {
        return new EditModuleCardDialog(*holder, card);
    };
    co_await showAppDialog<bool>(context, builder);
}

} // namespace vardek::admin_courses
