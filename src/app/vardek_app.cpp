#include "app/vardek_app.h"

namespace vardek::app {

VardekApp::VardekApp(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("VardekApp"));
}

VardekApp::~VardekApp() = default;

} // namespace vardek::app
