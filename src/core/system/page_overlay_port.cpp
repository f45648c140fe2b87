/*
 * Forwards overlays to one process-wide recorder; nothing is queued, so an overlay passed in
 * before a recorder is installed stays unrecorded.
 */
#include "core/system/page_overlay_port.h"

namespace vardek {

namespace {

PageOverlayRecorder g_recorder = nullptr;

} // namespace

void setPageOverlayRecorder(PageOverlayRecorder recorder)
{
    g_recorder = recorder;
}

void recordPageOverlay(QObject *overlay, QObject *owner, std::function<void()> close)
{
    if (g_recorder && overlay && owner) {
        g_recorder(overlay, owner, std::move(close));
    }
}

} // namespace vardek
