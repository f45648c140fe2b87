#pragma once

// The three answer inputs of the quiz question page:
// - OptionChoiceAnswerInput: lettered option cards sorted by position, one or several choices;
// - MatchingAnswerInput: chips in the order sent, paired by tapping two of them;
// - TextAnswerField: the short-answer (3 lines) and essay (10 lines) field, at most 10,000
//   characters with a counter.
// None reacts while disabled. They report changes through their callbacks; the page owns the
// answer.

#include "features/quizzes/domain/quiz_attempt.h"

#include <QColor>
#include <QList>
#include <QPlainTextEdit>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;

namespace vardek {
class FlowLayout;
}

namespace vardek {
class ValueTransition;
}

namespace vardek::quizzes {

// The colour of the pair at `index` of a matching answer (the list repeats every 6), at 25 %.
QColor pairTint(int index);

// One option card: the letter badge, the option's photos above its text, and a radio mark or a
// check box. Drawn in the accent colour when chosen.
class OptionCard : public QWidget {
    Q_OBJECT
public:
    OptionCard(const AttemptOption &option, const QString &letter, bool multiple, QWidget *parent = nullptr);

    const QString &optionId() const { return optionId_; }
    QString letter() const { return letter_; }
    bool isChosen() const { return chosen_; }
    // The chosen look (accent border 1.6 px, tinted fill, filled badge) comes and goes over 180 ms.
    void setChosen(bool chosen);
    // Where the change of look is, 0 (not chosen) … 1 (chosen).
    qreal chosenLook() const;
    void setTapEnabled(bool enabled);
    // A click, as the pointer would make it (only while tappable).
    void tap();

signals:
    // A click or tap() while tappable.
    void tapped();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void paintBadge();

    QString optionId_;
    QString letter_;
    bool multiple_;
    bool chosen_ = false;
    bool tappable_ = true;
    QLabel *badge_;
    QWidget *mark_;
    ValueTransition *look_;
};

class OptionChoiceAnswerInput : public QWidget {
    Q_OBJECT
public:
    using Changed = std::function<void(const QStringList &)>;
    OptionChoiceAnswerInput(const QList<AttemptOption> &options, const QStringList &selected, bool multiple,
                            Changed onChanged, bool enabled, QWidget *parent = nullptr);

    void setSelected(const QStringList &selected);
    void setInputEnabled(bool enabled);
    // The cards in display order (by position).
    QList<OptionCard *> cards() const { return cards_; }

private:
    void tapped(const QString &optionId);

    QList<OptionCard *> cards_;
    QStringList selected_;
    bool multiple_;
    bool enabled_;
    Changed onChanged_;
};

// One chip of a matching question.
class MatchChip : public QWidget {
    Q_OBJECT
public:
    MatchChip(const AttemptOption &option, QWidget *parent = nullptr);

    const QString &optionId() const { return optionId_; }
    QString label() const { return label_; }
    // Paired (tinted with the pair's colour), pending, or neither.
    void setLook(std::optional<QColor> pairTint, bool pending);
    bool isSelected() const { return tint_.has_value() || pending_; }
    std::optional<QColor> tint() const { return tint_; }
    bool isPending() const { return pending_; }
    void setTapEnabled(bool enabled) { tappable_ = enabled; }
    void tap();

    QSize sizeHint() const override;

signals:
    // A click or tap() while tappable.
    void tapped();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QString optionId_;
    QString label_;
    QString photoUrl_;
    std::optional<QColor> tint_;
    bool pending_ = false;
    bool tappable_ = true;
    QWidget *avatar_ = nullptr;
};

class MatchingAnswerInput : public QWidget {
    Q_OBJECT
public:
    using Changed = std::function<void(const QList<MatchedPair> &)>;
    using SetPending = std::function<void(const std::optional<QString> &)>;
    MatchingAnswerInput(const QList<AttemptOption> &options, const QList<MatchedPair> &pairs, Changed onChanged,
                        std::optional<QString> pending, SetPending setPending, bool enabled, QWidget *parent = nullptr);

    void setState(const QList<MatchedPair> &pairs, const std::optional<QString> &pending);
    void setInputEnabled(bool enabled);
    QList<MatchChip *> chips() const { return chips_; }

    // The pairs after a tap on `optionId` (see the page's rules), and the pending item after it.
    static std::pair<QList<MatchedPair>, std::optional<QString>> afterTap(const QList<MatchedPair> &pairs,
                                                                         const std::optional<QString> &pending,
                                                                         const QString &optionId, bool *pairsChanged);

private:
    void tapped(const QString &optionId);
    void restyle();

    QList<MatchChip *> chips_;
    QList<MatchedPair> pairs_;
    std::optional<QString> pending_;
    bool enabled_;
    Changed onChanged_;
    SetPending setPending_;
};

// A plain text editor that never holds more than its limit: typing and pasting stop there.
class LimitedTextEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit LimitedTextEdit(int maxLength, QWidget *parent = nullptr);
    int maxLength() const { return maxLength_; }

protected:
    void insertFromMimeData(const QMimeData *source) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void enforce();
    int maxLength_;
};

class TextAnswerField : public QWidget {
    Q_OBJECT
public:
    static constexpr int maxLength = 10000;
    using Changed = std::function<void(const QString &)>;
    TextAnswerField(QuestionType type, const QString &initialText, Changed onChanged, bool enabled,
                    QWidget *parent = nullptr);

    void setInputEnabled(bool enabled);
    LimitedTextEdit *editor() const { return editor_; }
    QLabel *counter() const { return counter_; }
    QString text() const;

private:
    LimitedTextEdit *editor_;
    QLabel *counter_;
    Changed onChanged_;
};

} // namespace vardek::quizzes
