// The HTML editor's rules that read outside text (core/widgets/html_editor_rules.h): which markup
// the visual tab can show, what the page is given, what an empty editing area reads as, and the
// page's scroll answers. The allow-list check is also held against the pattern it replaced (slow
// on long texts, so only on short ones): both must give the same answer.

#include "core/widgets/html/html_editor_rules.h"
#include "targets/fuzz_input.h"

#include <QRegularExpression>

using namespace vardek;

namespace {

// The check as it was written first: take out every allowed tag, then look for "<" and a letter.
bool visualEditingByPattern(const QString &html, bool allowTables)
{
    static const QString base = QStringLiteral("</?(p|br|b|strong|i|em|u|ul|ol|li|a|img|span|div|h[1-6]|blockquote|hr");
    static const QString tables = QStringLiteral("|table|thead|tbody|tfoot|tr|th|td|caption|colgroup|col");
    static const QString tail = QStringLiteral(")(\\s[^>]*)?>");
    static const QRegularExpression withTables(base + tables + tail, QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression withoutTables(base + tail, QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression openTag(QStringLiteral("<[a-zA-Z]"));
    QString rest = html;
    rest.remove(allowTables ? withTables : withoutTables);
    return !rest.contains(openTag);
}

} // namespace

int fuzzEditorRules(const uint8_t *data, size_t size)
{
    const QString html = fuzz::text(data, size);
    for (const bool allowTables : {false, true}) {
        const bool visual = htmlSupportsVisualEditing(html, allowTables);
        // The pattern engine matches nothing in a text that is not well-formed UTF-16.
        if (html.size() <= 4096 && html.isValidUtf16()) {
            VARDEK_FUZZ_CHECK(visual == visualEditingByPattern(html, allowTables));
        }
    }
    (void)visualPageContent(html);
    (void)normalizeVisualHtml(html);
    (void)parseEditorMetrics(html);
    return 0;
}
