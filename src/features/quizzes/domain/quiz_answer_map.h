#pragma once

// Answers keyed by question id (the question's `questionId`), in insertion order: replacing the
// answer of a question keeps its place, removing it and adding it again puts it last. The
// attempt page's unsaved answers and an attempt's drafts in the draft file are such maps.

#include "features/quizzes/domain/quiz_answer_input.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

namespace vardek::quizzes {

class QuizAnswerMap {
public:
    using Entry = std::pair<QString, QuizAnswerInput>;

    QuizAnswerMap() = default;
    QuizAnswerMap(std::initializer_list<Entry> entries)
    {
        for (const Entry &entry : entries) {
            insert(entry.first, entry.second);
        }
    }

    bool isEmpty() const { return entries_.isEmpty(); }
    qsizetype size() const { return entries_.size(); }
    bool contains(const QString &questionId) const { return indexOf(questionId) >= 0; }

    const QuizAnswerInput *find(const QString &questionId) const
    {
        const qsizetype at = indexOf(questionId);
        return at < 0 ? nullptr : &entries_.at(at).second;
    }
    std::optional<QuizAnswerInput> value(const QString &questionId) const
    {
        const QuizAnswerInput *found = find(questionId);
        return found ? std::optional<QuizAnswerInput>(*found) : std::nullopt;
    }

    void insert(const QString &questionId, QuizAnswerInput answer)
    {
        const qsizetype at = indexOf(questionId);
        if (at < 0) {
            entries_.append({questionId, std::move(answer)});
        } else {
            entries_[at].second = std::move(answer);
        }
    }
    bool remove(const QString &questionId)
    {
        const qsizetype at = indexOf(questionId);
        if (at < 0) {
            return false;
        }
        entries_.removeAt(at);
        return true;
    }
    void clear() { entries_.clear(); }

    QStringList keys() const
    {
        QStringList out;
        for (const Entry &entry : entries_) {
            out.append(entry.first);
        }
        return out;
    }
    const QList<Entry> &entries() const { return entries_; }
    auto begin() const { return entries_.begin(); }
    auto end() const { return entries_.end(); }

    friend bool operator==(const QuizAnswerMap &, const QuizAnswerMap &) = default;

private:
    qsizetype indexOf(const QString &questionId) const
    {
        for (qsizetype i = 0; i < entries_.size(); ++i) {
            if (entries_.at(i).first == questionId) {
                return i;
            }
        }
        return -1;
    }

    QList<Entry> entries_;
};

} // namespace vardek::quizzes
