// Precompiled headers shared by the library, the tests and the tools.
#pragma once
#include <QtCore/QtCore>
#include <QtGui/QtGui>
#include <QtWidgets/QtWidgets>
#include <QtNetwork/QtNetwork>
#include <qcoro/qcorotask.h>
#include <functional>
#include <memory>
#include <optional>
#include <variant>
#include <vector>
