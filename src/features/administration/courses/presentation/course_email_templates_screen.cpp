/*
 * Edits the subject and HTML body of one email template, with a preview, for a chosen kind and,
 * where the kind needs it, a chosen course. A new choice goes through bindTemplate, which replaces
 * the provider subscription; each value then reaches showTemplate, which shows the error, the
 * loading ring or the form. The fields are filled once per selection by apply, which also records
 * the texts that isDirty compares against. Save and reset are coroutines that hold the busy flag,
 * invalidate the provider and refill the fields if the selection is unchanged.
 */
#include "features/administration/courses/presentation/course_email_templates_screen.h"

#include "core/errors/app_feedback.h"
#include "core/errors/error_presenter.h"
#include "core/router/router.h"
#include "core/router/router_provider.h"
#include "core/state/bind.h"
#include "core/theme/app_theme.h"
#include "core/utils/validators.h"
#include "core/widgets/base/kit_glyphs.h"
#include "core/widgets/base/kit_label.h"
#include "core/widgets/buttons/app_button.h"
#include "core/widgets/dialogs/dialog_confirm.h"
#include "core/widgets/feedback/progress_ring.h"
#include "core/widgets/fields/select_field.h"
#include "core/widgets/fields/text_controller.h"
#include "core/widgets/html/app_html_editor.h"
#include "core/widgets/html/app_html_text.h"
#include "core/widgets/navigation/breadcrumb.h"
#include "core/widgets/pages/page_app_bar.h"
#include "features/administration/courses/application/course_email_template_providers.h"
#include "features/administration/shared/presentation/admin_form_dialog.h"
#include "features/administration/shared/presentation/admin_text_field.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace vardek::admin_courses {

namespace {

// Both limits go to the fields and again to the validators, so they have to be changed here for
// the two to agree.
constexpr int subjectLimit = 200;
constexpr int bodyLimit = 20000;

QLabel *greyText(const QString &text, AppTextRole role)
{
    auto *label = styledLabel(text, AppTheme::textStyle(role));
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: #6B6B6B;"));
    return label;
}

} // namespace

// An empty course id counts as none: "c7" opens on the enrollment email, "" on the welcome email.
// The kind is worked out from the stored course id, so that member has to be initialised first, an
// order set by the class declaration.
CourseEmailTemplatesScreen::CourseEmailTemplatesScreen(state::Container &container, std::optional<QString> courseId,
                                                       QWidget *parent)
    : QWidget(parent), container_(container), courseId_(courseId && !courseId->isEmpty() ? courseId : std::nullopt),
      kind_(courseId_ ? CourseEmailKind::enrollment : CourseEmailKind::welcome)
{
    setObjectName(QStringLiteral("course-email-templates"));
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    auto *appBar = new AppPageAppBar(this);
    appBar->setShowBottomDivider(true);
    appBar->setAutomaticallyImplyLeading(false);
    auto *back = new QToolButton(appBar);
    back->setIcon(kitGlyph(KitGlyph::arrowBack));
    back->setIconSize(QSize(24, 24));
    back->setToolTip(QStringLiteral("Back"));
    back->setAccessibleName(QStringLiteral("Back"));
    back->setAutoRaise(true);
    AppTheme::setButtonLook(back, ThemedButtonLook::icon);
    // The back button and the "Settings" crumb both go through requestLeave, so neither skips the
    // question about unsaved changes.
    connect(back, &QToolButton::clicked, this, [this] { requestLeave(); });
    appBar->setLeading(back);
    appBar->setBreadcrumbs({AppBreadcrumbItem{QStringLiteral("Settings"), [this] { requestLeave(); }},
                            AppBreadcrumbItem{QStringLiteral("Email templates"), {}}});
    page->addWidget(appBar);

    auto *content = new QWidget;
    content->setMaximumWidth(840);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(24, 16, 24, 24);
    column->setSpacing(0);
    description_ = greyText(QString(), AppTextRole::bodyMedium);
    description_->setObjectName(QStringLiteral("course-email-description"));
    column->addWidget(description_);
    column->addSpacing(16);
    QList<AppSelectOption> kinds;
    for (CourseEmailKind::Value value : CourseEmailKind::values) {
        const CourseEmailKind kind(value);
        kinds.append(AppSelectOption(kind.wireValue(), kind.label(), kind.description()));
    }
    kindSelect_ = new AppSelect(kinds);
    kindSelect_->setObjectName(QStringLiteral("course-email-kind"));
    kindSelect_->setLabel(QStringLiteral("Template"));
    kindSelect_->setValue(kind_.wireValue());
    connect(kindSelect_, &AppSelect::changed, this, [this](const QVariant &value) {
        // An invalid value means that nothing is selected, which is no kind to switch to.
        if (value.isValid()) {
            chooseKind(CourseEmailKind::fromWireValue(value.toString()));
        }
    });
    column->addWidget(kindSelect_);

    courseArea_ = new QWidget;
    auto *courseColumn = new QVBoxLayout(courseArea_);
    courseColumn->setContentsMargins(0, 16, 0, 0);
    courseSelect_ = new AppSelect;
    courseSelect_->setObjectName(QStringLiteral("course-email-course"));
    courseSelect_->setLabel(QStringLiteral("Course"));
    courseSelect_->setHint(QStringLiteral("Select a course"));
    courseSelect_->setMenuMaxHeight(287);
    connect(courseSelect_, &AppSelect::changed, this, [this](const QVariant &value) {
        if (value.isValid()) {
            chooseCourse(value.toString());
        }
    });
    courseState_ = greyText(QString(), AppTextRole::bodyMedium);
    courseState_->setObjectName(QStringLiteral("course-email-course-state"));
    courseRetry_ = new AppButton(QStringLiteral("Retry"), AppButtonVariant::secondary);
    courseRetry_->setObjectName(QStringLiteral("course-email-course-retry"));
    courseRetry_->setActionEnabled(true);
    courseRetry_->hide();
    // Invalidating makes the provider read the list again; the outcome comes back through the
    // handler in bindCourses, so nothing is shown from here.
    connect(courseRetry_, &AppButton::clicked, this,
            [this] { container_.invalidate(courseEmailCourseOptionsProvider); });
    courseLoading_ = new AppLoadingIndicator(AppProgressRing::Size::small, 8);
    courseLoading_->setObjectName(QStringLiteral("course-email-course-loading"));
    courseLoading_->hide();
    courseColumn->addWidget(courseSelect_);
    courseColumn->addWidget(courseLoading_);
    courseColumn->addWidget(courseState_);
    courseColumn->addWidget(courseRetry_, 0, Qt::AlignLeft);
    column->addWidget(courseArea_);
    column->addSpacing(16);

    state_ = greyText(QString(), AppTextRole::bodyMedium);
    state_->setObjectName(QStringLiteral("course-email-state"));
    column->addWidget(state_);
    loading_ = new AppLoadingIndicator(AppProgressRing::Size::centred, 24);
    loading_->setObjectName(QStringLiteral("course-email-loading"));
    loading_->hide();
    column->addWidget(loading_);
    retry_ = new AppButton(QStringLiteral("Retry"), AppButtonVariant::secondary);
    retry_->setActionEnabled(true);
    retry_->hide();
    connect(retry_, &AppButton::clicked, this, [this] {
        // The key is built from the selection at the time of the click and by the same rule as in
        // bindTemplate. A differing key would invalidate a provider that the screen isn't bound
        // to.
        const std::optional<QString> courseId = kind_.courseScoped() ? courseId_ : std::nullopt;
        container_.invalidate(courseEmailTemplateProvider(courseEmailTemplateKey(courseId, kind_)));
    });
    column->addWidget(retry_, 0, Qt::AlignLeft);

    form_ = new QWidget;
    auto *formColumn = new QVBoxLayout(form_);
    formColumn->setContentsMargins(0, 0, 0, 0);
    formColumn->setSpacing(0);
    reset_ = new AppButton(QStringLiteral("Reset to default"), AppButtonVariant::tertiary);
    reset_->setObjectName(QStringLiteral("course-email-reset"));
    reset_->setActionEnabled(true);
    connect(reset_, &AppButton::clicked, this, [this] { reset(); });
    formColumn->addWidget(reset_, 0, Qt::AlignLeft);
    subject_ = new admin_shared::AdminTextField(
        {.label = QStringLiteral("Subject"), .maxLength = subjectLimit, .showCounter = true});
    subject_->setObjectName(QStringLiteral("course-email-subject"));
    connect(subject_, &admin_shared::AdminTextField::textChanged, this, [this] { Q_EMIT templateChanged(); });
    formColumn->addWidget(subject_);
    formColumn->addSpacing(12);
    // Holds the body text for the editor, the preview, the dirty check and the save alike, so they
    // read the same string.
    bodyController_ = new TextController(QString(), this);
    body_ = new AppHtmlEditor(container_, bodyController_,
                              {.label = QStringLiteral("Email body"),
                               .fieldKey = QStringLiteral("course-email-body"),
                               .validator = [](const QString &text) {
                                   return Validators::requiredField(text, QStringLiteral("Email body is required"), bodyLimit);
                               },
                               .height = 280,
                               .allowTables = true,
                               .maxLength = bodyLimit});
    // setBodyText relies on this connection: it neither refreshes the preview nor signals the
    // change itself.
    connect(bodyController_, &TextController::textChanged, this, [this] {
        refreshPreview();
        Q_EMIT templateChanged();
    });
    formColumn->addWidget(body_);
    // Filled by validate, which shows the body's error here while the subject's error goes to its
    // own field.
    bodyError_ = styledLabel(QString(), AppTheme::textStyle(AppTextRole::bodySmall));
    bodyError_->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::colorScheme().error.name()));
    bodyError_->hide();
    formColumn->addWidget(bodyError_);
    formColumn->addSpacing(8);
    auto *note = styledLabel(QString::fromUtf8(courseEmailPlaceholderNote), AppTheme::textStyle(AppTextRole::bodySmall));
    note->setWordWrap(true);
    formColumn->addWidget(note);
    formColumn->addSpacing(8);
    auto *heading = styledLabel(QStringLiteral("Preview"), AppTheme::ui(14, 800));
    formColumn->addWidget(heading);
    formColumn->addSpacing(8);
    auto *previewBox = new QWidget;
    previewBox->setObjectName(QStringLiteral("course-email-preview-box"));
    previewBox->setAttribute(Qt::WA_StyledBackground);
    previewBox->setStyleSheet(QStringLiteral("#course-email-preview-box { background: #F3F2F0; border: 1px solid #E7E5E2; "
                                             "border-radius: 8px; }"));
    auto *boxLayout = new QVBoxLayout(previewBox);
    boxLayout->setContentsMargins(12, 12, 12, 12);
    preview_ = new AppHtmlText;
    preview_->setObjectName(QStringLiteral("course-email-preview"));
    preview_->setMinimumHeight(160);
    boxLayout->addWidget(preview_);
    formColumn->addWidget(previewBox);
    formColumn->addSpacing(8);
    placeholders_ = greyText(QString(), AppTextRole::bodySmall);
    formColumn->addWidget(placeholders_);
    column->addWidget(form_);
    column->addStretch(1);

    // The form column is at most 840 wide, so it sits in a wrapper that can grow with the scroll
    // area. The save bar is added to the page below, outside the scroll area, and so doesn't
    // scroll away with a long body.
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *centre = new QWidget;
    auto *centreRow = new QHBoxLayout(centre);
    centreRow->setContentsMargins(0, 0, 0, 0);
    centreRow->addWidget(content);
    scroll->setWidget(centre);
    page->addWidget(scroll, 1);

    saveBar_ = new QWidget;
    saveBar_->setObjectName(QStringLiteral("course-email-save-bar"));
    saveBar_->setAttribute(Qt::WA_StyledBackground);
    saveBar_->setStyleSheet(QStringLiteral("#course-email-save-bar { background: white; border-top: 1px solid #E7E5E2; }"));
    auto *barRow = new QHBoxLayout(saveBar_);
    barRow->setContentsMargins(16, 12, 16, 12);
    barRow->addStretch(1);
    save_ = new AppButton(QStringLiteral("Save"), AppButtonVariant::primary);
    save_->setObjectName(QStringLiteral("course-email-save"));
    save_->setMinHeight(44);
    save_->setBorderRadius(10);
    save_->setActionEnabled(true);
    connect(save_, &AppButton::clicked, this, [this] { save(); });
    barRow->addWidget(save_);
    page->addWidget(saveBar_);

    // The handlers bound here write to the widgets created above, so binding comes last.
    bindCourses();
    bindTemplate();
}

QString CourseEmailTemplatesScreen::subjectText() const
{
    return subject_->text();
}

QString CourseEmailTemplatesScreen::bodyText() const
{
    return bodyController_->text();
}

void CourseEmailTemplatesScreen::setSubjectText(const QString &text)
{
    subject_->setText(text);
    Q_EMIT templateChanged();
}

void CourseEmailTemplatesScreen::setBodyText(const QString &text)
{
    bodyController_->setText(text);
}

// Compares the texts exactly, although a save trims them: with "Welcome" stored, "Welcome " counts
// as a change.
bool CourseEmailTemplatesScreen::isDirty() const
{
    return subject_->text() != savedSubject_ || bodyController_->text() != savedBody_;
}

// Asks whether the button would show if the screen did, so the answer also holds before the window
// is on display. The form is tested as well and spelled out, because the button is hidden with it.
bool CourseEmailTemplatesScreen::showsReset() const
{
    return form_->isVisibleTo(this) && reset_->isVisibleTo(this);
}

bool CourseEmailTemplatesScreen::showsSaveBar() const
{
    return saveBar_->isVisibleTo(this);
}

QString CourseEmailTemplatesScreen::descriptionText() const
{
    return description_->text();
}

// The label can still hold an old message after it is hidden, so its text counts only while it is
// shown.
QString CourseEmailTemplatesScreen::stateText() const
{
    return state_->isVisibleTo(this) ? state_->text() : QString();
}

// Also called from code, so the select is brought into line with the new kind. The loaded flag
// must be cleared before binding, or the new template would not be written into the fields.
void CourseEmailTemplatesScreen::chooseKind(CourseEmailKind kind)
{
    kind_ = kind;
    kindSelect_->setValue(kind.wireValue());
    loaded_ = false;
    bindTemplate();
}

// The course id is kept when a kind without a course is chosen later, so going back to a
// course-scoped kind finds the same course again.
void CourseEmailTemplatesScreen::chooseCourse(const QString &courseId)
{
    courseId_ = courseId;
    courseSelect_->setValue(courseId);
    loaded_ = false;
    bindTemplate();
}

// Bound to the screen itself and so kept for its whole life, unlike the template's binding, which
// is replaced with each selection.
void CourseEmailTemplatesScreen::bindCourses()
{
    state::bind(this, container_, courseEmailCourseOptionsProvider,
                [this](const state::AsyncValue<QList<AdminCourse>> &value) {
                    QList<AppSelectOption> options;
                    // An error wins over a list that the value may still carry. While loading or
                    // failed, the options stay empty and the select is hidden.
                    if (const QList<AdminCourse> *courses = value.valueOrNull(); courses && !value.isError()) {
                        for (const AdminCourse &course : *courses) {
                            options.append(AppSelectOption(course.id, course.title));
                        }
                        courseState_->hide();
                        courseLoading_->hide();
                        courseRetry_->hide();
                        courseSelect_->show();
                    } else {
                        courseSelect_->setVisible(false);
                        courseState_->setText(value.isError() ? ErrorPresenter::messageFor(value.error()) : QString());
                        courseState_->setVisible(value.isError());
                        courseLoading_->setVisible(!value.isError());
                        // A failed list is read again only on request.
                        courseRetry_->setVisible(value.isError());
                    }
                    courseSelect_->setOptions(options);
                    // With "c7" selected and a list of "c1" and "c2", the select shows nothing
                    // chosen, but the course id is left alone and the template stays bound to it.
                    bool listed = false;
                    for (const AppSelectOption &option : options) {
                        listed = listed || (courseId_ && option.value.toString() == *courseId_);
                    }
                    // The selected course shows only when the list holds it.
                    courseSelect_->setValue(listed ? QVariant(*courseId_) : QVariant());
                });
}

// Ends the old selection's binding, resets what was shown for it and binds the template of the
// current kind and course. Callers set the kind or course and clear the loaded flag first.
void CourseEmailTemplatesScreen::bindTemplate()
{
    // A fill that showTemplate has queued for the old selection carries the old number and does
    // nothing after this.
    ++generation_;
    delete templateBinding_;
    templateBinding_ = nullptr;
    shown_.reset();
    error_.reset();
    description_->setText(kind_.description());
    placeholders_->setText(QStringLiteral("Placeholders: ") + kind_.placeholders());
    courseArea_->setVisible(kind_.courseScoped());
    // A course-scoped kind without a course has no template to read. The screen then asks for a
    // course, hides the save bar and returns with no binding.
    const bool hasKey = hasCourseEmailTemplateKey(courseId_, kind_);
    saveBar_->setVisible(hasKey);
    if (!hasKey) {
        retry_->hide();
        loading_->hide();
        form_->hide();
        state_->setText(QStringLiteral("Select a course to edit this email."));
        state_->show();
        Q_EMIT templateChanged();
        return;
    }
    // The binding gets an object of its own instead of the screen, so the next call can end it by
    // deleting that object while the screen lives on.
    templateBinding_ = new QObject(this);
    // The course is dropped for a kind that isn't course-scoped, so its key is the same whichever
    // course was picked before.
    const std::optional<QString> courseId = kind_.courseScoped() ? courseId_ : std::nullopt;
    state::bind(templateBinding_, container_, courseEmailTemplateProvider(courseEmailTemplateKey(courseId, kind_)),
                [this](const state::AsyncValue<CourseEmailTemplate> &value) {
                    templateLoading_ = value.isLoading();
                    // Both are cleared first, so at most one of error and template is set when
                    // showTemplate runs; neither set means that the template is still loading.
                    error_.reset();
                    shown_.reset();
                    if (value.isError()) {
                        error_ = ErrorPresenter::messageFor(value.error());
                    } else if (const CourseEmailTemplate *email = value.valueOrNull()) {
                        shown_ = *email;
                    }
                    showTemplate();
                });
}

// Shows one of three states, testing the error first, then a missing template, then the form. Each
// path signals templateChanged so that listeners read the visibility anew.
void CourseEmailTemplatesScreen::showTemplate()
{
    retry_->setVisible(error_.has_value());
    loading_->setVisible(!error_ && !shown_);
    if (error_) {
        form_->hide();
        state_->setText(*error_);
        state_->show();
        Q_EMIT templateChanged();
        return;
    }
    if (!shown_) {
        form_->hide();
        state_->clear();
        state_->hide();
        Q_EMIT templateChanged();
        return;
    }
    state_->hide();
    form_->show();
    reset_->setVisible(shown_->isCustom);
    // The fields are filled once per selection. When a later value arrives, such as the re-read
    // after a save, the reset button is updated but the text being edited stays.
    if (!loaded_) {
        const int generation = generation_;
        // Copied, because the stored template may be replaced or cleared before the timer fires.
        const CourseEmailTemplate email = *shown_;
        // The fill waits for the next turn of the event loop and checks again there. If the kind
        // changes from generation 3 to 4 in between, the fill for 3 is skipped; if two values
        // arrive first, the earlier fill sets the loaded flag and the later one does nothing.
        QTimer::singleShot(0, this, [this, generation, email] {
            if (generation == generation_ && !loaded_) {
                apply(email);
                loaded_ = true;
                Q_EMIT templateChanged();
            }
        });
    }
    Q_EMIT templateChanged();
}

// The saved texts are set before the fields, since changing a field can signal templateChanged and
// a listener asking isDirty would otherwise compare with the previous template. The preview is
// refreshed here too, so it doesn't depend on the body having changed.
void CourseEmailTemplatesScreen::apply(const CourseEmailTemplate &email)
{
    savedSubject_ = email.subject;
    savedBody_ = email.body;
    subject_->setText(email.subject);
    bodyController_->setText(email.body);
    refreshPreview();
}

void CourseEmailTemplatesScreen::refreshPreview()
{
    const QString html = bodyController_->text();
    // An empty body is previewed as one empty paragraph.
    preview_->setContent(html.isEmpty() ? QStringLiteral("<p></p>") : html, AppHtmlText::Options{.email = true});
}

// Checks both fields and shows both errors, so the user sees them together, but returns the
// subject's error first. No value means that the template can be saved.
std::optional<QString> CourseEmailTemplatesScreen::validate()
{
    const std::optional<QString> subjectError =
        Validators::requiredField(subject_->text(), QStringLiteral("Subject is required"), subjectLimit);
    subject_->setError(subjectError);
    const std::optional<QString> bodyError =
        Validators::requiredField(bodyController_->text(), QStringLiteral("Email body is required"), bodyLimit);
    bodyError_->setText(bodyError.value_or(QString()));
    bodyError_->setVisible(bodyError.has_value());
    return subjectError ? subjectError : bodyError;
}

void CourseEmailTemplatesScreen::setBusy(bool busy)
{
    busy_ = busy;
    save_->setLoading(busy);
    reset_->setActionEnabled(!busy);
    // The selection stays as it is while its save or reset is on its way.
    kindSelect_->setEnabled(!busy);
    courseSelect_->setEnabled(!busy);
}

// Tells whether the screen still shows the template that an operation started with. The course is
// dropped by the same rule as for the key: a kind without a course matches an empty id even while
// a course is remembered.
bool CourseEmailTemplatesScreen::selects(const std::optional<QString> &courseId, CourseEmailKind kind) const
{
    return kind_ == kind && (kind.courseScoped() ? courseId_ : std::nullopt) == courseId;
}

QCoro::Task<> CourseEmailTemplatesScreen::save()
{
    // Validation comes last, so errors are not marked when there is no template to save or another
    // operation is running.
    if (!hasCourseEmailTemplateKey(courseId_, kind_) || busy_ || validate()) {
        co_return;
    }
    const QPointer<CourseEmailTemplatesScreen> self(this);
    // The container, kind and course are taken into locals because the screen may be destroyed
    // during the request, and the code after it must not read members of a lost screen.
    state::Container &container = container_;
    const CourseEmailKind kind = kind_;
    const std::optional<QString> courseId = kind.courseScoped() ? courseId_ : std::nullopt;
    setBusy(true);
    auto repository = container.read(courseEmailTemplatesRepositoryProvider);
    try {
        // The texts are read and trimmed before the coroutine suspends, so what is sent is the
        // text at the time of the click.
        const CourseEmailTemplate stored =
            co_await repository->save(courseId, kind, subject_->text().trimmed(), bodyController_->text().trimmed());
        // Done whether or not the screen still exists, so that a screen opened later doesn't get
        // the template from before the save. The open screen is told through its binding, which
        // brings the reset button up to date.
        container.invalidate(courseEmailTemplateProvider(courseEmailTemplateKey(courseId, kind)));
        if (self) {
            // The answer fills the fields only while they still show what was saved.
            if (self->selects(courseId, kind)) {
                self->apply(stored);
            }
            AppFeedback::showSuccess(self, kind.label() + QStringLiteral(" email saved."));
        }
    } catch (...) {
        if (self) {
            ErrorPresenter::showSnackBar(self, std::current_exception());
        }
    }
    // Reached after success and failure alike, so the buttons and selects are released either way.
    if (self) {
        self->setBusy(false);
        Q_EMIT self->templateChanged();
    }
}

// Puts the built-in template back after a confirmation. The busy flag is set after the answer, so
// the state is checked once before the question and again after it.
QCoro::Task<> CourseEmailTemplatesScreen::reset()
{
    if (!hasCourseEmailTemplateKey(courseId_, kind_) || busy_) {
        co_return;
    }
    const QPointer<CourseEmailTemplatesScreen> self(this);
    const CourseEmailKind kind = kind_;
    const std::optional<QString> courseId = kind.courseScoped() ? courseId_ : std::nullopt;
    const bool confirmed = co_await showAppConfirmDialog(
        this, QStringLiteral("Reset to default?"),
        QStringLiteral("This replaces the saved %1 email with the built-in template.").arg(kind.label().toLower()),
        QStringLiteral("Reset"), QStringLiteral("Cancel"), true);
    // The screen may have gone while the question was open, so this test has to come before any
    // member is read.
    if (!confirmed || !self) {
        co_return;
    }
    // A save may have started or another template may have been chosen in the meantime; the
    // confirmation was for the earlier selection and isn't carried over.
    if (busy_ || !selects(courseId, kind)) {
        co_return;
    }
    state::Container &container = container_;
    setBusy(true);
    auto repository = container.read(courseEmailTemplatesRepositoryProvider);
    try {
        const CourseEmailTemplate builtIn = co_await repository->reset(courseId, kind);
        // The fields are filled from the answer below, since the value read again here doesn't
        // refill them once the selection is loaded.
        container.invalidate(courseEmailTemplateProvider(courseEmailTemplateKey(courseId, kind)));
        if (self) {
            if (self->selects(courseId, kind)) {
                self->apply(builtIn);
            }
            AppFeedback::showSuccess(self, QStringLiteral("Reverted to the default %1 email.").arg(kind.label().toLower()));
        }
    } catch (...) {
        if (self) {
            ErrorPresenter::showSnackBar(self, std::current_exception());
        }
    }
    if (self) {
        self->setBusy(false);
        Q_EMIT self->templateChanged();
    }
}

// Leaves at once when nothing has changed, otherwise hands the decision to the discard question,
// which receives leaving as a callback.
QCoro::Task<> CourseEmailTemplatesScreen::requestLeave()
{
    if (!isDirty()) {
        leave();
        co_return;
    }
    const QPointer<CourseEmailTemplatesScreen> self(this);
    // The callback may run after the screen has gone, so it holds a guarded pointer instead of the
    // screen itself.
    const std::function<void()> pop = [self] {
        if (self) {
            self->leave();
        }
    };
    co_await admin_shared::confirmDiscardChanges(this, pop);
}

// The answer is needed at once, but the discard question takes time. With unsaved changes the pop
// is therefore refused and the question started; if the user agrees, its callback leaves the
// screen.
bool CourseEmailTemplatesScreen::willPop()
{
    if (!isDirty()) {
        return true;
    }
    requestLeave();
    return false;
}

void CourseEmailTemplatesScreen::leave()
{
    auto router = container_.read(routerProvider);
    // Without a router, or on the first page of the stack, there is nothing to go back to and the
    // call does nothing.
    if (router && router->canPop()) {
        router->pop();
    }
}

} // namespace vardek::admin_courses
