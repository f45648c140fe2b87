// The transcript view's own layout: rows laid out lazily from the newest end, the distance from the
// newest end kept while rows are measured and while older pages arrive above, and the hit tests
// (rows under a point, row rectangles) agreeing with what is painted.

#include "features/murvex/domain/course_chat_timeline.h"
#include "features/murvex/presentation/chat/chat_transcript_view.h"

#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QTest>

using namespace vardek::murvex;

namespace {

// Messages oldest first; every fifth is long enough to wrap over several lines.
QList<MurvexMessage> messages(int first, int count)
{
    QList<MurvexMessage> out;
    const QDateTime start = QDateTime(QDate(2026, 3, 2), QTime(8, 0));
    for (int i = first; i < first + count; ++i) {
        MurvexMessage m;
        m.id = QStringLiteral("m%1").arg(i, 6, 10, QLatin1Char('0'));
        m.senderUserId = i % 3 == 0 ? QStringLiteral("me") : QStringLiteral("u%1").arg(i % 4);
        m.senderName = QStringLiteral("Member %1").arg(i % 4);
        m.role = QStringLiteral("user");
        m.content = i % 5 == 0 ? QStringLiteral("A longer message that wraps over several lines of the bubble. ").repeated(4)
                               : QStringLiteral("Short %1").arg(i);
        m.createdAt = start.addSecs(qint64(i) * 600);
        out.append(m);
    }
    return out;
}

QList<ChatEntry> entries(int first, int count)
{
    return buildChatEntries(messages(first, count), QDateTime(QDate(2026, 6, 1), QTime(12, 0)));
}

struct View {
    View()
    {
        view.paintContext().viewerId = QStringLiteral("me");
        view.resize(600, 500);
        view.show();
    }
    int rowOf(const QString &id) const { return view.transcriptModel()->rowOfMessage(id); }
    QRect rectOf(const QString &id) const { return view.visualRect(view.transcriptModel()->index(rowOf(id), 0)); }
    // The message id of the newest row fully inside the viewport.
    QString newestVisibleId() const
    {
        const QStringList ids = view.visibleMessageIds();
        for (qsizetype i = ids.size() - 1; i >= 0; --i) {
            if (rectOf(ids.at(i)).bottom() < view.viewport()->height()) {
                return ids.at(i);
            }
        }
        return {};
    }
    ChatTranscriptList view;
};

} // namespace

class TestChatTranscriptView : public QObject {
    Q_OBJECT
private slots:
    void firstLayoutMeasuresOnlyTheNewestEnd()
    {
        View v;
        v.view.setEntries(entries(0, 3000));
        v.view.setOffset(0);
        const int rows = v.view.transcriptModel()->rowCount();
        QCOMPARE(v.view.offset(), 0.0);
        QVERIFY(v.view.measuredRowCount() > 0);
        QVERIFY2(v.view.measuredRowCount() < rows / 10, qPrintable(QString::number(v.view.measuredRowCount())));
        // The newest row ends at the viewport's bottom edge.
        const QRect newest = v.view.visualRect(v.view.transcriptModel()->index(rows - 1, 0));
        QCOMPARE(newest.bottom() + 1, v.view.viewport()->height());
    }

    void visibleRowsHaveTheirMeasuredHeights_data()
    {
        QTest::addColumn<double>("offset");
        QTest::newRow("newest end") << 0.0;
        QTest::newRow("a few screens up") << 2500.0;
        QTest::newRow("far up") << 40000.0;
    }
    void visibleRowsHaveTheirMeasuredHeights()
    {
        QFETCH(double, offset);
        View v;
        v.view.setEntries(entries(0, 1500));
        v.view.setOffset(offset);
        // Measuring keeps the requested distance from the newest end.
        QCOMPARE(v.view.offset(), std::min(offset, v.view.maxExtent()));
        QStyleOptionViewItem option;
        option.font = v.view.font();
        option.rect = QRect(0, 0, v.view.viewport()->width(), 0);
        const QStringList ids = v.view.visibleMessageIds();
        QVERIFY(!ids.isEmpty());
        for (const QString &id : ids) {
            const QModelIndex index = v.view.transcriptModel()->index(v.rowOf(id), 0);
            const QRect rect = v.view.visualRect(index);
            QCOMPARE(rect.height(), v.view.entryDelegate()->sizeHint(option, index).height());
            // The row under the rectangle's middle is the row itself.
            QCOMPARE(v.view.indexAt(rect.center()).row(), index.row());
        }
    }

    void scrollingUpKeepsWhatTheReaderSaw()
    {
        View v;
        v.view.setEntries(entries(0, 2000));
        v.view.setOffset(0);
        // Step up half a viewport at a time: the newest fully visible row moves down by exactly the
        // step, however the rows that came into view were measured.
        for (int i = 0; i < 30; ++i) {
            const QString id = v.newestVisibleId();
            QVERIFY(!id.isEmpty());
            const int before = v.rectOf(id).top();
            const double step = v.view.viewport()->height() / 2.0;
            v.view.setOffset(v.view.offset() + step);
            QCOMPARE(v.rectOf(id).top(), before + int(step));
        }
    }

    void olderPagesArriveWithoutMovingTheView()
    {
        View v;
        v.view.setEntries(entries(1000, 500));
        v.view.setOffset(1800);
        const QString id = v.newestVisibleId();
        QVERIFY(!id.isEmpty());
        const int before = v.rectOf(id).top();
        const double offset = v.view.offset();
        // An older page of 1,000 messages arrives above.
        v.view.setEntries(entries(0, 1500));
        QCOMPARE(v.view.offset(), offset);
        QCOMPARE(v.rectOf(id).top(), before);
    }

    void paintsEveryRowKindAndSurvivesResize()
    {
        View v;
        v.view.setEntries(chatEntriesWithUnread(entries(0, 400), QStringLiteral("m000350"), QStringLiteral("me")));
        v.view.setOffset(0);
        QImage frame(v.view.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
        {
            QPainter painter(&frame);
            v.view.viewport()->render(&painter);
        }
        v.view.setOffset(3000);
        const double offset = v.view.offset();
        v.view.resize(420, 500);
        // A narrower view measures again and keeps the distance from the newest end.
        QCOMPARE(v.view.offset(), std::min(offset, v.view.maxExtent()));
        QVERIFY(!v.view.visibleMessageIds().isEmpty());
        {
            QPainter painter(&frame);
            v.view.viewport()->render(&painter);
        }
    }

    void emptyTranscript()
    {
        View v;
        v.view.setEntries({});
        v.view.setOffset(100);
        QCOMPARE(v.view.offset(), 0.0);
        QCOMPARE(v.view.maxExtent(), 0.0);
        QVERIFY(!v.view.indexAt(QPoint(10, 10)).isValid());
        QVERIFY(v.view.visibleMessageIds().isEmpty());
        QVERIFY(!v.view.stickyDayLabel());
    }
};

QTEST_MAIN(TestChatTranscriptView)
#include "tst_chat_transcript_view.moc"
