/*
 * Builds a course's enrolment list on screen and runs the enrol, extend and cancel actions on it.
 * Status, search and paging requests go to the course's list controller, and its state comes back
 * through the binding set up in showRoster, which fills the rows and picks the loading, error or
 * list page. The three actions share one shape: ask in a dialog, call the repository, reload the
 * list, report the result. They are coroutines that may outlive the widget, so each checks a
 * guarded pointer after a wait before touching members, and busy_ keeps a new action from starting
 * while another one's repository call and reload are running.
 */
#include "features/administration/enrollments/presentation/course_enrollments_screen.h"

#include "core/async/clock.h"
#include "core/async/clock_provider.h"
#include "core/errors/app_feedback.h"
#include "core/errors/error_presenter.h"
#include "core/state/bind.h"
#include "core/utils/app_date_format.h"
#include "core/theme/app_theme.h"
#include "core/theme/app_tones.h"
#include "core/widgets/base/kit_glyphs.h"
#include "core/widgets/base/kit_label.h"
#include "core/widgets/brand/app_user_avatar.h"
#include "core/widgets/buttons/app_button.h"
#include "core/widgets/feedback/state_views.h"
#include "core/widgets/feedback/state_views_skeletons.h"
#include "core/widgets/feedback/status_pill_style.h"
#include "core/widgets/lists/paginated_list_view.h"
#include "core/widgets/dialogs/dialog_confirm.h"
#include "core/widgets/fields/filter_chip.h"
#include "core/widgets/fields/search_field.h"
#include "core/widgets/pages/page_app_bar.h"
#include "features/administration/shared/presentation/refresh_key.h"
#include "features/administration/enrollments/application/admin_enrollment_providers.h"
#include "features/administration/enrollments/presentation/access_duration_dialog.h"
#include "features/administration/enrollments/presentation/enroll_user_dialog.h"
#include "features/administration/shared/presentation/admin_app_bar_actions.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace vardek::admin_enrollments {

using namespace std::chrono_literals;

namespace {

// The order of the checks matters: completed rows get no label even at 100 percent, then a
// positive percentage wins whatever the status, and only an active row at zero reads "Not
// started". An expired or cancelled row at zero gets nothing, so its footer holds the expiry
// alone.
std::optional<QString> progressLabel(const AdminEnrollment &enrollment)
{
    if (enrollment.status == EnrollmentStatus::completed) {
        return std::nullopt;
    }
    if (enrollment.progressPercent > 0) {
        return QString::number(enrollment.progressPercent) + QStringLiteral("% complete");
    }
    if (enrollment.status == EnrollmentStatus::active) {
        return QStringLiteral("Not started");
    }
    return std::nullopt;
}

} // namespace

QString rosterFooter(const AdminEnrollment &enrollment)
{
    // An active row with an expiry and 40 percent progress gives "Expires <date> · 40% complete";
    // a completed row without an expiry gives just "No expiry".
    QString footer = enrollment.expiresAt ? QStringLiteral("Expires ") + AppDateFormat::date(*enrollment.expiresAt)
                                          : QStringLiteral("No expiry");
    if (const auto progress = progressLabel(enrollment)) {
        footer += QStringLiteral(" · ") + *progress;
    }
    return footer;
}

namespace {

struct RosterPill {
    QString label;
    PillTone tone;
    // When false, paint leaves out both the dot and the gap after it, so the pill gets narrower.
    bool dot;
};

RosterPill rosterPill(EnrollmentStatus status)
{
    // There is no default case, so compilers that check enum switches can warn when a status is
    // added without a pill.
    switch (status) {
    case EnrollmentStatus::active:
        return {QStringLiteral("Active"), PillTone::success, true};
    case EnrollmentStatus::expired:
        return {QStringLiteral("Expired"), PillTone::warning, true};
    case EnrollmentStatus::cancelled:
        return {QStringLiteral("Cancelled"), PillTone::neutral, false};
    case EnrollmentStatus::completed:
        return {QStringLiteral("Completed"), PillTone::brand, true};
    }
    // Reached only by a value outside the cases above; it is drawn like an active row.
    return {QStringLiteral("Active"), PillTone::success, true};
}

// One roster row: the 44 px avatar, the full name (bold) and the e-mail, the status pill and the
// footer, and the actions' "more" mark at the right.
class EnrollmentRosterTile : public QStyledItemDelegate {
public:
    // The delegate reads whole enrolments from the model by row number instead of through item
    // data roles, and keeps only a reference, so the model has to stay alive for as long as rows
    // are painted.
    EnrollmentRosterTile(PagedItemsModel<AdminEnrollment> &model, QObject *parent)
        : QStyledItemDelegate(parent), model_(model)
    {
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        // The height is 90: padding 12, name 20, e-mail 18, gap 6, pill 22, padding 12. paint uses
        // the same numbers as fixed offsets (the pill starts at 20 + 18 + 6 = 44), so change both
        // together.
        return {option.rect.width(), 12 + 20 + 18 + 6 + 22 + 12};
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // A row number past the end of the current items is skipped instead of read out of range.
        // This comes before the painter's state is saved, so nothing has to be restored.
        if (index.row() >= model_.items().size()) {
            return;
        }
        const AdminEnrollment &enrollment = model_.item(index.row());
        // Looked up at each paint instead of being stored, so a repaint after a theme change uses
        // the new colours.
        const AppColorScheme scheme = AppTheme::colorScheme();
        const QRect card = option.rect;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(QPen(scheme.outlineVariant, 1));
        painter->setBrush(option.state & QStyle::State_MouseOver ? scheme.surfaceContainerLow : scheme.surface);
        // The half-pixel inset centres the 1 px outline within the edge pixels; without it half of
        // the stroke would fall outside the row's rectangle.
        painter->drawRoundedRect(QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
        const QRect content = card.adjusted(16, 12, -12, -12);
        const QRect avatar(content.left(), content.top(), 44, 44);
        painter->setPen(Qt::NoPen);
        painter->setBrush(scheme.primaryContainer);
        painter->drawEllipse(avatar);
        QFont letter = option.font;
        letter.setPixelSize(int(avatarLetterFontSize(44)));
        letter.setBold(true);
        painter->setFont(letter);
        painter->setPen(scheme.onPrimaryContainer);
        painter->drawText(avatar, Qt::AlignCenter, avatarLetter(enrollment.user.firstName));

        // QRect::right() is the last pixel inside the rectangle, so adding 13 leaves a gap of 12
        // and puts the text 56 px from the avatar's left edge.
        const int x = avatar.right() + 13;
        const QRect more(content.right() - 24, content.top() + 10, 24, 24);
        // Text stops 8 px before the "more" mark. For a 400 px row starting at 0, the text starts
        // at 72 and the mark at 363, which leaves 283. In a very narrow row the difference turns
        // negative and is held at 0.
        const int textWidth = std::max(0, more.left() - 8 - x);
        QFont name = option.font;
        name.setPixelSize(15);
        name.setBold(true);
        QFont small = option.font;
        small.setPixelSize(13);
        const QFontMetrics nameMetrics(name);
        const QFontMetrics smallMetrics(small);
        painter->setFont(name);
        painter->setPen(scheme.onSurface);
        painter->drawText(QRect(x, content.top(), textWidth, 20), Qt::AlignLeft | Qt::AlignVCenter,
                          nameMetrics.elidedText(enrollment.user.fullName(), Qt::ElideRight, textWidth));
        painter->setFont(small);
        painter->setPen(scheme.onSurfaceVariant);
        painter->drawText(QRect(x, content.top() + 20, textWidth, 18), Qt::AlignLeft | Qt::AlignVCenter,
                          smallMetrics.elidedText(enrollment.user.email, Qt::ElideRight, textWidth));

        const RosterPill pill = rosterPill(enrollment.status);
        QFont pillFont = option.font;
        pillFont.setPixelSize(12);
        pillFont.setWeight(QFont::Weight(StatusPillMetrics::labelWeight));
        const QFontMetrics pillMetrics(pillFont);
        // The dot and its gap count as one offset, used both in the pill's width and to shift the
        // label, so a pill without a dot keeps equal padding on both sides.
        const int dot = pill.dot ? StatusPillMetrics::dotSize + StatusPillMetrics::dotGap : 0;
        const int pillWidth = 2 * StatusPillMetrics::paddingHorizontal + dot + pillMetrics.horizontalAdvance(pill.label);
        const QRect pillRect(x, content.top() + 44, pillWidth, 22);
        const PillColors colors = statusPillColors(pill.tone, AppTonesContext::tones(option.widget));
        painter->setPen(Qt::NoPen);
        painter->setBrush(colors.background);
        painter->drawRoundedRect(pillRect, 11, 11);
        int textX = pillRect.left() + StatusPillMetrics::paddingHorizontal;
        if (pill.dot) {
            painter->setBrush(colors.foreground);
            painter->drawEllipse(QRect(textX, pillRect.top() + (22 - StatusPillMetrics::dotSize) / 2,
                                       StatusPillMetrics::dotSize, StatusPillMetrics::dotSize));
            textX += dot;
        }
        painter->setFont(pillFont);
        painter->setPen(colors.foreground);
        painter->drawText(QRect(textX, pillRect.top(), pillWidth, 22), Qt::AlignLeft | Qt::AlignVCenter, pill.label);
        painter->setFont(small);
        painter->setPen(scheme.onSurfaceVariant);
        // Leaves 8 px between the pill and the footer. The footer takes what remains up to the
        // "more" mark, so a longer status label means earlier eliding.
        const int footerX = pillRect.right() + 9;
        painter->drawText(QRect(footerX, pillRect.top(), std::max(0, more.left() - 8 - footerX), 22),
                          Qt::AlignLeft | Qt::AlignVCenter,
                          smallMetrics.elidedText(rosterFooter(enrollment), Qt::ElideRight,
                                                  std::max(0, more.left() - 8 - footerX)));
        // The horizontal "more" mark of the row's actions.
        painter->setPen(Qt::NoPen);
        painter->setBrush(scheme.onSurfaceVariant);
        // Draws three dots of radius 2, with centres 6 px apart around the middle of the mark's
        // rectangle.
        for (int i = -1; i <= 1; ++i) {
            painter->drawEllipse(QPointF(more.center().x() + i * 6, more.center().y()), 2, 2);
        }
        painter->restore();
    }

private:
    PagedItemsModel<AdminEnrollment> &model_;
};

} // namespace

// Widgets are created first and the roster is bound last, because the binding's callback uses the
// chips, the three stacked pages and the model without null checks.
CourseEnrollmentsScreen::CourseEnrollmentsScreen(state::Container &container, QString courseId, QString courseTitle,
                                                 bool embedded, QWidget *parent)
    : QWidget(parent), container_(container), courseId_(std::move(courseId)), courseTitle_(std::move(courseTitle))
{
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    // When embedded, the surrounding page supplies the title bar and the side margins, so both are
    // left out here.
    if (!embedded) {
        auto *appBar = new AppPageAppBar(this);
        appBar->setTitleText(courseTitle_);
        appBar->setShowBottomDivider(true);
        page->addWidget(appBar);
    }
    auto *body = new QWidget(this);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(embedded ? 0 : 24, 8, embedded ? 0 : 24, 8);
    auto *titleRow = new QHBoxLayout;
    titleRow->addWidget(styledLabel(QStringLiteral("Students"), AppTheme::ui(20, 700), body), 1);
    auto *enrollButton = new AppButton(QStringLiteral("Enroll"), AppButtonVariant::primary, [this] { enroll(); }, body);
    enrollButton->setObjectName(QStringLiteral("roster-enroll"));
    enrollButton->setIcon(kitGlyph(KitGlyph::add));
    titleRow->addWidget(enrollButton);
    column->addLayout(titleRow);
    auto *segments = new QHBoxLayout;
    const QList<std::pair<QString, std::optional<EnrollmentStatus>>> filters{
        {QStringLiteral("All"), std::nullopt},
        {QStringLiteral("Active"), EnrollmentStatus::active},
        {QStringLiteral("Expired"), EnrollmentStatus::expired},
        {QStringLiteral("Cancelled"), EnrollmentStatus::cancelled},
        {QStringLiteral("Completed"), EnrollmentStatus::completed}};
    for (const auto &[label, filter] : filters) {
        // A named copy for the lambda to capture; capturing a structured binding directly is not
        // allowed before C++20.
        const std::optional<EnrollmentStatus> value = filter;
        auto *chip = new AppChoiceChip(label, false, [this, value] {
            // Clicking the chip that is already selected clears the filter: with Active selected,
            // a second click on Active sends nullopt, the same as "All".
            setStatus(value && value == status_ ? std::nullopt : value);
        }, body);
        chip->setObjectName(QStringLiteral("roster-status-") + label);
        // The chip is stored with its filter so that showRoster can mark the one that matches the
        // controller's status.
        segments_.append({chip, value});
        segments->addWidget(chip);
    }
    segments->addStretch(1);
    column->addLayout(segments);
    search_ = new AppSearchField(QStringLiteral("Search students…"), true, body);
    connect(search_, &AppSearchField::textChanged, this, [this](const QString &text) { onSearchChanged(text); });
    column->addWidget(search_);

    content_ = new QStackedWidget(body);
    // The kit's placeholders while the first page loads.
    loading_ = new SkeletonList(6, 76, content_);
    loading_->setObjectName(QStringLiteral("roster-loading"));
    content_->addWidget(loading_);
    // The same lambda shape serves the retry button and F5. The task it starts is not awaited; its
    // outcome reaches the screen through the bound list state.
    error_ = new ErrorView(QString(), [this] { reload(); }, content_);
    if (!embedded) {
        // As a page of its own F5 reads the roster again (inside the outline, the outline's does).
        admin_shared::RefreshKey::install(this, [this] { reload(); });
    }
    error_->setObjectName(QStringLiteral("roster-error"));
    content_->addWidget(error_);
    model_ = new PagedItemsModel<AdminEnrollment>({}, this);
    list_ = new PaginatedListView(content_);
    list_->setObjectName(QStringLiteral("roster-list"));
    list_->setPadding(QMargins(0, 8, 0, 16));
    list_->setModel(model_);
    // The delegate takes the model by reference, so the model has to be created before this point.
    list_->setItemDelegate(new EnrollmentRosterTile(*model_, list_));
    // The delegate picks a different fill for the row under the mouse; tracking delivers mouse
    // moves while no button is pressed.
    list_->listView()->setMouseTracking(true);
    // Activating a row anywhere opens its menu, since the painted "more" mark is not a widget and
    // has no click handling of its own.
    connect(list_, &PaginatedListView::itemActivated, this, &CourseEnrollmentsScreen::openRowMenu);
    connect(list_, &PaginatedListView::loadMoreRequested, this,
            [this] { state::notifierOf(container_, adminEnrollmentListControllerProvider(courseId_)).loadMore(); });
    content_->addWidget(list_);
    column->addWidget(content_, 1);
    page->addWidget(body, 1);
    showRoster();
}

// Defined here and not in the header, where TimerHandle is only declared: destroying the
// unique_ptr that holds it needs the complete type.
CourseEnrollmentsScreen::~CourseEnrollmentsScreen() = default;

void CourseEnrollmentsScreen::openRowMenu(int row)
{
    // Checked against rows_, the same list last given to the model, so a row number from the view
    // means the same enrolment here.
    if (row < 0 || row >= rows_.size()) {
        return;
    }
    // Copied because the menu stays open without blocking: a reload may replace rows_ meanwhile,
    // and the action must still apply to the student whose row was opened.
    const AdminEnrollment enrollment = rows_.at(row);
    auto *menu = new QMenu(list_);
    menu->setObjectName(QStringLiteral("roster-row-menu"));
    menu->setToolTip(QStringLiteral("Student actions"));
    // popup returns at once, so the menu deletes itself on closing; otherwise closed menus would
    // pile up as children of the list.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // Passing this as the context object disconnects the action if the screen is destroyed before
    // it is triggered.
    menu->addAction(QStringLiteral("Extend"), this, [this, enrollment] { renew(enrollment); });
    // Only an active enrolment can be cancelled.
    if (enrollment.status == EnrollmentStatus::active) {
        menu->addAction(QStringLiteral("Cancel enrollment"), this, [this, enrollment] { cancel(enrollment); });
    }
    const QRect rect = list_->itemRect(row);
    // The delegate paints the dots about 33 px below the row's top and 25 px from its right edge,
    // so the menu opens just beneath them. The offsets follow that layout and have to move with
    // it.
    menu->popup(list_->listView()->viewport()->mapToGlobal(QPoint(rect.right() - 24, rect.top() + 36)));
}

// Subscribes once to the controller's list state. An error is tested first, then a missing value,
// so an error takes precedence even if items are still held, and the loading page shows only when
// there is neither.
void CourseEnrollmentsScreen::showRoster()
{
    state::bind(this, container_, adminEnrollmentListControllerProvider(courseId_),
                [this](const state::AsyncValue<AdminEnrollmentListState> &value) {
                    // The status is read back from the controller instead of being set on click,
                    // and before the early returns, so the chips are right on the error and
                    // loading pages too.
                    status_ = state::notifierOf(container_, adminEnrollmentListControllerProvider(courseId_)).status();
                    for (const auto &[chip, filter] : segments_) {
                        chip->setSelected(filter == status_);
                    }
                    if (value.hasError()) {
                        error_->setMessage(ErrorPresenter::messageFor(value.error()));
                        // Set again with each error, so that the retry button is usable whatever
                        // state it was left in.
                        error_->setRetryEnabled(true);
                        content_->setCurrentWidget(error_);
                        return;
                    }
                    const AdminEnrollmentListState *roster = value.valueOrNull();
                    if (!roster) {
                        content_->setCurrentWidget(loading_);
                        return;
                    }
                    // Kept beside the model's copy for openRowMenu and for the empty check in
                    // onSearchChanged. Both have to be updated together, or a row number would
                    // pick the wrong student.
                    rows_ = roster->items;
                    model_->setItems(rows_);
                    // A failed further page is not reported here: the next scroll asks again.
                    list_->setPaging(roster->hasMore(), roster->loadingMore, false);
                    // Tells a search or filter without matches from a course without students;
                    // only the latter offers the enrol button. It uses the trimmed text as typed,
                    // which may be newer than the search the items answer.
                    const bool filtered = status_.has_value() || !typed_.isEmpty();
                    if (filtered) {
                        list_->setEmptyState(QStringLiteral("No students found"),
                                             QStringLiteral("No one matches this search or status."));
                    } else {
                        auto *enrollStudent = new AppButton(QStringLiteral("Enroll student"), AppButtonVariant::primary,
                                                            [this] { enroll(); });
                        enrollStudent->setObjectName(QStringLiteral("roster-enroll-student"));
                        enrollStudent->setIcon(kitGlyph(KitGlyph::personAdd));
                        list_->setEmptyState(QStringLiteral("No students yet"),
                                             QStringLiteral("Enroll someone to add them to this course."), {},
                                             enrollStudent);
                    }
                    content_->setCurrentWidget(list_);
                });
}

void CourseEnrollmentsScreen::onSearchChanged(const QString &text)
{
    // Taken before typed_ changes, so the empty texts are rebuilt only on a switch between no text
    // and some text. Typing "an" after "a" changes nothing, and neither do spaces alone, since the
    // text is trimmed.
    const bool wasFiltered = !typed_.isEmpty();
    typed_ = text.trimmed();
    // The empty list's texts follow the typed text at once, before the search is sent.
    if (wasFiltered != !typed_.isEmpty() && rows_.isEmpty()) {
        if (!typed_.isEmpty()) {
            list_->setEmptyState(QStringLiteral("No students found"), QStringLiteral("No one matches this search or status."));
        } else if (!status_) {
            // Reached when the search was cleared and no status is chosen. With a status still
            // selected, the "No students found" text stays, because the list is still filtered.
            auto *enrollStudent = new AppButton(QStringLiteral("Enroll student"), AppButtonVariant::primary, [this] { enroll(); });
            enrollStudent->setObjectName(QStringLiteral("roster-enroll-student"));
            list_->setEmptyState(QStringLiteral("No students yet"), QStringLiteral("Enroll someone to add them to this course."),
                                 {}, enrollStudent);
        }
    }
    Clock *clock = container_.read(clockProvider);
    QPointer<CourseEnrollmentsScreen> self(this);
    // Storing the new handle destroys the one from the previous keystroke. The call reads typed_
    // when it fires, not when it was scheduled, so it sends the latest text, and the guarded
    // pointer covers a screen closed within the 400 ms.
    debounce_ = clock->schedule(400ms, [self] {
        if (self) {
            // Empty text is sent as nullopt, meaning no search at all, instead of a search for an
            // empty string.
            state::notifierOf(self->container_, adminEnrollmentListControllerProvider(self->courseId_))
                .setSearch(self->typed_.isEmpty() ? std::nullopt : std::optional<QString>(self->typed_));
        }
    });
}

// Only passes the request on; status_ and the chips change when the controller publishes its state
// to the binding.
void CourseEnrollmentsScreen::setStatus(std::optional<EnrollmentStatus> status)
{
    state::notifierOf(container_, adminEnrollmentListControllerProvider(courseId_)).setStatus(status);
}

// Shared by retry, F5 and the three actions. The actions await it so that their success message
// appears after the list has been read again.
QCoro::Task<> CourseEnrollmentsScreen::reload()
{
    co_await state::notifierOf(container_, adminEnrollmentListControllerProvider(courseId_)).reload();
}

QCoro::Task<> CourseEnrollmentsScreen::enroll()
{
    if (busy_) {
        co_return;
    }
    // The screen can be destroyed during any wait below. The pointer then turns null, and each
    // later use of this or a member has to sit behind a check of it.
    QPointer<CourseEnrollmentsScreen> self(this);
    const std::optional<EnrollResult> chosen = co_await showEnrollUserDialog(this, container_, courseTitle_);
    // An empty result means the dialog was dismissed, so nothing is sent and busy_ was never set.
    if (!self || !chosen) {
        co_return;
    }
    // Set only once there is something to send, so dismissing the dialog needs no clean-up. From
    // here on there is no early return before the flag is cleared.
    busy_ = true;
    auto repository = container_.read(adminEnrollmentsRepositoryProvider);
    try {
        (void)co_await repository->enroll(courseId_, chosen->userId, chosen->expiresAt);
        if (self) {
            co_await reload();
        }
        if (self) {
            AppFeedback::showSuccess(this, QStringLiteral("Student enrolled."));
        }
    } catch (...) {
        // Failures of both the repository call and the reload end here. If the screen is gone, the
        // error is dropped, as there is nowhere to show it.
        if (self) {
            ErrorPresenter::showSnackBar(this, std::current_exception());
        }
    }
    // Runs after success and failure alike; left set, the flag would block further actions on this
    // screen.
    if (self) {
        busy_ = false;
    }
}

// The enrolment is taken by value so that it lives in the coroutine's own frame. The menu action
// that passes it is destroyed with the menu, and a reference would dangle after the first wait.
QCoro::Task<> CourseEnrollmentsScreen::renew(AdminEnrollment enrollment)
{
    if (busy_) {
        co_return;
    }
    QPointer<CourseEnrollmentsScreen> self(this);
    Clock *clock = container_.read(clockProvider);
    // The dialog works in local days, so the stored moment is converted first: 22:30 UTC on 31 May
    // is already 1 June at UTC+3. No expiry stays nullopt.
    const std::optional<QDateTime> current =
        enrollment.expiresAt ? std::optional<QDateTime>(enrollment.expiresAt->toLocalTime()) : std::nullopt;
    // The app's clock is handed over so that "today" in the dialog comes from the same source as
    // the search delay, which matters when the clock is replaced.
    const std::optional<QDateTime> chosen = co_await showAccessDurationDialog(this, current, QString(), clock);
    if (!self || !chosen) {
        co_return;
    }
    busy_ = true;
    auto repository = container_.read(adminEnrollmentsRepositoryProvider);
    try {
        (void)co_await repository->renew(enrollment.id, *chosen);
        if (self) {
            co_await reload();
        }
        if (self) {
            AppFeedback::showSuccess(this, QStringLiteral("Enrollment extended."));
        }
    } catch (...) {
        if (self) {
            ErrorPresenter::showSnackBar(this, std::current_exception());
        }
    }
    if (self) {
        busy_ = false;
    }
}

// Takes the enrolment by value for the same reason as renew. The status is not checked here;
// openRowMenu offers the action for active rows only, so another caller has to make that check
// itself.
QCoro::Task<> CourseEnrollmentsScreen::cancel(AdminEnrollment enrollment)
{
    if (busy_) {
        co_return;
    }
    QPointer<CourseEnrollmentsScreen> self(this);
    const bool confirmed = co_await showAppConfirmDialog(
        this, QStringLiteral("Cancel enrollment?"),
        QStringLiteral("This revokes ") + enrollment.user.fullName() + QStringLiteral("'s access to \"") + courseTitle_
            + QStringLiteral("\". Their progress is kept; you can re-enroll them later."),
        QStringLiteral("Cancel enrollment"), QStringLiteral("Keep"), true);
    // Declining and losing the screen both end here, before the repository is touched.
    if (!confirmed || !self) {
        co_return;
    }
    busy_ = true;
    auto repository = container_.read(adminEnrollmentsRepositoryProvider);
    try {
        (void)co_await repository->cancel(enrollment.id);
        if (self) {
            co_await reload();
        }
        if (self) {
            AppFeedback::showSuccess(this, QStringLiteral("Enrollment cancelled."));
        }
    } catch (...) {
        if (self) {
            ErrorPresenter::showSnackBar(this, std::current_exception());
        }
    }
    // busy_ is a member, so it is cleared only while the screen still exists.
    if (self) {
        busy_ = false;
    }
}

} // namespace vardek::admin_enrollments
