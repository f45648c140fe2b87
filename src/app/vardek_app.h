#pragma once

#include "core/state/container.h"

#include <QWidget>

namespace vardek::app {

// The root view: owns the one provider container for the whole run.
class VardekApp : public QWidget {
    Q_OBJECT
public:
    explicit VardekApp(QWidget *parent = nullptr);
    ~VardekApp() override;

    state::Container &container() { return container_; }

private:
    state::Container container_;
};

} // namespace vardek::app
