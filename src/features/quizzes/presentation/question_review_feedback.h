#pragma once

// The feedback panel under a question whose solution the service revealed (after a check, and in
// the review of a finished attempt): the explanation, one outcome text (correct, partial or
// incorrect) and the feedback of the options that matter, leaving out option feedback that only
// repeats the explanation. Empty (hidden, no space) when there is nothing to say.

#include "features/quizzes/domain/quiz_attempt.h"

#include <QStringList>
#include <QWidget>

class QVBoxLayout;

namespace vardek::quizzes {

class QuestionReviewFeedback : public QWidget {
    Q_OBJECT
public:
    explicit QuestionReviewFeedback(const AttemptQuestion &question, QWidget *parent = nullptr);

    bool isEmptyPanel() const { return blocks_.isEmpty(); }
    // The blocks' titles in order ("" for an untitled outcome block).
    QStringList blockTitles() const { return blocks_; }

private:
    void addBlock(const QString &title, const std::optional<QString> &html, const QStringList &photos);

    QStringList blocks_;
    QVBoxLayout *column_ = nullptr;
};

} // namespace vardek::quizzes
