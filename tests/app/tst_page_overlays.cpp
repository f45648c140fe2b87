// What a page opens over the window, outside the router's stack, leaves with that page: the
// quiz page route (the attempt page, the administrators' quiz pages and previews), the chat's
// message menu and media viewer, and the kit's dialogs. A session that ends sends the router to
// the sign-in page, and nothing of the signed-in pages may stay over it.

#include "core/router/navigator.h"
#include "core/router/router.h"
#include "core/widgets/base/motion.h"
#include "core/widgets/dialogs/dialog_route.h"
#include "features/murvex/domain/chat_bubble_rules.h"
#include "features/murvex/presentation/chat/chat_message_menu.h"
#include "features/murvex/presentation/chat/media/chat_media_viewers.h"
#include "features/quizzes/presentation/quiz_page_route.h"

#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

using namespace vardek;

namespace {

using Opener = std::function<QWidget *(QWidget *anchor)>;

// Opens each kind of overlay from a page shown by a real Router and Navigator, sends the router to
// another page and checks that the overlay is hidden and then deleted. Each data row supplies an
// Opener, which takes a widget of the page and returns the overlay to watch, so one test body
// serves them all. Page and overlay are held in QPointers, which turn null when the widget is
// deleted, and that is how the deletion is seen. The picture encoded here is what the photo viewer
// shows.
QByteArray png()
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

// A std::function has to be declared as a metatype before a test column can hold it. The macro
// specializes a template of Qt, so it stands outside the unnamed namespace.
Q_DECLARE_METATYPE(Opener)

class PageOverlaysTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { setShouldReduceMotion(true); }

    void whatAPageOpensLeavesWithIt_data()
    {
        QTest::addColumn<Opener>("open");
        QTest::newRow("quiz page route") << Opener([](QWidget *anchor) -> QWidget * {
            return quizzes::QuizPageRoute::open(anchor, new QLabel(QStringLiteral("Attempt")), {});
        });
        QTest::newRow("full-screen quiz page route") << Opener([](QWidget *anchor) -> QWidget * {
            return quizzes::QuizPageRoute::open(anchor, new QLabel(QStringLiteral("Editor")), {.fullscreenDialog = true});
        });
        QTest::newRow("dialog over a quiz page route") << Opener([](QWidget *anchor) -> QWidget * {
            auto *page = new QLabel(QStringLiteral("Attempt"));
            quizzes::QuizPageRoute::open(anchor, page, {});
            // The builder is given the route and stores its address here, so the row can return
            // the dialog itself. The dialog is opened from the page inside the quiz route, not
            // from the anchor, so two layers have to go when the lesson page does.
            QWidget *dialog = nullptr;
            const AppModalBuilder builder = [&dialog](AppModalRoute &route) -> QWidget * {
                dialog = &route;
                return new QLabel(QStringLiteral("Submit quiz?"));
            };
            (void)openAppModal(page, builder, AppModalRoute::Options{.barrierDismissible = false});
            return dialog;
        });
        QTest::newRow("chat message menu") << Opener([](QWidget *anchor) -> QWidget * {
            const QList<murvex::ChatMenuEntry> entries{{QStringLiteral("reply"), QStringLiteral("Reply")}};
            return murvex::ChatMessageMenu::open(anchor, QRectF(10, 10, 200, 40), false, entries, {});
        });
        QTest::newRow("chat photo viewer") << Opener([](QWidget *anchor) -> QWidget * {
            return murvex::openChatPhotoViewer(anchor, png(), QSize(8, 8));
        });
    }

    void whatAPageOpensLeavesWithIt()
    {
        QFETCH(Opener, open);
        QPointer<QWidget> anchor;
        // The router calls this when it builds the page, so the anchor is null until
        // router.start() has run.
        auto build = [&anchor](const RouteMatch &) -> QWidget * {
            auto *page = new QWidget;
            auto *column = new QVBoxLayout(page);
            anchor = new QLabel(QStringLiteral("A lesson"));
            column->addWidget(anchor);
            return page;
        };
        auto other = [](const RouteMatch &) -> QWidget * { return new QLabel(QStringLiteral("Sign in")); };
        Router router({RouteDefinition{"/lesson", build, {}, {}, {}}, RouteDefinition{"/login", other, {}, {}, {}}},
                      "/lesson", {});
        QWidget window;
        window.resize(1000, 700);
        auto *layout = new QVBoxLayout(&window);
        auto *navigator = new Navigator(router);
        layout->addWidget(navigator);
        router.start();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(anchor);

        // The result goes straight into a QPointer, because a plain pointer would dangle once the
        // page has taken the overlay with it.
        const QPointer<QWidget> overlay = open(anchor);
        QVERIFY(overlay);
        QTRY_VERIFY(overlay->isVisible());

        router.go("/login");
        // An overlay that is already deleted passes here, and so does one that is only hidden.
        // Deletions posted with deleteLater() are then delivered, and the last check accepts
        // nothing but a deleted overlay.
        QTRY_VERIFY(!overlay || !overlay->isVisible());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QTRY_VERIFY(!overlay);
    }
};

QTEST_MAIN(PageOverlaysTest)
#include "tst_page_overlays.moc"
