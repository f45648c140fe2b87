// The lock view that stands for a locked course: its column takes the room it has up to 360 px,
// centred within 24 px, so the title and the message wrap only where they must and are shown
// whole.

#include "features/enrollments/domain/enrollment_access.h"
#include "features/enrollments/presentation/enrollment_lock_view.h"

#include <QLabel>
#include <QTest>

using namespace vardek;
using namespace vardek::enrollments;

class EnrollmentLockViewTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void theTextsAreShownWhole_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("column");
        QTest::newRow("a wide page") << 1280 << 360;
        QTest::newRow("just wider than the column") << 420 << 360;
        QTest::newRow("a narrow page") << 300 << 252;
    }
    void theTextsAreShownWhole()
    {
        QFETCH(int, width);
        QFETCH(int, column);
        for (const EnrollmentLockExplanation &explanation :
             {EnrollmentLockExplanation::forStatus(EnrollmentStatus::expired),
              EnrollmentLockExplanation::forStatus(EnrollmentStatus::cancelled), EnrollmentLockExplanation::notEnrolled()}) {
            EnrollmentLockView view(explanation);
            view.resize(width, 600);
            view.show();
            QVERIFY(QTest::qWaitForWindowExposed(&view));
            for (QLabel *label : {view.titleLabel(), view.messageLabel()}) {
                QCOMPARE(label->width(), column);
                QVERIFY(label->height() >= label->heightForWidth(label->width()));
                // Centred.
                const QPoint at = label->mapTo(&view, QPoint(0, 0));
                QVERIFY(qAbs(at.x() - (width - 1 - (at.x() + label->width() - 1))) <= 1);
            }
            // A title that fits on one line is on one line.
            const QFontMetrics metrics(view.titleLabel()->font());
            QVERIFY(metrics.horizontalAdvance(explanation.title) < column);
            QCOMPARE(view.titleLabel()->heightForWidth(column), view.titleLabel()->heightForWidth(2000));
        }
    }
};

QTEST_MAIN(EnrollmentLockViewTest)
#include "tst_enrollment_lock_view.moc"
