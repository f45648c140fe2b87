#pragma once

// The audit log's two sheets: the filter sheet (action and entity type, exact match, and a From
// and To day) and the detail sheet of one entry (its fields and the metadata as indented JSON).

#include "features/administration/audit/domain/audit_log_entry.h"

#include <QWidget>

#include <optional>

#include <qcoro/qcorotask.h>

class QLabel;
class QPlainTextEdit;

namespace vardek {
class AppButton;
class AppModalRoute;
class Clock;
namespace admin_shared {
class AdminTextField;
}
} // namespace vardek

namespace vardek::admin_audit {

class AuditFilterSheet final : public QWidget {
    Q_OBJECT
public:
    // `today` is the local day the pickers start on when no bound is chosen.
    AuditFilterSheet(AppModalRoute &route, const AuditFilters &filters, QDate today, QWidget *parent = nullptr);

    admin_shared::AdminTextField *actionField() const { return actionController_; }
    admin_shared::AdminTextField *entityTypeField() const { return entityTypeController_; }
    AppButton *fromButton() const { return fromButton_; }
    AppButton *toButton() const { return toButton_; }
    AppButton *resetButton() const { return reset_; }
    AppButton *applyButton() const { return apply_; }

    // Sets a bound as the date picker would (local midnight of that day).
    void setFrom(QDate day);
    void setTo(QDate day);
    // The filters "Apply" closes with: trimmed texts (empty: none) and the two days.
    AuditFilters chosenFilters() const;

private:
    QCoro::Task<> pickDate(bool from);
    void showBounds();

    AppModalRoute &route_;
    QDate today_;
    admin_shared::AdminTextField *actionController_;
    admin_shared::AdminTextField *entityTypeController_;
    AppButton *fromButton_;
    AppButton *toButton_;
    AppButton *reset_;
    AppButton *apply_;
    std::optional<QDateTime> from_;
    std::optional<QDateTime> to_;
};

// Completes with the filters chosen, or none when the sheet was dismissed.
QCoro::Task<std::optional<AuditFilters>> showAuditFilterSheet(QWidget *context, AuditFilters filters, QDate today);

class AuditDetailSheet final : public QWidget {
    Q_OBJECT
public:
    explicit AuditDetailSheet(const AuditLogEntry &entry, QWidget *parent = nullptr);

    QLabel *titleLabel() const { return title_; }
    // The value beside a label ("Entity", "When", …), or null when that row is not shown.
    QLabel *fieldValue(const QString &label) const;
    QPlainTextEdit *metadataView() const { return metadata_; }

    QSize sizeHint() const override;

private:
    QLabel *title_;
    QWidget *fields_;
    QPlainTextEdit *metadata_;
};

// Shows one entry; completes when the sheet closes.
QCoro::Task<> showAuditDetailSheet(QWidget *context, AuditLogEntry entry);

} // namespace vardek::admin_audit
