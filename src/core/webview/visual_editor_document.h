#pragma once

// The page of the HTML editor's visual tab. The page's source never holds the text being edited:
// the text reaches the page as data over the web channel (the bridge object "editor", property
// "content") and is put into the editing area with DOM calls. A Content-Security-Policy lets only
// the page's own script run, by a nonce that is new for every load, so nothing in the text (an
// inline handler, a script element, a "javascript:" link) can run script.
//
// The page script calls the bridge's handlers "visualHtml" (the editing area's markup after each
// input), "editorFocus" (every mouse press; a press outside the text puts the caret at its end),
// "editorScroll" (the body's scroll top and range) and "pageReady" (the content is in place). It
// cancels every wheel event: the app scrolls the page itself.

#include <QString>

namespace vardek {

// A random nonce for one page load (base64 of 16 random bytes).
QString newScriptNonce();

// The complete page. channelScript is the web channel's client script (qwebchannel.js), which
// runs under the same nonce before the page script.
QString visualDocument(const QString &nonce, const QString &channelScript);

// The Content-Security-Policy of the page for that nonce.
QString visualEditorContentSecurityPolicy(const QString &nonce);

} // namespace vardek
