#pragma once

// The administrator's Reports tab: the kind switch, the date and course filters, the export
// button and the report (summary strip and sections of tables from 900 px of page body, of row
// cards below), paged with "Load more". F5 refreshes the report shown (a failed refresh keeps
// the rows and says so in the snack bar).

#include "core/state/providers.h"
#include "features/administration/reports/domain/report_records.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class QBoxLayout;
class QLabel;
class QVBoxLayout;

namespace vardek {
class AppChoiceChip;
class AppButton;
class AppPageHeader;
class ContentScrollArea;
class AppPopupMenuButton;
} // namespace vardek

namespace vardek::admin_shared {
class LoadMoreButton;
}

namespace vardek::admin_reports {

class ReportsPageController;
class FilterChipButton;
class ReportComposition;

class AdministratorReportsScreen : public QWidget {
    Q_OBJECT
public:
    explicit AdministratorReportsScreen(state::Container &container, QWidget *parent = nullptr);
    ~AdministratorReportsScreen() override;

    ReportsPageController &controller() const { return *controller_; }
    // Whether the sections hold tables (page body at least 900 px wide).
    bool showsTables() const { return wide_; }
    // The composition of the report shown; null while the skeleton, the error or nothing shows.
    ReportComposition *composition() const { return composition_; }
    QWidget *body() const { return body_; }
    // Refreshes the report shown, as pulling the list down does.
    QCoro::Task<> refresh();

    static constexpr int tableBreakpoint = 900;
    static constexpr int toolbarBreakpoint = 640;
    // Whether the export button stands beside the filters (toolbar at least 640 px wide).
    bool exportBesideFilters() const;
    // The wrapping group of the date chips, the course filter and "Clear".
    QWidget *filterGroup() const { return filterGroup_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showState();
    void rebuildBody();
    void updateToolbar();
    void setCourses(QList<std::pair<QString, QString>> courses);
    QCoro::Task<> pickDate(bool start);
    void openExport();

    state::Container &container_;
    ReportsPageController *controller_;
    QWidget *frame_;
    QWidget *toolbar_;
    QWidget *filterGroup_;
    QBoxLayout *toolbarRow_;
    ContentScrollArea *scroll_;
    AppPageHeader *header_;
    QList<AppChoiceChip *> kindChips_;
    FilterChipButton *startChip_;
    FilterChipButton *endChip_;
    AppPopupMenuButton *courseMenu_;
    FilterChipButton *courseChip_;
    AppButton *clear_;
    AppButton *export_;
    QWidget *progressLine_;
    QWidget *body_;
    QVBoxLayout *bodyColumn_;
    QPointer<QWidget> bodyContent_;
    ReportComposition *composition_ = nullptr;
    admin_shared::LoadMoreButton *loadMore_;
    // id and title of each listed course, sorted by lower-cased title.
    QList<std::pair<QString, QString>> courses_;
    bool wide_ = false;
    // What the body shows: the generation and page of the report composed, or none.
    std::optional<std::pair<int, int>> shown_;
    bool showingSkeleton_ = false;
    bool showingError_ = false;
};

} // namespace vardek::admin_reports
