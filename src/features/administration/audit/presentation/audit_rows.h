#pragma once

// The audit log's rows: a model of the loaded entries that appends a next page as new rows, and
// the delegate that draws each entry as a card (icon tile, label over "User · Course", outcome
// icon, relative time).

#include "features/administration/audit/domain/audit_log_entry.h"

#include "core/state/shared_list.h"
#include "core/widgets/base/kit_glyphs.h"

#include <QAbstractListModel>
#include <QHash>
#include <QPixmap>
#include <QList>
#include <QStyledItemDelegate>

namespace vardek {
class Clock;
}

namespace vardek::admin_audit {

class AuditEntriesModel final : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    // A list that continues the one held (grown from it, or same length or longer with the held
    // rows' ids unchanged at both ends) appends rows; anything else resets the model.
    void setEntries(const SharedList<AuditLogEntry> &entries);
    const SharedList<AuditLogEntry> &entries() const { return entries_; }
    const AuditLogEntry &entry(int row) const { return entries_.at(row); }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    SharedList<AuditLogEntry> entries_;
};

class AuditRowDelegate final : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int rowHeight = 64;

    AuditRowDelegate(const Clock &clock, QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    // The icon tinted once per glyph, colour, size and pixel ratio, not on every paint.
    QPixmap icon(KitGlyph glyph, int size, const QColor &color, qreal devicePixelRatio) const;

    const Clock &clock_;
    mutable QHash<QString, QPixmap> icons_;
};

// "System" for an entry without a user, else "User"; then " · " and the entity type.
QString auditActorLine(const AuditLogEntry &entry);
// Whether an outcome reads as a success ("success" in any letter case).
bool isSuccessOutcome(const QString &outcome);

} // namespace vardek::admin_audit
