#include "features/administration/assessments/domain/assessment_rules.h"

#include <QUrl>

namespace vardek::assessments {

QString idSegment(const QString &id)
{
    if (id.isEmpty() || id == QStringLiteral(".") || id == QStringLiteral("..")) {
        throw InvalidIdError();
    }
    return QString::fromLatin1(QUrl::toPercentEncoding(id));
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
