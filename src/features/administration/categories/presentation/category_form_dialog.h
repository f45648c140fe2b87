#pragma once

// The category form: "Name" and "Description (optional)" in the guarded administration dialog.
// It creates a category (under a parent when one is given) or edits one, and closes with the
// CategoryInput to send; leaving it without saving gives none.

#include "features/administration/categories/domain/category_node.h"

#include <QWidget>

#include <optional>

#include <qcoro/qcorotask.h>

namespace vardek {
class AppButton;
class AppDialogFrame;
namespace admin_shared {
class AdminTextField;
class DirtyFlag;
class DirtyFormGuard;
} // namespace admin_shared
} // namespace vardek

namespace vardek::admin_categories {

inline constexpr int categoryNameLimit = 150;
inline constexpr int categoryDescriptionLimit = 1000;

class CategoryFormDialog final : public QWidget {
    Q_OBJECT
public:
    // The starting texts come from `category` (empty when creating); `typed`, when given, fills the
    // fields instead (the form opened again after a failed save), so the form starts dirty.
    CategoryFormDialog(std::optional<CategoryNode> category, std::optional<QString> parentId,
                       std::optional<CategoryInput> typed, admin_shared::DirtyFlag *dirty, QWidget *parent = nullptr);

    admin_shared::AdminTextField *nameField() const { return nameController_; }
    admin_shared::AdminTextField *descriptionField() const { return descriptionController_; }
    AppButton *cancelButton() const { return cancel_; }
    AppButton *saveButton() const { return save_; }
    AppDialogFrame *frame() const { return frame_; }
    bool isDirty() const;

    // Validates; when valid closes the dialog with the trimmed input.
    void submit();

private:
    void syncDirty();

    std::optional<QString> parentId_;
    QString initialName_;
    QString initialDescription_;
    admin_shared::DirtyFlag *dirty_;
    admin_shared::AdminTextField *nameController_;
    admin_shared::AdminTextField *descriptionController_;
    AppButton *cancel_;
    AppButton *save_;
    AppDialogFrame *frame_;
    admin_shared::DirtyFormGuard *guard_;
};

// Opens the form; completes with the input to send, or none when it was left without saving.
QCoro::Task<std::optional<CategoryInput>> showCategoryFormDialog(QWidget *context, std::optional<CategoryNode> category,
                                                                 std::optional<QString> parentId,
                                                                 std::optional<CategoryInput> typed = std::nullopt);

} // namespace vardek::admin_categories
