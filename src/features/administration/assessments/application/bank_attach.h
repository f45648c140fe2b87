#pragma once

// Adding several bank questions to one quiz, one request after another, as the bank picker does.

#include "core/state/container.h"

#include <QString>
#include <QStringList>

#include <functional>

#include <qcoro/qcorotask.h>

namespace vardek::assessments {

struct BulkAttachOutcome {
    QStringList added;
    QStringList failed;
    // The caller stopped the loop (its dialog closed) before the last id.
    bool stopped = false;
};

// Attaches the ids to the quiz strictly in turn; a failure (a 409 included) is counted and the
// loop goes on. After each id `afterEach(id, added)` answers whether to go on: false ends the
// loop there, with no further request. The quiz's question list is invalidated at the end, and
// also after an early stop when any attach succeeded, so an open list never misses a question
// that was added.
QCoro::Task<BulkAttachOutcome> attachQuestionsInTurn(state::Container &container, QString quizId, QStringList ids,
                                                     std::function<bool(const QString &, bool)> afterEach);

} // namespace vardek::assessments
