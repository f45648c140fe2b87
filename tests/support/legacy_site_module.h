#pragma once

// The older course site, played by the fake service's server (its origin is the configured older
// site in the demo): a video host embed page "/embed/:id" with an HTML5 video of the tiny WebM
// fixture ("/media/tiny_video.webm", ranged reads answered), a pdf.js-style viewer page
// "/pdfjs/web/viewer.html" whose "file" parameter names a PDF, and the PDFs it names under
// "/files/:name". No sign-in: the site is public to the app's fetches with its headers.

#include "support/fake_http_server.h"
#include "support/fake_provider_service.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QUrl>

namespace vardek::test {

// Where the demo's lessons find the older site: its origin and the host names of its video embeds
// and of its PDFs (each the origin's server under another name).
struct LegacySiteHosts {
    QUrl origin;
    QString videoHost;
    QString pdfHost;
    // The build's configuration.
    static LegacySiteHosts configured();
    // This server under the loopback names the demo run uses ("localhost" for the videos,
    // "127.0.0.1" for the PDFs).
    static LegacySiteHosts loopback(const QUrl &serverBase);
};

class LegacySiteModule final : public FakeServiceModule {
public:
    // The embed page of a video id; the video plays from the same origin.
    static QByteArray embedPage(const QString &videoId);
    // The tiny WebM video (30 s, 64 × 36, VP8, no sound).
    static QByteArray tinyVideo();

    void install(FakeProviderService &service) override;
    void seedDemoData(FakeProviderService &service) override;

    void addFile(const QString &name, QByteArray bytes) { files_.insert(name, std::move(bytes)); }
    // The PDF served under "/files/" + name, or empty.
    QByteArray file(const QString &name) const { return files_.value(name); }
    // Serves the routes on a server of its own (tests of the player).
    void installOn(FakeHttpServer &server);
    // The site the demo lessons name (the build's configuration unless set before seeding).
    void setHosts(LegacySiteHosts hosts) { hosts_ = std::move(hosts); }

private:
    QHash<QString, QByteArray> files_;
    LegacySiteHosts hosts_ = LegacySiteHosts::configured();
};

} // namespace vardek::test
