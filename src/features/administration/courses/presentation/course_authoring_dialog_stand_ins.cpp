// Stand-ins of the course-authoring dialogs, until the course authoring screens provide them:
// plain forms and pickers on the kit's dialog frame, enough to add, attach, edit and colour
// sections and module cards from the student course screens.

#include "core/errors/error_presenter.h"
#include "core/theme/app_theme.h"
#include "core/widgets/base/kit_label.h"
#include "core/widgets/buttons/app_button.h"
#include "core/widgets/dialogs/dialog_frame.h"
#include "core/widgets/dialogs/dialog_route.h"
#include "core/widgets/fields/select_field.h"
#include "features/administration/courses/application/admin_course_providers.h"
#include "features/administration/courses/presentation/course_authoring_dialogs.h"

#include "features/administration/courses/presentation/library_picker.h"
#include "features/administration/courses/presentation/section_form_dialog.h"
#include "features/course_content/application/course_content_providers.h"
#include "features/course_content/domain/course_card_rules.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QVBoxLayout>

namespace vardek::admin_courses {

namespace {

// Installing the layout on the new widget makes it the parent of each added row, so the returned
// widget owns the rows. It has no parent itself until the caller hands it to a frame.
QWidget *formColumn(QList<QWidget *> rows)
{
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    for (QWidget *row : rows) {
        column->addWidget(row);
    }
    return content;
}

QLineEdit *lineEdit(const QString &placeholder, const QString &text = {})
{
    auto *edit = new QLineEdit(text);
    edit->setPlaceholderText(placeholder);
    edit->setMinimumHeight(40);
    return edit;
}

// Each option stores the raw key and shows it with its first letter upper-cased: a key "teal" is
// listed as "Teal" and still reads back as "teal", which is what the save sends. Keys must not be
// empty, since the first character is indexed. Without a value the select starts with nothing
// chosen.
AppSelect *colourSelect(const QString &label, const QStringList &keys, const std::optional<QString> &value,
                        bool allowNone)
{
    QList<AppSelectOption> options;
    for (const QString &key : keys) {
        QString name = key;
        name[0] = name[0].toUpper();
        options.append({key, name});
    }
    auto *select = new AppSelect(options);
    select->setLabel(label);
    if (allowNone) {
        select->setNoneLabel(QStringLiteral("None"));
    }
    if (value) {
        select->setValue(*value);
    }
    return select;
}


// Builds the lesson notice and the card dialog here; the section form and the library pickers go
// to the free functions of the same names. The container is held by reference and must outlive
// this object.
class StandInDialogs final : public CourseAuthoringDialogs {
public:
    explicit StandInDialogs(state::Container &container) : container_(container) {}

    QCoro::Task<std::optional<SectionFormResult>> showSectionFormDialog(QWidget *context,
                                                                       std::optional<CourseSection> existing,
                                                                       std::function<void()> onRestored) override
    {
        // The namespace must be spelled out: the bare name would find this member, which hides the
        // free function and takes no container.
        return admin_courses::showSectionFormDialog(context, container_, std::move(existing), std::move(onRestored));
    }

    // The ids are left unnamed because the notice depends on the link alone. The text is made
    // before the dialog opens and copied into the builder, so the builder doesn't refer to the
    // link.
    QCoro::Task<> showLessonEditorDialog(QWidget *context, QString, QString, std::optional<SectionLesson> link) override
    {
        const QString message = link ? QStringLiteral("“%1” is edited in the course builder.").arg(link->lesson.title)
                                     : QStringLiteral("New lessons are written in the course builder.");
        const AppModalBuilder builder = [message](AppModalRoute &route) -> QWidget * {
            auto *text = styledLabel(message, AppTheme::textStyle(AppTextRole::bodyMedium));
            text->setWordWrap(true);
            auto *ok = new AppButton(QStringLiteral("OK"), AppButtonVariant::primary, [&route] { route.closeWith(true); });
            auto *frame = new AppDialogFrame(QStringLiteral("Lesson editor"), text, {ok});
            frame->setMaxWidth(440);
            return frame;
        };
        // The builder is a local of this coroutine, so it stays alive until the dialog has closed.
        co_await showAppDialog<bool>(context, builder);
    }

    QCoro::Task<std::optional<QList<AdminSection>>> showAttachSectionDialog(QWidget *context) override
    {
        return admin_courses::showAttachSectionDialog(context, container_);
    }

    QCoro::Task<std::optional<QList<AdminLesson>>> showAttachLessonDialog(QWidget *context) override
    {
        return admin_courses::showAttachLessonDialog(context, container_);
    }

    QCoro::Task<> showEditModuleCardDialog(QWidget *context, ModuleCardEdit card) override
    {
        // A pointer, so that the copying captures below still refer to the one container and don't
        // need this object; saveCard is static for the same reason.
        state::Container *container = &container_;
        const AppModalBuilder builder = [card, container](AppModalRoute &route) -> QWidget * {
            auto *title = lineEdit(QStringLiteral("Title"), card.title);
            // The stored key is optional, so the starting colour is worked out by moduleColorKey
            // from the key and the card's index. No "None" is offered, as a save sends a colour
            // key.
            auto *colour = colourSelect(QStringLiteral("Background colour"), course_content::courseColorKeys(),
                                        course_content::moduleColorKey(card.backgroundColorKey, card.index), false);
            auto *save = new AppButton(QStringLiteral("Save"), AppButtonVariant::primary);
            save->setActionEnabled(true);
            // The title is trimmed before it is checked: "   " counts as empty, puts the focus
            // back in the field and sends nothing.
            QObject::connect(save, &AppButton::clicked, save, [=, &route] {
                const QString text = title->text().trimmed();
                if (text.isEmpty()) {
                    title->setFocus();
                    return;
                }
                // Turned off again on failure alone, because success closes the dialog.
                save->setLoading(true);
                saveCard(*container, QPointer<AppModalRoute>(&route), save, card, text, colour->value().toString());
            });
            auto *cancel = new AppButton(QStringLiteral("Cancel"), AppButtonVariant::tertiary,
                                         [&route] { route.closeWith(false); });
            auto *frame = new AppDialogFrame(QStringLiteral("Edit card"), formColumn({title, colour}), {cancel, save});
            frame->setMaxWidth(440);
            return frame;
        };
        co_await showAppDialog<bool>(context, builder);
    }

private:
    // Runs on after the click handler has returned, so the card and texts are taken by value. The
    // route and button are guarded pointers that become null if the dialog goes away during the
    // request; the container is a plain reference and must outlive the request.
    static QCoro::Task<> saveCard(state::Container &container, QPointer<AppModalRoute> route, QPointer<AppButton> save,
                                  ModuleCardEdit card, QString title, QString colourKey)
    {
        auto repository = container.read(adminCourseStructureRepositoryProvider);
        try {
            co_await repository->updateModuleCard(card.moduleId, title, colourKey);
        } catch (...) {
            // Once the button is gone there is no place left to show the error, so the failure
            // ends quietly.
            if (save) {
                save->setLoading(false);
                ErrorPresenter::showSnackBar(save, std::current_exception());
            }
            co_return;
        }
        // Done before the route is looked at, so the outline and section links are read again even
        // when the dialog was dismissed while the save was on its way.
        container.invalidate(course_content::courseOutlineProvider(card.courseId));
        container.invalidate(courseSectionsProvider(card.courseId));
        if (route) {
            route->closeWith(true);
        }
    }

    state::Container &container_;
};

} // namespace

std::shared_ptr<CourseAuthoringDialogs> makeCourseAuthoringDialogStandIns(state::Container &container)
{
    return std::make_shared<StandInDialogs>(container);
}

} // namespace vardek::admin_courses
