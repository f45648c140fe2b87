#pragma once

// The cards of the question and grading lists, painted by one delegate over the list's items: the
// question library, a quiz's questions, a quiz's attempts and an assignment's submissions.
//
// A card is, top to bottom: a header row (a leading mark, the title of up to `titleLines` lines
// and the subtitle under it, then at its end a status chip and icon buttons), further lines of
// text, a wrapping row of buttons and chips, and a footer line. The item's display text is the
// card's title; the whole card is stored in `assessmentCardRole`.
//
// A click on an icon button or a button reports `actionTriggered` with the action's id and where
// it sits on the screen (so that a menu opens under it); a click anywhere else on the card reports
// `cardTapped`. Disabled actions ignore clicks; a double click is taken as the first click only.
// Tooltips come from the actions.

#include "core/widgets/base/kit_glyphs.h"
#include "features/quizzes/domain/quiz_wire_values.h"

#include <QColor>
#include <QList>
#include <QMetaType>
#include <QStringList>
#include <QStyledItemDelegate>

#include <functional>
#include <optional>
#include <utility>

class QListWidget;

namespace vardek::assessments {

using quizzes::QuestionType;

inline constexpr int assessmentCardRole = Qt::UserRole + 60;

struct CardLeading {
    enum class Kind {
        none,
        // The question kind's mark: a 36 px rounded square in the kind's colour at 12 %.
        typeMark,
        // A grey circle with a number.
        number,
        // A check box.
        checkbox,
        // An outlined glyph in grey.
        glyph,
    };
    Kind kind = Kind::none;
    QuestionType type = QuestionType::mcqSingle;
    int number = 0;
    bool checked = false;
    bool enabled = true;
    KitGlyph glyph = KitGlyph::inbox;
};

struct CardAction {
    enum class Style {
        // A 32 px icon button (needs a glyph).
        icon,
        filled,
        outlined,
        // A grey pill that does nothing.
        chip,
        // The header's status chip: a pill of `color` at 12 % with the text in `color`.
        status,
    };
    QString id;
    QString label;
    std::optional<KitGlyph> glyph;
    QString tooltip;
    Style style = Style::icon;
    bool enabled = true;
    bool busy = false;
    QColor color;
};

struct AssessmentCard {
    CardLeading leading;
    QString title;
    int titleLines = 2;
    bool titleBold = true;
    QString subtitle;
    QStringList lines;
    std::optional<CardAction> status;
    QList<CardAction> icons;
    QList<CardAction> buttons;
    QString footer;
    QColor background = QColor(0xFFFFFFFF);
    QColor border = QColor(0xFFE7E5E2);
    bool operator==(const AssessmentCard &) const = default;
};

class AssessmentCardDelegate final : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit AssessmentCardDelegate(QObject *parent = nullptr);

    // Where each part of `card` lies inside an item rectangle.
    struct Geometry {
        QRect card;
        QRect leading;
        QRect title;
        QRect subtitle;
        QList<QRect> lines;
        QRect status;
        QList<QRect> icons;
        QList<QRect> buttons;
        QRect footer;
        int height = 0;
    };
    Geometry geometry(const AssessmentCard &card, const QRect &item, const QFont &font) const;

    // Sets the delegate on `list` and makes the list a card list: rows of varying height that
    // follow the list's width, a small gap between the cards, no selection drawn.
    static AssessmentCardDelegate *install(QListWidget *list);
    // The card of an item.
    static AssessmentCard cardOf(const QModelIndex &index);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

    // The type mark's colour and glyph.
    static QColor typeColor(QuestionType type);
    static KitGlyph typeGlyph(QuestionType type);

Q_SIGNALS:
    void actionTriggered(const QModelIndex &index, const QString &actionId, const QRect &globalRect);
    void cardTapped(const QModelIndex &index);

private:
    int width(const CardAction &action, const QFont &font) const;
};

// Opens the kit's popup menu of `entries` (value, label) under `globalAnchor` (a card's menu
// button); `onChosen` gets the chosen value. The menu is a child of `owner` and deletes itself when
// it closes; nothing is reported when it is dismissed.
QWidget *openCardMenu(QWidget *owner, const QRect &globalAnchor, const QList<std::pair<QString, QString>> &entries,
                      std::function<void(const QString &value)> onChosen);

} // namespace vardek::assessments

Q_DECLARE_METATYPE(vardek::assessments::AssessmentCard)
