/*
 * Shows the cards linked to one course and lets the user add, edit, detach or delete them. The
 * rows, the loading flag and the error text are the whole state, and rebuild() makes the widgets
 * from them. reload() fills that state from the repository, and each successful change ends in
 * another reload() instead of patching the rows. The actions are coroutines during which this
 * widget may be destroyed, so each holds a guarded pointer and checks it after a wait before
 * touching a member.
 */
#include "features/administration/courses/presentation/admin_course_modules.h"

#include "core/errors/error_presenter.h"
#include "core/theme/app_theme.h"
#include "core/widgets/base/kit_glyphs.h"
#include "core/widgets/base/kit_label.h"
#include "core/widgets/buttons/app_button.h"
#include "core/widgets/dialogs/dialog_confirm.h"
#include "core/widgets/dialogs/dialog_frame.h"
#include "core/widgets/dialogs/dialog_route.h"
#include "core/widgets/feedback/progress_bar.h"
#include "features/administration/courses/application/admin_course_providers.h"
#include "features/administration/courses/presentation/edit_module_card_dialog.h"
#include "features/administration/shared/presentation/admin_text_field.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

namespace vardek::admin_courses {

namespace {

// A row is the link between course and card, with the card itself under "module". A missing or
// wrongly typed "module" gives an empty object, so the lookups built on this fall back to their
// defaults.
QJsonObject moduleOf(const QJsonObject &row)
{
    return row.value(u"module").toObject();
}

// Gives an empty string both for a missing title and for an empty one; callers that must tell them
// apart test isString() themselves.
QString titleOf(const QJsonObject &row)
{
    const QJsonValue title = moduleOf(row).value(u"title");
    return title.isString() ? title.toString() : QString();
}

// No value means that the card carries no colour key, which stays distinct from an empty key when
// it is passed to the edit dialog.
std::optional<QString> colorKeyOf(const QJsonObject &row)
{
    const QJsonValue key = moduleOf(row).value(u"backgroundColorKey");
    return key.isString() ? std::optional<QString>(key.toString()) : std::nullopt;
}

} // namespace

// Builds the fixed frame once: a loading bar and a body with heading, error line, rows and add
// button. Later changes only show or hide these parts and refill rowsColumn_.
AdminCourseModules::AdminCourseModules(state::Container &container, QString courseId, QWidget *parent)
    : QWidget(parent), container_(container), courseId_(std::move(courseId))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    progress_ = new AppProgressBar(0, 4);
    progress_->setObjectName(QStringLiteral("module-cards-loading"));
    progress_->setIndeterminate(true);
    // The holder carries the margins round the bar; rebuild() hides the holder, so the empty space
    // goes with it.
    auto *progressHolder = new QWidget;
    auto *progressLayout = new QVBoxLayout(progressHolder);
    progressLayout->setContentsMargins(16, 16, 16, 16);
    progressLayout->addWidget(progress_);
    column->addWidget(progressHolder);

    body_ = new QWidget;
    auto *bodyColumn = new QVBoxLayout(body_);
    bodyColumn->setContentsMargins(0, 0, 0, 0);
    bodyColumn->setSpacing(8);
    bodyColumn->addWidget(styledLabel(QStringLiteral("Cards"), AppTheme::textStyle(AppTextRole::titleMedium)));
    errorLabel_ = styledLabel(QString(), AppTheme::textStyle(AppTextRole::bodyMedium));
    errorLabel_->setWordWrap(true);
    {
        QPalette palette = errorLabel_->palette();
        palette.setColor(QPalette::WindowText, AppTheme::colorScheme().error);
        errorLabel_->setPalette(palette);
    }
    bodyColumn->addWidget(errorLabel_);
    rowsColumn_ = new QVBoxLayout;
    rowsColumn_->setSpacing(4);
    bodyColumn->addLayout(rowsColumn_);
    // The click drops the returned task. A QCoro task starts at once and runs on without its
    // handle, so the dialog still opens and the rest follows.
    add_ = new AppButton(QStringLiteral("Add card"), AppButtonVariant::tertiary, [this] { create(); });
    add_->setIcon(kitGlyph(KitGlyph::add));
    auto *addRow = new QHBoxLayout;
    addRow->addWidget(add_);
    addRow->addStretch();
    bodyColumn->addLayout(addRow);
    column->addWidget(body_);
    column->addStretch();

    rebuild();
    // Runs up to its first wait before the constructor returns, so the loading bar is already set.
    // The dropped task finishes by itself.
    reload();
}

// "Card" stands in only when the title is missing or not a string; an empty title is shown as it
// is.
QString AdminCourseModules::rowTitle(const QJsonObject &row)
{
    const QString title = titleOf(row);
    return moduleOf(row).value(u"title").isString() ? title : QStringLiteral("Card");
}

// A missing or non-numeric count reads as 0: a module with "_count": {"moduleSections": 3} gives
// "3 sections", one without "_count" gives "0 sections".
QString AdminCourseModules::rowSubtitle(const QJsonObject &row)
{
    const QJsonValue count = moduleOf(row).value(u"_count").toObject().value(u"moduleSections");
    return QString::number(count.isDouble() ? count.toInteger() : 0) + QStringLiteral(" sections");
}

// The index is the row's position at the last rebuild(), and null is returned outside it. The
// pointer must not be kept, as the next rebuild() discards the menus.
QMenu *AdminCourseModules::menuOf(int index) const
{
    return index >= 0 && index < menus_.size() ? menus_.at(index) : nullptr;
}

// Brings all widgets in line with loading_, error_ and rows_. It must run after each change to
// them, since nothing else refreshes the view.
void AdminCourseModules::rebuild()
{
    progress_->parentWidget()->setVisible(loading_);
    body_->setVisible(!loading_);
    errorLabel_->setText(error_.value_or(QString()));
    errorLabel_->setVisible(error_.has_value());
    // takeAt hands the item to the caller but leaves its widget alive, so both need deleting. The
    // widget goes through deleteLater because the actions started from a row's own menu end in a
    // rebuild.
    while (QLayoutItem *item = rowsColumn_->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            widget->deleteLater();
        }
        delete item;
    }
    // The menus belong to the buttons just discarded, so the old pointers must go before new ones
    // are added in row order.
    menus_.clear();
    for (int i = 0; i < rows_.size(); ++i) {
        const QJsonObject row = rows_.at(i);
        auto *line = new QWidget;
        auto *layout = new QHBoxLayout(line);
        layout->setContentsMargins(16, 4, 8, 4);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(styledLabel(rowTitle(row), AppTheme::textStyle(AppTextRole::bodyLarge)));
        texts->addWidget(styledLabel(rowSubtitle(row), AppTheme::textStyle(AppTextRole::bodySmall)));
        layout->addLayout(texts, 1);
        auto *more = new QToolButton;
        more->setIcon(kitGlyph(KitGlyph::moreVertical));
        more->setIconSize(QSize(20, 20));
        AppTheme::setButtonLook(more, ThemedButtonLook::icon);
        more->setToolTip(QStringLiteral("More"));
        more->setAccessibleName(QStringLiteral("More"));
        more->setAutoRaise(true);
        more->setPopupMode(QToolButton::InstantPopup);
        // The "more" icon alone: no platform menu arrow beside it.
        more->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0px; }"));
        auto *menu = new QMenu(more);
        // The actions hold copies of the row and its position, so one already under way keeps its
        // card even when a reload replaces rows_.
        menu->addAction(QStringLiteral("Edit card"), this, [this, row, i] { edit(row, i); });
        menu->addAction(QStringLiteral("Remove from this course"), this, [this, row] { detach(row); });
        menu->addAction(QStringLiteral("Delete card"), this, [this, row] { deleteLibrary(row); });
        more->setMenu(menu);
        menus_.append(menu);
        layout->addWidget(more);
        rowsColumn_->addWidget(line);
    }
}

// Loads the cards and shows either them or the error. A failure keeps the rows of the last good
// load and puts the message above them.
QCoro::Task<> AdminCourseModules::reload()
{
    // Numbers the loads so that an overtaken one can tell. If load 1 is still waiting when load 2
    // starts, load 1 finds 2 in generation_ and leaves without touching the rows or the loading
    // bar.
    const quint64 generation = ++generation_;
    loading_ = true;
    error_.reset();
    rebuild();
    const QPointer<AdminCourseModules> self(this);
    const QString courseId = courseId_;
    auto repository = container_.read(adminCourseStructureRepositoryProvider);
    // Optional, so that a failed load differs from a course with no cards: an empty list clears
    // the rows, no value leaves them.
    std::optional<QList<QJsonObject>> rows;
    std::optional<QString> error;
    try {
        rows = co_await repository->listModuleCards(courseId);
    } catch (...) {
        error = ErrorPresenter::messageFor(std::current_exception());
    }
    // Only the latest load speaks.
    if (!self || generation != generation_) {
        co_return;
    }
    if (rows) {
        rows_ = *rows;
    }
    error_ = error;
    loading_ = false;
    rebuild();
    // Sent after a failed load too, but not by one that was overtaken.
    Q_EMIT loaded();
}

// Asks for a title, adds a card with it and reloads. A failed call shows a snack bar and leaves
// the list as it was.
QCoro::Task<> AdminCourseModules::create()
{
    const QPointer<AdminCourseModules> self(this);
    // Shared between the dialog's field and this coroutine, so the typed text can be read after
    // the dialog has closed without touching the field.
    auto text = std::make_shared<QString>();
    const AppModalBuilder builder = [text](AppModalRoute &route) -> QWidget * {
        auto *field = new admin_shared::AdminTextField({.label = QStringLiteral("Title")});
        QObject::connect(field, &admin_shared::AdminTextField::textChanged, field,
                         [text, field] { *text = field->text(); });
        // Waits for the next turn of the event loop, as the field is not yet in the dialog here.
        // Being the timer's context, the field cancels the call if it is destroyed first.
        QTimer::singleShot(0, field, [field] { field->focusInput(); });
        auto *cancel = new AppButton(QStringLiteral("Cancel"), AppButtonVariant::tertiary,
                                     [&route] { route.closeWith(false); });
        auto *create = new AppButton(QStringLiteral("Create"), AppButtonVariant::primary,
                                     [&route] { route.closeWith(true); });
        return new AppDialogFrame(QStringLiteral("New card"), field, {cancel, create});
    };
    const std::optional<bool> chosen = co_await showAppDialog<bool>(this, builder);
    const QString title = text->trimmed();
    // A dialog closed without a choice counts as Cancel. A title of blanks alone is trimmed to
    // nothing and creates no card, without a message.
    if (!self || !chosen.value_or(false) || title.isEmpty()) {
        co_return;
    }
    const QString courseId = courseId_;
    auto repository = container_.read(adminCourseStructureRepositoryProvider);
    try {
        co_await repository->addModuleCard(courseId, title);
    } catch (...) {
        if (self) {
            ErrorPresenter::showSnackBar(self, std::current_exception());
        }
        co_return;
    }
    if (self) {
        co_await self->reload();
    }
}

// Opens the edit dialog on the row's data and reloads once it closes, whether or not something was
// saved, because the dialog's outcome is not looked at here.
QCoro::Task<> AdminCourseModules::edit(QJsonObject row, int index)
{
    const QPointer<AdminCourseModules> self(this);
    ModuleCardEdit card{.backgroundColorKey = colorKeyOf(row),
                        .courseId = courseId_,
                        .index = index,
                        .moduleId = moduleOf(row).value(u"id").toString(),
                        .title = titleOf(row)};
    co_await showEditModuleCardDialog(this, container_, std::move(card));
    if (self) {
        co_await self->reload();
    }
}

// Unlinks the card from this course after a confirmation.
QCoro::Task<> AdminCourseModules::detach(QJsonObject row)
{
    const QPointer<AdminCourseModules> self(this);
    const QString name = moduleOf(row).value(u"title").isString() ? titleOf(row) : QStringLiteral("this card");
    const QString message = QStringLiteral("Remove \"%1\" from this course? Students in this course lose access to "
                                           "its sections. The card stays in the library.")
                                .arg(name);
    const bool confirmed = co_await showAppConfirmDialog(this, QStringLiteral("Remove card?"), message,
                                                         QStringLiteral("Remove"), QStringLiteral("Cancel"), true);
    if (!self || !confirmed) {
        co_return;
    }
    const QString courseId = courseId_;
    // The link's own id, not the card's. For {"id": "L1", "module": {"id": "M1"}} this sends L1,
    // while deleteLibrary sends M1.
    const QString linkId = row.value(u"id").toString();
    auto repository = container_.read(adminCourseStructureRepositoryProvider);
    try {
        co_await repository->removeModuleCard(courseId, linkId);
    } catch (...) {
        if (self) {
            ErrorPresenter::showSnackBar(self, std::current_exception());
        }
        co_return;
    }
    if (self) {
        co_await self->reload();
    }
}

// Deletes the card itself, in three steps: ask which courses use it, stop with their names if
// there are some, otherwise confirm and delete.
QCoro::Task<> AdminCourseModules::deleteLibrary(QJsonObject row)
{
    const QPointer<AdminCourseModules> self(this);
    const QString moduleId = moduleOf(row).value(u"id").toString();
    // Read before the first wait and used again for the delete, so both calls go to the same
    // repository.
    auto repository = container_.read(adminCourseStructureRepositoryProvider);
    QStringList usages;
    try {
        usages = co_await repository->moduleCardUsages(moduleId);
    } catch (...) {
        if (self) {
            ErrorPresenter::showSnackBar(self, std::current_exception());
        }
        co_return;
    }
    if (!self) {
        co_return;
    }
    // A card in use ends here, before the delete question is asked. Usages "A" and "B" give a
    // message ending in "first: A, B".
    if (!usages.isEmpty()) {
        const QString message = QStringLiteral("Remove it from these courses first: ") + usages.join(QStringLiteral(", "));
        const AppModalBuilder builder = [message](AppModalRoute &route) -> QWidget * {
            auto *text = styledLabel(message, AppTheme::textStyle(AppTextRole::bodyMedium));
            text->setWordWrap(true);
            auto *close = new AppButton(QStringLiteral("Close"), AppButtonVariant::tertiary,
                                        [&route] { route.closeWith(); });
            return new AppDialogFrame(QStringLiteral("Card is still in use"), text, {close});
        };
        // The dialog only informs, so its result is ignored, and with nothing changed there is no
        // reload.
        co_await showAppDialog<bool>(this, builder);
        co_return;
    }
    const QString question =
        QStringLiteral("Permanently delete \"%1\"? Its sections and lessons stay in the library.").arg(titleOf(row));
    const bool confirmed = co_await showAppConfirmDialog(this, QStringLiteral("Delete card?"), question,
                                                         QStringLiteral("Delete"), QStringLiteral("Cancel"), true);
    // The widget may have gone while the question was open, so the pointer is checked again along
    // with the answer.
    if (!self || !confirmed) {
        co_return;
    }
    try {
        co_await repository->deleteModuleCard(moduleId);
    } catch (...) {
        if (self) {
            ErrorPresenter::showSnackBar(self, std::current_exception());
        }
        co_return;
    }
    if (self) {
        co_await self->reload();
    }
}

} // namespace vardek::admin_courses
