// Cost of the legacy-HTML clean-up on generated pages of the older course site (layout tables,
// font tags, inline styles, pasted word-processor markup, images and embeds) of 100 KB, 1 MB and
// 4 MB. Prints the time and throughput of each and whether the 4 MB page takes at most five times
// the 1 MB page (the clean-up must stay linear); exits with 1 when it does not.

#include "core/html/html_text.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QString>

#include <algorithm>
#include <cstdio>

namespace {

QString block(int n)
{
    const QString i = QString::number(n);
    return QStringLiteral(
               "<table width=\"640\" style=\"width:640px\"><tbody><tr><td valign=\"top\" width=\"640\">"
               "<table><tr><td><h3 style=\"font-family: 'Arial'; font-size: 16px\">Section %1</h3></td></tr></table>"
               "<p class=\"MsoNormal\" style=\"margin:0cm;font-size:11.0pt;font-family:&quot;Calibri&quot;,sans-serif\">"
               "<font face=\"Verdana\" size=\"2\">Read chapter %1 before the session &amp; note questions.</font></p>"
               "<img\n src=\"https://legacy.example.org/pluginfile.php/%1/a.png\" width=\"400\" height=\"300\" "
               "style=\"width: 400px; max-width: 100%\" onload=\"track(%1)\" />"
               "<table border=\"1\" width=\"600\"><tr><th width=\"200\">Term</th><td>Meaning %1</td></tr>"
               "<tr><td>a</td><td>b</td></tr></table>"
               "<a href=\"https://legacy.example.org/mod/page/view.php?id=%1\" onclick=\"return go()\">Next</a> "
               "<a href=\"javascript:void(0)\">Print</a>"
               "<script>var x = %1;</script><p><img src=\"@@PLUGINFILE@@/b%1.png\"></p>"
               "</td></tr></tbody></table>\n")
        .arg(i);
}

QString page(qsizetype bytes)
{
    QString html;
    for (int n = 0; html.size() < bytes; ++n)
        html += block(n);
    return html;
}

// The best of three runs, in seconds.
double timeOf(const QString &html)
{
    double best = 1e9;
    for (int run = 0; run < 3; ++run) {
        QElapsedTimer timer;
        timer.start();
        const QString cleaned = vardek::prepareMoodleHtml(html);
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        if (cleaned.isEmpty())
            std::printf("unexpected empty result\n");
        best = std::min(best, seconds);
    }
    return best;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    struct Size {
        const char *label;
        qsizetype bytes;
    };
    const Size sizes[] = {{"100 KB", 100 * 1024}, {"1 MB", 1024 * 1024}, {"4 MB", 4 * 1024 * 1024}};
    double times[3] = {};
    std::printf("%-8s %12s %10s\n", "page", "time (ms)", "MB/s");
    for (int k = 0; k < 3; ++k) {
        const QString html = page(sizes[k].bytes);
        times[k] = timeOf(html);
        const double megabytes = double(html.size()) / (1024.0 * 1024.0);
        std::printf("%-8s %12.2f %10.1f\n", sizes[k].label, times[k] * 1000.0, megabytes / times[k]);
    }
    const bool linear = times[2] <= 5.0 * times[1];
    std::printf("4 MB within 5 x the 1 MB time: %s (%.2f x)\n", linear ? "yes" : "no", times[2] / times[1]);
    return linear ? 0 : 1;
}
