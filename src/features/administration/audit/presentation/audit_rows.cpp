/*
 * Turns the loaded audit entries into list rows and paints each as a card. The model compares an
 * incoming list with the one it holds and picks the smallest change to announce, so that a further
 * page does not reset the view. The delegate reads the whole entry straight from the model instead
 * of through item roles, so it works with this model class alone. Painting runs inwards from both
 * ends: the tile at the left, the time and outcome at the right, and the texts in what remains.
 */
#include "features/administration/audit/presentation/audit_rows.h"

#include "core/theme/app_colors.h"
#include "core/widgets/base/kit_glyphs.h"
#include "features/administration/shared/presentation/audit_presentation.h"

#include <QPainter>
#include <QPainterPath>

namespace vardek::admin_audit {

// Tries three cases in order: a list grown from the held one, a list whose ids match at the held
// ends, and anything else as a reset. An empty model takes the reset path, so the first page
// arrives as a reset.
void AuditEntriesModel::setEntries(const SharedList<AuditLogEntry> &entries)
{
    const qsizetype held = entries_.size();
    if (held > 0 && entries.continues(entries_)) {
        // Grown from the held list: its rows are the held ones.
        if (entries.size() > held) {
            // Going from 20 held entries to 40 announces rows 20 to 39. The list must be swapped
            // between the begin and end calls, or views would see a row count that disagrees with
            // the announcement.
            beginInsertRows({}, int(held), int(entries.size()) - 1);
            entries_ = entries;
            endInsertRows();
        }
        return;
    }
    // The size test comes before the element reads, so an empty or shorter list never reaches them
    // and falls through to the reset.
    const bool continues = held > 0 && entries.size() >= held && entries.first().id == entries_.first().id
                           && entries.at(held - 1).id == entries_.last().id;
    if (continues) {
        if (entries.size() > held) {
            beginInsertRows({}, int(held), int(entries.size()) - 1);
            entries_ = entries;
            endInsertRows();
        } else if (!(entries_ == entries)) {
            // Same length but different content, such as a reloaded first page with the same end
            // ids: the rows stay and are only repainted.
            entries_ = entries;
            emit dataChanged(index(0), index(int(held) - 1));
        }
        return;
    }
    beginResetModel();
    entries_ = entries;
    endResetModel();
}

// Rows have no children, so a valid parent has none.
int AuditEntriesModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(entries_.size());
}

QVariant AuditEntriesModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= entries_.size()) {
        return {};
    }
    const AuditLogEntry &entry = entries_.at(index.row());
    // The delegate does not use this text; it gives assistive tools and other readers of the model
    // the label that is painted.
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
        return admin_shared::auditVisualFor(entry.action, entry.entityType).label;
    }
    return {};
}

QString auditActorLine(const AuditLogEntry &entry)
{
    return (entry.userId ? QStringLiteral("User") : QStringLiteral("System")) + QStringLiteral(" · ") + entry.entityType;
}

// Any other text, including an empty one, counts as not successful and gets the error icon in the
// row.
bool isSuccessOutcome(const QString &outcome)
{
    return outcome.toUpper() == u"SUCCESS";
}

AuditRowDelegate::AuditRowDelegate(const Clock &clock, QObject *parent) : QStyledItemDelegate(parent), clock_(clock) {}

// The cache is mutable because painting is const, and its entries stay as long as the delegate
// does. The pixel ratio is part of the key, so moving the window to a screen with another scale
// makes a new pixmap instead of stretching the old one.
QPixmap AuditRowDelegate::icon(KitGlyph glyph, int size, const QColor &color, qreal devicePixelRatio) const
{
    const QString key = QStringLiteral("%1/%2/%3/%4").arg(int(glyph)).arg(size).arg(color.rgba()).arg(devicePixelRatio);
    auto found = icons_.constFind(key);
    if (found == icons_.constEnd()) {
        found = icons_.insert(key, tintedPixmap(kitGlyph(glyph), size, color, devicePixelRatio));
    }
    return *found;
}

QSize AuditRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    return {option.rect.width(), rowHeight};
}

void AuditRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // With a proxy model in between the cast gives null and nothing is drawn. Both early exits
    // come before the painter's state is saved, so save and restore stay paired.
    const auto *model = qobject_cast<const AuditEntriesModel *>(index.model());
    if (!model || index.row() >= model->rowCount()) {
        return;
    }
    const AuditLogEntry &entry = model->entry(index.row());
    const AppColorScheme scheme = appColorScheme();
    const admin_shared::AuditVisual visual = admin_shared::auditVisualFor(entry.action, entry.entityType);
    const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset puts the one-pixel outline on pixel centres, which keeps it sharp and
    // inside the row.
    const QRectF card = QRectF(option.rect).adjusted(0.5, 0.5, -0.5, -0.5);
    const bool hovered = option.state.testFlag(QStyle::State_MouseOver);
    painter->setPen(QPen(scheme.outlineVariant, 1));
    painter->setBrush(hovered ? AppColors::surfaceSoft : scheme.surface);
    painter->drawRoundedRect(card, 10, 10);

    const QRect content = option.rect.adjusted(14, 0, -14, 0);
    // Half of 34 is 17, which centres the tile vertically; the 17-pixel icon then sits 8 pixels in
    // from its top left corner.
    const QRect tile(content.left(), content.center().y() - 17, 34, 34);
    painter->setPen(Qt::NoPen);
    painter->setBrush(visual.background);
    painter->drawRoundedRect(tile, 6, 6);
    painter->drawPixmap(QPoint(tile.left() + 8, tile.top() + 8), icon(visual.icon, 17, visual.foreground, dpr));

    // From the end: the time, then the outcome icon.
    QFont small = option.font;
    // A font set in pixels reports a point size of -1, so the scaling must use whichever unit the
    // font has. A 13-pixel font becomes 11 pixels.
    if (small.pointSizeF() > 0) {
        small.setPointSizeF(small.pointSizeF() * 0.85);
    } else {
        small.setPixelSize(qMax(1, qRound(small.pixelSize() * 0.85)));
    }
    small.setWeight(QFont::DemiBold);
    const QString when = admin_shared::relativeTimeOf(entry.createdAt, clock_);
    const int whenWidth = QFontMetrics(small).horizontalAdvance(when);
    // The right edge still free for content. A time 60 pixels wide moves it left by 72, and an
    // outcome icon by 30 more.
    int end = content.right();
    painter->setFont(small);
    painter->setPen(scheme.outline);
    painter->drawText(QRect(end - whenWidth, content.top(), whenWidth, content.height()), Qt::AlignVCenter | Qt::AlignRight,
                      when);
    end -= whenWidth + 12;
    // Without an outcome no icon is drawn and the texts get its space.
    if (const std::optional<QString> outcome = entry.outcome()) {
        const bool success = isSuccessOutcome(*outcome);
        const QPixmap mark = icon(success ? KitGlyph::checkCircle : KitGlyph::errorOutline, 18,
                                  success ? scheme.primary : scheme.error, dpr);
        painter->drawPixmap(QPoint(end - 18, content.center().y() - 9), mark);
        end -= 18 + 12;
    }

    // QRect's right edge is the last pixel inside the tile, so adding 13 leaves a gap of 12.
    const int textLeft = tile.right() + 13;
    // In a very narrow row the end can pass the start, so the width stops at zero.
    const QRect textRect(textLeft, content.top(), qMax(0, end - textLeft), content.height());
    QFont title = option.font;
    title.setWeight(QFont::DemiBold);
    const QFontMetrics titleMetrics(title);
    const QFontMetrics smallMetrics(small);
    // Title, a gap of 2 and the small line are centred as one block: heights 18 and 15 give 35,
    // which starts 14 pixels down in a 64-pixel row.
    const int blockHeight = titleMetrics.height() + 2 + smallMetrics.height();
    const int top = textRect.top() + (textRect.height() - blockHeight) / 2;
    painter->setFont(title);
    painter->setPen(scheme.onSurface);
    painter->drawText(QRect(textRect.left(), top, textRect.width(), titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                      titleMetrics.elidedText(visual.label, Qt::ElideRight, textRect.width()));
    painter->setFont(small);
    painter->setPen(scheme.onSurfaceVariant);
    painter->drawText(QRect(textRect.left(), top + titleMetrics.height() + 2, textRect.width(), smallMetrics.height()),
                      Qt::AlignLeft | Qt::AlignVCenter,
                      smallMetrics.elidedText(auditActorLine(entry), Qt::ElideRight, textRect.width()));
    painter->restore();
}

} // namespace vardek::admin_audit
