#pragma once

#include "core/state/container.h"

#include <QWidget>

#include <memory>

namespace vardek {
class AppImageCacheScope;
class Navigator;
class Router;
} // namespace vardek

namespace vardek::app {

// The root view: owns the one provider container for the whole run, shows the router's pages,
// installs the image cache for every window and dialog the app opens, keeps the app-wide
// course-chat services alive and opens a course's chat when a desktop notification names it.
class VardekApp : public QWidget {
    Q_OBJECT
public:
    // The program's root view owns its container.
    explicit VardekApp(QWidget *parent = nullptr);
    // Tests hand in a container with overrides that outlives the view.
    explicit VardekApp(state::Container &container, QWidget *parent = nullptr);
    ~VardekApp() override;

    state::Container &container() { return *container_; }
    Router &router() { return *router_; }

private:
    void launchCourseChat(const std::optional<QString> &courseId);
    // Shows the local-file problems not told yet.
    void announceFileProblems();

    std::unique_ptr<state::Container> ownedContainer_;
    state::Container *container_;
    std::unique_ptr<AppImageCacheScope> images_;
    std::shared_ptr<Router> router_;
    Navigator *navigator_ = nullptr;
};

} // namespace vardek::app
