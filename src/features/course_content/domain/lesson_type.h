#pragma once

// The kinds of lesson and the student's progress states, as the service spells them.

#include <QString>

#include <array>

namespace vardek::course_content {

class LessonType {
public:
    // In this order.
    enum Value { video, pdf, powerPoint, quiz, assignment, text };
    static constexpr std::array<Value, 6> values{video, pdf, powerPoint, quiz, assignment, text};

    constexpr LessonType(Value value = text) : value_(value) {}
    constexpr operator Value() const { return value_; }

    // "VIDEO", "PDF", "POWERPOINT", "QUIZ", "ASSIGNMENT", "TEXT".
    QString wireValue() const;
    // The member whose wire value equals the text exactly (case matters); text for anything else.
    static LessonType fromWireValue(const QString &text);

private:
    Value value_;
};

class LessonProgressStatus {
public:
    // In this order.
    enum Value { notStarted, inProgress, completed };
    static constexpr std::array<Value, 3> values{notStarted, inProgress, completed};

    constexpr LessonProgressStatus(Value value = notStarted) : value_(value) {}
    constexpr operator Value() const { return value_; }

    // "NOT_STARTED", "IN_PROGRESS", "COMPLETED".
    QString wireValue() const;
    // Exact match; notStarted for anything else.
    static LessonProgressStatus fromWireValue(const QString &text);

private:
    Value value_;
};

} // namespace vardek::course_content
