#pragma once

// EnrollmentCard: one enrolment of My learning, drawn by a delegate of the paged list. A row body
// from 600 px (cover 120 × 68, texts, main button, chat button), a stacked body below (cover
// across the card, 168 high, texts, then the buttons). A locked card is drawn at 55 %.
//
// Clicks: the main button runs its action ("Start", "Continue", "Review" open the course,
// "Details" explains the lock); the chat button opens the course chat; anywhere else on the card
// opens the course, or explains the lock on a locked card.

#include "core/state/paginated_list_controller.h"
#include "features/enrollments/domain/enrollment.h"
#include "features/enrollments/presentation/enrollment_card_rules.h"

#include <QRect>
#include <QStyledItemDelegate>


namespace vardek::enrollments {

struct EnrollmentCardLayout {
    QRect card;       // the card's outline (10 px of space stay below it)
    QRect cover;
    QRect title;
    QRect pill;       // empty without a pill
    QRect secondary;  // the progress row, the expiry or the locked reason
    QRect cta;
    QRect chat;       // empty without a chat
    int height = 0;   // the row's whole height, the 10 px below the card included
};

// The places of a card's parts inside a row of the list (the row's content rectangle).
EnrollmentCardLayout layOutEnrollmentCard(const EnrollmentCardContent &content, const QRect &row);

class EnrollmentCardDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    EnrollmentCardDelegate(const PagedItemsModel<Enrollment> *model, QObject *parent = nullptr);

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

signals:
    // A click on a card: its chat button, the card of a locked course, or anywhere else on it.
    void chatRequested(int row);
    void lockExplanationRequested(int row);
    void openRequested(int row);

private:
    const PagedItemsModel<Enrollment> *model_;
};

} // namespace vardek::enrollments
