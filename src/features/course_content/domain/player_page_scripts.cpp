/*
 * Builds the JavaScript that lets the app steer a video inside a web page, and reads back the
 * position it reports. The player script must run in the page first: it defines the window
 * functions that the short operation scripts call. These functions look the video up anew on every
 * call, searching the document and then, recursively, the iframes whose documents the browser lets
 * them read. Frames of another origin yield no document and are skipped. Apart from these window
 * functions and flags nothing is remembered, and the C++ side holds no state.
 */
#include "features/course_content/domain/player_page_scripts.h"

#include <QVariant>

#include <cmath>

namespace vardek::course_content {

namespace {

// The player script's function; runs at once.
const char kPlayerFunction[] = R"JS((function () {
  var w = window;
  function findVideo(doc) {
    try {
      var v = doc.querySelector('video');
      if (v) { return v; }
      var frames = doc.querySelectorAll('iframe');
      for (var i = 0; i < frames.length; i++) {
        var inner = null;
        try { inner = frames[i].contentDocument; } catch (e) { inner = null; }
        if (!inner) { continue; }
        var found = findVideo(inner);
        if (found) { return found; }
      }
    } catch (e) {}
    return null;
  }
  function video() { return findVideo(document); }
  function notify(name) {
    try {
      if (w.vardekBridge && typeof w.vardekBridge.callHandler === 'function') {
        w.vardekBridge.callHandler('vardekPlayerShortcut', name);
      }
    } catch (e) {}
  }
  w.__vardekMediaAction = function (name) {
    var v = video();
    if (!v) { return; }
    var t = isFinite(v.currentTime) ? v.currentTime : 0;
    if (name === 'space') {
      if (v.paused) { var p = v.play(); if (p && p.catch) { p.catch(function () {}); } } else { v.pause(); }
    } else if (name === 'seekBack') {
      v.currentTime = Math.max(0, t - 10);
    } else if (name === 'seekForward') {
      var limit = isFinite(v.duration) ? v.duration : t + 10;
      v.currentTime = Math.min(limit, t + 10);
    }
  };
  w.__vardekPauseMedia = function () { var v = video(); if (v) { v.pause(); } };
  w.__vardekMediaPosition = function () {
    var v = video();
    if (!v || !isFinite(v.currentTime)) { return null; }
    return Math.floor(v.currentTime);
  };
  w.__vardekSeekMedia = function (seconds) {
    var v = video();
    if (!v || !isFinite(seconds) || seconds <= 0) { return; }
    var go = function () { try { v.currentTime = seconds; } catch (e) {} };
    if (v.readyState >= 1) { go(); } else { v.addEventListener('loadedmetadata', go, { once: true }); }
  };
  w.__vardekTryPlay = function () {
    if (!w.__vardekWantPlay || w.__vardekDidAutoplay) { return false; }
    var v = video();
    if (!v) { return false; }
    var start = function () {
      if (w.__vardekDidAutoplay) { return; }
      w.__vardekDidAutoplay = true;
      var p;
      try { p = v.play(); } catch (e) { p = Promise.reject(e); }
      if (p && p.catch) {
        p.catch(function () {
          v.muted = true;
          try { var q = v.play(); if (q && q.catch) { q.catch(function () {}); } } catch (e) {}
        });
      }
    };
    if (v.readyState >= 2) { start(); } else { v.addEventListener('canplay', start, { once: true }); }
    return true;
  };
  w.__vardekPlayMedia = function () { w.__vardekWantPlay = true; return w.__vardekTryPlay(); };
  if (w.__vardekAutoplay && !w.__vardekAutoplayWatching) {
    w.__vardekAutoplayWatching = true;
    try {
      var observer = new MutationObserver(function () {
        if (w.__vardekTryPlay()) { observer.disconnect(); }
      });
      observer.observe(document.documentElement || document, { childList: true, subtree: true });
      setTimeout(function () { observer.disconnect(); }, 15000);
    } catch (e) {}
  }
  function fullscreenNotice() {
    var now = Date.now();
    if (w.__vardekFullscreenAt && now - w.__vardekFullscreenAt < 400) { return; }
    w.__vardekFullscreenAt = now;
    notify('f');
  }
  if (w.__vardekCaptureFullscreen && !w.__vardekFullscreenPatched) {
    w.__vardekFullscreenPatched = true;
    var captured = function () { fullscreenNotice(); return Promise.resolve(); };
    ['requestFullscreen', 'webkitRequestFullscreen', 'mozRequestFullScreen', 'msRequestFullscreen'].forEach(function (m) {
      if (w.Element && Element.prototype[m]) { Element.prototype[m] = captured; }
    });
    ['exitFullscreen', 'webkitExitFullscreen', 'mozCancelFullScreen', 'msExitFullscreen'].forEach(function (m) {
      if (w.Document && Document.prototype[m]) { Document.prototype[m] = captured; }
    });
    if (w.HTMLVideoElement) {
      ['webkitEnterFullscreen', 'webkitEnterFullScreen'].forEach(function (m) {
        if (HTMLVideoElement.prototype[m]) { HTMLVideoElement.prototype[m] = captured; }
      });
      var proto = HTMLVideoElement.prototype;
      if (proto.webkitSetPresentationMode && !proto.__vardekPresentationPatched) {
        proto.__vardekPresentationPatched = true;
        var original = proto.webkitSetPresentationMode;
        proto.webkitSetPresentationMode = function (mode) {
          if (mode === 'fullscreen') {
            fullscreenNotice();
            if (w.__vardekShowVideoClose) { w.__vardekShowVideoClose(); }
            return;
          }
          if (mode === 'inline') {
            if (w.__vardekHideVideoClose) { w.__vardekHideVideoClose(); }
            notify('escape');
            return;
          }
          return original.apply(this, arguments);
        };
      }
    }
  }
  if (w.__vardekIpadVideoClose && w === w.top && !w.__vardekVideoCloseReady) {
    w.__vardekVideoCloseReady = true;
    w.__vardekHideVideoClose = function () {
      var b = document.getElementById('vardek-video-close');
      if (b) { b.style.display = 'none'; }
    };
    w.__vardekShowVideoClose = function () {
      var b = document.getElementById('vardek-video-close');
      if (!b) {
        b = document.createElement('button');
        b.id = 'vardek-video-close';
        b.type = 'button';
        b.setAttribute('aria-label', 'Close');
        b.textContent = '\u00d7';
        b.setAttribute('style', 'position:fixed;z-index:2147483647;top:12px;left:12px;width:44px;height:44px;margin:0;padding:0;border:0;border-radius:22px;background:rgba(0,0,0,0.55);color:#fff;font:600 28px/44px sans-serif;text-align:center;');
        b.addEventListener('click', function (e) {
          e.preventDefault();
          e.stopPropagation();
          w.__vardekHideVideoClose();
          notify('escape');
        }, true);
        (document.body || document.documentElement).appendChild(b);
      }
      b.style.display = 'block';
    };
  }
  if (!w.__vardekPlayerShortcuts) {
    w.__vardekPlayerShortcuts = true;
    document.addEventListener('keydown', function (e) {
      if (e.repeat || e.altKey || e.ctrlKey || e.metaKey) { return; }
      var t = e.target;
      if (t && (t.tagName === 'INPUT' || t.tagName === 'TEXTAREA' || t.isContentEditable)) { return; }
      var name = null;
      if (e.key === 'f' || e.key === 'F') { name = 'f'; }
      else if (e.key === 'Escape' || e.key === 'Esc') { name = 'escape'; }
      else if (e.key === ' ' || e.key === 'Spacebar' || e.code === 'Space') { name = 'space'; }
      else if (e.key === 'ArrowLeft') { name = 'seekBack'; }
      else if (e.key === 'ArrowRight') { name = 'seekForward'; }
      if (!name) { return; }
      if (name !== 'escape') { e.preventDefault(); e.stopPropagation(); }
      if (name === 'f' || name === 'escape') { notify(name); } else { w.__vardekMediaAction(name); }
    }, true);
    if (w.__vardekCaptureFullscreen) {
      document.addEventListener('click', function (e) {
        var el = e.target;
        while (el && el.nodeType === 1) {
          var cls = typeof el.className === 'string' ? el.className : '';
          if (el.tagName === 'BUTTON' || el.getAttribute('role') === 'button' || cls.indexOf('fullscreen') >= 0 || cls.indexOf('FullScreen') >= 0) { break; }
          el = el.parentElement;
        }
        if (!el || el.nodeType !== 1) { return; }
        var c = typeof el.className === 'string' ? el.className : '';
        var text = [el.getAttribute('aria-label') || '', el.getAttribute('title') || '', c].join(' ').toLowerCase();
        if (text.indexOf('full') >= 0 || text.indexOf('expand') >= 0 || text.indexOf('maximize') >= 0) {
          e.preventDefault();
          e.stopPropagation();
          fullscreenNotice();
        }
      }, true);
    }
  }
})();
)JS";

// Inline playback keeps iOS from switching a started video to full screen. Marking runs on every
// injection, but the observer is installed once per page. It watches added nodes only, so the
// attributes set by mark() don't trigger it again. Observation falls back to the document because
// the script may run before the root element exists.
const char kInlinePlayback[] = R"JS((function () {
  var w = window;
  function mark() {
    var videos = document.getElementsByTagName('video');
    for (var i = 0; i < videos.length; i++) {
      videos[i].setAttribute('playsinline', '');
      videos[i].setAttribute('webkit-playsinline', '');
    }
  }
  mark();
  if (w.__vardekInlinePlayback) { return; }
  w.__vardekInlinePlayback = true;
  try {
    new MutationObserver(mark).observe(document.documentElement || document, { childList: true, subtree: true });
  } catch (e) {}
})();
)JS";

QString flag(bool on)
{
    return on ? QStringLiteral("true") : QStringLiteral("false");
}

// A decimal number with at least one digit after the point (12 gives "12.0").
QString decimal(double value)
{
    // Seventeen significant digits are enough to restore any double exactly. In the 'g' format a
    // large value may come out as "1e+20", which is already a valid number and must not get ".0"
    // appended.
    QString text = QString::number(value, 'g', 17);
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e'))) {
        text += QStringLiteral(".0");
    }
    return text;
}

} // namespace

// The flags are assigned before the function because it reads them as it runs. `captureFullscreen`
// has to be right on the first run in a page: the click listener is added only together with the
// key listener, which is installed once. `autoplay` alone starts nothing. It watches the page for
// up to 15 seconds for a video that appears late, and playback still needs the request made by
// playMediaScript().
QString playerScriptSource(bool captureFullscreen, bool ipadClose, bool autoplay)
{
    return QStringLiteral("window.__vardekCaptureFullscreen=") + flag(captureFullscreen)
           + QStringLiteral(";\nwindow.__vardekIpadVideoClose=") + flag(ipadClose)
           + QStringLiteral(";\nwindow.__vardekAutoplay=") + flag(autoplay) + QStringLiteral(";\n")
           + QString::fromUtf8(kPlayerFunction);
}

QString inlinePlaybackScriptSource()
{
    return QString::fromUtf8(kInlinePlayback);
}

QString frameStyleSource(double cornerRadius)
{
    // Written as a negation so that NaN, for which every comparison is false, gives an empty
    // script as well.
    if (!(cornerRadius > 0)) {
        return {};
    }
    const QString css = QStringLiteral("html,body{margin:0;border-radius:") + decimal(cornerRadius)
                        + QStringLiteral("px;overflow:hidden;background:#000;}");
    // The element is looked up by its id and reused, so a second run with another radius replaces
    // the text instead of stacking styles. The style text stands inside a single-quoted JavaScript
    // string and must therefore stay free of single quotes and line breaks.
    return QStringLiteral("(function(){var s=document.getElementById('vardek-player-frame');"
                          "if(!s){s=document.createElement('style');s.id='vardek-player-frame';"
                          "(document.head||document.documentElement).appendChild(s);}s.textContent='")
           + css + QStringLiteral("';})();");
}

QString pauseMediaScript()
{
    // The test before the call makes this a no-op in a page where the player script has not run.
    // Calling an undefined function would throw there.
    return QStringLiteral("window.__vardekPauseMedia && window.__vardekPauseMedia();");
}

QString mediaPositionScript()
{
    // Answers null both without the player script and without a video, which
    // positionFromScriptAnswer() turns into -1. Otherwise the answer is in whole seconds, rounded
    // down.
    return QStringLiteral("window.__vardekMediaPosition ? window.__vardekMediaPosition() : null");
}

QString seekMediaScript(qint64 seconds)
{
    // Zero and negative positions are ignored by the page function, so this can't rewind to the
    // start. If the video has no metadata yet, the seek waits for it.
    return QStringLiteral("window.__vardekSeekMedia && window.__vardekSeekMedia(%1);").arg(seconds);
}

QString playMediaScript()
{
    // Records the wish to play and then tries at once. Without a video the wish stays set, and the
    // autoplay observer can fulfil it later. Playback is started this way once per page. If the
    // browser rejects it, the video is muted and tried again, since browsers commonly allow muted
    // autoplay.
    return QStringLiteral("window.__vardekPlayMedia && window.__vardekPlayMedia();");
}

QString showVideoCloseScript(bool visible)
{
    // Both functions exist only in the top frame and only if the player script ran with
    // `ipadClose`; elsewhere the script does nothing. The button itself is created the first time
    // it is shown.
    return visible ? QStringLiteral("window.__vardekShowVideoClose && window.__vardekShowVideoClose();")
                   : QStringLiteral("window.__vardekHideVideoClose && window.__vardekHideVideoClose();");
}

QString mediaActionScript(const QString &name)
{
    // The page's key listener uses the same function, so a key pressed in the page and a command
    // from the app act alike. Seeking moves 10 seconds and stays within the video: at 4 seconds
    // "seekBack" goes to 0. Other names have no effect.
    return QStringLiteral("window.__vardekMediaAction && window.__vardekMediaAction('") + name + QStringLiteral("');");
}

qint64 positionFromScriptAnswer(const QVariant &answer)
{
    switch (answer.typeId()) {
    case QMetaType::Double:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Float: {
        // 2^63 and above have no qint64.
        const double value = answer.toDouble();
        // The range is tested before the cast because converting a double outside qint64's range
        // is undefined behaviour. 12.9 gives 12, while -0.5 gives -1 because the sign is checked
        // before rounding.
        return std::isfinite(value) && value >= 0 && value < 9223372036854775808.0
                   ? static_cast<qint64>(std::floor(value))
                   : -1;
    }
    case QMetaType::QString: {
        bool ok = false;
        // Only whole numbers are read from a text: "12" gives 12, but "12.5" fails to parse and
        // gives -1.
        const qint64 value = answer.toString().toLongLong(&ok);
        return ok && value >= 0 ? value : -1;
    }
    default:
        return -1;
    }
}

} // namespace vardek::course_content
