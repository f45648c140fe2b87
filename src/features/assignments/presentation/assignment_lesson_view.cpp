/*
 * Builds the assignment page (terms, form and submission history) and keeps it in step with a few
 * state members. Code that changes the message, the picked file or the sending flag calls render()
 * afterwards, which sets the widgets from that state. Typed text goes through textEdited() to the
 * in-memory provider and the draft store, and a new view takes it back from there. A successful
 * submission clears both copies and invalidates the submissions provider, whose new value arrives
 * in showHistory(). The coroutines hold a QPointer to the view, since it may be closed while they
 * wait.
 */
#include "features/assignments/presentation/assignment_lesson_view.h"

#include "core/errors/app_feedback.h"
#include "core/errors/error_presenter.h"
#include "core/network/server_clock.h"
#include "core/state/bind.h"
#include "core/theme/app_theme.h"
#include "core/utils/app_date_format.h"
#include "core/widgets/buttons/app_button.h"
#include "core/widgets/base/kit_label.h"
#include "core/widgets/feedback/state_views.h"
#include "core/widgets/feedback/state_views_async.h"
#include "features/assignments/application/assignment_providers.h"
#include "features/assignments/domain/assignment_rules.h"
#include "features/auth/application/auth_controller.h"
#include "platform/file_picker.h"
#include "core/system/platform_services.h"
#include "platform/url_launcher.h"

#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace vardek::assignments {

namespace {

// A small rounded label; in the error-container colours when `alert`.
QLabel *chip(const QString &text, bool alert = false)
{
    // Created without a parent, so the caller has to add it to a layout or holder that takes it
    // over.
    auto *label = new QLabel(text);
    label->setObjectName(QStringLiteral("assignment-chip"));
    const AppColorScheme scheme = AppTheme::colorScheme();
    // render() writes this same style for the due chip; a change here has to be made there too.
    label->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: 12px; padding: 4px 10px; "
                                        "font-weight: 600; }")
                             .arg(alert ? scheme.errorContainer.name() : scheme.surfaceContainerHigh.name(),
                                  alert ? scheme.onErrorContainer.name() : scheme.onSurfaceVariant.name()));
    return label;
}

QWidget *row(std::initializer_list<QWidget *> widgets, int spacing = 8)
{
    auto *holder = new QWidget;
    auto *layout = new QHBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    for (QWidget *widget : widgets) {
        widget->setParent(holder);
        layout->addWidget(widget);
    }
    // Takes up the spare width, so the widgets stay at the left at their own size.
    layout->addStretch(1);
    return holder;
}

} // namespace

// Creates the widgets from top to bottom, then binds the history, restores the text and calls
// render(). That call comes last because render() uses the form's widgets without testing them,
// the due chip excepted.
AssignmentLessonView::AssignmentLessonView(state::Container &container, QString courseId, QString lessonId,
                                           AssignmentLessonContent content, std::function<void()> onSubmitted,
                                           QWidget *parent)
    : QWidget(parent), container_(container), courseId_(std::move(courseId)), lessonId_(std::move(lessonId)),
      content_(std::move(content)), onSubmitted_(std::move(onSubmitted)),
      drafts_(container.read(assignmentTextDraftStoreProvider))
{
    setObjectName(QStringLiteral("assignment-lesson-view"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    // With the page resized to the viewport's width, long labels wrap instead of scrolling
    // sideways.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(14);
    scroll->setWidget(page);
    outer->addWidget(scroll);
    const AppColorScheme scheme = AppTheme::colorScheme();

    // 1. Title and description.
    auto *title = styledLabel(content_.title, AppTheme::textStyle(AppTextRole::headlineSmall), page);
    title->setWordWrap(true);
    column->addWidget(title);
    if (content_.description && !content_.description->isEmpty()) {
        auto *description = styledLabel(*content_.description, AppTheme::textStyle(AppTextRole::bodyLarge), page);
        description->setObjectName(QStringLiteral("assignment-description"));
        description->setWordWrap(true);
        column->addWidget(description);
    }

    // 2. Terms.
    auto *terms = new QWidget(page);
    auto *termsLayout = new QHBoxLayout(terms);
    termsLayout->setContentsMargins(0, 0, 0, 0);
    termsLayout->setSpacing(8);
    // The due chip exists only when there is a due time, which is why render() tests due_ before
    // styling it.
    if (content_.dueAt) {
        due_ = chip(QStringLiteral("Due ") + AppDateFormat::full(*content_.dueAt));
        due_->setObjectName(QStringLiteral("assignment-due"));
        termsLayout->addWidget(due_);
    }
    if (content_.maxScore) {
        termsLayout->addWidget(chip(QStringLiteral("Max score: %1").arg(*content_.maxScore)));
    }
    if (content_.allowLateSubmission) {
        termsLayout->addWidget(chip(QStringLiteral("Late submissions allowed")));
    }
    termsLayout->addStretch(1);
    column->addWidget(terms);
    // Built whether or not the date has passed; render() decides if it shows, as the due time may
    // pass while the view exists.
    pastDue_ = styledLabel(QStringLiteral("The due date has passed and late submissions are not allowed."),
                           AppTheme::textStyle(AppTextRole::bodyMedium).withColor(scheme.error), page);
    pastDue_->setObjectName(QStringLiteral("assignment-past-due"));
    pastDue_->setWordWrap(true);
    column->addWidget(pastDue_);

    // 3. The form.
    column->addWidget(styledLabel(QStringLiteral("New submission"), AppTheme::textStyle(AppTextRole::titleMedium), page));
    text_ = new QPlainTextEdit(page);
    text_->setObjectName(QStringLiteral("assignment-text"));
    text_->setPlaceholderText(QStringLiteral("Write a text response (optional if attaching a file)..."));
    text_->setFont(AppTheme::textStyle(AppTextRole::bodyLarge).font);
    // Room for six lines plus 24 px for the frame and margins: a line spacing of 20 gives a height
    // of 144.
    text_->setFixedHeight(6 * text_->fontMetrics().lineSpacing() + 24);
    column->addWidget(text_);
    attach_ = new QPushButton(QIcon(QStringLiteral(":/quizzes/attach.svg")), QStringLiteral("Attach a file"), page);
    attach_->setObjectName(QStringLiteral("assignment-attach"));
    connect(attach_, &QPushButton::clicked, this, [this] { pickFile(); });
    chip_ = new QWidget(page);
    chip_->setObjectName(QStringLiteral("assignment-file-chip"));
    chip_->setAttribute(Qt::WA_StyledBackground);
    // The id selector limits the background to the chip itself, so the label and the button inside
    // do not inherit it.
    chip_->setStyleSheet(QStringLiteral("#assignment-file-chip { background: %1; border-radius: 16px; }")
                             .arg(scheme.surfaceContainerHigh.name()));
    auto *chipLayout = new QHBoxLayout(chip_);
    chipLayout->setContentsMargins(12, 4, 4, 4);
    chipName_ = styledLabel(QString(), AppTheme::textStyle(AppTextRole::labelLarge), chip_);
    chipLayout->addWidget(chipName_);
    chipRemove_ = new QPushButton(QIcon(QStringLiteral(":/quizzes/close.svg")), QString(), chip_);
    chipRemove_->setObjectName(QStringLiteral("assignment-file-remove"));
    chipRemove_->setToolTip(QStringLiteral("Remove file"));
    chipRemove_->setFlat(true);
    connect(chipRemove_, &QPushButton::clicked, this, [this] { removePickedFile(); });
    chipLayout->addWidget(chipRemove_);
    // Both share one place in the form: render() shows the button while no file is picked and the
    // chip once there is one.
    column->addWidget(row({attach_, chip_}));
    message_label_ = styledLabel(QString(), AppTheme::textStyle(AppTextRole::bodyMedium).withColor(scheme.error), page);
    message_label_->setObjectName(QStringLiteral("assignment-message"));
    message_label_->setWordWrap(true);
    column->addWidget(message_label_);
    submit_ = new AppButton(QStringLiteral("Submit"), AppButtonVariant::primary, {}, page);
    connect(submit_, &AppButton::clicked, this, [this] { submit(); });
    submit_->setObjectName(QStringLiteral("assignment-submit"));
    submit_->setMinHeight(44);
    column->addWidget(row({submit_}));

    // 4. The history.
    column->addWidget(styledLabel(QStringLiteral("Submission history"), AppTheme::textStyle(AppTextRole::titleMedium), page));
    historyList_ = new QWidget;
    historyLayout_ = new QVBoxLayout(historyList_);
    historyLayout_->setContentsMargins(0, 0, 0, 0);
    historyLayout_->setSpacing(0);
    history_ = new AsyncValueView<QList<AssignmentSubmission>>(
        historyList_, [this](const QList<AssignmentSubmission> &submissions) { showHistory(submissions); }, page);
    const CourseLessonKey key{courseId_, lessonId_};
    history_->setRetryEnabled(true);
    // The retry only invalidates the provider; the new result arrives through the binding below.
    // The key is captured by copy because it is a local of the constructor.
    connect(history_, &AsyncValueViewBase::retryRequested, this, [this, key] { container_.invalidate(assignmentSubmissionsProvider(key)); });
    column->addWidget(history_);
    column->addStretch(1);
    // Bound after the list and its layout exist, because showHistory() fills them when a value
    // arrives.
    history_->bindTo(container_, assignmentSubmissionsProvider(key));

    // The text: the lesson's text in memory, else the draft kept on this computer.
    const QString inMemory = container_.read(assignmentTextDraftProvider(key));
    // Set before textChanged is connected, so that it does not count as an edit. An empty text
    // passed through textEdited() would be staged as a deletion and remove the stored draft before
    // restoreDraft() could read it.
    text_->setPlainText(inMemory);
    connect(text_, &QPlainTextEdit::textChanged, this, [this] { textEdited(); });
    // The text in memory takes precedence, and the stored draft is looked up only when that is
    // empty. The task is not awaited, so the view appears without waiting for the file.
    if (inMemory.isEmpty()) {
        restoreDraft();
    }
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        // Writes pending drafts as soon as the program loses focus or is hidden, without waiting
        // for the scheduled write.
        if (state != Qt::ApplicationActive) {
            drafts_->flush();
        }
    });
    render();
}

AssignmentLessonView::~AssignmentLessonView()
{
    // Not awaited: the provider also holds the store, which therefore outlives this view.
    drafts_->flush();
}

// Empty when no user is signed in or the session has no value. Callers then leave the draft store
// alone, since a draft cannot be filed without its owner.
QString AssignmentLessonView::userId() const
{
    // Kept as a named local because the state pointer below is obtained from it.
    const auto session = container_.read(auth::authControllerProvider);
    const auth::AuthState *state = session.valueOrNull();
    return state && state->user ? state->user->id : QString();
}

// Puts the stored draft into an empty text field. Nothing happens without a user or a draft, or
// when the view is gone by the time the store answers.
QCoro::Task<> AssignmentLessonView::restoreDraft()
{
    QPointer<AssignmentLessonView> self(this);
    const QString user = userId();
    if (user.isEmpty()) {
        co_return;
    }
    // Copied out of the view, which may be destroyed during the wait; the copy also keeps the
    // store alive.
    const auto drafts = drafts_;
    const TextDraftKey key{user, courseId_, lessonId_};
    const std::optional<QString> draft = co_await drafts->read(key);
    // The student may have started typing while the file was loading; that newer text is kept and
    // the draft is not inserted.
    if (self && draft && !draft->isEmpty() && self->text_->toPlainText().isEmpty()) {
        // textChanged is connected by now, so this passes through textEdited() and fills the
        // in-memory provider as well.
        self->text_->setPlainText(*draft);
    }
}

// Runs on each change of the text and stores it untrimmed, unlike submit(). The provider serves a
// return to the lesson within the session, the store a restart of the program. An emptied field
// removes the stored draft.
void AssignmentLessonView::textEdited()
{
    const QString text = text_->toPlainText();
    state::setState(container_, assignmentTextDraftProvider(CourseLessonKey{courseId_, lessonId_}), text);
    const QString user = userId();
    if (!user.isEmpty()) {
        drafts_->stage(TextDraftKey{user, courseId_, lessonId_}, text);
    }
}

// The clock is asked on each call, so a due time that passes while the view is open counts from
// the next check on.
bool AssignmentLessonView::isBlocked() const
{
    return submitting_ || isPastDueBlocked(content_, ServerClock::now());
}

QString AssignmentLessonView::formMessage() const
{
    return message_.value_or(QString());
}

// Passing no value hides the message line. As this calls render(), the due date is checked again
// too.
void AssignmentLessonView::setMessage(const std::optional<QString> &message)
{
    message_ = message;
    render();
}

// The due time may have passed while the view was hidden, so the form is brought up to date when
// it appears.
void AssignmentLessonView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    render();
}

// Sets the form from the picked file, the message, the sending flag and the server's time. It
// changes none of that state, so it can be called at any time, but the state has to be changed
// before the call.
void AssignmentLessonView::render()
{
    // Kept apart from `blocked`, which is also true during sending: the form is then locked, yet
    // the notice and the red due chip must not appear.
    const bool pastDue = isPastDueBlocked(content_, ServerClock::now());
    const bool blocked = isBlocked();
    pastDue_->setVisible(pastDue);
    if (due_) {
        const AppColorScheme scheme = AppTheme::colorScheme();
        due_->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: 12px; padding: 4px 10px; "
                                           "font-weight: 600; }")
                                .arg(pastDue ? scheme.errorContainer.name() : scheme.surfaceContainerHigh.name(),
                                     pastDue ? scheme.onErrorContainer.name() : scheme.onSurfaceVariant.name()));
    }
    text_->setReadOnly(blocked);
    text_->setEnabled(!blocked);
    attach_->setVisible(!picked_);
    attach_->setEnabled(!blocked);
    chip_->setVisible(picked_.has_value());
    // picked_ holds the whole path, and only its last part is shown: "/tmp/essay.pdf" appears as
    // "essay.pdf".
    chipName_->setText(picked_ ? QFileInfo(*picked_).fileName() : QString());
    chipRemove_->setEnabled(!blocked);
    message_label_->setText(message_.value_or(QString()));
    message_label_->setVisible(message_.has_value());
    submit_->setLoading(submitting_);
    submit_->setActionEnabled(!blocked);
}

// Asks the platform's picker for one file and hands the answer to takePickedFile(), which does the
// checking. Without a picker the click has no effect.
QCoro::Task<> AssignmentLessonView::pickFile()
{
    QPointer<AssignmentLessonView> self(this);
    if (isBlocked() || !hasPlatformServices()) {
        co_return;
    }
    std::shared_ptr<FilePicker> picker;
    // Looking up the service may throw; that is treated like having no picker.
    try {
        picker = platformServices().get<ServiceRole::filePicker>();
    } catch (...) {
        co_return;
    }
    FilePicker::OpenOptions options;
    options.owner = this;
    options.title = QStringLiteral("Attach a file");
    options.nameFilters = QStringList{fileNameFilter()};
    options.multiple = false;
    const QStringList paths = co_await picker->pickFiles(options);
    // The list is empty when the student cancels, and the view itself may have been closed while
    // the dialog was open.
    if (!self || paths.isEmpty()) {
        co_return;
    }
    self->takePickedFile(paths.first());
}

// Accepts a path only if it names an existing file of an allowed type and size. A refused file
// leaves an earlier pick in place and sets a message; an empty path, a folder or a file that is
// gone is ignored without one.
void AssignmentLessonView::takePickedFile(const QString &path)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists() || !info.isFile()) {
        return;
    }
    // The type is checked before the size, so a file that fails both gets the message about its
    // type.
    if (!isAllowedFileType(info.fileName())) {
        setMessage(QStringLiteral("This type of file can't be attached. Choose a pdf, doc, docx, pptx, zip, txt, png, "
                                  "jpg or jpeg file."));
        return;
    }
    // The same limit is checked again when the form is built, because the file can grow between
    // picking and sending.
    if (info.size() > kMaxUploadBytes) {
        setMessage(QStringLiteral("This file exceeds the 25 MB upload limit."));
        return;
    }
    // Stored as an absolute path, so a later change of the working directory does not matter.
    picked_ = info.absoluteFilePath();
    message_.reset();
    render();
}

void AssignmentLessonView::removePickedFile()
{
    // While a submission is being sent its file stays shown, so the form matches what is on its
    // way.
    if (isBlocked()) {
        return;
    }
    picked_.reset();
    render();
}

// Checks the form, locks it, sends it and then clears it. On failure the text stays in the field,
// so the student can try again. After the wait, members are reached only through `self` once it
// has been tested.
QCoro::Task<> AssignmentLessonView::submit()
{
    QPointer<AssignmentLessonView> self(this);
    if (submitting_) {
        co_return;
    }
    // A text of nothing but spaces and line breaks becomes empty here and counts as no text.
    const QString text = text_->toPlainText().trimmed();
    if (!picked_ && text.isEmpty()) {
        setMessage(QStringLiteral("Attach a file and/or write a text response first."));
        co_return;
    }
    // Checked again at the click, because the due time may have passed since render() last enabled
    // the button.
    if (isPastDueBlocked(content_, ServerClock::now())) {
        setMessage(QStringLiteral("The due date for this assignment has passed and late submissions are not allowed."));
        co_return;
    }
    // Set before the first wait, so a second click during sending ends at the check above. Each
    // path on which the view still exists has to reset it, or the form would stay locked.
    submitting_ = true;
    message_.reset();
    render();
    const auto repository = container_.read(assignmentRepositoryProvider);
    const std::optional<QString> file = picked_;
    // The repository expects no value rather than an empty text, so a submission with only a file
    // sends no text field.
    const std::optional<QString> textResponse = text.isEmpty() ? std::nullopt : std::optional<QString>(text);
    try {
        // The returned record is not used; the history is loaded anew instead.
        co_await repository->submit(courseId_, lessonId_, file, textResponse);
    } catch (const AssignmentFileProblem &problem) {
        if (self) {
            // The file is gone, unreadable or too large now: it has to be attached again.
            self->submitting_ = false;
            self->picked_.reset();
            self->setMessage(problem.kind() == AssignmentFileProblem::Kind::tooLarge
                                 ? QStringLiteral("This file exceeds the 25 MB upload limit.")
                                 : QStringLiteral("The attached file could not be read. Attach it again."));
        }
        co_return;
    } catch (...) {
        // For other failures, such as a lost connection, the picked file is kept as well, so the
        // same submission can be sent again.
        if (self) {
            self->submitting_ = false;
            self->render();
            ErrorPresenter::showSnackBar(self, std::current_exception());
        }
        co_return;
    }
    if (!self) {
        co_return;
    }
    const CourseLessonKey key{self->courseId_, self->lessonId_};
    self->picked_.reset();
    // Clearing a filled field emits textChanged, so textEdited() runs here and stages the empty
    // text.
    self->text_->clear();
    state::setState(self->container_, assignmentTextDraftProvider(key), QString());
    const QString user = self->userId();
    if (!user.isEmpty()) {
        // stage() only schedules a write, while remove() writes at once, so the handed-in text
        // does not wait in the file for the next scheduled write.
        self->drafts_->remove(TextDraftKey{user, self->courseId_, self->lessonId_});
    }
    // Makes the provider load the list again; the binding then passes the result to showHistory().
    self->container_.invalidate(assignmentSubmissionsProvider(key));
    self->submitting_ = false;
    self->render();
    if (self->onSubmitted_) {
        self->onSubmitted_();
    }
    // The callback runs code from outside that may close this view, so the pointer is tested once
    // more.
    if (self) {
        AppFeedback::showSuccess(self, QStringLiteral("Submission received."));
    }
}

// Opens the address outside the program. A refused address, a missing or throwing launcher and a
// launcher that reports failure all end in the same error message.
void AssignmentLessonView::openHandedInFile(const QString &fileUrl)
{
    const std::optional<QUrl> url = openableFileUrl(fileUrl);
    bool opened = false;
    if (url && hasPlatformServices()) {
        try {
            opened = platformServices().get<ServiceRole::urlLauncher>()->open(*url);
        } catch (...) {
            opened = false;
        }
    }
    if (!opened) {
        AppFeedback::showError(this);
    }
}

// Rebuilds the whole list for each value from the provider and does not compare it with the rows
// already shown.
void AssignmentLessonView::showHistory(const QList<AssignmentSubmission> &submissions)
{
    // Emptied first, because it refers to rows that are removed below.
    entries_.clear();
    // takeAt() hands over the layout item but not its widget, so the two are deleted separately.
    // deleteLater() lets a row finish an event it may still be handling, and hide() takes it off
    // the screen until then.
    while (QLayoutItem *item = historyLayout_->takeAt(0)) {
        if (item->widget()) {
            item->widget()->hide();
            item->widget()->deleteLater();
        }
        delete item;
    }
    if (submissions.isEmpty()) {
        auto *empty = new EmptyStateView(QStringLiteral("No submissions yet"),
                                         QStringLiteral("You haven't submitted this assignment yet."), historyList_);
        empty->setObjectName(QStringLiteral("assignment-history-empty"));
        historyLayout_->addWidget(empty);
        return;
    }
    for (int i = 0; i < submissions.size(); ++i) {
        // Dividers stand only between entries: three submissions get two. They are not added to
        // entries_.
        if (i > 0) {
            auto *divider = new QFrame(historyList_);
            divider->setFixedHeight(1);
            divider->setStyleSheet(QStringLiteral("background:%1;border:none;")
                                       .arg(AppTheme::colorScheme().outlineVariant.name()));
            historyLayout_->addWidget(divider);
        }
        QWidget *entry = buildEntry(submissions.at(i));
        entries_ << entry;
        historyLayout_->addWidget(entry);
    }
}

// Builds one history row: time and status chips, then the text, the file link and the grade where
// present.
QWidget *AssignmentLessonView::buildEntry(const AssignmentSubmission &submission)
{
    auto *entry = new QWidget(historyList_);
    entry->setObjectName(QStringLiteral("assignment-history-entry"));
    auto *column = new QVBoxLayout(entry);
    column->setContentsMargins(0, 12, 0, 12);
    column->setSpacing(8);
    auto *when = styledLabel(AppDateFormat::full(submission.submittedAt), AppTheme::textStyle(AppTextRole::labelLarge));
    QList<QWidget *> head{when};
    // Judged by the lesson's present due date, even where late submissions are allowed.
    if (isLateSubmission(submission, content_.dueAt)) {
        QLabel *late = chip(QStringLiteral("Late"), true);
        late->setObjectName(QStringLiteral("assignment-late"));
        head << late;
    }
    QLabel *status = chip(statusLabel(submission.status));
    status->setObjectName(QStringLiteral("assignment-status"));
    head << status;
    auto *headRow = new QWidget(entry);
    auto *headLayout = new QHBoxLayout(headRow);
    headLayout->setContentsMargins(0, 0, 0, 0);
    headLayout->setSpacing(8);
    for (QWidget *widget : head) {
        widget->setParent(headRow);
        // A pill keeps to its text's height beside the taller date.
        headLayout->addWidget(widget, 0, Qt::AlignVCenter);
    }
    headLayout->addStretch(1);
    column->addWidget(headRow);
    if (submission.textResponse && !submission.textResponse->isEmpty()) {
        auto *text = styledLabel(*submission.textResponse, AppTheme::textStyle(AppTextRole::bodyMedium), entry);
        text->setWordWrap(true);
        column->addWidget(text);
    }
    // The link appears for whatever address was sent; openHandedInFile() judges it only when it is
    // clicked.
    if (submission.fileUrl) {
        auto *link = new QPushButton(QIcon(QStringLiteral(":/quizzes/attach.svg")),
                                     submission.fileName && !submission.fileName->isEmpty() ? *submission.fileName
                                                                                            : QStringLiteral("Attached file"),
                                     entry);
        link->setObjectName(QStringLiteral("assignment-file-link"));
        link->setFlat(true);
        link->setCursor(Qt::PointingHandCursor);
        // Copied for the click handler, which runs long after the `submission` reference has
        // ended.
        const QString url = *submission.fileUrl;
        connect(link, &QPushButton::clicked, this, [this, url] { openHandedInFile(url); });
        column->addWidget(link, 0, Qt::AlignLeft);
    }
    if (const auto grade = gradeLabel(submission, content_.maxScore)) {
        auto *divider = new QFrame(entry);
        divider->setFixedHeight(1);
        divider->setStyleSheet(QStringLiteral("background:%1;border:none;").arg(AppTheme::colorScheme().outlineVariant.name()));
        column->addWidget(divider);
        auto *score = styledLabel(*grade, AppTheme::textStyle(AppTextRole::titleMedium).withWeight(700), entry);
        score->setObjectName(QStringLiteral("assignment-grade"));
        column->addWidget(score);
        // Not tested for null: gradeLabel() returns a value only when the submission has a latest
        // grade.
        const AssignmentGrade *latest = submission.latestGrade();
        if (latest->feedback && !latest->feedback->isEmpty()) {
            auto *feedback = styledLabel(*latest->feedback, AppTheme::textStyle(AppTextRole::bodyMedium)
                                                                .withColor(AppTheme::colorScheme().onSurfaceVariant),
                                         entry);
            feedback->setWordWrap(true);
            column->addWidget(feedback);
        }
    }
    return entry;
}

} // namespace vardek::assignments
