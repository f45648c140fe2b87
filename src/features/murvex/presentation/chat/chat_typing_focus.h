#pragma once

// Takes keyboard focus away from whatever holds it (in practice the chat's message field), so that
// the composer does not keep the keyboard behind a dialog, menu or viewer. With `afterFrame` it
// does so at once and again once the event loop has drawn the next frame, which also drops focus
// that a closing dialog hands back.

namespace vardek::murvex {

void releaseChatTypingFocus(bool afterFrame = false);

} // namespace vardek::murvex
