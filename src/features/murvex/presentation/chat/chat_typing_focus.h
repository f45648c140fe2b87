#pragma once

// Takes keyboard focus away from whatever holds it (in practice the chat's message field), so that
// the composer does not keep the keyboard behind a dialog, menu or viewer. With `afterFrame` it
// does so at once and again once the event loop has drawn the next frame, which also drops focus
// that a closing dialog hands back.
//
// Inside a chat page the focus goes to the page itself (marked with markChatFocusHome), which
// types nothing but keeps the page's own keys (the back key) working; elsewhere it is cleared.

class QWidget;

namespace vardek::murvex {

void releaseChatTypingFocus(bool afterFrame = false);

// The widget that takes the focus released inside it.
void markChatFocusHome(QWidget *page);

} // namespace vardek::murvex
