/*
 * Maps a pill's tone to its background and foreground pair with a single switch and keeps no
 * state.
 */
#include "core/widgets/feedback/status_pill_style.h"

namespace vardek {

PillColors statusPillColors(PillTone tone, const AppTones &tones, const AppColorScheme &scheme)
{
    switch (tone) {
    case PillTone::brand:
        return {scheme.primaryContainer, scheme.onPrimaryContainer};
    case PillTone::accent:
        return {tones.infoBackground, tones.infoStrong};
    case PillTone::success:
        return {tones.successBackground, tones.success};
    case PillTone::warning:
        return {tones.warningBackground, tones.warning};
    case PillTone::critical:
        return {tones.dangerBackground, tones.danger};
    case PillTone::neutral:
        // Neutral shares the return below the switch, which also covers a value outside the enum.
        break;
    }
    return {tones.neutralBackground, tones.neutral};
}

} // namespace vardek
