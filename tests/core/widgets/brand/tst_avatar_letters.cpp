// The letter avatar: which character it shows, its size, and its colours on screen.

#include "core/theme/app_colors.h"
#include "core/widgets/brand/app_user_avatar.h"

#include <QImage>
#include <QTest>

using namespace vardek;

// Tests the letter and font size functions from tables of inputs, then the widget that shows the
// letter. Each slot ending in _data fills rows that the slot of the same name fetches by column
// name, running once per row. The drawing test renders the widget into a transparent image and
// reads pixels, so no window has to be shown.
class TestAvatarLetters : public QObject {
    Q_OBJECT

private slots:
    void letter_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("expected");
        QTest::newRow("a name") << QStringLiteral("Ada Lovelace") << QStringLiteral("A");
        QTest::newRow("lower case with spaces around") << QStringLiteral("   émile  ") << QStringLiteral("É");
        QTest::newRow("tabs and new lines count as space") << QStringLiteral("\t\nzoë\n") << QStringLiteral("Z");
        QTest::newRow("a single letter") << QStringLiteral("q") << QStringLiteral("Q");
        QTest::newRow("a digit") << QStringLiteral("4th cohort") << QStringLiteral("4");
        // This character takes two UTF-16 units, so taking just the first QChar of the label would
        // give half a character.
        QTest::newRow("a character outside the basic plane stays whole")
            << QStringLiteral("𝒜lice") << QStringLiteral("𝒜");
        // With nothing left after trimming, the letter falls back to a question mark, so the disc
        // is not blank.
        QTest::newRow("empty") << QString() << QStringLiteral("?");
        QTest::newRow("spaces only") << QStringLiteral("    ") << QStringLiteral("?");
    }

    void letter()
    {
        QFETCH(QString, label);
        QFETCH(QString, expected);
        QCOMPARE(avatarLetter(label), expected);
    }

    void letterFontSize_data()
    {
        QTest::addColumn<double>("size");
        QTest::addColumn<double>("expected");
        // Each expected size is 0.38 of the avatar's size: 28 × 0.38 = 10.64.
        QTest::newRow("rail footer") << 28.0 << 10.64;
        QTest::newRow("account menu button") << 38.0 << 14.44;
        QTest::newRow("account menu header") << 40.0 << 15.2;
        QTest::newRow("account page") << 48.0 << 18.24;
    }

    void letterFontSize()
    {
        QFETCH(double, size);
        QFETCH(double, expected);
        QCOMPARE(avatarLetterFontSize(size), expected);
    }

    void drawsTheLetterOnASoftDisc()
    {
        AppUserAvatar avatar(QStringLiteral("  lena "), 48);
        QCOMPARE(avatar.size(), QSize(48, 48));
        QCOMPARE(avatar.letter(), QStringLiteral("L"));

        QImage image(avatar.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        // DrawChildren alone leaves out the window background, which would otherwise fill the
        // corners and hide the disc's outline.
        avatar.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);

        QCOMPARE(qAlpha(image.pixel(0, 0)), 0); // outside the circle
        // On the vertical centre line, 4 px below the top: inside the disc but above the letter.
        QCOMPARE(QColor(image.pixel(24, 4)), AppColors::accentSoft);
        int letterPixels = 0;
        for (int y = 0; y < 48; ++y) {
            // Only exact matches count. Smoothed edge pixels are mixed with the disc's colour and
            // drop out, so the limit of 20 below asks for solid strokes, not for a whole letter's
            // area.
            for (int x = 0; x < 48; ++x) {
                letterPixels += QColor(image.pixel(x, y)) == AppColors::accentStrong ? 1 : 0;
            }
        }
        QVERIFY2(letterPixels > 20, qPrintable(QString::number(letterPixels)));
    }

    void changingTheLabelChangesTheLetter()
    {
        AppUserAvatar avatar(QString(), 28);
        QCOMPARE(avatar.letter(), QStringLiteral("?"));
        // The accessible name follows the letter shown, not the label: "bo" is announced as "B".
        QCOMPARE(avatar.accessibleName(), QStringLiteral("?"));
        avatar.setLabel(QStringLiteral("bo"));
        QCOMPARE(avatar.letter(), QStringLiteral("B"));
        QCOMPARE(avatar.accessibleName(), QStringLiteral("B"));
    }
};

QTEST_MAIN(TestAvatarLetters)
#include "tst_avatar_letters.moc"
