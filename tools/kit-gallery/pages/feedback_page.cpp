// Feedback: the snack bars of each kind, the error presenter's sentences, the date formats and
// the update gate's bar and blocking screen (shown as they are drawn, without the service).

#include "gallery_page.h"

#include "core/errors/app_feedback.h"
#include "core/errors/error_presenter.h"
#include "core/errors/snack_bar.h"
#include "core/theme/app_theme.h"
#include "core/utils/app_date_format.h"
#include "features/update_gate/presentation/update_gate_views.h"

#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

using namespace vardek;

QLabel *styled(const QString &text, AppTextRole role)
{
    auto *label = new QLabel(text);
    // The role's CSS is wrapped in a complete QLabel rule, not set as bare declarations.
    // appStandIn relies on this when it appends a second rule to the same style sheet.
    label->setStyleSheet(QStringLiteral("QLabel { %1 }").arg(AppTheme::textStyle(role).css()));
    return label;
}

QLabel *heading(const QString &text)
{
    return styled(text, AppTextRole::titleLarge);
}

QLabel *caption(const QString &text)
{
    return styled(text, AppTextRole::bodySmall);
}

// A framed box of a fixed height, standing in for a window.
QFrame *frame(QWidget *content, int height)
{
    // Only the height is fixed; the width is left to the surrounding layout, so two frames side by
    // side share the row.
    auto *box = new QFrame;
    box->setFrameShape(QFrame::Box);
    box->setFixedHeight(height);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->addWidget(content);
    return box;
}

QWidget *snackBars()
{
    auto *section = new QWidget;
    auto *grid = new QGridLayout(section);
    // Names go in column 0 and bars in column 1. The empty column 2 takes the spare width, so the
    // bars stay next to their names.
    grid->setColumnStretch(2, 1);
    // The first sample sets no tone and so shows the default of SnackBarContent, while the file
    // error names its tone. The long message is there to need more than one line at the fixed
    // width.
    const QList<std::pair<QString, SnackBarContent>> bars = {
        {QStringLiteral("Error (presenter)"),
         {.message = QStringLiteral("Incorrect email or password.")}},
        {QStringLiteral("Success"), {.message = QStringLiteral("Changes saved."), .tone = FeedbackTone::success}},
        {QStringLiteral("Information"),
         {.message = QStringLiteral("Link copied to the clipboard."), .tone = FeedbackTone::info}},
        {QStringLiteral("Error (file)"),
         {.message = QStringLiteral("Could not open this file."), .tone = FeedbackTone::error}},
        {QStringLiteral("Long text wraps"),
         {.message = QStringLiteral("The enrolment was saved. The student will see the course in My learning the "
                                    "next time the list is refreshed, and receives the course's welcome e-mail."),
          .tone = FeedbackTone::info}},
    };
    int row = 0;
    for (const auto &[name, content] : bars) {
        grid->addWidget(caption(name), row, 0, Qt::AlignTop);
        auto *bar = new AppSnackBar(content);
        // As the window's host would place it: the height follows the width.
        bar->setFixedSize(560, bar->heightForWidth(560));
        // The row moves on only here, after both cells are filled. With five samples it ends at 5,
        // the row the live buttons use below.
        grid->addWidget(bar, row++, 1);
    }

    // Live bars at the bottom of the gallery window, one at a time.
    auto *live = new QHBoxLayout;
    auto *success = new QPushButton(QStringLiteral("Show success"));
    auto *info = new QPushButton(QStringLiteral("Show information"));
    auto *fileError = new QPushButton(QStringLiteral("Show file error"));
    auto *presenter = new QPushButton(QStringLiteral("Show a service error"));
    // Each button is both the context of its connection, which ends with the button, and the
    // widget handed to the feedback call.
    QObject::connect(success, &QPushButton::clicked, success,
                     [success] { AppFeedback::showSuccess(success, QStringLiteral("Changes saved.")); });
    QObject::connect(info, &QPushButton::clicked, info,
                     [info] { AppFeedback::showInfo(info, QStringLiteral("Link copied to the clipboard.")); });
    QObject::connect(fileError, &QPushButton::clicked, fileError, [fileError] { AppFeedback::showError(fileError); });
    // The exception is built and passed as an ordinary object; nothing is thrown. This takes the
    // presenter's route to a bar, unlike the three buttons above, which use AppFeedback directly.
    QObject::connect(presenter, &QPushButton::clicked, presenter, [presenter] {
        ErrorPresenter::showSnackBar(presenter, ApiException(ErrorCode::tooManyRequests, QStringLiteral("Busy")));
    });
    for (auto *button : {success, info, fileError, presenter}) {
        live->addWidget(button);
    }
    live->addStretch();
    // Spans all three columns, so the width of the buttons does not widen the column of names.
    grid->addLayout(live, row, 0, 1, 3);
    return section;
}

QWidget *presenterSentences()
{
    auto *section = new QWidget;
    auto *form = new QFormLayout(section);
    // The five samples with a service error code share this text. A row that shows it proves that
    // the presenter passed the service's words on, and any other row shows a sentence of the
    // presenter's own.
    const QString service = QStringLiteral("Text from the service.");
    // exception_ptr keeps each exception's own type, so ApiException and std::runtime_error fit in
    // one list. Some samples carry a JSON object with further values, such as maxDevices 3 or a
    // dueAt time, beside the code and the status.
    const QList<std::pair<QString, std::exception_ptr>> samples = {
        {QStringLiteral("INVALID_CREDENTIALS"),
         std::make_exception_ptr(ApiException(ErrorCode::invalidCredentials, service, 401))},
        {QStringLiteral("DEVICE_LIMIT_EXCEEDED (silent in bars)"),
         std::make_exception_ptr(ApiException(ErrorCode::deviceLimitExceeded, service, 403,
                                              QJsonObject{{QStringLiteral("maxDevices"), 3}}))},
        {QStringLiteral("QUIZ_ATTEMPT_LIMIT_REACHED"),
         std::make_exception_ptr(ApiException(ErrorCode::quizAttemptLimitReached, service, 409,
                                              QJsonObject{{QStringLiteral("maxAttempts"), 2}}))},
        {QStringLiteral("ASSIGNMENT_PAST_DUE"),
         std::make_exception_ptr(ApiException(ErrorCode::assignmentPastDue, service, 409,
                                              QJsonObject{{QStringLiteral("dueAt"),
                                                           QStringLiteral("2025-03-04T09:05:00Z")}}))},
        {QStringLiteral("NOT_FOUND"), std::make_exception_ptr(ApiException(ErrorCode::notFound, service, 404))},
        {QStringLiteral("NETWORK_ERROR"),
         std::make_exception_ptr(ApiException::network(QStringLiteral("Please check your connection")))},
        {QStringLiteral("Any other error"), std::make_exception_ptr(std::runtime_error("disk full"))},
    };
    for (const auto &[name, error] : samples) {
        // The sentence is worked out once, while the page is built, and may be long, hence the
        // word wrap in the form's second column.
        auto *sentence = styled(ErrorPresenter::messageFor(error), AppTextRole::bodyMedium);
        sentence->setWordWrap(true);
        form->addRow(caption(name), sentence);
    }
    return section;
}

QWidget *dates()
{
    auto *section = new QWidget;
    auto *form = new QFormLayout(section);
    // A fixed instant, so these rows do not change from day to day. Day 4, minute 7 and second 9
    // are single digits, which shows where a format pads with a zero. The row at the end of the
    // form repeats this instant as typed text and must be changed with it.
    const QDateTime sample(QDate(2025, 3, 4), QTime(13, 7, 9), Qt::UTC);
    form->addRow(caption(QStringLiteral("full")), styled(AppDateFormat::full(sample), AppTextRole::bodyMedium));
    form->addRow(caption(QStringLiteral("fullPrecise")), styled(AppDateFormat::fullPrecise(sample), AppTextRole::bodyMedium));
    form->addRow(caption(QStringLiteral("date")), styled(AppDateFormat::date(sample), AppTextRole::bodyMedium));
    form->addRow(caption(QStringLiteral("monthDay")), styled(AppDateFormat::monthDay(sample), AppTextRole::bodyMedium));
    form->addRow(caption(QStringLiteral("time")), styled(AppDateFormat::time(sample), AppTextRole::bodyMedium));
    // The clock is read once and everything below derives from that value. With a second reading,
    // midnight could fall between the two, and the samples would no longer match the moment they
    // are compared with.
    const QDateTime now = QDateTime::currentDateTime();
    const QDate today = now.date();
    // The samples sit close to the borders between the cases: 23:50 yesterday and 00:10 today are
    // only 20 minutes apart, and 31 December and 1 January are neighbouring days in different
    // years. A format that went by elapsed time instead of the calendar would show up here.
    const QList<std::pair<QString, QDateTime>> contextual = {
        {QStringLiteral("contextual: today"), QDateTime(today, QTime(0, 10))},
        {QStringLiteral("contextual: yesterday"), QDateTime(today.addDays(-1), QTime(23, 50))},
        {QStringLiteral("contextual: this year"), QDateTime(QDate(today.year(), 1, 1), QTime(9, 0))},
        {QStringLiteral("contextual: last year"), QDateTime(QDate(today.year() - 1, 12, 31), QTime(9, 0))},
    };
    for (const auto &[name, instant] : contextual) {
        form->addRow(caption(name), styled(AppDateFormat::contextual(instant, now), AppTextRole::bodyMedium));
    }
    form->addRow(caption(QStringLiteral("(sample instant)")),
                 styled(QStringLiteral("4 Mar 2025, 13:07:09 UTC, shown in local time"), AppTextRole::bodyMedium));
    return section;
}

QWidget *appStandIn()
{
    auto *app = caption(QStringLiteral("The app"));
    app->setAlignment(Qt::AlignCenter);
    // setStyleSheet replaces the whole sheet, so the current one is read and extended. Both rules
    // match the label: the first keeps the caption's text style and the second adds the
    // background.
    app->setStyleSheet(app->styleSheet()
                       + QStringLiteral(" QLabel { background: %1; }").arg(AppColorMath::css(AppColors::surfaceSoft)));
    return app;
}

QWidget *gateWithBar(bool withLink)
{
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *bar = new UpdateAvailableBar;
    bar->setUpdateShown(withLink);
    column->addWidget(bar);
    column->addWidget(appStandIn(), 1);
    return frame(content, 150);
}

QWidget *requiredScreen(bool withLink)
{
    auto *screen = new UpdateRequiredScreen;
    screen->setUpdateShown(withLink);
    return frame(screen, 260);
}

QWidget *createFeedbackPage()
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    layout->setSpacing(12);
    layout->addWidget(heading(QStringLiteral("Snack bars")));
    layout->addWidget(snackBars());
    layout->addWidget(heading(QStringLiteral("Error presenter sentences")));
    layout->addWidget(presenterSentences());
    layout->addWidget(heading(QStringLiteral("Dates")));
    layout->addWidget(dates());
    layout->addWidget(heading(QStringLiteral("Update gate")));
    layout->addWidget(caption(QStringLiteral("A newer build, with a download link and without")));
    // The left frame has the link and the right one does not, in the order the caption gives; the
    // pair of blocking screens below follows the same order.
    auto *bars = new QHBoxLayout;
    bars->addWidget(gateWithBar(true));
    bars->addWidget(gateWithBar(false));
    layout->addLayout(bars);
    layout->addWidget(caption(QStringLiteral("This build is no longer supported, with a download link and without")));
    auto *screens = new QHBoxLayout;
    screens->addWidget(requiredScreen(true));
    screens->addWidget(requiredScreen(false));
    layout->addLayout(screens);
    // Takes the height left over, so the sections keep their own heights instead of spreading down
    // the page.
    layout->addStretch();
    return page;
}

// Registers the function alone; the samples, and the current time used by the date rows, are made
// when it is called.
const vardek::gallery::Registration feedback{"Feedback", 50, createFeedbackPage};

} // namespace
