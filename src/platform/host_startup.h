#pragma once

// The program's start-up steps around the library's entry, in the order the host runs them:
//
//   0. launch::prepareAllocator, before the application object.
//   1. launch::nameApplication: names, desktop identity, quitting after the last window closes.
//   2. The platform services (createLinuxPlatformServices); the claim of the application-support
//      folder (SingleInstance: a second launch on the same folder hands over to the running
//      program and exits here); the services installed for the run, and the host's method
//      channels (serveNotificationChannel, VisualEditorKeyboard::install).
//   3. initializePlatform: the media engine, then the date formats. The engine opens its library
//      only when something is about to play; the host holds the FirstFrameGate for the main
//      window before this step, so the keychain's library and the first request's set-up wait
//      until the first frame is on screen.
//   4. launch::frameMainWindow, the library's entry (vardek::app::start puts the root view in the
//      window), then enforceMinimumContentSize.

#include "platform/launch_steps.h"

#include <QSize>

class QApplication;
class QMainWindow;

namespace vardek {

class PlatformServices;

inline constexpr QSize kMinimumContentSize{400, 560};

// Needs the application object (the toolkit) to exist. Starts the media engine, which opens
// libmpv only when something is about to play (platform/media_engine.h); a failure to open is
// tolerated (the engine reports itself unavailable). Date formats need no loading: Qt carries its
// locale data, and the app formats dates with the English locale explicitly.
void initializePlatform(PlatformServices &services);

// Brings the window forward (out of the minimised state) for a later launch that handed over.
void raiseWindow(QMainWindow &window);

// The window's content (its central widget) never gets smaller than minimum; the window's own
// minimum follows, with its menu and status bars added.
void enforceMinimumContentSize(QMainWindow &window, QSize minimum = kMinimumContentSize);

} // namespace vardek
