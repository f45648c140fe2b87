// The older site's address rules on addresses from the service (a lesson's player or source
// address): autoplay, the PDF file address, the address tests and the load-error rule; and the
// reading of a player page's position answer.

#include "features/course_content/domain/embed_player_policy.h"
#include "features/course_content/domain/player_page_scripts.h"
#include "targets/fuzz_input.h"

#include <QVariant>

using namespace vardek;
using namespace vardek::course_content;

int fuzzEmbedPlayerPolicy(const uint8_t *data, size_t size)
{
    const QString text = fuzz::text(data, size);
    const LegacySite site{.root = QUrl(QStringLiteral("https://learn.example/")),
                          .videoHost = QStringLiteral("media.example"),
                          .pdfHost = QStringLiteral("files.example")};
    const QString autoplay = playerUrlWithAutoplay(text);
    // An address that gained the parameter says autoplay=1.
    VARDEK_FUZZ_CHECK(autoplay == text || autoplay.contains(QStringLiteral("autoplay=1")));
    if (const auto file = moodlePdfFileUrl(text, site)) {
        VARDEK_FUZZ_CHECK(!file->isEmpty());
    }
    VARDEK_FUZZ_CHECK(loadsHotlinkedEmbedAsDocument(text, site) == playerUrlNeedsMoodleReferrer(text, site));
    isMoodlePdfJsPlayerUrl(text, site);
    isPdfJsViewerUrl(text);
    VARDEK_FUZZ_CHECK(!shouldSurfaceLoadError(false, false, text, text));
    VARDEK_FUZZ_CHECK(samePlayerDocument(text, text));
    isAllowedContentAddress(QUrl(text), site);
    VARDEK_FUZZ_CHECK(positionFromScriptAnswer(QVariant(text)) >= -1);
    return 0;
}
