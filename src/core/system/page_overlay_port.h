#pragma once

// A window that a lower layer opens on behalf of a widget of a page (the desktop's file dialogs,
// which src/platform opens) goes with that page, as the page's own overlays do: the kit's page
// overlays (core/widgets/pages/page_overlays.h) serve this port, installing themselves when the
// library is loaded, so a page that leaves, or a session that ends, closes it at once.

#include <functional>

class QObject;

namespace vardek {

using PageOverlayRecorder = void (*)(QObject *overlay, QObject *owner, std::function<void()> close);

// Installs the recorder (the kit does; null removes it).
void setPageOverlayRecorder(PageOverlayRecorder recorder);

// Records that `overlay` was opened on behalf of `owner`; `close` closes it. Nothing when either
// is null or no recorder is installed.
void recordPageOverlay(QObject *overlay, QObject *owner, std::function<void()> close);

} // namespace vardek
