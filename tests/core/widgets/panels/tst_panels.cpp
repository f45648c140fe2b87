// Panels, settings groups, status pills, progress bars and illustrations, driven as real widgets
// on the offscreen platform: paddings, clipping, tone colours, elision and fills, checked on the
// widgets' geometry and on grabbed pixels.

#include "core/theme/app_theme.h"
#include "core/widgets/base/motion.h"
#include "core/widgets/pages/page_padding_scroll_area.h"
#include "core/widgets/panels/panel.h"
#include "core/widgets/panels/panel_illustration.h"
#include "core/widgets/panels/panel_style.h"
#include "core/widgets/panels/panel_surface.h"
#include "core/widgets/panels/panel_text_metrics.h"
#include "core/widgets/feedback/progress_bar.h"
#include "core/widgets/navigation/side_rail_window_width.h"
#include "core/widgets/feedback/status_pill.h"

#include <QVBoxLayout>
#include <QtTest>

using namespace vardek;

// PillTone travels through QVariant in the test table of pillToneColours, so it has to be a known
// metatype. The macro specialises a Qt template and therefore stands at global scope, ahead of the
// addColumn and QFETCH that use it.
Q_DECLARE_METATYPE(vardek::PillTone)

namespace {

// A plain QWidget has no size hint of its own, so the minimum size is what gives the layouts a
// height to work with. The default 40 px comes back in the expected heights below. The widget is
// returned without a parent; the receiver has to take it over.
QWidget *block(const QColor &color, QSize size = {120, 40})
{
    auto *widget = new QWidget;
    // A child widget does not paint its palette's window colour by itself. Without this the
    // grabbed pixels would show the parent.
    widget->setAutoFillBackground(true);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, color);
    widget->setPalette(palette);
    widget->setMinimumSize(size);
    return widget;
}

// Renders the whole widget anew on each call. The point indexes image pixels, which match widget
// coordinates at a device pixel ratio of 1.
QColor pixel(QWidget &widget, QPoint point)
{
    return widget.grab().toImage().pixelColor(point);
}

// The child's rectangle in the panel's coordinates.
QRect rectIn(QWidget *child, QWidget *ancestor)
{
    // mapTo needs a real ancestor, so this works only once the child sits inside the panel. The
    // result's right() and bottom() are the last pixels inside, hence the + 1 wherever a distance
    // to the next edge is measured.
    return QRect(child->mapTo(ancestor, QPoint(0, 0)), child->size());
}

} // namespace

// QtTest runs the private slots as tests, after initTestCase. A slot whose name ends in _data
// fills a table, and the test of the same name then runs once per row.
class TestPanels : public QObject {
    Q_OBJECT

private slots:
    // The widgets run under the installed theme, as in the application.
    void initTestCase() { AppTheme::install(*qApp); }

    void panelChildPadding_data()
    {
        QTest::addColumn<bool>("withHeader");
        QTest::addColumn<bool>("withPadding");
        QTest::addColumn<QMargins>("expected");
        // A header takes the default top padding from 20 down to 16. Padding set explicitly
        // replaces the whole default, with or without a header.
        QTest::newRow("header, default padding") << true << false << QMargins(20, 16, 20, 20);
        QTest::newRow("no header, default padding") << false << false << QMargins(20, 20, 20, 20);
        QTest::newRow("given padding wins") << true << true << QMargins(4, 6, 8, 10);
        QTest::newRow("given padding, no header") << false << true << QMargins(4, 6, 8, 10);
    }

    void panelChildPadding()
    {
        QFETCH(bool, withHeader);
        QFETCH(bool, withPadding);
        QFETCH(QMargins, expected);

        AppPanel panel(block(Qt::red));
        QWidget *header = withHeader ? block(Qt::blue, {100, 30}) : nullptr;
        // Without a header this passes null, so those rows also cover setHeader(nullptr).
        panel.setHeader(header);
        if (withPadding) {
            panel.setPadding(QMargins(4, 6, 8, 10));
        }
        QCOMPARE(panel.childPadding(), expected);
        // The height comes from the size hint so that there is no spare height to hand out;
        // otherwise the exact bottom distance checked last would not hold.
        panel.resize(400, panel.sizeHint().height());
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));

        // 1 px of border around the content area.
        const QRect child = rectIn(panel.child(), &panel);
        // Worked through for the default header row: 1 px border + 16 gives 17. The 30 px header
        // starts at 17 and ends at 46, so 46 + 1 - 1 is added and the child starts at 63, which is
        // 1 + 16 + 30 + 16.
        int top = 1 + expected.top();
        if (header) {
            const QRect headerRect = rectIn(header, &panel);
            QCOMPARE(headerRect.left(), 1 + 20);
            QCOMPARE(headerRect.top(), 1 + 16);
            // The header is inset 16 px on the right but 20 px on the left.
            QCOMPARE(panel.width() - 1 - (headerRect.right() + 1), 16);
            // bottom() + 1 is measured from the panel's outer edge and includes the border already
            // counted in top, so 1 is taken off again.
            top += headerRect.bottom() + 1 - 1; // the header has no bottom padding
        }
        QCOMPARE(child.left(), 1 + expected.left());
        QCOMPARE(child.top(), top);
        QCOMPARE(panel.width() - 1 - (child.right() + 1), expected.right());
        QCOMPARE(panel.height() - 1 - (child.bottom() + 1), expected.bottom());
    }

    void panelShrinksOrExpands()
    {
        QWidget host;
        auto *layout = new QVBoxLayout(&host);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        auto *shrinking = new AppPanel(block(Qt::red));
        auto *expanding = new AppPanel(block(Qt::red));
        expanding->setExpand(true);
        QWidget *growing = block(Qt::blue);
        // The other blocks keep the default Preferred policy. Expanding is what makes this child
        // take the panel's spare height instead of staying at its own 40 px.
        growing->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        auto *expandingWithList = new AppPanel(growing);
        expandingWithList->setExpand(true);
        layout->addWidget(shrinking);
        layout->addWidget(expanding);
        layout->addWidget(expandingWithList);
        // 800 px is well above the three size hints together, so there is spare height to share
        // out.
        host.resize(400, 800);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));

        QCOMPARE(shrinking->height(), shrinking->sizeHint().height());
        QCOMPARE(shrinking->width(), 400); // stretched across the column
        // Only the sum is checked, as how the two expanding panels split the rest is left to the
        // layout. The shrinking one takes 1 + 20 + 40 + 20 + 1 = 82, which leaves 718.
        QCOMPARE(expanding->height() + expandingWithList->height(), 800 - shrinking->height());
        QVERIFY(expanding->height() > expanding->sizeHint().height());
        // The child keeps its height at the top of the panel; a child that grows fills it.
        QCOMPARE(expanding->child()->height(), 40);
        QCOMPARE(rectIn(expanding->child(), expanding).top(), 1 + 20);
        // Subtracts the two 1 px borders and the 20 px paddings above and below.
        QCOMPARE(growing->height(), expandingWithList->height() - 2 - 40);
    }

    void panelClipsItsContentToTheRoundedShape()
    {
        AppPanel panel(block(Qt::red, {200, 100}));
        // Zero padding pushes the red block right up to the border, so its square corners would
        // show if the panel did not clip.
        panel.setPadding(QMargins());
        panel.resize(panel.sizeHint());
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));

        const QImage image = panel.grab().toImage();
        // Proves that the content is painted at all. Without it the corner checks below would also
        // pass on an empty panel.
        QCOMPARE(image.pixelColor(panel.width() / 2, panel.height() / 2), QColor(Qt::red));
        // Inside the 12 px corner the content does not show.
        for (const QPoint corner : {QPoint(2, 2), QPoint(panel.width() - 3, 2), QPoint(2, panel.height() - 3),
                                    QPoint(panel.width() - 3, panel.height() - 3)}) {
            // With a 12 px radius the arc's centre is at (12, 12). The point (2, 2) is about 14 px
            // away from it and so lies outside the shape; the other three points mirror it.
            QVERIFY2(image.pixelColor(corner) != QColor(Qt::red), qPrintable(QStringLiteral("corner %1,%2")
                                                                                    .arg(corner.x())
                                                                                    .arg(corner.y())));
        }
        // The border is drawn over the content along the edges.
        QCOMPARE(image.pixelColor(panel.width() / 2, 0), AppTheme::colorScheme().outlineVariant);
    }

    void panelSurfaceColours()
    {
        AppPanel panel(block(Qt::red));
        QCOMPARE(panel.surface()->fillColor(), AppTheme::colorScheme().surface);
        QCOMPARE(panel.surface()->borderColor(), AppTheme::colorScheme().outlineVariant);
        QCOMPARE(panel.surface()->radius(), 12.0);
    }

    void settingsGroupDividesItsRows()
    {
        AppSettingsGroup group(QStringLiteral("Notifications"),
                               {block(Qt::red), block(Qt::green), block(Qt::blue)});
        // Taking the height from the hint keeps the rows from being stretched or spread apart,
        // which the 1 px gaps rely on.
        group.resize(300, group.sizeHint().height());
        group.show();
        QVERIFY(QTest::qWaitForWindowExposed(&group));

        QCOMPARE(group.rows().size(), 3);
        QCOMPARE(group.surface()->radius(), 8.0);
        QVERIFY(group.titleLabel()->isVisible());
        QCOMPARE(group.titleLabel()->font().weight(), 600);
        // Between every two rows a 1 px line in the outline-variant colour, none around them.
        const QRect first = rectIn(group.rows()[0], &group);
        const QRect second = rectIn(group.rows()[1], &group);
        const QRect third = rectIn(group.rows()[2], &group);
        QCOMPARE(second.top() - (first.bottom() + 1), 1);
        QCOMPARE(third.top() - (second.bottom() + 1), 1);
        // The gap alone could be empty space, so the pixel just below the first row is checked for
        // the divider's colour too.
        QCOMPARE(pixel(group, {first.center().x(), first.bottom() + 1}), AppTheme::colorScheme().outlineVariant);
        QCOMPARE(first.top() - rectIn(group.surface(), &group).top(), 1); // the border only
        // The title sits 8 px above the box.
        QCOMPARE(rectIn(group.surface(), &group).top(),
                 group.titleLabel()->geometry().bottom() + 1);
        // The 8 px belong to the label as its bottom margin, which is why the label's geometry
        // touches the box in the check above. The two checks together fix the visible distance.
        QCOMPARE(group.titleLabel()->contentsMargins().bottom(), 8);
    }

    void settingsGroupWithoutTitle()
    {
        AppSettingsGroup group({}, {block(Qt::red)});
        // Children of a hidden window are never visible, so the group is shown first to give the
        // next check a meaning.
        group.show();
        QVERIFY(!group.titleLabel()->isVisible());
        // The hidden title gives up its whole space, its 8 px margin included.
        QCOMPARE(rectIn(group.surface(), &group).top(), 0);
    }

    void sectionHeaderSpacing()
    {
        SectionHeader header(QStringLiteral("Course content"));
        QCOMPARE(header.contentsMargins(), QMargins(0, 20, 0, 8));
        QCOMPARE(header.font().weight(), 600);
        QCOMPARE(header.palette().color(QPalette::WindowText), AppTheme::colorScheme().onSurface);
    }

    void pillToneColours_data()
    {
        QTest::addColumn<PillTone>("tone");
        QTest::addColumn<QColor>("background");
        QTest::addColumn<QColor>("foreground");
        // The expected colours are written out rather than read from the theme, so a changed theme
        // value fails here. Brand and accent share one pair.
        QTest::newRow("brand") << PillTone::brand << QColor(0xED, 0xF2, 0xF8) << QColor(0x13, 0x45, 0x7A);
        QTest::newRow("accent") << PillTone::accent << QColor(0xED, 0xF2, 0xF8) << QColor(0x13, 0x45, 0x7A);
        QTest::newRow("success") << PillTone::success << QColor(0xE6, 0xF2, 0xEA) << QColor(0x2F, 0x6F, 0x4A);
        QTest::newRow("warning") << PillTone::warning << QColor(0xF8, 0xF0, 0xDC) << QColor(0x9A, 0x6B, 0x14);
        QTest::newRow("critical") << PillTone::critical << QColor(0xF8, 0xE6, 0xE4) << QColor(0xB4, 0x23, 0x18);
        QTest::newRow("neutral") << PillTone::neutral << QColor(0xF3, 0xF2, 0xF0) << QColor(0x6B, 0x6B, 0x6B);
    }

    void pillToneColours()
    {
        QFETCH(PillTone, tone);
        QFETCH(QColor, background);
        QFETCH(QColor, foreground);

        const PillColors colors = statusPillColors(tone, AppTones::defaults());
        QCOMPARE(colors.background, background);
        QCOMPARE(colors.foreground, foreground);

        // The dot is switched on because it is a flat area of the foreground colour, whereas text
        // pixels are blended at their edges.
        StatusPill pill(QStringLiteral("Published"), tone, true);
        pill.resize(pill.sizeHint());
        const QImage image = pill.grab().toImage();
        const int middle = pill.height() / 2;
        // The top row lies in the vertical padding, above the text, so it shows pure background.
        QCOMPARE(image.pixelColor(pill.width() / 2, 0), background);
        // The dot: 6 px, 9 px in from the left.
        QCOMPARE(image.pixelColor(9 + 3, middle), foreground);
    }

    void pillFollowsTheTonesOfItsSubtree()
    {
        QWidget host;
        auto *pill = new StatusPill(QStringLiteral("Late"), PillTone::warning, false, &host);
        AppTones tones = AppTones::defaults();
        tones.warningBackground = QColor(Qt::yellow);
        // Set after the pill was built, so the pill has to pick up the tones of its ancestor later
        // on rather than keep those from its construction.
        AppTonesContext::setTones(&host, tones);
        QCOMPARE(pill->colors().background, QColor(Qt::yellow));
        // brand follows the colour scheme, not the tones
        pill->setTone(PillTone::brand);
        QCOMPARE(pill->colors().background, AppTheme::colorScheme().primaryContainer);
    }

    void pillGeometry()
    {
        StatusPill pill(QStringLiteral("Draft"), PillTone::neutral);
        const QFont font = AppTheme::textStyle(AppTextRole::labelMedium).withWeight(600).font;
        // 18 px of horizontal and 6 px of vertical padding around the label, measured in the same
        // font the pill uses.
        QCOMPARE(pill.sizeHint(), QSize(18 + textAdvance(font, QStringLiteral("Draft")), QFontMetrics(font).height() + 6));
        pill.setDot(true);
        // The dot adds 11 px: its own 6 and 5 more before the label.
        QCOMPARE(pill.sizeHint().width(), 18 + 11 + textAdvance(font, QStringLiteral("Draft")));
    }

    void pillAtItsSizeShowsTheWholeLabel_data()
    {
        QTest::addColumn<QString>("label");
        for (const char *label : {"Brand", "Accent", "Success", "Warning", "Critical", "Neutral", "In review"}) {
            QTest::newRow(label) << QString::fromUtf8(label);
        }
    }

    void pillAtItsSizeShowsTheWholeLabel()
    {
        QFETCH(QString, label);
        for (const bool dot : {false, true}) {
            StatusPill pill(label, PillTone::accent, dot);
            pill.resize(pill.sizeHint());
            // The size hint must not fall short of the label by even a fraction of a pixel, or the
            // pill would elide text at its own preferred width.
            QCOMPARE(pill.shownLabel(), label);
        }
    }

    void longPillLabelElidesAndKeepsTheDot()
    {
        QWidget host;
        auto *layout = new QHBoxLayout(&host);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *pill = new StatusPill(QStringLiteral("Awaiting review by the course administrator"), PillTone::critical,
                                    true);
        layout->addWidget(pill);
        host.resize(90, 40);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));

        // Confirms that the pill gave way to the 90 px host. If its minimum width followed the
        // label, the layout would keep it wider and nothing would be elided.
        QCOMPARE(pill->width(), 90);
        QVERIFY(pill->shownLabel().endsWith(QStringLiteral("…")));
        // More than one character means that some of the label is left beside the ellipsis.
        QVERIFY(pill->shownLabel().size() > 1);
        const QImage image = pill->grab().toImage();
        // x = 12 is the middle of the dot, 9 + 3. The critical tone takes its colours from the
        // danger pair.
        QCOMPARE(image.pixelColor(12, pill->height() / 2), AppTones::defaults().danger);
        // Nothing is drawn past the right padding.
        QCOMPARE(image.pixelColor(pill->width() - 5, pill->height() / 2), AppTones::defaults().dangerBackground);
    }

    void progressFill_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("fill");
        QTest::newRow("half") << 0.5 << 100.0;
        QTest::newRow("above 1 is full") << 1.4 << 200.0;
        QTest::newRow("below 0 is empty") << -0.2 << 0.0;
        QTest::newRow("zero") << 0.0 << 0.0;
    }

    void progressFill()
    {
        QFETCH(double, value);
        QFETCH(double, fill);
        // The arithmetic is checked first, then the painting. For a 200 px bar, 0.5 gives 100,
        // while 1.4 is held to 200 and -0.2 to 0.
        QCOMPARE(progressFillWidth(value, 200), fill);

        AppProgressBar bar(value, 6);
        bar.resize(200, 6);
        QCOMPARE(bar.height(), 6);
        const QImage image = bar.grab().toImage();
        // An empty bar has no filled pixel, and int(fill) - 1 would be -1, outside the image. At
        // half, pixel 99 is the last filled one and pixel 100 the first of the track.
        if (fill > 0) {
            QCOMPARE(image.pixelColor(0, 3), AppTheme::colorScheme().primary);
            QCOMPARE(image.pixelColor(int(fill) - 1, 3), AppTheme::colorScheme().primary);
        }
        // A full bar is skipped because x = 200 is already past the last column, 199.
        if (fill < 200) {
            QVERIFY(image.pixelColor(int(fill), 3) != AppTheme::colorScheme().primary);
            QVERIFY(image.pixelColor(199, 3) != AppTheme::colorScheme().primary);
        }
    }

    void progressColours()
    {
        AppProgressBar bar(0.5, 4);
        QCOMPARE(bar.color(), AppTheme::colorScheme().primary);
        QCOMPARE(bar.trackColor(), AppColorMath::withOpacity(AppTheme::colorScheme().onSurface, 0.1));
        bar.setColor(QColor(Qt::green));
        // An opaque track can be compared exactly. The default one is 10 % opaque and would blend
        // with whatever is behind it in the picture.
        bar.setTrackColor(QColor(Qt::black));
        bar.resize(100, 4);
        const QImage image = bar.grab().toImage();
        QCOMPARE(image.pixelColor(10, 1), QColor(Qt::green));
        QCOMPARE(image.pixelColor(90, 1), QColor(Qt::black));
    }

    // Indeterminate, a third of the bar runs across it while shown; under reduced motion, or
    // hidden, it rests at the start.
    void indeterminateProgressRunsASegment_data()
    {
        QTest::addColumn<bool>("reduced");
        QTest::newRow("motion") << false;
        QTest::newRow("reduced motion") << true;
    }
    void indeterminateProgressRunsASegment()
    {
        QFETCH(bool, reduced);
        setShouldReduceMotion(reduced);
        // The motion setting is shared beyond this bar, and a failed check returns from the
        // function early. The guard resets it on every way out, so later tests do not run with
        // reduced motion.
        const auto restore = qScopeGuard([] { setShouldReduceMotion(false); });
        AppProgressBar bar(0, 4);
        bar.setColor(QColor(Qt::green));
        bar.setTrackColor(QColor(Qt::black));
        bar.resize(300, 4);
        bar.setIndeterminate(true);
        QVERIFY(bar.isIndeterminate());
        // Still hidden, so the segment does not run yet, with either motion setting.
        QVERIFY(!bar.isRunning());
        // Still: the segment covers the first third.
        QImage image = bar.grab().toImage();
        QCOMPARE(image.pixelColor(10, 1), QColor(Qt::green));
        // A third of 300 px ends at 100. The samples at 98 and 102 stay 2 px clear of that edge.
        QCOMPARE(image.pixelColor(98, 1), QColor(Qt::green));
        QCOMPARE(image.pixelColor(102, 1), QColor(Qt::black));
        bar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bar));
        QCOMPARE(bar.isRunning(), !reduced);
        // The picture taken before showing serves as the reference. The check is repeated until a
        // frame differs, since the time of the next frame is not fixed.
        if (!reduced) {
            // It moves: some later picture differs from the first.
            QTRY_VERIFY(bar.grab().toImage() != image);
        }
        bar.hide();
        QVERIFY(!bar.isRunning());
    }

    void contentScrollAreaPadsByTheWindow()
    {
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *area = new ContentScrollArea(block(Qt::red));
        layout->addWidget(area);
        window.resize(1000, 500);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        // Window 1000 beside the rail: the column is at most 800 wide, centred in the 1000 wide list.
        QCOMPARE(area->currentPadding(), QMargins(100, 12, 112, 32));

        // The same list in a window read as 600 wide: the column is at most 600.
        setWindowWidthOverride(&window, 600.0);
        // (1000 - 600) / 2 gives 200 on each side. The right side has 12 px on top of that, as in
        // the other expected paddings here.
        QCOMPARE(area->currentPadding(), QMargins(200, 12, 212, 32));
        // Clears the override, so the window's real width of 1000 counts again.
        setWindowWidthOverride(&window, std::nullopt);

        area->setMaxWidth(840);
        area->setTop(0);
        area->setBottom(96);
        // The 840 px maximum would leave 80 on each side, but the left stays at 100: the window's
        // own limit of 800 is smaller and wins. Top and bottom are taken over as given.
        QCOMPARE(area->currentPadding(), QMargins(100, 0, 112, 96));
        window.resize(700, 500);
        // An 800 px column does not fit into 700, so the sides stop at 24 and 36 instead of
        // shrinking to nothing. The check is retried because the new size may arrive only once
        // events are processed.
        QTRY_COMPARE(area->currentPadding(), QMargins(24, 0, 36, 96));
    }

    void illustrationsShipWithTheProgram_data()
    {
        QTest::addColumn<QString>("asset");
        QTest::addColumn<QSize>("size");
        QTest::newRow("courses") << QStringLiteral("assets/illustrations/empty_courses.svg") << QSize(160, 120);
        QTest::newRow("quiz") << QStringLiteral("assets/illustrations/empty_quiz.svg") << QSize(120, 96);
    }

    void illustrationsShipWithTheProgram()
    {
        QFETCH(QString, asset);
        QFETCH(QSize, size);
        SvgIllustration illustration(asset, size.width(), size.height());
        // Holds only if the file can be found under this relative path when the test runs.
        QVERIFY(illustration.isValid());
        QCOMPARE(illustration.size(), size);
        QCOMPARE(illustration.sizeHint(), size);
    }

    void missingIllustrationDrawsNothing()
    {
        // Has to come before the constructor, which is where the warning is expected. The pattern
        // accepts any text, but the test fails if no warning comes at all.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(".*")));
        SvgIllustration illustration(QStringLiteral("assets/illustrations/none.svg"), 40, 40);
        QVERIFY(!illustration.isValid());
        // The requested size is kept without a picture, so a layout around it does not shift.
        QCOMPARE(illustration.size(), QSize(40, 40));
    }
};

// Creates the QApplication that the widgets and initTestCase need, then runs the slots. The moc
// file is included below because the Q_OBJECT class is defined in this source file and not in a
// header.
QTEST_MAIN(TestPanels)
#include "tst_panels.moc"
