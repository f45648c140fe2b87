#pragma once

// The page on which a student answers a quiz attempt and, once it is handed in, reads its result.
// The quiz intro pushes it over the lesson player (QuizPageRoute); it closes with the attempt's
// status only from "Done" of the result view, and with none every other way.
//
// Everything it shows comes from the attempt controller; everything it changes on the service
// goes through it. The page adds its unsaved answers (kept in memory and in the quiz draft store,
// restored on the next visit to the same attempt), saved in the background a moment after they
// are given (1 s after the last change, at most 5 s after the first), the rule that the current
// page's unsaved answers are saved before moving or leaving and every unsaved answer before
// submitting, and the end of the time limit (send every unsaved answer, then read the attempt
// until the service gives its verdict). The drafts of an attempt that has ended leave the store.

#include "core/state/providers.h"
#include "features/quizzes/application/quiz_attempt_controller.h"
#include "features/quizzes/domain/quiz_answer_map.h"
#include "features/quizzes/presentation/quiz_page_route.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

class QHBoxLayout;
class QLabel;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace vardek {
class AnimatedSizeBox;
class AppButton;
class Debouncer;
template <typename T>
class SharedFuture;
class AppProgressBar;
class ContentEmailWatermark;
class ErrorView;
} // namespace vardek

namespace vardek::course_content {
class CoursePlayerBar;
}

namespace vardek::quizzes {

using course_content::CoursePlayerBar;
class QuizCountdownBanner;
class QuizDraftStore;
class QuizNavigationCollapsedRail;
class QuizNavigationPanel;
class QuizNavigationStrip;
class QuizQuestionPage;
class QuizResultView;

class QuizAttemptScreen : public QWidget, public QuizBackHandler {
    Q_OBJECT
public:
    QuizAttemptScreen(state::Container &container, QString courseId, QString lessonId,
                      std::optional<QString> reviewAttemptId = std::nullopt, QWidget *parent = nullptr);
    ~QuizAttemptScreen() override;

    // Every back request: save the page's unsaved answers (asking "Leave quiz?" when that fails),
    // flush the drafts, then close with no result.
    void handleBackRequest() override;

    // --- for tests and pictures
    const AttemptKey &key() const { return key_; }
    const QuizAnswerMap &pendingAnswers() const { return pending_; }
    bool isPanelExpanded() const { return panelExpanded_; }
    bool isWideLayout() const { return wide_; }
    CoursePlayerBar *titleBar() const { return bar_; }
    QuizCountdownBanner *countdown() const { return countdown_; }
    QList<QuizQuestionPage *> questionPages() const { return pages_; }
    QuizNavigationStrip *strip() const { return strip_; }
    QuizNavigationPanel *panel() const { return panel_; }
    QuizNavigationCollapsedRail *rail() const { return rail_; }
    AnimatedSizeBox *navigationColumn() const { return navColumn_; }
    QuizResultView *resultView() const { return result_; }
    QWidget *expiryBanner() const { return expiryBanner_; }
    QLabel *expiryText() const { return expiryText_; }
    AppButton *expiryRetry() const { return expiryRetry_; }
    QLabel *progressText() const { return progressText_; }
    QLabel *progressCount() const { return progressCount_; }
    QWidget *emptyView() const { return empty_; }
    ErrorView *errorView() const { return error_; }
    ContentEmailWatermark *watermark() const { return watermark_; }
    // The navigation bar's buttons on the page that shows it.
    AppButton *previousButton() const;
    AppButton *primaryButton() const;
    QScrollArea *questionList() const { return list_; }
    // The questions of the current page that hold an unsaved answer, in page order.
    QStringList unsavedOnPage() const;

    // Unsaved answers wait this long after the last change (and at most maxAutosaveWait after the
    // first) before they are saved in the background.
    static constexpr std::chrono::milliseconds autosaveDelay{1000};
    static constexpr std::chrono::milliseconds maxAutosaveWait{5000};

    // The actions, as the views call them.
    QCoro::Task<> jumpToQuestion(int index);
    QCoro::Task<> goToPrevious();
    QCoro::Task<> onPrimaryAction();
    QCoro::Task<> saveDraftsAndConfirm();
    QCoro::Task<> checkAnswer(QString questionId);
    QCoro::Task<> toggleFlag(QString questionId);
    QCoro::Task<> handleBack();
    // Reads a finished attempt again (F5, and on return to the program while it awaits grading);
    // the result shows the new state.
    QCoro::Task<> refreshResult();

Q_SIGNALS:
    // The pending answers were restored from the draft store (after a read).
    void draftsRestored();

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum class Mode { none, loading, error, empty, questions, result };

    QuizAttemptController *controller() const;
    const QuizAttemptViewState *state() const { return state_ ? &*state_ : nullptr; }
    void onValue(const state::AsyncValue<QuizAttemptViewState> *previous, const state::AsyncValue<QuizAttemptViewState> &next);
    void render();
    void renderTitleBar();
    void setMode(Mode mode);
    void buildQuestionsMode();
    void renderQuestions();
    void renderNavigation();
    void buildQuestionSwitcher();
    QWidget *buildNavBar();
    QWidget *buildEmptyQuestions();
    QWidget *buildProgressHeader(QWidget *parent);
    QWidget *buildExpiryBanner();
    void updateExpiryBanner();
    void close(const std::optional<QuizAttemptStatus> &status);
    void answerChanged(const QString &questionId, const std::optional<QuizAnswerInput> &answer);
    void stageDrafts();
    bool pageHasDraft() const;
    // Which unsaved answers a save sends: those of the current page, or all of them.
    enum class SaveScope { page, all };
    QCoro::Task<bool> saveDraftIfPresent(bool surfaceError, SaveScope scope = SaveScope::page);
    QCoro::Task<> autosave();
    void forgetEndedAttempt(const QString &attemptId);
    QCoro::Task<> confirmAndSubmit();
    QCoro::Task<> flushDraftsThenReload();
    QCoro::Task<> restoreDrafts(QString attemptId);
    void scrollToPageIndex(int position);
    void placeWatermark();

    state::Container &container_;
    AttemptKey key_;
    std::shared_ptr<QuizDraftStore> drafts_;

    std::optional<QuizAttemptViewState> state_;
    std::exception_ptr loadError_;
    bool loading_ = true;
    QuizAnswerMap pending_;
    bool panelExpanded_ = true;
    bool expiryFlush_ = false;
    bool leaving_ = false;
    QString attemptId_;
    QString restoredAttemptId_;
    // The restore of the current attempt's drafts while it runs (the time-up flush waits for it).
    std::shared_ptr<SharedFuture<void>> restoring_;
    // The attempt whose drafts were dropped once it had ended.
    QString forgottenAttemptId_;
    std::unique_ptr<Debouncer> autosave_;
    bool autosaving_ = false;
    bool refreshing_ = false;
    // What the result view shows.
    QuizAttempt resultAttempt_;
    QStringList resultUnsaved_;
    bool wide_ = false;

    Mode mode_ = Mode::none;
    CoursePlayerBar *bar_;
    QuizCountdownBanner *countdown_ = nullptr;
    QWidget *body_;
    QVBoxLayout *bodyLayout_;
    QWidget *modeWidget_ = nullptr;
    ContentEmailWatermark *watermark_;
    ErrorView *error_ = nullptr;
    QWidget *empty_ = nullptr;
    QuizResultView *result_ = nullptr;

    // Questions mode.
    QWidget *expiryBanner_ = nullptr;
    QLabel *expiryText_ = nullptr;
    AppButton *expiryRetry_ = nullptr;
    QWidget *narrowTop_ = nullptr;
    QLabel *progressText_ = nullptr;
    QLabel *progressCount_ = nullptr;
    AppProgressBar *progressBar_ = nullptr;
    QVBoxLayout *stripSlot_ = nullptr;
    QuizNavigationStrip *strip_ = nullptr;
    QWidget *questionArea_ = nullptr;
    QVBoxLayout *questionAreaLayout_ = nullptr;
    AnimatedSizeBox *navColumn_ = nullptr;
    QuizNavigationPanel *panel_ = nullptr;
    QuizNavigationCollapsedRail *rail_ = nullptr;
    QScrollArea *list_ = nullptr;
    QList<QuizQuestionPage *> pages_;
    QStringList pageKeys_;
    int listPageStart_ = -1;
    QString navSignature_;
    QString navBarSignature_;
    QPointer<AppButton> previous_;
    QPointer<AppButton> primary_;
};

} // namespace vardek::quizzes
