/*
 * Collects short phrases about unsent work from registered sources and joins such phrases into one
 * sentence. Sources enter a program-wide list in their constructor and leave it in their
 * destructor. The sources are asked one after another in rank order, each awaited before the next,
 * and the resulting list has the form the sentence builder takes.
 */
#include "core/state/unsent_work.h"

#include "core/state/container.h"

#include <QLoggingCategory>

#include <algorithm>
#include <vector>

namespace vardek::state {

namespace {

Q_LOGGING_CATEGORY(lcUnsentWork, "vardek.state.unsent", QtInfoMsg)

// Filled while the program's top-level constants are constructed.
std::vector<const UnsentWorkSource *> &registry()
{
    static std::vector<const UnsentWorkSource *> sources;
    return sources;
}

} // namespace

UnsentWorkSource::UnsentWorkSource(int rank, const char *name, Describe describe)
    : rank_(rank), name_(name), describe_(std::move(describe))
{
    registry().push_back(this);
}

UnsentWorkSource::~UnsentWorkSource()
{
    auto &sources = registry();
    sources.erase(std::remove(sources.begin(), sources.end(), this), sources.end());
}

QCoro::Task<QStringList> describeUnsentWork(Container &container)
{
    std::vector<const UnsentWorkSource *> sources = registry();
    std::stable_sort(sources.begin(), sources.end(), [](const UnsentWorkSource *a, const UnsentWorkSource *b) {
        return a->rank() != b->rank() ? a->rank() < b->rank() : QByteArrayView(a->name()) < QByteArrayView(b->name());
    });
    // Copies of the functions: a source is a program-long constant, but the list may change.
    std::vector<std::pair<QString, UnsentWorkSource::Describe>> steps;
    for (const UnsentWorkSource *source : sources) {
        steps.emplace_back(QString::fromUtf8(source->name()), source->describe());
    }
    // The container may go while a store loads (the window closed): the rest is not asked.
    const std::weak_ptr<bool> life = container.life();
    QStringList phrases;
    for (const auto &[name, describe] : steps) {
        // Tested before each source, because container is a reference that may have died during
        // the previous wait. The phrases gathered so far are still returned.
        if (life.expired()) {
            break;
        }
        try {
            const std::optional<QString> phrase = co_await describe(container);
            // An empty phrase counts as none, or it would leave a gap in the joined list.
            if (phrase && !phrase->isEmpty()) {
                phrases << *phrase;
            }
        } catch (...) {
            qCWarning(lcUnsentWork).noquote() << "could not tell what" << name << "holds";
        }
    }
    co_return phrases;
}

QString unsentWorkSentence(const QStringList &phrases)
{
    if (phrases.isEmpty()) {
        return {};
    }
    QString list;
    for (qsizetype i = 0; i < phrases.size(); ++i) {
        if (i > 0) {
            // Only the last phrase is joined with "and": a, b, c give "a, b and c", while two give
            // "a and b". A single phrase gets no separator.
            list += i + 1 == phrases.size() ? QStringLiteral(" and ") : QStringLiteral(", ");
        }
        list += phrases.at(i);
    }
    return QStringLiteral("Not sent yet: %1. It stays saved on this computer.").arg(list);
}

QString countOf(qsizetype count, const QString &one, const QString &many)
{
    // Only 1 takes the singular, so a count of 0 reads like "0 chat messages".
    return QStringLiteral("%1 %2").arg(count).arg(count == 1 ? one : many);
}

} // namespace vardek::state
