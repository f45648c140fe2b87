/*
 * Answers questions about player addresses from their text alone: which headers a request carries,
 * whether a link is an embed to fetch as a document, what its autoplay form is, and which file a
 * PDF viewer link names. Address texts pass through one strict parse step that turns empty or
 * malformed input into none, so the functions built on it answer false, none or the unchanged
 * text. Query strings are split and decoded by one helper, whether they come from a query or a
 * fragment. The configured site is passed in as an argument, and no call leaves state behind for
 * the next.
 */
#include "features/course_content/domain/embed_player_policy.h"

#include "core/config/build_config.h"
#include "core/pdf/pdf_address.h"

namespace vardek::course_content {

namespace {

const QString kAboutBlank = QStringLiteral("about:blank");

bool sameHost(const QString &a, const QString &b)
{
    // A relative address has an empty host. Refusing it here keeps it from matching a site whose
    // configured host is empty too.
    return !a.isEmpty() && a.compare(b, Qt::CaseInsensitive) == 0;
}

// A text that QUrl reads in its strict mode, as a whole address (empty texts never parse).
std::optional<QUrl> parse(const QString &text)
{
    if (text.isEmpty()) {
        return std::nullopt;
    }
    QUrl url(text, QUrl::StrictMode);
    if (!url.isValid()) {
        return std::nullopt;
    }
    return url;
}

// One query component decoded: "+" is a space, then percent-decoding.
QString decodeComponent(QString text)
{
    // The order matters: in "a%2Bb+c" the plain plus becomes a space while the encoded one is
    // still "%2B", giving "a+b c" after decoding. Decoding first would turn both into spaces.
    text.replace(QLatin1Char('+'), QLatin1Char(' '));
    return QUrl::fromPercentEncoding(text.toUtf8());
}

// Query-component encoding: unreserved characters stay, a space becomes "+".
QString encodeComponent(const QString &text)
{
    QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(text, "!~*'()"));
    // A literal plus has already become "%2B" and a literal percent sign "%25", so each "%20"
    // found here stands for a real space and decodeComponent can reverse the result.
    encoded.replace(QLatin1String("%20"), QLatin1String("+"));
    return encoded;
}

// name=value pairs joined by "&"; one value per name, the last one winning, names in the order
// of their first appearance.
QList<QPair<QString, QString>> parseQuery(const QString &query)
{
    QList<QPair<QString, QString>> pairs;
    for (const QString &part : query.split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
        // Only the first "=" splits, so "file=a=b" has the value "a=b". A part without "=" is a
        // name with an empty value.
        const qsizetype eq = part.indexOf(QLatin1Char('='));
        const QString name = decodeComponent(eq < 0 ? part : part.left(eq));
        const QString value = eq < 0 ? QString() : decodeComponent(part.mid(eq + 1));
        bool replaced = false;
        // Names are compared after decoding, so two spellings of one name share an entry:
        // "a=1&b=2&a=3" gives a=3, then b=2.
        for (auto &pair : pairs) {
            if (pair.first == name) {
                pair.second = value;
                replaced = true;
                break;
            }
        }
        if (!replaced) {
            pairs.append({name, value});
        }
    }
    return pairs;
}

// A missing name and a name with an empty value both give an empty text, so callers cannot tell
// them apart.
QString queryParameter(const QString &query, const QString &name)
{
    for (const auto &pair : parseQuery(query)) {
        if (pair.first == name) {
            return pair.second;
        }
    }
    return {};
}

OrderedHeaders legacyHeaders(const LegacySite &site, const QString &accept)
{
    return {{QStringLiteral("Referer"), site.root.toString()},
            {QStringLiteral("User-Agent"), QString::fromLatin1(kDesktopBrowserUserAgent)},
            {QStringLiteral("Accept"), accept}};
}

} // namespace

LegacySite LegacySite::configured()
{
    QUrl root(QString::fromLatin1(config::kLegacySiteOrigin));
    root.setPath(QStringLiteral("/"));
    return LegacySite{.root = root,
                      .videoHost = QString::fromLatin1(config::kLegacyVideoHost),
                      .pdfHost = QString::fromLatin1(config::kLegacyPdfHost)};
}

OrderedHeaders moodleEmbedRequestHeaders(const LegacySite &site)
{
    return legacyHeaders(site, QStringLiteral("text/html,application/xhtml+xml"));
}

OrderedHeaders moodlePdfRequestHeaders(const LegacySite &site)
{
    return legacyHeaders(site, QStringLiteral("application/pdf,*/*"));
}

bool isParkedPlayerUrl(const QString &url)
{
    return url == kAboutBlank;
}

bool isHotlinkedMoodleEmbed(const QUrl &address, const LegacySite &site)
{
    return address.isValid() && sameHost(address.host(), site.videoHost)
           && address.path().startsWith(QLatin1String("/embed/"));
}

bool playerUrlNeedsMoodleReferrer(const QString &url, const LegacySite &site)
{
    const auto parsed = parse(url);
    return parsed && isHotlinkedMoodleEmbed(*parsed, site);
}

bool loadsHotlinkedEmbedAsDocument(const QString &url, const LegacySite &site)
{
    return playerUrlNeedsMoodleReferrer(url, site);
}

QString playerUrlWithAutoplay(const QString &url)
{
    auto parsed = parse(url.trimmed());
    // The early return hands back the text as it came, outer spaces included; only a rewritten
    // address is built from the trimmed text.
    if (!parsed || parsed->scheme().isEmpty() || parsed->scheme().compare(QLatin1String("about"), Qt::CaseInsensitive) == 0) {
        return url;
    }
    // Taken fully encoded so that decoding happens once, in parseQuery, after the split: an
    // encoded "&" inside a value does not cut it in two.
    auto pairs = parseQuery(parsed->query(QUrl::FullyEncoded));
    bool found = false;
    for (auto &pair : pairs) {
        if (pair.first == QLatin1String("autoplay")) {
            pair.second = QStringLiteral("1");
            found = true;
        }
    }
    if (!found) {
        pairs.append({QStringLiteral("autoplay"), QStringLiteral("1")});
    }
    // The whole query is written anew, not just autoplay: "x&autoplay=0" becomes "x=&autoplay=1",
    // and repeated names shrink to their last value.
    QStringList parts;
    for (const auto &pair : pairs) {
        parts << encodeComponent(pair.first) + QLatin1Char('=') + encodeComponent(pair.second);
    }
    parsed->setQuery(parts.join(QLatin1Char('&')), QUrl::StrictMode);
    return parsed->toString(QUrl::FullyEncoded);
}

bool isMoodlePdfJsPlayerUrl(const QString &url, const LegacySite &site)
{
    const auto parsed = parse(url.trimmed());
    // Only the host is tested, so a direct file link on that host passes just like a viewer page.
    return parsed && sameHost(parsed->host(), site.pdfHost);
}

bool isPdfJsViewerPath(const QString &path)
{
    return path.contains(QLatin1String("/pdfjs/")) && path.endsWith(QLatin1String("viewer.html"));
}

bool isPdfJsViewerUrl(const QString &url)
{
    const auto parsed = parse(url.trimmed());
    return parsed && isPdfJsViewerPath(parsed->path());
}

namespace {

// The pdf.js viewer's "file" parameter: from the query when present and not empty, else from the
// fragment read as a query; empty when neither has one.
QString pdfJsFileParam(const QUrl &viewer)
{
    QString file = queryParameter(viewer.query(QUrl::FullyEncoded), QStringLiteral("file"));
    // An empty "file=" in the query also leads here, so "viewer.html?file=#file=/a.pdf&page=2"
    // still gives "/a.pdf".
    if (file.isEmpty() && viewer.hasFragment()) {
        file = queryParameter(viewer.fragment(QUrl::FullyEncoded), QStringLiteral("file"));
    }
    return file;
}

} // namespace

std::optional<QString> moodlePdfFileUrl(const QString &url, const LegacySite &site)
{
    const auto parsed = parse(url.trimmed());
    if (!parsed || !sameHost(parsed->host(), site.pdfHost)) {
        return std::nullopt;
    }
    if (!isPdfJsViewerPath(parsed->path())) {
        return parsed->toString();
    }
    const QString file = pdfJsFileParam(*parsed);
    if (file.isEmpty()) {
        return std::nullopt;
    }
    const auto fileUrl = parse(file);
    if (!fileUrl) {
        return std::nullopt;
    }
    // An absolute file address may name any host and is returned unchecked; legacyFile applies
    // isAllowedContentAddress to it afterwards.
    if (!fileUrl->scheme().isEmpty()) {
        return file;
    }
    // For a viewer at "/pdfjs/web/viewer.html", the file "../../a.pdf" resolves to "/a.pdf" on the
    // same host.
    return parsed->resolved(*fileUrl).toString();
}

bool samePlayerDocument(const QString &a, const QString &b)
{
    if (a == b) {
        return true;
    }
    const auto left = parse(a);
    const auto right = parse(b);
    // Unlike sameHost, two empty hosts count as equal here, so relative addresses can match by
    // path and query.
    return left && right && left->host().compare(right->host(), Qt::CaseInsensitive) == 0
           && left->path() == right->path()
           && left->query(QUrl::FullyEncoded) == right->query(QUrl::FullyEncoded);
}

bool shouldSurfaceLoadError(bool cancelled, bool isForMainFrame, const QString &playerUrl,
                               const QString &requestUrl)
{
    if (!isForMainFrame || isParkedPlayerUrl(playerUrl)) {
        return false;
    }
    // Turned away before the comparison, because an empty request address would equal an empty
    // player address and be reported as the player's error.
    if (requestUrl.isEmpty() || requestUrl == kAboutBlank) {
        return false;
    }
    return samePlayerDocument(requestUrl, playerUrl) && !cancelled;
}

bool isAllowedContentAddress(const QUrl &url, const LegacySite &site)
{
    QUrl origin = site.root;
    // Changes a local copy only: the site's root keeps the "/" it needs as Referer, while the
    // address check gets the bare origin.
    origin.setPath(QString());
    return isAllowedDocumentAddress(url, origin.toString());
}

} // namespace vardek::course_content
