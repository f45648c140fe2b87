/*
 * Builds the category form, tracks whether its texts differ from the starting ones, and hands the
 * finished input back to the coroutine that opened it. Each text change runs syncDirty, which
 * passes the state to the guard around the frame and to the DirtyFlag shared with the dialog's
 * opener. Saving goes through submit, which closes the surrounding modal route with a
 * CategoryInput as its result; no request is sent from here.
 */
#include "features/administration/categories/presentation/category_form_dialog.h"

#include "core/utils/validators.h"
#include "core/widgets/base/kit_glyphs.h"
#include "core/widgets/buttons/app_button.h"
#include "core/widgets/dialogs/dialog_frame.h"
#include "features/administration/shared/presentation/admin_form_dialog.h"
#include "features/administration/shared/presentation/admin_text_field.h"

#include <QTimer>
#include <QVBoxLayout>

namespace vardek::admin_categories {

using admin_shared::AdminTextField;

CategoryFormDialog::CategoryFormDialog(std::optional<CategoryNode> category, std::optional<QString> parentId,
                                       std::optional<CategoryInput> typed, admin_shared::DirtyFlag *dirty,
                                       QWidget *parent)
    : QWidget(parent), parentId_(std::move(parentId)), dirty_(dirty)
{
    const bool editing = category.has_value();
    // The starting texts are taken from the category even when typed is given, since isDirty
    // compares with them.
    if (category) {
        initialName_ = category->name;
        initialDescription_ = category->description.value_or(QString());
    }
    nameController_ = new AdminTextField({.label = QStringLiteral("Name"), .maxLength = categoryNameLimit, .showCounter = true});
    descriptionController_ = new AdminTextField({.label = QStringLiteral("Description (optional)"),
                                       .maxLength = categoryDescriptionLimit,
                                       .multiLine = true,
                                       .lines = 3,
                                       .showCounter = true});
    // Set before textChanged is connected: syncDirty uses guard_, which does not exist yet at this
    // point.
    nameController_->setText(typed ? typed->name : initialName_);
    descriptionController_->setText(typed ? typed->description.value_or(QString()) : initialDescription_);

    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    column->addWidget(nameController_);
    column->addWidget(descriptionController_);

    cancel_ = new AppButton(QStringLiteral("Cancel"), AppButtonVariant::tertiary);
    cancel_->setActionEnabled(true);
    save_ = new AppButton(editing ? QStringLiteral("Save") : QStringLiteral("Create"), AppButtonVariant::primary);
    save_->setActionEnabled(true);
    frame_ = new AppDialogFrame(editing ? QStringLiteral("Edit category") : QStringLiteral("Create category"), content,
                                {cancel_, save_});
    frame_->setIcon(kitGlyph(KitGlyph::folder));
    frame_->setMaxWidth(420);
    frame_->setHeightFactor(0.85);
    frame_->setScrollable(true);
    guard_ = new admin_shared::DirtyFormGuard(frame_, dirty);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(guard_);

    // Cancel asks the guard to close instead of closing the route itself, because the guard is
    // what knows of unsaved changes.
    connect(cancel_, &AppButton::clicked, this, [this] { guard_->requestClose(); });
    connect(save_, &AppButton::clicked, this, &CategoryFormDialog::submit);
    connect(nameController_, &AdminTextField::textChanged, this, &CategoryFormDialog::syncDirty);
    connect(descriptionController_, &AdminTextField::textChanged, this, &CategoryFormDialog::syncDirty);
    // The texts set above sent no signal to syncDirty, so the first state is worked out here. A
    // form refilled after a failed save is dirty from the start if its texts differ from the
    // original ones.
    syncDirty();
    // Runs from the event loop once the constructor is done. With the field as context object, the
    // call is dropped if the field is destroyed first.
    QTimer::singleShot(0, nameController_, [field = nameController_] { field->focusInput(); });
}

// Compares the texts exactly, without trimming: "Math " against "Math" is dirty, although submit
// would send the same name. Typing the old text back makes the form clean again.
bool CategoryFormDialog::isDirty() const
{
    return nameController_->text() != initialName_ || descriptionController_->text() != initialDescription_;
}

void CategoryFormDialog::syncDirty()
{
    const bool dirty = isDirty();
    guard_->setDirty(dirty);
    // The flag may be null, and it is written only when the value changes; the guard is told each
    // time.
    if (dirty_ && dirty_->value() != dirty) {
        dirty_->setValue(dirty);
    }
}

void CategoryFormDialog::submit()
{
    const std::optional<QString> nameError =
        Validators::requiredField(nameController_->text(), QStringLiteral("Name is required"), categoryNameLimit);
    const std::optional<QString> descriptionError = Validators::maxLength(descriptionController_->text(), categoryDescriptionLimit);
    // Both results are set before the return, so two wrong fields show their errors together and a
    // corrected field loses its old one.
    nameController_->setError(nameError);
    descriptionController_->setError(descriptionError);
    if (nameError || descriptionError) {
        return;
    }
    const QString description = descriptionController_->text().trimmed();
    // A description of spaces only trims to empty and becomes none, which toUpdateJson then sends
    // as null. parentId_ goes through unchanged.
    const CategoryInput input{nameController_->text().trimmed(),
                              description.isEmpty() ? std::nullopt : std::optional<QString>(description), parentId_};
    // Outside a modal route there is nothing to close, and the valid input goes nowhere.
    if (AppModalRoute *route = AppModalRoute::of(this)) {
        route->closeWith(QVariant::fromValue(input));
    }
}

QCoro::Task<std::optional<CategoryInput>> showCategoryFormDialog(QWidget *context, std::optional<CategoryNode> category,
                                                                 std::optional<QString> parentId,
                                                                 std::optional<CategoryInput> typed)
{
    auto *dirty = new admin_shared::DirtyFlag;
    // The builder holds its own copies of the arguments, so it does not depend on the caller's
    // objects. The form and showAdminFormDialog get the same flag: what syncDirty writes is
    // visible to the dialog's opener.
    const AppModalBuilder builder = [category, parentId, typed, dirty](AppModalRoute &) -> QWidget * {
        return new CategoryFormDialog(category, parentId, typed, dirty);
    };
    co_return co_await admin_shared::showAdminFormDialog<CategoryInput>(context, builder, dirty);
}

} // namespace vardek::admin_categories
