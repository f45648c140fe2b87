// The clean-up of HTML from the older course site, on any text: every routine of
// core/html/html_text.h runs, and the safety rules keep their promise.

#include "core/html/html_text.h"
#include "targets/fuzz_input.h"

using namespace vardek;

namespace {

// What the safety rules leave holds nothing they would take out: one more run changes nothing
// (or, for a text built to defeat them, no "<" is left at all).
bool safe(const QString &html)
{
    return !html.contains(u'<') || stripUnsafeMoodleMarkup(html) == html;
}

} // namespace

int fuzzHtmlText(const uint8_t *data, size_t size)
{
    const QString html = fuzz::text(data, size);

    const QString unsafeRemoved = stripUnsafeMoodleMarkup(html);
    VARDEK_FUZZ_CHECK(safe(unsafeRemoved));
    const QString prepared = prepareMoodleHtml(html);
    VARDEK_FUZZ_CHECK(safe(prepared));
    const QString email = prepareEmailHtml(html);
    VARDEK_FUZZ_CHECK(safe(email));
    const QString withoutImages = stripInlineDataImages(html);
    VARDEK_FUZZ_CHECK(safe(withoutImages));

    (void)htmlToPlainPreview(html);
    (void)looksLikeHtml(html);
    (void)unescapeHtmlEntities(html);
    (void)flattenMoodleTypography(html);
    (void)stripMoodleFontSizes(html);
    (void)stripUnsupportedFontCss(html);
    (void)stripMoodleTableDimensions(html);
    (void)flattenTrivialMoodleTables(html);
    (void)collapseBrokenImgAttributes(html);
    (void)stripMoodleImgDimensions(html);
    (void)stripDisallowedMediaSources(html);
    (void)isAllowedMoodleMediaUrl(html);
    return 0;
}
