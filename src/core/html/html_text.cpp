#include "core/html/html_text.h"

#include "core/html/html_scan.h"

#include <QRegularExpression>

#include <optional>
#include <utility>

namespace vardek {

using namespace html_scan;

namespace {

const auto L = [](const char *s) { return QLatin1StringView(s); };

// The markup that the safety rules remove: a script or iframe element with its content (an
// opening tag without its closing tag is left), an object, embed, base, meta or style element up
// to its first closing tag, and then the remaining opening tags of those five names.
const std::initializer_list<ElementRule> unsafeScript{{QLatin1StringView("script")}};
const std::initializer_list<ElementRule> unsafeIframe{{QLatin1StringView("iframe")}};
const std::initializer_list<ElementRule> unsafePluginBlock{{QLatin1StringView("object")}, {QLatin1StringView("embed")},
                                                           {QLatin1StringView("base")},   {QLatin1StringView("meta")},
                                                           {QLatin1StringView("style")}};
const std::initializer_list<QLatin1StringView> unsafePluginTag{QLatin1StringView("object"), QLatin1StringView("embed"),
                                                               QLatin1StringView("base"), QLatin1StringView("meta"),
                                                               QLatin1StringView("style")};

// The opening tags that the clean-ups rewrite: font; img (its attribute text, or the whole tag);
// table, td, th, tr and col (not thead, tbody or colgroup).
const std::initializer_list<QLatin1StringView> fontTag{QLatin1StringView("font")};
const std::initializer_list<QLatin1StringView> imgOpenTag{QLatin1StringView("img")};
const std::initializer_list<QLatin1StringView> imgTag{QLatin1StringView("img")};
const std::initializer_list<QLatin1StringView> tableLikeTag{QLatin1StringView("table"), QLatin1StringView("td"),
                                                            QLatin1StringView("th"), QLatin1StringView("tr"),
                                                            QLatin1StringView("col")};

// The placeholder that the course site leaves for files that were not exported.
const QLatin1StringView pluginfileSrc("@@PLUGINFILE@@");

// An attribute value written double-quoted, single-quoted or bare, each alternative a group.
const QString kAttrValueGroups = QStringLiteral(R"re(\s*=\s*(?:"([^"]*)"|'([^']*)'|([^\s>]+)))re");
const QString kAttrValue = QStringLiteral(R"re(\s*=\s*(?:"[^"]*"|'[^']*'|[^\s>]+))re");

// The rules that refuse an attribute find it after white space or "/": a browser reads
// <img/src="x"/onerror=…> as an image with two attributes.
const QString kAttrStart = QStringLiteral(R"re([\s/])re");

const QRegularExpression &unsafeEventHandler()
{
    static const QRegularExpression re = pattern(kAttrStart + QStringLiteral(R"re([oO][nN][a-zA-Z]+)re") + kAttrValue);
    return re;
}

const QRegularExpression &hrefAttr()
{
    static const QRegularExpression re = pattern(kAttrStart + ci(L("href")) + kAttrValueGroups);
    return re;
}

const QRegularExpression &fontFaceAttr()
{
    static const QRegularExpression re = pattern(QStringLiteral(R"re(\s)re") + ci(L("face")) + kAttrValue);
    return re;
}

const QRegularExpression &fontSizeAttr()
{
    static const QRegularExpression re = pattern(QStringLiteral(R"re(\s)re") + ci(L("size")) + kAttrValue);
    return re;
}

const QRegularExpression &srcAttr()
{
    static const QRegularExpression re = pattern(kAttrStart + ci(L("src")) + kAttrValueGroups);
    return re;
}

const QRegularExpression &srcsetAttr()
{
    static const QRegularExpression re = pattern(kAttrStart + ci(L("srcset")) + kAttrValueGroups);
    return re;
}

const QRegularExpression &imgDimensionValue()
{
    static const QRegularExpression re = pattern(QStringLiteral(R"re((?:^|[\s;"'])()re") + ci(L("width")) + u'|'
                                                 + ci(L("height"))
                                                 + QStringLiteral(R"re()\s*(?:=\s*["']?|:\s*)([0-9.]+)(?![0-9.%]))re"));
    return re;
}

const QRegularExpression &dimensionAttr()
{
    static const QRegularExpression re = pattern(QStringLiteral(R"re(\s(?:)re") + ci(L("width")) + u'|' + ci(L("height"))
                                                 + QStringLiteral(R"re()\s*=\s*(?:"[^"]*"|'[^']*'|[0-9]+))re"));
    return re;
}

const QRegularExpression &dimensionStyle()
{
    static const QRegularExpression re = pattern(QStringLiteral(R"re((?<![-A-Za-z0-9_])(?:)re") + ci(L("width")) + u'|'
                                                 + ci(L("height")) + QStringLiteral(R"re()\s*:\s*[0-9.]+)re")
                                                 + ci(L("px")) + QStringLiteral(";?"));
    return re;
}

const QRegularExpression &dataImageSrc()
{
    static const QRegularExpression re =
        pattern(ci(L("src")) + QStringLiteral(R"re(\s*=\s*["'])re") + ci(L("data:image")));
    return re;
}

const QRegularExpression &emptyParagraph()
{
    static const QRegularExpression re = pattern(QStringLiteral(R"re(<[pP]>\s*</[pP]>)re"));
    return re;
}

// The value of the first attribute match: the first of its three groups that took part.
QString firstAttrValue(const QRegularExpression &re, const QString &attributes)
{
    const QRegularExpressionMatch m = re.match(attributes);
    if (!m.hasMatch())
        return QString();
    for (int g = 1; g <= 3; ++g) {
        if (m.capturedStart(g) >= 0)
            return m.captured(g);
    }
    return QString();
}

QString stripUnsafeHrefs(const QString &html)
{
    return replaceMatches(html, hrefAttr(), [](const QRegularExpressionMatch &m) {
        QString value;
        for (int g = 1; g <= 3; ++g) {
            if (m.capturedStart(g) >= 0) {
                value = m.captured(g);
                break;
            }
        }
        value = unescapeHtmlEntities(trimmed(value)).toLower();
        for (const char *scheme : {"javascript:", "vbscript:", "data:"}) {
            if (value.startsWith(QLatin1StringView(scheme)))
                return QString();
        }
        return m.captured(0);
    });
}

// Width ÷ height from the first usable width and height in an img tag's attribute text.
std::optional<double> imgAspect(const QString &attributes)
{
    std::optional<double> width;
    std::optional<double> height;
    auto it = imgDimensionValue().globalMatch(attributes);
    while (it.hasNext() && !(width && height)) {
        const QRegularExpressionMatch m = it.next();
        bool ok = false;
        const double value = m.captured(2).toDouble(&ok);
        if (!ok || !(value > 0))
            continue;
        const bool isWidth = startsWithCi(m.capturedView(1), 0, L("width"));
        std::optional<double> &slot = isWidth ? width : height;
        if (!slot)
            slot = value;
    }
    if (width && height)
        return *width / *height;
    return std::nullopt;
}

// A decoded character reference, when its digits name a code point.
std::optional<QString> codePoint(QStringView digits, int base)
{
    bool ok = false;
    const qulonglong value = digits.toULongLong(&ok, base);
    if (!ok || value > 0x10FFFF)
        return std::nullopt;
    const char32_t c = char32_t(value);
    return QString::fromUcs4(&c, 1);
}

// Replaces each "&#x<hex>;" (hex) or "&#<digits>;" (decimal) that names a code point.
QString decodeNumericReferences(const QString &text, bool hex)
{
    const QStringView s(text);
    const QString opener = hex ? QStringLiteral("&#x") : QStringLiteral("&#");
    QString out;
    qsizetype copied = 0;
    for (qsizetype i = s.indexOf(opener); i >= 0; i = s.indexOf(opener, i + 1)) {
        const qsizetype begin = i + opener.size();
        qsizetype end = begin;
        while (end < s.size()) {
            const char16_t c = s[end].unicode();
            const bool digit = (c >= u'0' && c <= u'9')
                               || (hex && ((c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F')));
            if (!digit)
                break;
            ++end;
        }
        if (end == begin || end >= s.size() || s[end] != u';')
            continue;
        const std::optional<QString> decoded = codePoint(s.sliced(begin, end - begin), hex ? 16 : 10);
        if (!decoded)
            continue;
        out += s.sliced(copied, i - copied);
        out += *decoded;
        copied = end + 1;
        i = end;
    }
    if (copied == 0)
        return text;
    out += s.sliced(copied);
    return out;
}

// Replaces each of the named references below, in one scan. The names hold no "&" and no ";"
// inside, so no two can overlap, and no character they stand for starts or ends another: one scan
// gives what replacing them one name after another gives (a decoded "&amp;" is not read again).
QString decodeNamedReferences(const QString &text)
{
    static const std::pair<QLatin1StringView, char16_t> names[] = {
        {QLatin1StringView("&nbsp;"), u' '}, {QLatin1StringView("&lt;"), u'<'},
        {QLatin1StringView("&gt;"), u'>'},   {QLatin1StringView("&quot;"), u'"'},
        {QLatin1StringView("&#39;"), u'\''}, {QLatin1StringView("&apos;"), u'\''},
        {QLatin1StringView("&amp;"), u'&'}};
    const QStringView s(text);
    QString out;
    qsizetype copied = 0;
    for (qsizetype i = s.indexOf(u'&'); i >= 0; i = s.indexOf(u'&', i + 1)) {
        for (const auto &[name, decoded] : names) {
            if (!s.sliced(i).startsWith(name))
                continue;
            if (out.isNull())
                out.reserve(s.size());
            out += s.sliced(copied, i - copied);
            out += QChar(decoded);
            copied = i + name.size();
            i = copied - 1;
            break;
        }
    }
    if (copied == 0)
        return text;
    out += s.sliced(copied);
    return out;
}

QString prepareStart(const QString &html)
{
    const QString text = trimmed(html);
    if (!text.contains(u'<') && text.contains(QLatin1StringView("&lt;")))
        return wellFormed(unescapeHtmlEntities(text));
    return wellFormed(text);
}

QString withoutTagAttrs(const OpenTag &tag, const QRegularExpression &attr)
{
    return u'<' + tag.name.toString() + removeMatches(tag.attributes.toString(), attr) + u'>';
}

// One round of the unsafe-markup rules, each over the whole text, in their order.
QString unsafeMarkupRound(const QString &html)
{
    QString out = replaceElements(html, unsafeScript, QString());
    out = replaceElements(out, unsafeIframe, QString());
    out = replaceElements(out, unsafePluginBlock, QString());
    out = rewriteOpenTags(out, unsafePluginTag, [](const OpenTag &) { return QString(); });
    out = removeMatches(out, unsafeEventHandler());
    return stripUnsafeHrefs(out);
}

// The unsafe-markup rules and then the refused image sources: what the display clean-ups end with.
QString safetyRound(const QString &html)
{
    return stripDisallowedMediaSources(unsafeMarkupRound(html));
}

// More rounds than any honest text needs: a round that removes something leaves at most pieces
// that a removal joined, and one more round finds nothing.
constexpr int kMaxSafetyRounds = 8;

// Applies `round` until it changes nothing. Removing one piece of markup can join the halves of
// another ("<scr<script></script>ipt>" becomes "<script>"), so one round is not enough. A text that
// still changes after kMaxSafetyRounds rounds was built to defeat the rules: its markup is kept as
// text (every "<" becomes "&lt;"), which no later rule can assemble into a tag. So the work is at
// most kMaxSafetyRounds linear rounds.
QString untilStable(const QString &html, QString (*round)(const QString &))
{
    QString out = html;
    for (int n = 0; n < kMaxSafetyRounds; ++n) {
        QString next = round(out);
        if (next == out)
            return out;
        out = std::move(next);
    }
    out.replace(u'<', QLatin1StringView("&lt;"));
    return out;
}

// Each "<name…>" run (no word boundary needed) up to the first "</name>", as one space.
QString blankElement(const QString &text, const char *name)
{
    const ElementRule rule{QLatin1StringView(name), false};
    return replaceElements(text, {rule}, QStringLiteral(" "));
}

// Each tag "<[^>]+>" becomes one space.
QString blankTags(const QString &text)
{
    const QStringView s(text);
    QString out;
    qsizetype copied = 0;
    for (qsizetype i = s.indexOf(u'<'); i >= 0; i = s.indexOf(u'<', i + 1)) {
        const qsizetype gt = s.indexOf(u'>', i + 1);
        if (gt < 0)
            break; // no tag can close after this
        if (gt == i + 1)
            continue;
        out += s.sliced(copied, i - copied);
        out += u' ';
        copied = gt + 1;
        i = gt;
    }
    if (copied == 0)
        return text;
    out += s.sliced(copied);
    return out;
}

} // namespace

QString prepareMoodleHtml(const QString &html)
{
    QString out = prepareStart(html);
    out = flattenTrivialMoodleTables(out);
    out = stripMoodleTableDimensions(out);
    out = stripUnsupportedFontCss(out);
    out = stripMoodleFontSizes(out);
    out = collapseBrokenImgAttributes(out);
    out = stripMoodleImgDimensions(out);
    return untilStable(out, safetyRound);
}

QString prepareEmailHtml(const QString &html)
{
    QString out = prepareStart(html);
    out = stripUnsupportedFontCss(out);
    return untilStable(out, safetyRound);
}

QString stripUnsafeMoodleMarkup(const QString &html)
{
    return untilStable(wellFormed(html), unsafeMarkupRound);
}

QString unescapeHtmlEntities(const QString &text)
{
    if (!text.contains(u'&'))
        return text;
    QString out = decodeNamedReferences(text);
    out = decodeNumericReferences(out, true);
    return decodeNumericReferences(out, false);
}

QString flattenMoodleTypography(const QString &html)
{
    return stripMoodleFontFamilies(stripMoodleFontWeights(html));
}

QString stripMoodleFontFamilies(const QString &html)
{
    const QString out = removeDeclarations(wellFormed(html), Declaration::inlineFontFamily);
    return rewriteOpenTags(out, fontTag, [](const OpenTag &tag) { return withoutTagAttrs(tag, fontFaceAttr()); });
}

QString stripMoodleFontWeights(const QString &html)
{
    return removeDeclarations(html, Declaration::inlineFontWeight);
}

QString stripMoodleFontSizes(const QString &html)
{
    QString out = removeDeclarations(wellFormed(html), Declaration::inlineFontSize);
    out = removeDeclarations(out, Declaration::fontShorthand);
    return rewriteOpenTags(out, fontTag, [](const OpenTag &tag) { return withoutTagAttrs(tag, fontSizeAttr()); });
}

QString stripUnsupportedFontCss(const QString &html)
{
    return removeDeclarations(html, Declaration::unsupportedFontSettings);
}

QString stripMoodleTableDimensions(const QString &html)
{
    return rewriteOpenTags(wellFormed(html), tableLikeTag,
                           [](const OpenTag &tag) -> std::optional<QString> {
        if (tag.attributes.isEmpty())
            return std::nullopt; // nothing to remove: the tag stays as written
        QString attributes = removeMatches(tag.attributes.toString(), dimensionAttr());
        attributes = removeMatches(attributes, dimensionStyle());
        return u'<' + tag.name.toString() + attributes + u'>';
    });
}

QString flattenTrivialMoodleTables(const QString &html)
{
    return unwrapSingleCellTables(html, 8);
}

QString collapseBrokenImgAttributes(const QString &html)
{
    return rewriteOpenTags(html, imgOpenTag, [](const OpenTag &tag) -> std::optional<QString> {
        if (!tag.whole.contains(u'\r') && !tag.whole.contains(u'\n'))
            return std::nullopt;
        QString out;
        bool inRun = false;
        for (QChar c : tag.whole) {
            const bool lineBreak = c == u'\r' || c == u'\n';
            if (!lineBreak)
                out += c;
            else if (!inRun)
                out += u' ';
            inRun = lineBreak;
        }
        return out;
    });
}

QString stripMoodleImgDimensions(const QString &html)
{
    return rewriteOpenTags(wellFormed(html), imgOpenTag, [](const OpenTag &tag) {
        const QString original = tag.attributes.toString();
        const std::optional<double> aspect = imgAspect(original);
        QString attributes = removeMatches(original, dimensionAttr());
        attributes = removeMatches(attributes, dimensionStyle());
        if (aspect) {
            const QStringView end = trimmedEnd(attributes);
            const bool selfClosing = end.endsWith(u'/');
            if (selfClosing)
                attributes = trimmedEnd(end.chopped(1)).toString();
            attributes += QStringLiteral(" data-aspect=\"") + QString::number(*aspect, 'f', 4) + u'"';
            if (selfClosing)
                attributes += QStringLiteral(" /");
        }
        return QStringLiteral("<img") + attributes + u'>';
    });
}

QString stripDisallowedMediaSources(const QString &html)
{
    return rewriteOpenTags(wellFormed(html), imgOpenTag, [](const OpenTag &tag) -> std::optional<QString> {
        const QString attributes = tag.attributes.toString();
        const QString source = firstAttrValue(srcAttr(), attributes);
        if (!source.isEmpty() && !isAllowedMoodleMediaUrl(source))
            return QString();
        const QString sourceSet = firstAttrValue(srcsetAttr(), attributes);
        if (!sourceSet.isEmpty()) {
            for (const QString &candidate : sourceSet.split(u',')) {
                const QString entry = trimmed(candidate);
                qsizetype cut = 0;
                while (cut < entry.size() && !isSpace(entry[cut]))
                    ++cut;
                if (!isAllowedMoodleMediaUrl(entry.first(cut)))
                    return QString();
            }
        }
        return std::nullopt;
    });
}

bool isAllowedMoodleMediaUrl(const QString &url)
{
    const QString address = unescapeHtmlEntities(trimmed(url));
    if (address.isEmpty())
        return false;
    const QString lower = address.toLower();
    const auto startsWithAny = [&](std::initializer_list<const char *> prefixes) {
        for (const char *prefix : prefixes) {
            if (lower.startsWith(QLatin1StringView(prefix)))
                return true;
        }
        return false;
    };
    if (startsWithAny({"javascript:", "vbscript:", "file:"}))
        return false;
    if (lower.startsWith(QLatin1StringView("data:")))
        return lower.startsWith(QLatin1StringView("data:image/"));
    if (startsWithAny({"https://", "http://", "//", "/", "./", "../"}))
        return true;
    return !lower.contains(u':');
}

QString htmlToPlainPreview(const QString &html)
{
    QString out = prepareMoodleHtml(html);
    out = blankElement(out, "script");
    out = blankElement(out, "style");
    out = blankTags(out);
    out = trimmed(collapseSpaces(out));
    return unescapeHtmlEntities(out);
}

bool looksLikeHtml(const QString &text)
{
    const qsizetype lastGreater = text.lastIndexOf(u'>');
    for (qsizetype i = text.indexOf(u'<'); i >= 0 && i < lastGreater; i = text.indexOf(u'<', i + 1)) {
        if (isAsciiLetter(text[i + 1]) || text[i + 1] == u'/') {
            // The tag needs a ">" after its first character.
            if (i + 1 < lastGreater)
                return true;
        }
    }
    return false;
}

QString stripInlineDataImages(const QString &html)
{
    QString out = prepareMoodleHtml(html);
    out = rewriteOpenTags(out, imgTag, [](const OpenTag &tag) -> std::optional<QString> {
        const QString whole = tag.whole.toString();
        if (dataImageSrc().match(whole).hasMatch()
            || whole.contains(pluginfileSrc, Qt::CaseInsensitive))
            return QString();
        return std::nullopt;
    });
    out = removeMatches(out, emptyParagraph());
    // Removing images and paragraphs joins what stood around them, as the safety rules do.
    return untilStable(out, safetyRound);
}

} // namespace vardek
