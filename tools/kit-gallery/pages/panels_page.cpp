// Panels, settings groups, section headers and illustrations; status pills in every tone,
// progress bars and course thumbnails (generated covers of the six tones, rounded and square,
// blank and failing image addresses).

#include "gallery_page.h"

#include "core/images/cached_network_image.h"
#include "core/images/image_cache.h"
#include "core/theme/app_theme.h"
#include "features/catalog/presentation/course_thumbnail.h"
#include "features/catalog/presentation/course_thumbnail_cover.h"
#include "core/widgets/base/kit_label.h"
#include "core/widgets/panels/panel.h"
#include "core/widgets/panels/panel_illustration.h"
#include "core/widgets/feedback/progress_bar.h"
#include "core/widgets/feedback/status_pill.h"

#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QStandardPaths>
#include <QVBoxLayout>

namespace {

using namespace vardek;

QLabel *sectionTitle(const QString &text)
{
    return styledLabel(text, AppTheme::textStyle(AppTextRole::titleLarge));
}

QLabel *caption(const QString &text)
{
    return styledLabel(text, AppTheme::textStyle(AppTextRole::labelMedium));
}

QLabel *body(const QString &text)
{
    auto *label = styledLabel(text, AppTheme::textStyle(AppTextRole::bodyMedium));
    label->setWordWrap(true);
    return label;
}

// Lays the widgets side by side at their preferred widths. The alignment, top by default, also
// lets each keep its own height instead of growing to that of the tallest, and the stretch at the
// end gathers them on the left.
QWidget *row(const QList<QWidget *> &widgets, int spacing = 16, Qt::Alignment alignment = Qt::AlignTop)
{
    auto *container = new QWidget;
    auto *layout = new QHBoxLayout(container);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    for (QWidget *widget : widgets) {
        layout->addWidget(widget, 0, alignment);
    }
    layout->addStretch();
    return container;
}

// The vertical partner of row. The widgets get no alignment here, so they fill the width of the
// container, and the stretch at the end keeps them together at the top.
QWidget *column(const QList<QWidget *> &widgets, int spacing = 8)
{
    auto *container = new QWidget;
    auto *layout = new QVBoxLayout(container);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    for (QWidget *widget : widgets) {
        layout->addWidget(widget);
    }
    layout->addStretch();
    return container;
}

// A settings row: a title and a line of text.
QWidget *settingsRow(const QString &title, const QString &text)
{
    auto *widget = new QWidget;
    auto *layout = new QVBoxLayout(widget);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setSpacing(2);
    layout->addWidget(styledLabel(title, AppTheme::textStyle(AppTextRole::titleSmall)));
    layout->addWidget(styledLabel(text, AppTheme::textStyle(AppTextRole::bodySmall)));
    return widget;
}

// The body texts wrap and so have no natural width of their own. That is why each panel, or the
// host around it, is given a fixed one.
QWidget *panels()
{
    auto *plain = new AppPanel(body(QStringLiteral("A panel without a header: 20 px on every side.")));
    plain->setFixedWidth(300);

    auto *withHeader = new AppPanel(body(QStringLiteral("Under a header the child has 16 px above it.")));
    withHeader->setHeader(styledLabel(QStringLiteral("Recent activity"), AppTheme::textStyle(AppTextRole::titleMedium)));
    withHeader->setFixedWidth(300);

    auto *tight = new AppPanel(body(QStringLiteral("Given padding: 8 px.")));
    tight->setPadding(QMargins(8, 8, 8, 8));
    tight->setFixedWidth(220);

    auto *expanding = new AppPanel(body(QStringLiteral("expand: fills the 140 px it is given.")));
    expanding->setExpand(true);
    // row aligns its widgets to the top at their preferred height, so a panel placed there
    // directly would have nothing to expand into. The host is fixed at 240 × 140 and its layout
    // has no margins, so the panel is offered the full 140 px.
    auto *expandingHost = new QWidget;
    expandingHost->setFixedSize(240, 140);
    auto *hostLayout = new QVBoxLayout(expandingHost);
    hostLayout->setContentsMargins(0, 0, 0, 0);
    hostLayout->addWidget(expanding);

    return row({plain, withHeader, tight, expandingHost});
}

QWidget *groupsAndHeaders()
{
    // Three rows show the dividers between neighbours; the group after it has one row and an empty
    // title, for the case with neither.
    auto *group = new AppSettingsGroup(QStringLiteral("Notifications"),
                                       {settingsRow(QStringLiteral("Course chat"), QStringLiteral("Alerts for new messages")),
                                        settingsRow(QStringLiteral("Grades"), QStringLiteral("When an attempt is graded")),
                                        settingsRow(QStringLiteral("Reminders"), QStringLiteral("Deadlines this week"))});
    group->setFixedWidth(320);
    auto *untitled = new AppSettingsGroup({}, {settingsRow(QStringLiteral("Untitled group"),
                                                           QStringLiteral("One row, no dividers"))});
    untitled->setFixedWidth(260);

    // Spacing 0 leaves any gap between the header and the lines below it to the widgets
    // themselves, so the header's own spacing can be seen.
    auto *outline = column({new SectionHeader(QStringLiteral("Course content")),
                            body(QStringLiteral("Module 1 · Foundations")),
                            body(QStringLiteral("Module 2 · Practice"))},
                           0);
    outline->setFixedWidth(240);
    return row({group, untitled, outline});
}

QWidget *illustrations()
{
    // The caption repeats the file name and size by hand, so it has to be changed along with the
    // arguments of the illustration.
    auto *courses = column({new SvgIllustration(QStringLiteral("assets/illustrations/empty_courses.svg"), 160, 120),
                            caption(QStringLiteral("empty_courses.svg · 160 × 120"))});
    auto *quiz = column({new SvgIllustration(QStringLiteral("assets/illustrations/empty_quiz.svg"), 120, 96),
                         caption(QStringLiteral("empty_quiz.svg · 120 × 96"))});
    return row({courses, quiz}, 32);
}

QWidget *createPanelsPage()
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(14);
    layout->addWidget(sectionTitle(QStringLiteral("AppPanel: no header, header, given padding, expand")));
    layout->addWidget(panels());
    layout->addWidget(sectionTitle(QStringLiteral("AppSettingsGroup and SectionHeader")));
    layout->addWidget(groupsAndHeaders());
    layout->addWidget(sectionTitle(QStringLiteral("SvgIllustration")));
    layout->addWidget(illustrations());
    layout->addStretch();
    return page;
}

// Lays the tones out as columns 0 to 5, without the dot in row 0 and with it in row 1. Column 6
// holds the long label and its note.
QWidget *pills()
{
    const std::pair<const char *, PillTone> tones[] = {{"Brand", PillTone::brand},     {"Accent", PillTone::accent},
                                                       {"Success", PillTone::success}, {"Warning", PillTone::warning},
                                                       {"Critical", PillTone::critical}, {"Neutral", PillTone::neutral}};
    auto *grid = new QWidget;
    auto *layout = new QGridLayout(grid);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setHorizontalSpacing(12);
    layout->setVerticalSpacing(8);
    // The bound has to equal the number of entries in the array above; a tone added there shows up
    // only when this is raised, and the fixed columns 6 and 7 below then have to move too.
    for (int i = 0; i < 6; ++i) {
        const QString name = QString::fromUtf8(tones[i].first);
        layout->addWidget(new StatusPill(name, tones[i].second, false), 0, i, Qt::AlignLeft);
        layout->addWidget(new StatusPill(name, tones[i].second, true), 1, i, Qt::AlignLeft);
    }
    // The host limits the pill to 120 px, which is too little for the label, to show how a pill
    // deals with text that does not fit.
    auto *narrow = new QWidget;
    narrow->setFixedWidth(120);
    auto *narrowLayout = new QHBoxLayout(narrow);
    narrowLayout->setContentsMargins(0, 0, 0, 0);
    narrowLayout->addWidget(new StatusPill(QStringLiteral("Awaiting review by an administrator"), PillTone::warning, true));
    layout->addWidget(narrow, 0, 6);
    layout->addWidget(caption(QStringLiteral("← long label in 120 px")), 1, 6);
    // Column 7 is empty and alone has a stretch factor, so it takes the spare width and the pills
    // stay close together.
    layout->setColumnStretch(7, 1);
    return grid;
}

QWidget *progressBars()
{
    auto *grid = new QWidget;
    auto *layout = new QGridLayout(grid);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setHorizontalSpacing(16);
    layout->setVerticalSpacing(10);
    // The last two values lie outside 0 to 1 on purpose: as their labels say, 1.4 should look like
    // a full bar and -0.2 like an empty one. The minus sign in that label is not ASCII, hence
    // fromUtf8 below.
    const std::pair<const char *, double> values[] = {{"0", 0.0}, {"0.35", 0.35}, {"1.0", 1.0}, {"1.4 (full)", 1.4},
                                                      {"−0.2 (empty)", -0.2}};
    int line = 0;
    for (const auto &[name, value] : values) {
        layout->addWidget(caption(QString::fromUtf8(name)), line, 0);
        auto *bar = new AppProgressBar(value, 4);
        bar->setFixedWidth(360);
        // The row number goes up only after the bar is placed, so caption and bar share a row.
        // After five values it stands at 5, the row that the coloured bar then uses.
        layout->addWidget(bar, line++, 1);
    }
    auto *custom = new AppProgressBar(0.6, 8);
    custom->setColor(AppTones::defaults().success);
    custom->setTrackColor(AppTones::defaults().successBackground);
    custom->setFixedWidth(360);
    layout->addWidget(caption(QStringLiteral("0.6, 8 high, success colours")), line, 0);
    layout->addWidget(custom, line, 1);
    layout->setColumnStretch(2, 1);
    return grid;
}

// The seed chooses the generated cover, and an empty address leaves the thumbnail with that cover
// alone.
CourseThumbnail *thumbnail(const QString &seed, const QString &url, int width, int height, qreal radius)
{
    auto *result = new CourseThumbnail(seed, url);
    result->setThumbnailSize(width, height);
    result->setBorderRadius(radius);
    return result;
}

QWidget *thumbnails(const std::shared_ptr<ImageCache> &cache)
{
    // Seeds picked so that each of the six tones shows once.
    QList<QWidget *> tones;
    for (int tone = 0; tone < 6; ++tone) {
        QString seed;
        // Tries course-0, course-1 and so on, from the start for each tone, and keeps the first
        // seed that falls on it. The loop has no upper limit: it ends only because each index from
        // 0 to 5 is reached by some seed, so the 6 above must not exceed the number of tones.
        for (int n = 0;; ++n) {
            seed = QStringLiteral("course-%1").arg(n);
            if (coverToneIndex(seed) == tone) {
                break;
            }
        }
        tones.append(column({thumbnail(seed, {}, 140, 84, 8), caption(QStringLiteral("tone %1 · %2").arg(tone).arg(seed))},
                            4));
    }
    // The address consists of spaces, not of nothing, so this shows that a blank one is treated
    // like a missing one. It shares its seed with the failing sample, so both should show the same
    // generated cover.
    auto *blank = thumbnail(QStringLiteral("abc"), QStringLiteral("   "), 140, 84, 0);
    // The .invalid domain is reserved and never resolves, so the download fails on any machine,
    // with or without a network.
    auto *failing = thumbnail(QStringLiteral("abc"), QStringLiteral("http://covers.invalid/abc.png"), 140, 84, 8);
    failing->imageView()->setCache(cache);
    auto *wide = thumbnail(QStringLiteral("c_1f9e"), {}, 400, 300, 8);
    // Changes the size after construction, from 400 × 300 to 300 × 120, so the sample also covers
    // a thumbnail that is resized later. The caption gives the final size.
    wide->setThumbnailSize(300, 120);
    return column({row(tones, 12),
                   row({column({blank, caption(QStringLiteral("blank address, radius 0"))}, 4),
                        column({failing, caption(QStringLiteral("image fails: generated cover"))}, 4),
                        column({wide, caption(QStringLiteral("300 × 120"))}, 4)},
                       12)},
                  12);
}

QWidget *createPillsPage()
{
    auto *page = new QWidget;
    // The gallery's own cache, in a throwaway folder, for the failing cover address.
    ImageCacheConfig config;
    config.directory = QDir(QStandardPaths::writableLocation(QStandardPaths::TempLocation))
                           .filePath(QStringLiteral("vardek-kit-gallery-images"));
    // The local pointer ends with this function. The empty handler connected to the page's
    // destroyed signal holds a copy, and Qt drops the handler together with the page. A QWidget
    // deletes its children before that signal is sent, so the thumbnails are gone before this copy
    // is released.
    const auto cache = std::make_shared<ImageCache>(config);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(14);
    layout->addWidget(sectionTitle(QStringLiteral("StatusPill: six tones, with and without the dot")));
    layout->addWidget(pills());
    layout->addWidget(sectionTitle(QStringLiteral("AppProgressBar")));
    layout->addWidget(progressBars());
    layout->addWidget(sectionTitle(QStringLiteral("CourseThumbnail")));
    layout->addWidget(thumbnails(cache));
    layout->addStretch();
    // The cache lives as long as the page.
    QObject::connect(page, &QObject::destroyed, [cache] {});
    return page;
}

// As static objects, both are built before any page is needed, so they pass on the functions and
// create no widgets. createPillsPage therefore sets up its image cache only when it is called.
const vardek::gallery::Registration panelsPage{"Panels", 90, createPanelsPage};
const vardek::gallery::Registration pillsPage{"Pills, progress and thumbnails", 90, createPillsPage};

} // namespace
