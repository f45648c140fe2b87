/*
 * Holds the draft of one question while it is edited and turns it into upload, create, update and
 * attach calls on the repository. The constructor fills the draft from the edited question or from
 * the type's defaults; accepted edits then change it in place and emit stateChanged. answerIds_
 * runs parallel to answers_.options, so code that adds, removes or reseeds options has to change
 * both lists together. The coroutines addPhotos and submit copy what they need before they suspend
 * and test a QPointer afterwards, because the controller may be destroyed while a request runs.
 * submit refuses to start during an upload, so no question is sent while a picked photo is still
 * on its way.
 */
#include "features/administration/assessments/application/question_editor_controller.h"

#include "core/html/html_text.h"
#include "features/administration/assessments/application/question_providers.h"

namespace vardek::assessments {

namespace {

// Text of whitespace alone counts as absent: "  a " gives "a", "   " gives none. buildInput relies
// on this to send a cleared optional field as none instead of as an empty string.
std::optional<QString> trimmedOrNone(const QString &text)
{
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

} // namespace

QuestionEditorController::QuestionEditorController(state::Container &container, QuestionEditorArgs args,
                                                   QObject *parent)
    : QObject(parent), container_(&container), repository_(container.read(adminQuestionsRepositoryProvider)),
      args_(std::move(args))
{
    // The pointer refers into args_, which the initialiser list has already filled. The parameter
    // args has been moved from by now and must not be read here.
    const AdminQuestion *question = editedQuestion();
    if (question) {
        type_ = question->type;
        text_ = question->text;
        explanation_ = question->explanation.value_or(QString());
        correctFeedback_ = question->correctFeedback.value_or(QString());
        incorrectFeedback_ = question->incorrectFeedback.value_or(QString());
        partialFeedback_ = question->partialFeedback.value_or(QString());
        points_ = QString::number(question->points);
        stemPhotos_ = questionEditorPhotosFrom(question->stemPhotos, question->mediaObjectKey, question->mediaUrl);
        correctPhotos_ = questionEditorPhotosFrom(question->correctFeedbackPhotos, question->correctFeedbackMediaObjectKey,
                                                  question->correctFeedbackMediaUrl);
        incorrectPhotos_ = questionEditorPhotosFrom(question->incorrectFeedbackPhotos,
                                                    question->incorrectFeedbackMediaObjectKey,
                                                    question->incorrectFeedbackMediaUrl);
        partialPhotos_ = questionEditorPhotosFrom(question->partialFeedbackPhotos, question->partialFeedbackMediaObjectKey,
                                                  question->partialFeedbackMediaUrl);
    }
    // Has to run after type_ is taken from the question, because the seed depends on the type. The
    // new options have no ids yet, so renumberAnswers must follow.
    answers_ = seedOptionsForType(type_, question);
    renumberAnswers();
}

// Gives every current option a new id. The counter is not reset, so the ids of replaced options
// never return: options numbered 1, 2, 3 become 4, 5, 6 when three new ones are seeded. An upload
// aimed at answer 2 then finds nothing, instead of landing on an unrelated answer.
void QuestionEditorController::renumberAnswers()
{
    answerIds_.clear();
    for (qsizetype i = 0; i < answers_.options.size(); ++i) {
        answerIds_.append(nextAnswerId_++);
    }
}

// Gives the answer's present position, or -1 once it has been removed or replaced.
int QuestionEditorController::answerIndex(quint64 answer) const
{
    return int(answerIds_.indexOf(answer));
}

// Turns a slot name, which is right only at this moment, into a target that survives edits. With
// ids 1, 2, 3 the slot "opt-1" becomes answer 2; after option 0 is removed, that target resolves
// to index 0. An unknown name or an index out of range gives none.
std::optional<QuestionEditorController::UploadTarget> QuestionEditorController::targetOf(const QString &slot) const
{
    if (slot == QStringLiteral("stem") || slot == QStringLiteral("correct") || slot == QStringLiteral("incorrect")
        || slot == QStringLiteral("partial")) {
        return UploadTarget{.field = slot};
    }
    const bool feedback = slot.startsWith(QStringLiteral("optfb-"));
    if (feedback || slot.startsWith(QStringLiteral("opt-"))) {
        bool ok = false;
        // Cuts off the prefix, 6 characters for "optfb-" and 4 for "opt-", so "optfb-12" leaves
        // "12". A bare "opt-" leaves an empty string, which toInt reports through ok.
        const int index = slot.mid(feedback ? 6 : 4).toInt(&ok);
        if (ok && index >= 0 && index < answerIds_.size()) {
            return UploadTarget{.answer = answerIds_.at(index), .feedback = feedback};
        }
    }
    return std::nullopt;
}

// Looks the answer up anew on each call and gives null once it is gone. For an answer the pointer
// refers into an element of the options list, so it must not be kept across a co_await or a change
// to that list.
EditorPhotos *QuestionEditorController::photosFor(const UploadTarget &target)
{
    if (!target.answer) {
        return photosFor(target.field);
    }
    const int index = answerIndex(*target.answer);
    if (index < 0) {
        return nullptr;
    }
    return target.feedback ? &answers_.options[index].feedbackPhotos : &answers_.options[index].photos;
}

// Works the name out from the answer's present position: an upload started in "opt-2" is reported
// as "opt-1" after option 0 is removed. It can be none while isUploading() is still true, because
// removing the answer does not stop the running request.
std::optional<QString> QuestionEditorController::uploadingSlot() const
{
    if (!upload_) {
        return std::nullopt;
    }
    if (!upload_->answer) {
        return upload_->field;
    }
    const int index = answerIndex(*upload_->answer);
    if (index < 0) {
        return std::nullopt;
    }
    return (upload_->feedback ? QStringLiteral("optfb-%1") : QStringLiteral("opt-%1")).arg(index);
}

// existing wins when both arguments are set. Null means the editor was opened for a new question,
// and it stays null after a create; only createdQuestionId_ records that.
const AdminQuestion *QuestionEditorController::editedQuestion() const
{
    if (args_.existing) {
        return &args_.existing->question;
    }
    if (args_.bankQuestion) {
        return &*args_.bankQuestion;
    }
    return nullptr;
}

std::optional<QString> QuestionEditorController::questionId() const
{
    if (const AdminQuestion *question = editedQuestion()) {
        return question->id;
    }
    return createdQuestionId_;
}

// Resolves a slot name against the present order of the options. The non-const element access
// detaches a shared list first, so a write through the pointer does not reach copies of the
// options held elsewhere.
EditorPhotos *QuestionEditorController::photosFor(const QString &slot)
{
    if (slot == QStringLiteral("stem")) {
        return &stemPhotos_;
    }
    if (slot == QStringLiteral("correct")) {
        return &correctPhotos_;
    }
    if (slot == QStringLiteral("incorrect")) {
        return &incorrectPhotos_;
    }
    if (slot == QStringLiteral("partial")) {
        return &partialPhotos_;
    }
    const bool feedback = slot.startsWith(QStringLiteral("optfb-"));
    if (feedback || slot.startsWith(QStringLiteral("opt-"))) {
        bool ok = false;
        const int index = slot.mid(feedback ? 6 : 4).toInt(&ok);
        if (ok && index >= 0 && index < answers_.options.size()) {
            return feedback ? &answers_.options[index].feedbackPhotos : &answers_.options[index].photos;
        }
    }
    return nullptr;
}

// The const_cast only reuses the lookup above; nothing is written through the result. An unknown
// slot gives the static empty list, so the reference is valid in that case too.
const EditorPhotos &QuestionEditorController::photos(const QString &slot) const
{
    static const EditorPhotos none;
    const EditorPhotos *found = const_cast<QuestionEditorController *>(this)->photosFor(slot);
    return found ? *found : none;
}

// Sets the flag before the signal, so a directly connected receiver already reads isChanged() as
// true.
void QuestionEditorController::onDraftChanged()
{
    changed_ = true;
    Q_EMIT stateChanged();
}

// Builds the preview from the unchecked draft, so it also works while the question could not be
// saved yet. The first photo URL is passed on its own as well as in the list, and is none when
// there are no photos.
quizzes::AttemptQuestion QuestionEditorController::draftQuestion() const
{
    const QStringList urls = questionEditorPreviewUrls(stemPhotos_);
    return questionStudioDraft(type_, text_, pointsOrOne(points_), answers_.options, answers_.pairs,
                               urls.isEmpty() ? std::nullopt : std::optional<QString>(urls.first()), urls);
}

void QuestionEditorController::setType(QuestionType type)
{
    // Choosing the current type again returns early and so keeps the answers already typed; a real
    // change replaces them. A create that has succeeded also fixes the type, even if its attach
    // failed.
    if (type == type_ || !openedForCreate() || createdQuestionId_) {
        return;
    }
    type_ = type;
    answerError_.reset();
    answers_ = seedOptionsForType(type_, nullptr);
    renumberAnswers();
    onDraftChanged();
}

void QuestionEditorController::setText(const QString &html)
{
    text_ = html;
    onDraftChanged();
}

void QuestionEditorController::setExplanation(const QString &html)
{
    explanation_ = html;
    onDraftChanged();
}

void QuestionEditorController::setFeedback(const QString &slot, const QString &html)
{
    if (slot == QStringLiteral("correct")) {
        correctFeedback_ = html;
    } else if (slot == QStringLiteral("incorrect")) {
        incorrectFeedback_ = html;
    } else if (slot == QStringLiteral("partial")) {
        partialFeedback_ = html;
    } else {
        return;
    }
    onDraftChanged();
}

// Keeps the text as typed, without parsing it. The messages for points and stem are computed only
// in submit, so typing does not clear them.
void QuestionEditorController::setPoints(const QString &typed)
{
    points_ = typed;
    onDraftChanged();
}

// Opening or closing the panel is not an edit of the question, so changed_ is left alone.
void QuestionEditorController::setAdvancedExpanded(bool expanded)
{
    advancedExpanded_ = expanded;
    Q_EMIT stateChanged();
}

void QuestionEditorController::addOption()
{
    answers_.options.append(QuestionEditorOption{});
    answerIds_.append(nextAnswerId_++);
    onDraftChanged();
}

// Removes the option and its id at the same index, which keeps the lists aligned. An upload
// running for this answer is not cancelled here; addPhotos finds its target gone when the file
// arrives.
void QuestionEditorController::removeOption(int index)
{
    if (index < 0 || index >= answers_.options.size()) {
        return;
    }
    answers_.options.removeAt(index);
    answerIds_.removeAt(index);
    onDraftChanged();
}

void QuestionEditorController::setOptionText(int index, const QString &text)
{
    if (index >= 0 && index < answers_.options.size()) {
        answers_.options[index].text = text;
        onDraftChanged();
    }
}

void QuestionEditorController::setOptionFeedback(int index, const QString &text)
{
    if (index >= 0 && index < answers_.options.size()) {
        answers_.options[index].feedback = text;
        onDraftChanged();
    }
}

void QuestionEditorController::selectCorrect(int index, bool value)
{
    // The namespace is needed: inside the class the plain name would find this method instead of
    // the free function.
    assessments::selectCorrect(type_, answers_.options, index, value);
    onDraftChanged();
}

void QuestionEditorController::addPair()
{
    answers_.pairs.append(QuestionEditorPair{});
    onDraftChanged();
}

void QuestionEditorController::removePair(int index)
{
    if (index >= 0 && index < answers_.pairs.size()) {
        answers_.pairs.removeAt(index);
        onDraftChanged();
    }
}

void QuestionEditorController::setPairText(int index, bool left, const QString &text)
{
    if (index >= 0 && index < answers_.pairs.size()) {
        (left ? answers_.pairs[index].left : answers_.pairs[index].right) = text;
        onDraftChanged();
    }
}

// Stores a lesson id, not a quiz id; addQuestionToQuiz resolves it during the save. submit ignores
// the choice when args_.quizId is set.
void QuestionEditorController::chooseQuiz(const QString &lessonId, const QString &title)
{
    chosenLessonId_ = lessonId;
    chosenTitle_ = title;
    onDraftChanged();
}

void QuestionEditorController::clearQuiz()
{
    chosenLessonId_.reset();
    chosenTitle_.reset();
    onDraftChanged();
}

void QuestionEditorController::removePhoto(const QString &slot, int index)
{
    EditorPhotos *list = photosFor(slot);
    if (!list || index < 0 || index >= list->size()) {
        return;
    }
    (*list)[index].clear();
    list->removeAt(index);
    onDraftChanged();
}

int QuestionEditorController::roomFor(const QString &slot) const
{
    // A loaded question may already hold more photos than the limit: with a limit of 8 and 10
    // photos the result is 0, not -2.
    return std::max(0, kMaxPhotosPerField - int(photos(slot).size()));
}

// The parameters are taken by value because the coroutine can outlive the caller's arguments.
QCoro::Task<PhotoUploadOutcome> QuestionEditorController::addPhotos(QString slot, QStringList localPaths)
{
    const QPointer<QuestionEditorController> self(this);
    const std::optional<UploadTarget> target = targetOf(slot);
    // A refused call returns a null error, so the caller cannot tell it from an upload that
    // succeeded.
    if (upload_ || !target || !photosFor(*target)) {
        co_return PhotoUploadOutcome{};
    }
    // Room is measured once, before the first upload, and empty paths use none of it: with room
    // for 2, the paths "", a, b, c give a and b.
    const int room = roomFor(slot);
    QStringList files;
    for (const QString &path : localPaths) {
        if (!path.isEmpty() && files.size() < room) {
            files.append(path);
        }
    }
    if (files.isEmpty()) {
        co_return PhotoUploadOutcome{};
    }
    // The copied shared pointer keeps the repository alive if the controller is destroyed during
    // an upload. upload_ is set before the first suspension, which shuts out a second addPhotos
    // and a submit from then on.
    const auto repository = repository_;
    upload_ = *target;
    Q_EMIT stateChanged();
    for (const QString &path : files) {
        std::optional<QString> key;
        std::exception_ptr failure;
        try {
            key = co_await repository->uploadQuestionMedia(path);
        } catch (...) {
            failure = std::current_exception();
        }
        // Must come before any member is touched, since the controller may be gone after the
        // await. A failure still reaches the caller.
        if (!self) {
            co_return PhotoUploadOutcome{failure};
        }
        // The first failure ends the batch: if the second of three files fails, the first stays in
        // the list and the third is not sent.
        if (failure) {
            upload_.reset();
            Q_EMIT stateChanged();
            co_return PhotoUploadOutcome{failure};
        }
        // The photo goes to the answer it was picked for, wherever that answer is now; an
        // answer removed meanwhile takes its photos with it, and nothing more is uploaded for it.
        EditorPhotos *list = photosFor(*target);
        if (!list) {
            break;
        }
        list->append(QuestionEditorMedia{.objectKey = key, .url = std::nullopt, .localPath = path});
        Q_EMIT stateChanged();
    }
    // Also reached when the target answer was removed, which counts as success. Cleared before the
    // signal, so receivers no longer see an upload running.
    upload_.reset();
    onDraftChanged();
    co_return PhotoUploadOutcome{};
}

// submit calls this after its checks have passed, so pointsOrOne reads text here that pointsError
// has accepted.
QuestionInput QuestionEditorController::buildInput() const
{
    return QuestionInput::make({
        .type = type_,
        .text = prepareMoodleHtml(text_.trimmed()),
        .explanation = trimmedOrNone(explanation_),
        .correctFeedback = trimmedOrNone(correctFeedback_),
        .incorrectFeedback = trimmedOrNone(incorrectFeedback_),
        .partialFeedback = trimmedOrNone(partialFeedback_),
        .mediaObjectKeys = questionEditorObjectKeys(stemPhotos_),
        .correctFeedbackMediaObjectKeys = questionEditorObjectKeys(correctPhotos_),
        .incorrectFeedbackMediaObjectKeys = questionEditorObjectKeys(incorrectPhotos_),
        .partialFeedbackMediaObjectKeys = questionEditorObjectKeys(partialPhotos_),
        .points = pointsOrOne(points_),
        .options = buildOptions(type_, answers_.options, answers_.pairs),
    });
}

QCoro::Task<QuestionSaveOutcome> QuestionEditorController::submit()
{
    const QPointer<QuestionEditorController> self(this);
    // A busy return leaves submitted_ and the error messages as they were.
    if (saving_ || upload_) {
        co_return QuestionSaveOutcome::of(QuestionSaveOutcome::Kind::busy);
    }
    submitted_ = true;
    // All three checks run before the decision below, so every message shows at once; the
    // assignments also clear messages from an earlier attempt.
    stemError_ = stemError(text_);
    pointsError_ = pointsError(points_);
    answerError_ = validateSemantics(type_, answers_.options, answers_.pairs);
    if (pointsError_) {
        // Invalid points are shown where they are typed, never sent as 1.
        advancedExpanded_ = true;
    }
    if (stemError_ || pointsError_ || answerError_) {
        Q_EMIT stateChanged();
        co_return QuestionSaveOutcome::of(QuestionSaveOutcome::Kind::invalid);
    }
    // What the requests need is copied before the first suspension. Edits made during the save do
    // not alter what is sent, and the save can finish without the controller. The container is
    // held by a plain pointer and must outlive the save.
    const QuestionInput input = buildInput();
    const auto repository = repository_;
    state::Container *container = container_;
    const std::optional<QString> quizId = args_.quizId;
    const std::optional<QString> chosenLesson = chosenLessonId_;
    const std::optional<QString> chosenTitle = chosenTitle_;
    const bool editing = editedQuestion() != nullptr;
    // editing and knownId can disagree: after a create whose attach failed, editing is false but
    // knownId is set, so this save updates the question and still attaches it.
    const std::optional<QString> knownId = questionId();
    const bool creating = !knownId;
    saving_ = true;
    Q_EMIT stateChanged();

    QString id;
    std::exception_ptr failure;
    try {
        if (creating) {
            const AdminQuestion created = co_await repository->createQuestion(input);
            id = created.id;
            // Stored before the attach below, so that an exception there cannot lose the id. The
            // local id serves the remaining steps if the controller is gone.
            if (self) {
                createdQuestionId_ = id;
            }
        } else {
            id = *knownId;
            (void)co_await repository->updateQuestion(id, input);
        }
        if (quizId && !editing) {
            co_await repository->attachQuestion(*quizId, id);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // The question may exist now (a create whose attach failed): the library shows it.
        container->invalidate(questionBankListControllerProvider);
        if (self) {
            saving_ = false;
            Q_EMIT stateChanged();
        }
        co_return QuestionSaveOutcome::of(QuestionSaveOutcome::Kind::failed, failure);
    }

    // The question is stored from here on. A failure to add it to the chosen quiz leaves the kind
    // at saved and is reported only through infoMessage or error.
    QuestionSaveOutcome outcome = QuestionSaveOutcome::of(QuestionSaveOutcome::Kind::saved);
    bool chosenFailed = false;
    if (!quizId && chosenLesson) {
        try {
            co_await addQuestionToQuiz(*container, *chosenLesson, id);
        } catch (const QuestionAlreadyInQuizException &) {
            chosenFailed = true;
            outcome.infoMessage = QStringLiteral("Already in this quiz.");
        } catch (...) {
            chosenFailed = true;
            outcome.error = std::current_exception();
        }
    }
    // Only the given quiz is refreshed here; addQuestionToQuiz has already invalidated the list of
    // a chosen one.
    if (quizId) {
        container->invalidate(quizQuestionsProvider(*quizId));
    }
    container->invalidate(questionBankListControllerProvider);
    if (!chosenFailed) {
        // Tested before editing, so an existing question that was also added to a chosen quiz gets
        // the message naming that quiz.
        if (!quizId && chosenLesson) {
            outcome.successMessage = QStringLiteral("Question saved and added to %1.").arg(chosenTitle.value_or(QString()));
        } else if (!editing) {
            outcome.successMessage =
                quizId ? QStringLiteral("Question added.") : QStringLiteral("Question saved to the bank.");
        } else {
            outcome.successMessage = QStringLiteral("Question saved.");
        }
    }
    if (self) {
        saving_ = false;
        changed_ = false;
        Q_EMIT stateChanged();
    }
    co_return outcome;
}

} // namespace vardek::assessments
