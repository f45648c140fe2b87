#pragma once

// The audit log: a read-only list of the provider's audit entries, 20 a page, with a filter sheet
// and a detail sheet. The administrator shell's "Audit log" tab (embedded: no back arrow) and the
// page of "/admin/audit" show the same list and filters.

#include <QWidget>

#include <qcoro/qcorotask.h>

class QToolButton;

namespace vardek {
class AsyncValueViewBase;
class PaginatedListView;
namespace state {
class Container;
}
} // namespace vardek

namespace vardek::admin_audit {

class AdminAuditListController;
class AuditEntriesModel;

class AdministratorAuditScreen final : public QWidget {
    Q_OBJECT
public:
    AdministratorAuditScreen(state::Container &container, bool embedded, QWidget *parent = nullptr);
    ~AdministratorAuditScreen() override;

    QToolButton *filterButton() const { return filter_; }
    PaginatedListView *list() const { return list_; }
    AsyncValueViewBase *body() const { return body_; }
    AuditEntriesModel *model() const { return model_; }
    // Whether the filter button shows its dot (a filter is set).
    bool showsFilterBadge() const { return filterBadge_; }

    // The filter sheet, then the list with the filters chosen.
    QCoro::Task<> openFilters();
    void openEntry(int row);
    // Page 1 again with the filters in force (F5, "Retry").
    void reload();

private:
    AdminAuditListController &controller() const;
    void setFilterBadge(bool shown);

    state::Container &container_;
    QToolButton *filter_;
    AsyncValueViewBase *body_;
    PaginatedListView *list_;
    AuditEntriesModel *model_;
    bool filterBadge_ = false;
};

} // namespace vardek::admin_audit
