/*
 * Turns location texts into a stack of page descriptions and signals each change through
 * pagesChanged; widgets are made only when a listener asks buildPage for one. go, push, replace
 * and a refresh that leads elsewhere first resolve redirects, then match the result against the
 * route table, then change pages_ in show. A match carries the full pattern rather than a pointer,
 * and buildPage and transitionOf look the definition up by it. Locations that match nothing, and
 * redirect chains that don't settle, become a page with an empty pattern, which the not-found
 * builder draws.
 */
#include "core/router/router.h"

#include <QLabel>
#include <QWidget>

namespace vardek {

namespace {

// Empty parts are dropped, so "/courses/c1/" and "/courses//c1" match alike, and "/" gives an
// empty list.
QStringList segments(const QString &path)
{
    return path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

// Matches `pattern` against the first segments of `path`; returns how many segments matched.
std::optional<qsizetype> matchPrefix(const QStringList &pattern, const QStringList &path, qsizetype offset,
                                     QHash<QString, QString> &params)
{
    if (offset + pattern.size() > path.size()) {
        return std::nullopt;
    }
    // Collected apart and merged only after every segment fits, so a failed attempt leaves params
    // untouched.
    QHash<QString, QString> found;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QString &expected = pattern[i];
        const QString &actual = path[offset + i];
        if (expected.startsWith(QLatin1Char(':'))) {
            if (actual.isEmpty()) {
                return std::nullopt;
            }
            found.insert(expected.mid(1), actual);
        } else if (expected != actual) {
            return std::nullopt;
        }
    }
    params.insert(found);
    return pattern.size();
}

QString joinPattern(const QString &parent, const QString &child)
{
    return parent.endsWith(QLatin1Char('/')) ? parent + child : parent + QLatin1Char('/') + child;
}

QWidget *defaultNotFound(const RouteMatch &match)
{
    auto *label = new QLabel(QStringLiteral("Page not found: %1").arg(match.location.path));
    label->setAlignment(Qt::AlignCenter);
    return label;
}

} // namespace

Router::Router(QList<RouteDefinition> routes, QString initialLocation, Redirect redirect, int redirectLimit,
               QObject *parent)
    : QObject(parent), routes_(std::move(routes)), initialLocation_(std::move(initialLocation)),
      redirect_(std::move(redirect)), redirectLimit_(redirectLimit), notFoundBuilder_(defaultNotFound)
{
}

void Router::start()
{
    if (!started_) {
        started_ = true;
        go(initialLocation_);
    }
}

void Router::setNotFoundBuilder(std::function<QWidget *(const RouteMatch &)> builder)
{
    notFoundBuilder_ = std::move(builder);
}

void Router::setStackBase(StackBase base)
{
    stackBase_ = std::move(base);
}

// With a base of "/home", a stack holding only "/catalog" becomes "/home", "/catalog". Only paths
// are compared, so a bottom page at "/home?tab=2" gets nothing below it, and a base that matches
// no route is ignored.
QList<RouteMatch> Router::onBase(QList<RouteMatch> pages) const
{
    if (!stackBase_ || pages.isEmpty() || pages.first().isNotFound()) {
        return pages;
    }
    const std::optional<QString> base = stackBase_(pages.first().location);
    if (!base) {
        return pages;
    }
    const RouteLocation baseLocation = RouteLocation::parse(*base);
    if (baseLocation.path == pages.first().location.path) {
        return pages;
    }
    QList<RouteMatch> below = match(baseLocation);
    if (below.isEmpty() || below.last().isNotFound()) {
        return pages;
    }
    below.append(pages);
    return below;
}

// Routes are tried in table order and the first full match wins; a route that fits only the start
// of the path, with no child for the rest, lets the search go on.
QList<RouteMatch> Router::match(const RouteLocation &location, const QVariant &extra) const
{
    const QStringList path = segments(location.path);
    for (const RouteDefinition &route : routes_) {
        QHash<QString, QString> params;
        const auto matched = matchPrefix(segments(route.path), path, 0, params);
        if (!matched) {
            continue;
        }
        auto makeMatch = [&](const QString &pattern, const RouteDefinition &definition, const QString &ownPath,
                             bool isTop) {
            RouteMatch m;
            m.pattern = pattern;
            m.location = isTop ? location : RouteLocation{ownPath, QString()};
            m.params = params;
            m.extra = isTop ? extra : QVariant();
            m.pageKey = definition.pageKey ? definition.pageKey(m) : m.location.path;
            return m;
        };
        if (*matched == path.size()) {
            // Unsuitable extra data ends the search: later routes aren't tried and the location
            // gives the not-found page.
            if (route.acceptsExtra && extra.isValid() && !route.acceptsExtra(extra)) {
                break;
            }
            return {makeMatch(route.path, route, location.path, true)};
        }
        for (const RouteDefinition &child : route.children) {
            QHash<QString, QString> childParams = params;
            const auto childMatched = matchPrefix(segments(child.path), path, *matched, childParams);
            // A child must use up the whole rest: for "/courses/c1/modules/m1" the parent takes
            // two segments and the child the other two.
            if (!childMatched || *matched + *childMatched != path.size()) {
                continue;
            }
            const QString parentPath = QLatin1Char('/') + path.mid(0, *matched).join(QLatin1Char('/'));
            // makeMatch reads params by reference, so the parent is built before the child's
            // parameters replace them; afterwards it would carry them too.
            RouteMatch parent = makeMatch(route.path, route, parentPath, false);
            params = childParams;
            RouteMatch top = makeMatch(joinPattern(route.path, child.path), child, location.path, true);
            return {parent, top};
        }
    }
    RouteMatch notFound;
    notFound.location = location;
    notFound.extra = extra;
    notFound.pageKey = QStringLiteral("not-found:") + location.path;
    return {notFound};
}

// Joins each child's full pattern the way match does; the two must agree for a page to find its
// definition. The pointer refers into routes_.
const RouteDefinition *Router::findDefinition(const QString &pattern) const
{
    for (const RouteDefinition &route : routes_) {
        if (route.path == pattern) {
            return &route;
        }
        for (const RouteDefinition &child : route.children) {
            if (joinPattern(route.path, child.path) == pattern) {
                return &child;
            }
        }
    }
    return nullptr;
}

QWidget *Router::buildPage(const RouteMatch &match) const
{
    // A route without a build function also falls through to the not-found builder, which is
    // called unchecked and so must not be empty.
    if (const RouteDefinition *definition = match.isNotFound() ? nullptr : findDefinition(match.pattern)) {
        if (definition->build) {
            return definition->build(match);
        }
    }
    return notFoundBuilder_(match);
}

std::optional<PageTransition> Router::transitionOf(const RouteMatch &match) const
{
    const RouteDefinition *definition = match.isNotFound() ? nullptr : findDefinition(match.pattern);
    if (!definition || !definition->transition) {
        return std::nullopt;
    }
    return definition->transition(match);
}

std::optional<QString> Router::resolveRedirects(const QString &location) const
{
    QString current = location;
    // The extra round checks that the last redirect has settled: with a limit of 5, rounds 0 to 4
    // may redirect and round 5 must leave the location as it is.
    for (int round = 0; round <= redirectLimit_; ++round) {
        const auto next = redirect_ ? redirect_(RouteLocation::parse(current)) : std::nullopt;
        if (!next || *next == current) {
            return current;
        }
        current = *next;
    }
    qWarning("more than %d redirects in a row from %s", redirectLimit_, qPrintable(location));
    return std::nullopt;
}

void Router::navigate(const QString &location, const QVariant &extra, Mode mode)
{
    show(location, resolveRedirects(location), extra, mode);
}

void Router::show(const QString &location, const std::optional<QString> &resolved, const QVariant &extra, Mode mode)
{
    if (!resolved) {
        RouteMatch failed;
        failed.location = RouteLocation::parse(location);
        failed.pageKey = QStringLiteral("redirect-loop");
        pages_ = {failed};
        Q_EMIT pagesChanged();
        return;
    }
    // A redirect replaces the stack even for push, and drops the extra data, which was given for
    // the location first asked for.
    const bool redirected = *resolved != location;
    const QList<RouteMatch> target = match(RouteLocation::parse(*resolved), redirected ? QVariant() : extra);
    if (mode == Mode::go || redirected || pages_.isEmpty()) {
        pages_ = onBase(target);
    } else if (mode == Mode::push) {
        // Only the last match is added: pushing a child route doesn't put its parent below it.
        pages_.append(target.last());
    } else {
        pages_.removeLast();
        pages_.append(target.last());
        // Replacing the only page changes the bottom of the stack, so the base is asked again.
        pages_ = onBase(pages_);
    }
    Q_EMIT pagesChanged();
}

void Router::go(const QString &location, const QVariant &extra)
{
    navigate(location, extra, Mode::go);
}

void Router::push(const QString &location, const QVariant &extra)
{
    navigate(location, extra, Mode::push);
}

void Router::replace(const QString &location, const QVariant &extra)
{
    navigate(location, extra, Mode::replace);
}

void Router::pop()
{
    if (canPop()) {
        pages_.removeLast();
        Q_EMIT pagesChanged();
    }
}

void Router::refresh()
{
    if (pages_.isEmpty()) {
        return;
    }
    // The redirect runs once: it may consume what it remembered.
    const QString location = currentLocation().toString();
    const auto resolved = resolveRedirects(location);
    // An unchanged location emits nothing, so the pages and their extra data stay as they are.
    if (resolved && *resolved == location) {
        return;
    }
    show(location, resolved, pages_.last().extra, Mode::go);
}

RouteLocation Router::currentLocation() const
{
    return pages_.isEmpty() ? RouteLocation{} : pages_.last().location;
}

} // namespace vardek
