// Room for a reader's blocks, made ahead on a worker: a room is an empty array with the block's
// capacity, no more than `ahead` are ever waiting, and taking one makes the next.

#include "core/pdf/pdf_block_room.h"

#include <QThreadPool>
#include <QtTest>

using namespace vardek;

class TestPdfBlockRoom : public QObject {
    Q_OBJECT

private slots:
    void roomIsEmptyWithTheBlocksCapacity()
    {
        PdfBlockRoom room(1048576, 2);
        room.fill();
        QThreadPool::globalInstance()->waitForDone();
        for (int i = 0; i < 3; ++i) {
            const QByteArray one = room.take();
            QVERIFY(!one.isNull());
            QCOMPARE(one.size(), 0);
            QVERIFY(one.capacity() >= 1048576);
            QThreadPool::globalInstance()->waitForDone();
        }
    }

    void noMoreThanAheadWait()
    {
        PdfBlockRoom room(4096, 2);
        for (int i = 0; i < 5; ++i) {
            room.fill();
        }
        QThreadPool::globalInstance()->waitForDone();
        QCOMPARE(room.readyCount(), 2);
        QVERIFY(!room.take().isNull());
        QThreadPool::globalInstance()->waitForDone();
        QCOMPARE(room.readyCount(), 2);
    }

    // Rooms that are finished after their owner is gone are dropped without it.
    void droppedWhileBeingMade()
    {
        {
            PdfBlockRoom room(8 * 1048576, 2);
            room.fill();
        }
        QThreadPool::globalInstance()->waitForDone();
    }
};

QTEST_GUILESS_MAIN(TestPdfBlockRoom)
#include "tst_pdf_block_room.moc"
