// The linear scanners under the HTML clean-up (core/html/html_scan.h), on any text.

#include "core/html/html_scan.h"
#include "targets/fuzz_input.h"

using namespace vardek;
using namespace vardek::html_scan;

// Checks the scanners by relations between input and output, not by expected texts: a length that
// must stay, a text that must come back equal, a result that must not grow. Calls whose result is
// dropped only have to return on whatever the text holds.
int fuzzHtmlScan(const uint8_t *data, size_t size)
{
    const QString html = fuzz::text(data, size);

    // The input may hold unpaired surrogates (see fuzz::text). The repaired text must be valid
    // UTF-16 of the same length, so units may be exchanged but not added or dropped.
    const QString formed = wellFormed(html);
    VARDEK_FUZZ_CHECK(formed.size() == html.size());
    VARDEK_FUZZ_CHECK(formed.isValidUtf16());

    (void)trimmed(html);
    (void)collapseSpaces(html);
    (void)wordEnd(html, 0);
    (void)skipSpaces(html, 0, html.size());

    // A rewrite that keeps every tag as written gives the text back unchanged.
    const QString kept = rewriteOpenTags(html, {QLatin1StringView("img"), QLatin1StringView("td")},
                                         [](const OpenTag &tag) -> std::optional<QString> {
                                             // The name ends past the tag's start and no later
                                             // than its end; nameEnd == end is accepted. Returning
                                             // nullopt leaves the tag as written.
                                             VARDEK_FUZZ_CHECK(tag.start < tag.nameEnd && tag.nameEnd <= tag.end);
                                             return std::nullopt;
                                         });
    VARDEK_FUZZ_CHECK(kept == html);
    (void)rewriteOpenTags(html, {QLatin1StringView("font"), QLatin1StringView("table")},
                          [](const OpenTag &tag) { return u'<' + tag.name.toString() + u'>'; });

    // With nothing put in an element's place, the result can only shrink or stay the same length.
    const QString replaced = replaceElements(
        html, {{QLatin1StringView("script")}, {QLatin1StringView("style"), false}}, QString());
    VARDEK_FUZZ_CHECK(replaced.size() <= html.size());

    for (const Declaration declaration :
         {Declaration::inlineFontSize, Declaration::inlineFontWeight, Declaration::inlineFontFamily,
          Declaration::fontShorthand, Declaration::unsupportedFontSettings}) {
        const QString out = removeDeclarations(html, declaration);
        VARDEK_FUZZ_CHECK(out.size() <= html.size());
    }

    // Unchanged must mean an identical text, and changed a strictly shorter one. A caller
    // repeating the call until nothing changes therefore stops after at most html.size() changing
    // rounds.
    bool changed = false;
    const QString unwrapped = unwrapInnermostSingleCellTables(html, &changed);
    VARDEK_FUZZ_CHECK(changed || unwrapped == html);
    VARDEK_FUZZ_CHECK(!changed || unwrapped.size() < html.size());
    return 0;
}
