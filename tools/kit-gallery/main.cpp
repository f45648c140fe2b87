// kit-gallery: shows the pieces of the interface kit without signing in, so they can be looked at
// and screenshot. `kit-gallery --screenshots DIR [--size WxH]` renders every page to
// DIR/kit-<page>.png and exits.

#include "gallery_page.h"

#include "core/theme/app_theme.h"
#include "platform/host_startup.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QListWidget>
#include <QScrollArea>
#include <QStackedWidget>
#include <QThread>
#include <QTimer>

#include <algorithm>

namespace vardek::gallery {

// The list is built on the first call. Registrations are static objects in several source files,
// whose order of construction is not fixed, so whichever runs first finds a ready list.
std::vector<PageEntry> &pages()
{
    static std::vector<PageEntry> all;
    return all;
}

} // namespace vardek::gallery

namespace {

// Sorts a copy, so the registered list keeps its order. With orders 10, 20 and 10 for "Cards",
// "Avatars" and "Buttons", the result is Buttons, Cards, Avatars; pages equal in both order and
// title stay as registered.
std::vector<vardek::gallery::PageEntry> sortedPages()
{
    auto all = vardek::gallery::pages();
    std::stable_sort(all.begin(), all.end(), [](const auto &a, const auto &b) {
        return a.order != b.order ? a.order < b.order : a.title < b.title;
    });
    return all;
}

// Each run of characters other than a-z and 0-9 becomes one dash, and dashes at the ends go: "Text
// fields (new)" gives "kit-text-fields-new.png". Titles that differ only in such characters would
// share one file.
QString fileNameFor(const QString &title)
{
    QString name = title.toLower();
    name.replace(QRegularExpression(QStringLiteral("[^a-z0-9]+")), QStringLiteral("-"));
    return QStringLiteral("kit-%1.png").arg(name.remove(QRegularExpression(QStringLiteral("^-|-$"))));
}

// The area takes ownership of the page. Being resizable, it fits the page to the view and scrolls
// only when the page needs more room than that.
QWidget *scrolled(QWidget *page)
{
    auto *area = new QScrollArea;
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidget(page);
    return area;
}

// First lists the pictures, then makes each from a newly created page, so no state passes from one
// to the next. Answers the exit code: 0, or 1 at the first file that cannot be written, with the
// rest left out.
int renderScreenshots(const QString &directory, QSize size)
{
    QDir().mkpath(directory);
    struct Picture {
        // Points into `sorted`, which must stay alive and unchanged until the last picture is
        // done.
        const vardek::gallery::PageEntry *entry;
        QSize size;
        QString fileName;
    };
    std::vector<Picture> pictures;
    const std::vector<vardek::gallery::PageEntry> sorted = sortedPages();
    for (const auto &entry : sorted) {
        // The size asked for applies only to a page without sizes of its own.
        if (entry.pictureSizes.empty()) {
            pictures.push_back(Picture{&entry, size, fileNameFor(entry.title)});
        }
        for (const QSize &own : entry.pictureSizes) {
            QString name = fileNameFor(entry.title);
            // The size goes in before the four characters of ".png": "kit-buttons.png" at 700 ×
            // 900 becomes "kit-buttons-700x900.png".
            name.insert(name.size() - 4, QStringLiteral("-%1x%2").arg(own.width()).arg(own.height()));
            pictures.push_back(Picture{&entry, own, name});
        }
    }
    for (const Picture &picture : pictures) {
        const auto &entry = *picture.entry;
        QWidget *page = entry.create();
        page->resize(picture.size);
        page->show();
        // Let layouts, deferred work and entrance motion settle (animations need real time).
        QElapsedTimer settling;
        settling.start();
        while (settling.elapsed() < 600) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QThread::msleep(10);
        }
        // A page that loads something says when it is ready (gallery_page.h).
        QElapsedTimer loading;
        loading.start();
        // A page without the property gives an invalid value, which is not equal to false, so it
        // passes at once. After 30 seconds the picture is taken even if the page is not ready.
        while (page->property("galleryReady") == QVariant(false) && loading.elapsed() < 30000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QThread::msleep(10);
        }
        // Only pages that use the property get this extra time, so that what has just loaded can
        // be laid out and painted.
        if (page->property("galleryReady").isValid()) {
            settling.restart();
            while (settling.elapsed() < 400) {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
                QThread::msleep(10);
            }
        }
        const QString path = QDir(directory).filePath(picture.fileName);
        if (!page->grab().save(path)) {
            qCritical("could not write %s", qPrintable(path));
            return 1;
        }
        delete page;
    }
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    vardek::launch::prepareAllocator();
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Halvora Vardek kit gallery"));
    vardek::AppTheme::install(application);

    QCommandLineParser parser;
    parser.addHelpOption();
    QCommandLineOption screenshots(QStringLiteral("screenshots"), QStringLiteral("Render every page into DIR and exit."),
                                   QStringLiteral("DIR"));
    QCommandLineOption size(QStringLiteral("size"), QStringLiteral("Page size for screenshots (default 1280x800)."),
                            QStringLiteral("WxH"), QStringLiteral("1280x800"));
    parser.addOption(screenshots);
    parser.addOption(size);
    parser.process(application);

    if (parser.isSet(screenshots)) {
        // "700x900" splits into two parts and is used; a value that does not split in two at a
        // small "x", such as "700" or "700X900", falls back to 1280 × 800.
        const QStringList parts = parser.value(size).split(QLatin1Char('x'));
        const QSize pageSize = parts.size() == 2 ? QSize(parts[0].toInt(), parts[1].toInt()) : QSize(1280, 800);
        return renderScreenshots(parser.value(screenshots), pageSize);
    }

    QWidget window;
    window.setWindowTitle(QStringLiteral("Halvora Vardek kit gallery"));
    auto *layout = new QHBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *list = new QListWidget;
    list->setFixedWidth(200);
    auto *stack = new QStackedWidget;
    // Filling both in one pass keeps list row and stack index the same for each page, which the
    // connection below relies on. Here all the pages are created at the start, not when first
    // selected.
    for (const auto &entry : sortedPages()) {
        list->addItem(entry.title);
        stack->addWidget(scrolled(entry.create()));
    }
    QObject::connect(list, &QListWidget::currentRowChanged, stack, &QStackedWidget::setCurrentIndex);
    list->setCurrentRow(0);
    layout->addWidget(list);
    layout->addWidget(stack, 1);
    window.resize(1400, 860);
    window.show();
    return application.exec();
}
