#pragma once

// How the player treats the older course site's material. Its videos are embed pages on the site's
// video host, hotlinked from lessons: the app fetches them itself with the site as referrer and a
// desktop browser's user agent, and loads them as a document. Its PDFs are served by the site's
// PDF host, often behind a pdf.js viewer page whose "file" parameter names the file. Pure address
// tests and header sets; none of them fails (an address that does not parse gives false or none).

#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include <optional>

namespace vardek::course_content {

// The older site as this build knows it: the root address sent as "Referer" (scheme https, the
// site's host, path "/"), the host of its video embeds and the host of its PDFs. Never shown.
struct LegacySite {
    QUrl root;
    QString videoHost;
    QString pdfHost;

    // The build's configuration (VARDEK_LEGACY_SITE_ORIGIN, VARDEK_LEGACY_VIDEO_HOST,
    // VARDEK_LEGACY_PDF_HOST).
    static LegacySite configured();

    friend bool operator==(const LegacySite &, const LegacySite &) = default;
};

// Request headers in the order they are sent.
using OrderedHeaders = QList<QPair<QString, QString>>;

inline constexpr char kDesktopBrowserUserAgent[] =
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/124.0.0.0 "
    "Safari/537.36";

// "Referer" (the site's root), "User-Agent" (a desktop browser), "Accept" "text/html,application/xhtml+xml".
OrderedHeaders moodleEmbedRequestHeaders(const LegacySite &site);
// The same with "Accept" "application/pdf,*/*".
OrderedHeaders moodlePdfRequestHeaders(const LegacySite &site);

// True exactly for "about:blank".
bool isParkedPlayerUrl(const QString &url);
// The host is the site's video host (case-insensitively) and the path begins with "/embed/".
bool isHotlinkedMoodleEmbed(const QUrl &address, const LegacySite &site);
// The text parsed untrimmed is a hotlinked embed.
bool playerUrlNeedsMoodleReferrer(const QString &url, const LegacySite &site);
// Every hotlinked embed is loaded as a fetched document, never navigated to directly.
bool loadsHotlinkedEmbedAsDocument(const QString &url, const LegacySite &site);
// The address with the query parameter autoplay=1 (in place when present, else last); the text
// unchanged when it does not parse, has no scheme or is an "about:" address.
QString playerUrlWithAutoplay(const QString &url);
// The trimmed text's host is the site's PDF host.
bool isMoodlePdfJsPlayerUrl(const QString &url, const LegacySite &site);
// The trimmed text's path is a pdf.js viewer path.
bool isPdfJsViewerUrl(const QString &url);
// The path contains "/pdfjs/" and ends with "viewer.html".
bool isPdfJsViewerPath(const QString &path);
// The direct file address of a link on the site's PDF host: the link itself, or for a viewer
// page its "file" parameter (query first, else the fragment read as a query) resolved against
// the viewer's address; none for any other host or a viewer page that names no file.
std::optional<QString> moodlePdfFileUrl(const QString &url, const LegacySite &site);

// Same host, path and query text (scheme, port, user and fragment not compared), or equal texts.
bool samePlayerDocument(const QString &a, const QString &b);
// Whether a web view load error belongs to the player page: only errors of the main frame, for a
// player that is not parked, of a real address that is the player's own document, and not a
// cancellation (`cancelled` is the web view's own reading of the error).
bool shouldSurfaceLoadError(bool cancelled, bool isForMainFrame, const QString &playerUrl,
                               const QString &requestUrl);

// Whether the app may fetch, load or open an address that came from the service: http(s) only,
// plain http only to a loopback host or the configured older site's origin.
bool isAllowedContentAddress(const QUrl &url, const LegacySite &site);

} // namespace vardek::course_content
