// The e-mail watermark and the copy lock: the tile grid, the overlay's visibility and input rules,
// the page stamp's clipping and scaling, the web-page script (escaping: an e-mail with a quote,
// a backslash or "</script>" changes nothing but the literal), and the copy lock's key and
// selection rules.

#include "core/widgets/documents/content_copy_lock.h"
#include "core/widgets/documents/content_email_watermark.h"

#include <QJsonDocument>
#include <QJsonArray>
#include <QPainter>
#include <QRegularExpression>
#include <QShortcut>
#include <QTextBrowser>
#include <QtTest>

using namespace vardek;

namespace {

// The e-mail literal of a script, read back as JSON.
QString literalOf(const QString &script)
{
    // The capture keeps the surrounding quotes and takes a backslash together with the character
    // after it, so an escaped quote inside the address does not end the match early.
    static const QRegularExpression pattern(QStringLiteral("var email = (\"(?:[^\"\\\\]|\\\\.)*\");"));
    const auto match = pattern.match(script);
    if (!match.hasMatch()) {
        return QStringLiteral("<no literal>");
    }
    // fromJson() takes an array or an object at the top level, so the bare string is wrapped in
    // brackets first. The two fallback texts tell a script without the literal from one whose
    // literal is not valid JSON.
    const QJsonDocument document = QJsonDocument::fromJson("[" + match.captured(1).toUtf8() + "]");
    return document.array().at(0).toString(QStringLiteral("<not json>"));
}

// Counts the pixels in `area` that are not pure white, so the image has to be filled with white
// before anything is painted, and the area has to lie within the image.
int inkedPixels(const QImage &image, const QRect &area)
{
    int count = 0;
    // QRect::bottom() and right() name the last row and column inside the rectangle, hence `<=`.
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            count += image.pixel(x, y) != qRgb(255, 255, 255) ? 1 : 0;
        }
    }
    return count;
}

} // namespace

class TestContentEmailWatermark : public QObject {
    Q_OBJECT

private slots:
    void tiling()
    {
        // A text width of 100 gives a column pitch c of 212 × 1.732 ≈ 367.2. r is the area's
        // diagonal, about 360.6, plus one column pitch, so about 727.75.
        const double textWidth = 100;
        const QSizeF area(300, 200);
        const double c = (100 + 112) * 1.73205080757;
        const double r = std::sqrt(300.0 * 300 + 200 * 200) + c;
        const QList<QPointF> origins = EmailTileGeometry::tileOrigins(area, textWidth);
        QVERIFY(!origins.isEmpty());
        // Row 0 starts at (−R, −R) unshifted; row 1 is shifted by half a column pitch.
        QCOMPARE(origins.first(), QPointF(-r, -r));
        // Row 1 is looked up by its y, −727.75 + 166.28 ≈ −561.5, so the test need not know how
        // many tiles row 0 holds. The first match has to be the row's leftmost tile, at x ≈
        // −727.75 + 183.6.
        const auto rowOne = std::find_if(origins.begin(), origins.end(),
                                         [&](const QPointF &p) { return qFuzzyCompare(p.y(), -r + 166.27687752672); });
        QVERIFY(rowOne != origins.end());
        QVERIFY(qFuzzyCompare(rowOne->x(), -r + c / 2));
        for (const QPointF &p : origins) {
            QVERIFY(p.x() < r && p.y() < r);
        }
        // Every row is there: ceil(2R / row pitch) rows.
        QSet<double> rows;
        for (const QPointF &p : origins) {
            rows.insert(p.y());
        }
        // Here 1455.5 / 166.28 ≈ 8.75, so 9 rows. The set holds exact doubles, so the tiles of one
        // row must share the very same y; a rounding difference within a row would count as
        // another row.
        QCOMPARE(rows.size(), static_cast<int>(std::ceil(2 * r / 166.27687752672)));
    }

    void emptyAreasHaveNoTiles_data()
    {
        // The radius formula alone would still give a grid here: the diagonal of a 0 × 100 area is
        // 100. Empty and negative sizes therefore need their own early answer.
        QTest::addColumn<QSizeF>("area");
        QTest::newRow("zero width") << QSizeF(0, 100);
        QTest::newRow("zero height") << QSizeF(100, 0);
        QTest::newRow("negative") << QSizeF(-5, 100);
    }

    void emptyAreasHaveNoTiles()
    {
        QFETCH(QSizeF, area);
        QVERIFY(EmailTileGeometry::tileOrigins(area, 80).isEmpty());
    }

    void stampStyles()
    {
        const StampStyle light = stampStyle(false);
        QCOMPARE(light.font.pixelSize(), 14);
        QCOMPARE(light.font.weight(), QFont::Medium);
        // rgb() leaves the opacity out, so colour and alpha are checked apart. The alpha gets a
        // tolerance because QColor stores it as an integer, not as the exact fraction.
        QCOMPARE(light.color.rgb(), QColor(0x17, 0x17, 0x17).rgb());
        QVERIFY(qAbs(light.color.alphaF() - 0.09) < 0.01);
        const StampStyle dark = stampStyle(true);
        QCOMPARE(dark.color.rgb(), QColor(Qt::white).rgb());
        QVERIFY(qAbs(dark.color.alphaF() - 0.10) < 0.01);
    }

    void overlayFollowsTheEmail()
    {
        QWidget host;
        host.resize(400, 300);
        // Created before the host is shown, the overlay would appear along with it unless it hides
        // itself while it has no e-mail. The host has to be visible for isVisible() to tell
        // anything.
        auto *overlay = new ContentEmailWatermark(&host);
        overlay->setGeometry(host.rect());
        host.show();
        QVERIFY(!overlay->isVisible());
        overlay->setEmail(QStringLiteral("  student@halvora.example  "));
        QCOMPARE(overlay->email(), QStringLiteral("student@halvora.example"));
        QVERIFY(overlay->isVisible());
        // childAt() passes over widgets with this attribute, which is why the overlay is not found
        // below although it covers the whole host.
        QVERIFY(overlay->testAttribute(Qt::WA_TransparentForMouseEvents));
        QCOMPARE(overlay->focusPolicy(), Qt::NoFocus);
        // Clicks go to what lies beneath.
        QCOMPARE(host.childAt(QPoint(10, 10)), nullptr);
        // An address that is blank after trimming counts as none, so a visible overlay hides
        // again.
        overlay->setEmail(QStringLiteral("   "));
        QVERIFY(!overlay->isVisible());
    }

    void overlayPaintsWithinItsArea()
    {
        QImage image(300, 200, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        RepeatingEmailWatermarkPainter(QStringLiteral("student@halvora.example"), stampStyle(false))
            .paint(painter, QSizeF(300, 200));
        painter.end();
        QVERIFY(inkedPixels(image, image.rect()) > 0);
        QImage none(50, 50, QImage::Format_RGB32);
        none.fill(Qt::white);
        QPainter empty(&none);
        // A zero-width area must leave the image untouched, although the painter itself could draw
        // on all of it.
        RepeatingEmailWatermarkPainter(QStringLiteral("a@b.c"), stampStyle(false)).paint(empty, QSizeF(0, 50));
        empty.end();
        QCOMPARE(inkedPixels(none, none.rect()), 0);
    }

    void pageStampStaysOnItsPage()
    {
        const PageEmailWatermark stamp(QStringLiteral("student@halvora.example"), stampStyle(false));
        QImage image(400, 400, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        // A 612 × 792 page in a 153 × 198 box is drawn at a quarter of its size. The box covers
        // columns 100 to 252 and rows 100 to 297.
        stamp.paintPageBox(painter, QRectF(100, 100, 153, 198), QSizeF(612, 792));
        painter.end();
        QVERIFY(inkedPixels(image, QRect(100, 100, 153, 198)) > 0);
        // This strip ends at row 98 and the next one begins at column 254, so one line of pixels
        // beside the box is left out of the check.
        QCOMPARE(inkedPixels(image, QRect(0, 0, 400, 99)), 0);
        QCOMPARE(inkedPixels(image, QRect(254, 0, 146, 400)), 0);
    }

    // A view onto a part of a page at 400 % (a few tiles of the stamp in it) shows the pixels of
    // that part of the whole page's stamp, in the tiles' rows cut by its edges too.
    void pageStampInAViewLooksLikeTheWholePagesPart_data()
    {
        QTest::addColumn<QPoint>("viewCorner"); // on the page, device pixels
        QTest::newRow("at the left edge") << QPoint(0, 1800);
        QTest::newRow("at the top edge") << QPoint(1064, 0);
        QTest::newRow("middle") << QPoint(1100, 1400);
        // At 400 % the page is 2448 × 3168 pixels, so this corner is (1808, 2688), the last place
        // where the whole view still lies on the page.
        QTest::newRow("at the bottom-right corner") << QPoint(2448 - 640, 3168 - 480);
    }

    void pageStampInAViewLooksLikeTheWholePagesPart()
    {
        QFETCH(QPoint, viewCorner);
        const PageEmailWatermark stamp(QStringLiteral("student@halvora.example"), stampStyle(false));
        const QSizeF page(612, 792);
        QImage whole(2448, 3168, QImage::Format_RGB32);
        whole.fill(Qt::white);
        {
            // The inner scope ends the painter before the image is read or copied.
            QPainter painter(&whole);
            stamp.paintPageBox(painter, QRectF(QPointF(0, 0), page * 4), page);
        }
        QImage view(640, 480, QImage::Format_RGB32); // across more than a row pitch
        view.fill(Qt::white);
        {
            QPainter painter(&view);
            // The box keeps the full page size and moves by minus the corner, so page pixel (1100,
            // 1400) lands on the view's (0, 0). The tiles have to be placed from the page's
            // corner, not from the visible part, or the two images differ.
            stamp.paintPageBox(painter, QRectF(-QPointF(viewCorner), page * 4), page);
        }
        const QImage part = whole.copy(QRect(viewCorner, view.size()));
        // Without this check two blank images would pass the comparison.
        QVERIFY(inkedPixels(part, part.rect()) > 0);
        QCOMPARE(view, part);
    }

    void pageStampPaintsNothingOnEmptyPages_data()
    {
        QTest::addColumn<QRectF>("rect");
        QTest::addColumn<QSizeF>("page");
        QTest::newRow("empty rectangle") << QRectF(10, 10, 0, 50) << QSizeF(612, 792);
        // The rectangle is fine in this row and the next, but a scale of rectangle over page would
        // divide by zero.
        QTest::newRow("zero-width page") << QRectF(10, 10, 50, 50) << QSizeF(0, 792);
        QTest::newRow("zero-height page") << QRectF(10, 10, 50, 50) << QSizeF(612, 0);
    }

    void pageStampPaintsNothingOnEmptyPages()
    {
        QFETCH(QRectF, rect);
        QFETCH(QSizeF, page);
        const PageEmailWatermark stamp(QStringLiteral("student@halvora.example"), stampStyle(false));
        QImage image(100, 100, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        stamp.paintPageBox(painter, rect, page);
        painter.end();
        QCOMPARE(inkedPixels(image, image.rect()), 0);
    }

    void scriptIsEmptyWithoutAnEmail()
    {
        // A null and an empty QString compare equal, so either result passes.
        QCOMPARE(contentEmailWatermarkScript(QString()), QString());
        QCOMPARE(contentEmailWatermarkScript(QStringLiteral(" \t ")), QString());
    }

    void scriptCarriesTheTrimmedEmail()
    {
        const QString script = contentEmailWatermarkScript(QStringLiteral("  student@halvora.example "));
        QCOMPARE(literalOf(script), QStringLiteral("student@halvora.example"));
        QVERIFY(script.contains(QStringLiteral("\"vardek-email-watermark\"")));
        QVERIFY(script.contains(QStringLiteral("pointer-events:none")));
        QVERIFY(script.contains(QStringLiteral("aria-hidden")));
        QVERIFY(script.contains(QStringLiteral("Math.max(email.length * fontSize * 0.58 + fontSize * 8, 140) * stride")));
    }

    void scriptEscapesTheEmail_data()
    {
        QTest::addColumn<QString>("email");
        QTest::newRow("quote") << QStringLiteral("o\"brien@x.example");
        QTest::newRow("backslash") << QStringLiteral("back\\slash@x.example");
        QTest::newRow("script end") << QStringLiteral("a</script><script>alert(1)</script>@x.example");
        // JSON allows a raw U+2028 in a string, while older JavaScript ends the line there and
        // breaks the literal.
        QTest::newRow("line separator") << QStringLiteral("a\u2028b@x.example");
        QTest::newRow("html comment") << QStringLiteral("<!--a@x.example");
    }

    void scriptEscapesTheEmail()
    {
        QFETCH(QString, email);
        const QString script = contentEmailWatermarkScript(email);
        // Reading the literal back proves that the escaping loses nothing; the checks after it
        // prove that no raw markup is left for an HTML parser to act on.
        QCOMPARE(literalOf(script), email);
        QVERIFY(!script.contains(QStringLiteral("</script"), Qt::CaseInsensitive));
        QVERIFY(!script.contains(QStringLiteral("<!--")));
        // Nothing but the literal differs from the script of a plain address.
        const QString plain = contentEmailWatermarkScript(QStringLiteral("plain@x.example"));
        // Both literals become the same X, so any difference that remains would be text that got
        // out of its quotes.
        static const QRegularExpression literal(QStringLiteral("var email = \"(?:[^\"\\\\]|\\\\.)*\";"));
        QString a = script;
        QString b = plain;
        a.replace(literal, QStringLiteral("var email = X;"));
        b.replace(literal, QStringLiteral("var email = X;"));
        QCOMPARE(a, b);
    }

    void copyLockRefusesCopyKeysAndSelection()
    {
        QWidget window;
        int outer = 0;
        // Stands for a copy command of the surrounding window: it counts the Ctrl+C presses that
        // get past the lock.
        auto *shortcut = new QShortcut(QKeySequence(QStringLiteral("Ctrl+C")), &window);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, [&] { ++outer; });
        auto *text = new QTextBrowser;
        text->setPlainText(QStringLiteral("Protected lesson text"));
        auto *lock = new ContentCopyLock(text, &window);
        lock->resize(300, 200);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(!(text->textInteractionFlags() & Qt::TextSelectableByMouse));
        text->setFocus();
        QTest::keyClick(text, Qt::Key_C, Qt::ControlModifier);
        // Ctrl+A would normally select the whole text, so the missing selection below shows that
        // the key was refused too.
        QTest::keyClick(text, Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(outer, 0);
        QVERIFY(!text->textCursor().hasSelection());
        QVERIFY(ContentCopyLock::isLockedShortcut(Qt::Key_Insert, Qt::ControlModifier));
        // The dedicated Copy key counts without a modifier, while C and Insert are tested as parts
        // of a Control combination. Pasting is not locked.
        QVERIFY(ContentCopyLock::isLockedShortcut(Qt::Key_Copy, Qt::NoModifier));
        QVERIFY(!ContentCopyLock::isLockedShortcut(Qt::Key_V, Qt::ControlModifier));
        QVERIFY(!ContentCopyLock::isLockedShortcut(Qt::Key_C, Qt::NoModifier));
    }
};

QTEST_MAIN(TestContentEmailWatermark)
#include "tst_content_email_watermark.moc"
