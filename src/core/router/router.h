#pragma once

// A small URL router: a route table with path parameters and one level of child routes, a stack
// of pages (go replaces it, push adds to it, pop removes the top), a redirect that runs on every
// navigation and on refresh(), and at most a fixed number of redirects in a row.

#include "core/router/route_location.h"
#include "core/widgets/brand/page_transitions.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

class QWidget;

namespace vardek {

// One page of the stack: the route it matched, its location and parameters.
struct RouteMatch {
    QString pattern;          // the full pattern, e.g. "/courses/:courseId/modules/:moduleId"; empty: no route
    RouteLocation location;   // the location this page stands for
    QHash<QString, QString> params;
    QVariant extra;
    QString pageKey;          // pages with equal keys at the same depth are kept across navigation

    QString param(const QString &name) const { return params.value(name); }
    bool isNotFound() const { return pattern.isEmpty(); }
};

struct RouteDefinition {
    // "/catalog/courses/:courseId" at the top level; a child's path is relative ("modules/:moduleId").
    QString path;
    std::function<QWidget *(const RouteMatch &)> build;
    // The page key; the location's path when not given.
    std::function<QString(const RouteMatch &)> pageKey;
    // Whether the extra data is of the type the route requires; any when not given.
    std::function<bool(const QVariant &)> acceptsExtra;
    QList<RouteDefinition> children;
    // How the page comes and goes; none: it is shown and removed at once.
    std::function<PageTransition(const RouteMatch &)> transition;
};

// A page that wants to hear when its location changes while its page is kept (same key).
class RouteAware {
public:
    virtual ~RouteAware() = default;
    virtual void routeChanged(const RouteMatch &match) = 0;
    // Asked before a back request (the app bar's back button, the mouse's back button or Alt+Left)
    // pops this page: false keeps the page, which has handled the request itself (leaving a full
    // screen, say). Pages that pop themselves are not asked.
    virtual bool willPop() { return true; }
};

class Router : public QObject {
    Q_OBJECT
public:
    using Redirect = std::function<std::optional<QString>(const RouteLocation &)>;

    Router(QList<RouteDefinition> routes, QString initialLocation, Redirect redirect, int redirectLimit = 5,
           QObject *parent = nullptr);

    // Navigates to the initial location (once).
    void start();

    // Replaces the stack by the pages of the location (a child route stacks its parent below it).
    void go(const QString &location, const QVariant &extra = {});
    // Adds the location's page on top of the stack.
    void push(const QString &location, const QVariant &extra = {});
    // Replaces the top page by the location's page.
    void replace(const QString &location, const QVariant &extra = {});
    bool canPop() const { return pages_.size() > 1; }
    void pop();
    // Runs the redirect again on the current location.
    void refresh();

    RouteLocation currentLocation() const;
    const QList<RouteMatch> &pages() const { return pages_; }
    // The chain of pages a location stands for (parent first), or one not-found page.
    QList<RouteMatch> match(const RouteLocation &location, const QVariant &extra = {}) const;
    // The builder of a page.
    QWidget *buildPage(const RouteMatch &match) const;
    // The transition of a page, or none.
    std::optional<PageTransition> transitionOf(const RouteMatch &match) const;

    // Shown for a location that matches no route, or after too many redirects.
    void setNotFoundBuilder(std::function<QWidget *(const RouteMatch &)> builder);

    // The location a stack stands on when the stack would have `bottom` (a location) at its
    // bottom: whenever a navigation leaves a stack whose bottom page is not that location's
    // page, its pages go below (so a page opened in place of the stack, or reached by a redirect,
    // has a page to go back to). None: the stack stays as it is.
    using StackBase = std::function<std::optional<QString>(const RouteLocation &bottom)>;
    void setStackBase(StackBase base);

Q_SIGNALS:
    void pagesChanged();

private:
    enum class Mode { go, push, replace };
    void navigate(const QString &location, const QVariant &extra, Mode mode);
    // Shows the pages of `resolved` (the location after its redirects; none after too many).
    void show(const QString &location, const std::optional<QString> &resolved, const QVariant &extra, Mode mode);
    std::optional<QString> resolveRedirects(const QString &location) const;
    // The pages with the stack base's pages below them, when the base asks for them.
    QList<RouteMatch> onBase(QList<RouteMatch> pages) const;
    const RouteDefinition *findDefinition(const QString &pattern) const;

    QList<RouteDefinition> routes_;
    QString initialLocation_;
    Redirect redirect_;
    int redirectLimit_;
    QList<RouteMatch> pages_;
    std::function<QWidget *(const RouteMatch &)> notFoundBuilder_;
    StackBase stackBase_;
    bool started_ = false;
};

} // namespace vardek
