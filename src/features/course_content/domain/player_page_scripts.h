#pragma once

// The scripts the video player puts into a player page that a video host serves: the player script
// (finds the first video, offers play, pause, seek and position functions, starts playback, turns
// keys and full-screen requests into shortcut names for the app, can show an in-page close
// button), the inline-playback script and the frame style. Each one-time part checks and sets its
// flag on the window first, so the scripts may run any number of times in a page. The page reaches
// the app through "window.vardekBridge.callHandler('vardekPlayerShortcut', name)" when the web view
// provides that bridge.

#include <QString>
#include <QVariant>

namespace vardek::course_content {

inline constexpr char kPlayerShortcutHandler[] = "vardekPlayerShortcut";

// The three flags, then the fixed player function.
QString playerScriptSource(bool captureFullscreen, bool ipadClose, bool autoplay);
// Marks every video "playsinline" and keeps marking new ones.
QString inlinePlaybackScriptSource();
// The style element "vardek-player-frame" with the radius; empty for a radius of 0 or less.
QString frameStyleSource(double cornerRadius);

// The evaluations of the player's operations.
QString pauseMediaScript();
QString mediaPositionScript();
QString seekMediaScript(qint64 seconds);
QString playMediaScript();
QString showVideoCloseScript(bool visible);
// For "space", "seekBack" and "seekForward".
QString mediaActionScript(const QString &name);

// Reads the answer of mediaPositionScript: a finite number ≥ 0 (below 2^63) gives its floor, a text
// its integer reading when that is ≥ 0; anything else none (-1).
qint64 positionFromScriptAnswer(const QVariant &answer);

} // namespace vardek::course_content
