#pragma once

// Small rules the question bank and grading share: ids as path segments, the upload limit and the
// errors raised before a request is sent.

#include <QString>

#include <stdexcept>

namespace vardek::assessments {

// Question photos and question files above this size are refused before sending.
inline constexpr qint64 kMaxQuestionUploadBytes = 10'485'760;

// An id that cannot name one path segment (empty, "." or ".."): nothing is sent.
class InvalidIdError : public std::invalid_argument {
public:
    InvalidIdError() : std::invalid_argument("This item has no valid id.") {}
};

// An id as one percent-encoded path segment; throws InvalidIdError for "", "." and "..".
QString idSegment(const QString &id);

// A local file that cannot be uploaded; nothing was sent.
class QuestionFileProblem : public std::runtime_error {
public:
    enum class Kind { tooLarge, unreadable };
    explicit QuestionFileProblem(Kind kind);
    Kind kind() const { return kind_; }
    // "This file exceeds the 10 MB upload limit." or "This file could not be read.".
    QString message() const;

private:
    Kind kind_;
};

// A lesson whose answer names no quiz or assessment content.
class MissingLessonContentError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace vardek::assessments
