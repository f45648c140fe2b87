/*
 * Turns ids into path segments and gives file problems their user-readable text, so both
 * repositories refuse bad input in the same way.
 */
#include "features/administration/assessments/domain/assessment_rules.h"

#include "core/network/path_segment.h"

namespace vardek::assessments {

QString idSegment(const QString &id)
{
    // Emptiness is tested before encoding; both refusals end in the same InvalidIdError.
    std::optional<QString> segment = id.isEmpty() ? std::nullopt : encodePathSegment(id);
    if (!segment) {
        throw InvalidIdError();
    }
    return *segment;
}

QuestionFileProblem::QuestionFileProblem(Kind kind)
    : std::runtime_error(kind == Kind::tooLarge ? "This file exceeds the 10 MB upload limit."
                                                : "This file could not be read."),
      kind_(kind)
{
}

QString QuestionFileProblem::message() const
{
    return QString::fromUtf8(what());
}

} // namespace vardek::assessments
