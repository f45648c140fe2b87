// The course's cards panel and the card dialog against the fake service: row texts, adding (blank
// and cancelled send nothing), removing by the row's own link id, "Card is still in use" for a card
// two courses link, deleting an unused card, every failed operation leaving the panel as it was,
// the dialog's default colour by place, saving, a failed save and the swatches.

#include "core/errors/snack_bar.h"
#include "core/theme/app_theme.h"
#include "core/widgets/base/motion.h"
#include "core/widgets/buttons/app_button.h"
#include "core/widgets/dialogs/dialog_frame.h"
#include "core/widgets/dialogs/dialog_route.h"
#include "features/administration/courses/presentation/admin_course_modules.h"
#include "features/administration/courses/presentation/content_color_picker.h"
#include "features/administration/courses/presentation/edit_module_card_dialog.h"
#include "features/administration/shared/presentation/admin_text_field.h"
#include "features/auth/domain/auth_state.h"
#include "support/await.h"
#include "support/catalog_module.h"
#include "support/course_content_module.h"
#include "support/test_app.h"
#include "support/open_dialogs.h"

#include <QApplication>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QToolButton>

using namespace vardek;
using namespace vardek::admin_courses;

// Lets QVariant carry the optional, which the "stored" column of theDialogPreselectsByPlace_data()
// needs. It has to stand at global scope and before that use.
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// Clicks the button with this label in the open dialog of this title. Gives false when either is
// not found, so callers wrap it in QVERIFY and a missing button fails the test.
bool press(const QString &dialogTitle, const QString &label)
{
    AppModalRoute *route = test::openDialogRoute(dialogTitle);
    if (!route) {
        return false;
    }
    for (AppButton *button : route->findChildren<AppButton *>()) {
        // findChildren() searches the whole tree below the route, so a button that belongs to
        // another route nested in it is skipped.
        if (AppModalRoute::of(button) == route && button->label() == label) {
            button->click();
            return true;
        }
    }
    return false;
}

// Whether the open dialog shows the text (plain or as rich text).
bool shows(const QString &dialogTitle, const QString &text)
{
    // Without an open dialog the list is empty and the answer is false. The escaped form is needed
    // for quoted names: in rich text, "Basics" with its quotes is written with &quot; on both
    // sides.
    AppModalRoute *route = test::openDialogRoute(dialogTitle);
    const QList<QLabel *> labels = route ? route->findChildren<QLabel *>() : QList<QLabel *>{};
    return std::any_of(labels.cbegin(), labels.cend(), [&](const QLabel *label) {
        return label->text().contains(text) || label->text().contains(text.toHtmlEscaped());
    });
}

// Triggers the action directly, without showing the menu. QVERIFY and QFAIL return from the
// function they stand in, so a failure here is recorded while the calling test goes on to its next
// line.
void trigger(QMenu *menu, const QString &text)
{
    QVERIFY(menu);
    for (QAction *action : menu->actions()) {
        if (action->text() == text) {
            action->trigger();
            return;
        }
    }
    QFAIL("no such menu item");
}

// Builds a link object with the card nested under "module", the shape the panel's rows have. An
// undefined count leaves "_count" out altogether, while a null title is kept as a JSON null.
QJsonObject row(const QJsonValue &title, const QJsonValue &count)
{
    QJsonObject module{{"id", "m"}, {"title", title}};
    if (!count.isUndefined()) {
        module.insert("_count", QJsonObject{{"moduleSections", count}});
    }
    return QJsonObject{{"id", "link"}, {"module", module}};
}

} // namespace

class ModuleCardsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TestApp> app_;
    // Declared after app_ so that it is destroyed first: the panels and dialogs under it use the
    // app's container.
    std::unique_ptr<QWidget> window_;
    QString anatomyLink_;
    state::Container &container() { return *app_->container; }
    test::FakeProviderService &service() { return app_->service; }
    // Gives an empty string when no bar is showing, so isEmpty() is enough to tell that no message
    // was given.
    QString snackBarText() const
    {
        const AppSnackBar *bar = SnackBarHost::of(*window_).current();
        return bar ? bar->text() : QString();
    }
    // Creates a panel for course-1 and returns it once its first load is over. The window is its
    // parent and deletes it in cleanup(), so tests never delete it themselves.
    AdminCourseModules *panel()
    {
        auto *panel = new AdminCourseModules(container(), "course-1", window_.get());
        panel->show();
        // QTRY_VERIFY expands to a bare return on failure, which does not compile in a function
        // that returns a pointer. The lambda gives it a void function to return from.
        [&] { QTRY_VERIFY(!panel->isLoading()); }();
        return panel;
    }
    // Reads the titles through rowTitle(), so a card without a title would appear here as "Card",
    // as it does in the panel.
    QStringList titles(AdminCourseModules *panel) const
    {
        QStringList titles;
        for (const QJsonObject &r : panel->rows()) {
            titles.append(AdminCourseModules::rowTitle(r));
        }
        return titles;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The app's theme, as the program installs it (its style sheet draws the buttons).
        AppTheme::install(*qApp);
        // Set once for the whole run, since it is not tied to the app that init() builds anew for
        // each test.
        setShouldReduceMotion(true);
    }

    // Two cards in course-1: "m-shared", which course-2 links as well and which holds one section
    // here, and "m-alone", which only course-1 links. The tests on deleting, removing and counts
    // rest on this difference.
    void init()
    {
        app_ = std::make_unique<test::TestApp>();
        auto *catalog = service().module<test::CatalogModule>();
        catalog->addCourse(test::CatalogModule::courseJson("course-1", "Anatomy"));
        catalog->addCourse(test::CatalogModule::courseJson("course-2", "Physiology"));
        auto &content = app_->courseContent();
        content.addSection({.id = "s1", .title = "Bones"});
        // Keeps the id of the link between course-1 and the card, which is not the card's id
        // "m-shared". Removing a card from a course has to send this one.
        anatomyLink_ = content.addModule("course-1", {.id = "m-shared", .title = "Basics", .backgroundColorKey = "teal"});
        content.linkModule("course-2", "m-shared");
        content.addModule("course-1", {.id = "m-alone", .title = "Extras"});
        content.linkSection("course-1", "s1", QString("m-shared"));
        app_->storeSession(app_->admin());
        app_->authState();
        window_ = std::make_unique<QWidget>();
        window_->resize(1280, 800);
        window_->show();
    }
    // The window is destroyed first, with the panels it owns, while the container they were given
    // still exists.
    void cleanup()
    {
        window_.reset();
        app_.reset();
    }

    // A null title falls back to "Card" and a missing count to 0. The noun has no singular form,
    // so a count of 1 reads "1 sections", and the last row holds that wording fixed.
    void rowTexts_data()
    {
        QTest::addColumn<QJsonObject>("row");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("subtitle");
        QTest::newRow("titled") << row("Basics", 3) << "Basics" << "3 sections";
        QTest::newRow("no title") << row(QJsonValue::Null, 2) << "Card" << "2 sections";
        QTest::newRow("no counts") << row("Basics", QJsonValue::Undefined) << "Basics" << "0 sections";
        QTest::newRow("one stays plural") << row("Basics", 1) << "Basics" << "1 sections";
    }
    void rowTexts()
    {
        QFETCH(QJsonObject, row);
        QFETCH(QString, title);
        QFETCH(QString, subtitle);
        QCOMPARE(AdminCourseModules::rowTitle(row), title);
        QCOMPARE(AdminCourseModules::rowSubtitle(row), subtitle);
    }

    void loadsTheCoursesCards()
    {
        AdminCourseModules *cards = panel();
        QCOMPARE(titles(cards), (QStringList{"Basics", "Extras"}));
        QCOMPARE(AdminCourseModules::rowSubtitle(cards->rows().at(0)), QString("1 sections"));
        QVERIFY(!cards->errorText());
    }

    // A card's menu button draws its "more" icon alone: no platform menu arrow beside it.
    void theMenuButtonDrawsOnlyItsIcon()
    {
        AdminCourseModules *cards = panel();
        QList<QToolButton *> buttons;
        for (QToolButton *button : cards->findChildren<QToolButton *>()) {
            // Only a button with a menu attached belongs to a card's row. The two cards give two
            // of them.
            if (button->menu()) {
                buttons.append(button);
            }
        }
        QCOMPARE(buttons.size(), 2);
        for (QToolButton *button : buttons) {
            const QImage image = button->grab().toImage();
            const qreal ratio = image.devicePixelRatio();
            const QSize icon = button->iconSize();
            // The icon's centred box, widened by 1 px on each side for soft edges. For a 40 px
            // button and a 24 px icon, the left edge is (40 - 24) / 2 - 1 = 7 and the width 26, so
            // columns 7 to 32 may hold the icon.
            const QRect around(QPoint((button->width() - icon.width()) / 2 - 1, (button->height() - icon.height()) / 2 - 1),
                               icon + QSize(2, 2));
            // The corner pixel stands for the button's background. Each pixel outside the icon's
            // box that differs from it counts as a mark, which is how a menu arrow would show up.
            const QRgb background = image.pixel(0, 0);
            int marked = 0;
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x) {
                    // The grabbed image is in device pixels and the box in logical ones. At a
                    // ratio of 2, image column 15 is logical column 7.
                    const QPoint logical(qFloor(x / ratio), qFloor(y / ratio));
                    if (!around.contains(logical) && image.pixel(x, y) != background) {
                        ++marked;
                    }
                }
            }
            QCOMPARE(marked, 0);
        }
    }

    void aFailedLoadKeepsTheRowsAndShowsTheError()
    {
        AdminCourseModules *cards = panel();
        // A dropped connection is sent again once by the network stack: drop both.
        service().script("GET", "/courses/course-1/modules", test::FakeResponse::drop(), 2);
        test::await(cards->reload());
        QVERIFY(cards->errorText());
        // The rows of the earlier load stay in place next to the error; a failed reload does not
        // empty the panel.
        QCOMPARE(titles(cards), (QStringList{"Basics", "Extras"}));
    }

    // Two ways to send nothing: Create with a title that is only spaces, and Cancel with a usable
    // title typed in.
    void addingIgnoresBlanksAndCancel_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("action");
        QTest::newRow("blank") << "   " << "Create";
        QTest::newRow("cancel") << "Joints" << "Cancel";
    }
    void addingIgnoresBlanksAndCancel()
    {
        QFETCH(QString, typed);
        QFETCH(QString, action);
        AdminCourseModules *cards = panel();
        // create() goes on until its dialog waits for an answer. Its task is held here and awaited
        // after the press, so the request count is read only when the operation is over.
        auto done = cards->create();
        QTRY_VERIFY(test::openDialogRoute("New card"));
        test::openDialogRoute("New card")->findChild<admin_shared::AdminTextField *>()->lineEdit()->setText(typed);
        QVERIFY(press("New card", action));
        test::await(std::move(done));
        QCOMPARE(service().count("POST", "/courses/course-1/modules"), 0);
    }

    void addingSendsTheTrimmedTitleAndReloads()
    {
        AdminCourseModules *cards = panel();
        auto done = cards->create();
        QTRY_VERIFY(test::openDialogRoute("New card"));
        test::openDialogRoute("New card")->findChild<admin_shared::AdminTextField *>()->lineEdit()->setText("  Joints ");
        QVERIFY(press("New card", "Create"));
        test::await(std::move(done));
        const auto sent = service().last("POST", "/courses/course-1/modules");
        QVERIFY(sent);
        QCOMPARE(sent->jsonObject(), (QJsonObject{{"module", QJsonObject{{"title", "Joints"}}}}));
        // "Joints" can be listed only if the panel loaded again after the POST, since rows come
        // from the service.
        QCOMPARE(titles(cards), (QStringList{"Basics", "Extras", "Joints"}));
    }

    void removingSendsTheRowsOwnLink()
    {
        AdminCourseModules *cards = panel();
        // The menu action gives no task to await, so the test waits for the dialog and then for
        // the row to disappear.
        trigger(cards->menuOf(0), "Remove from this course");
        QTRY_VERIFY(test::openDialogRoute("Remove card?"));
        QVERIFY(shows("Remove card?", "Remove \"Basics\" from this course?"));
        QVERIFY(press("Remove card?", "Remove"));
        QTRY_COMPARE(titles(cards), (QStringList{"Extras"}));
        QCOMPARE(service().count("DELETE", "/courses/course-1/modules/" + anatomyLink_), 1);
        // The card's own id must not appear in the path: the DELETE is addressed to the link, and
        // the card stays in the library for course-2.
        QCOMPARE(service().count("DELETE", "/courses/course-1/modules/m-shared"), 0);
    }

    void aCardTwoCoursesUseIsNotDeleted()
    {
        AdminCourseModules *cards = panel();
        // deleteLibrary() reads the card's usages before it asks anything. With courses in the
        // answer it names them and stops, so neither the question nor the DELETE follows.
        auto done = cards->deleteLibrary(cards->rows().at(0));
        QTRY_VERIFY(test::openDialogRoute("Card is still in use"));
        QVERIFY(shows("Card is still in use", "Remove it from these courses first: Anatomy, Physiology"));
        QVERIFY(!test::openDialogRoute("Delete card?"));
        QVERIFY(press("Card is still in use", "Close"));
        test::await(std::move(done));
        QCOMPARE(service().count("DELETE", "/modules/m-shared"), 0);
        QVERIFY(app_->courseContent().hasModuleCard("m-shared"));
    }

    void anUnusedCardIsDeletedAfterAsking()
    {
        AdminCourseModules *cards = panel();
        // Unlinked from its only course, the card stays in the library until deleted.
        const QJsonObject extras = cards->rows().at(1);
        // In the fake, "m-alone" is still linked to course-1. The empty usage list makes
        // deleteLibrary() take the path for an unused card and ask its question.
        service().script("GET", "/modules/m-alone/usages", test::FakeProviderService::ok(QJsonArray{}));
        auto done = cards->deleteLibrary(extras);
        QTRY_VERIFY(test::openDialogRoute("Delete card?"));
        QVERIFY(shows("Delete card?", "Permanently delete \"Extras\"? Its sections and lessons stay in the library."));
        QVERIFY(press("Delete card?", "Cancel"));
        test::await(std::move(done));
        QCOMPARE(service().count("DELETE", "/modules/m-alone"), 0);

        // The first scripted answer was used up by the cancelled attempt, and the second attempt
        // reads the usages again.
        service().script("GET", "/modules/m-alone/usages", test::FakeProviderService::ok(QJsonArray{}));
        // The fake refuses a card in use; the usage answer above stands in for an unlinked card.
        service().script("DELETE", "/modules/m-alone", test::FakeProviderService::ok());
        auto again = cards->deleteLibrary(extras);
        QTRY_VERIFY(test::openDialogRoute("Delete card?"));
        QVERIFY(press("Delete card?", "Delete"));
        test::await(std::move(again));
        QCOMPARE(service().count("DELETE", "/modules/m-alone"), 1);
    }

    // Every failing request of an operation, of any kind, shows the error and leaves the panel.
    void aFailedOperationLeavesThePanel_data()
    {
        // Each row names the operation to run, the one request that fails, and how it fails. A
        // path that ends in a slash is completed in the test, because the link's id exists only
        // after init().
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("answer");
        const QString serverError = "server error";
        const QString wrongShape = "wrong shape";
        QTest::newRow("add, server error") << "add" << QByteArray("POST") << "/courses/course-1/modules" << serverError;
        QTest::newRow("add, dropped") << "add" << QByteArray("POST") << "/courses/course-1/modules" << "dropped";
        QTest::newRow("remove, server error") << "remove" << QByteArray("DELETE") << "/courses/course-1/modules/" << serverError;
        QTest::newRow("usages, dropped") << "delete" << QByteArray("GET") << "/modules/m-alone/usages" << "dropped";
        QTest::newRow("usages, wrong shape") << "delete" << QByteArray("GET") << "/modules/m-alone/usages" << wrongShape;
        QTest::newRow("delete, server error") << "delete" << QByteArray("DELETE") << "/modules/m-alone" << serverError;
    }
    void aFailedOperationLeavesThePanel()
    {
        QFETCH(QString, operation);
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QString, answer);
        AdminCourseModules *cards = panel();
        const QJsonObject extras = cards->rows().at(1);
        if (path.endsWith('/')) {
            path += extras.value("id").toString();
        }
        // To fail at the DELETE, the usage read before it must succeed with an empty list;
        // otherwise the operation would stop at "Card is still in use".
        if (method == "DELETE" && path == "/modules/m-alone") {
            service().script("GET", "/modules/m-alone/usages",
                             test::FakeProviderService::ok(QJsonArray{}));
        }
        // Scripted for two requests, so that a dropped one also fails when the network stack sends
        // it again. "wrong shape" is a successful answer holding an object where a list of usages
        // is expected.
        service().script(method, path,
                         answer == "dropped"       ? test::FakeResponse::drop()
                         : answer == "wrong shape" ? test::FakeProviderService::ok(QJsonObject{{"x", 1}})
                                                   : test::FakeProviderService::failure(500, "INTERNAL", "Boom"),
                         2);
        const int loads = service().count("GET", "/courses/course-1/modules");
        // The lambda has no co_await, so it is an ordinary function that hands on the panel's own
        // task. The operation has started by the time it returns.
        QCoro::Task<> done = [&]() -> QCoro::Task<> {
            if (operation == "add") {
                return cards->create();
            }
            if (operation == "remove") {
                return cards->detach(extras);
            }
            return cards->deleteLibrary(extras);
        }();
        const QString confirm = operation == "add" ? "New card" : operation == "remove" ? "Remove card?" : "Delete card?";
        // The GET rows fail while the usages are read, before any dialog opens, so there is
        // nothing to wait for or press.
        if (!(method == "GET")) {
            QTRY_VERIFY(test::openDialogRoute(confirm));
            if (operation == "add") {
                test::openDialogRoute(confirm)->findChild<admin_shared::AdminTextField *>()->lineEdit()->setText("Joints");
            }
            QVERIFY(press(confirm, operation == "add" ? "Create" : operation == "remove" ? "Remove" : "Delete"));
        }
        test::await(std::move(done));
        QVERIFY(!snackBarText().isEmpty());
        // The same number of loads as before: a failed operation does not reload the panel.
        QCOMPARE(service().count("GET", "/courses/course-1/modules"), loads);
        QCOMPARE(titles(cards), (QStringList{"Basics", "Extras"}));
        // A failed operation is reported in the snack bar. The panel's own error text belongs to
        // failed loads and stays empty here.
        QVERIFY(!cards->errorText());
    }

    // A stored key from the palette wins over the place: "indigo" stays although the index is 3.
    // No key, or an unknown one such as "mauve", falls back to the place, where 8 comes round to
    // 0. A negative index is taken as 0 and not wrapped.
    void theDialogPreselectsByPlace_data()
    {
        QTest::addColumn<std::optional<QString>>("stored");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("expected");
        QTest::newRow("palette key kept") << std::optional<QString>("indigo") << 3 << "indigo";
        QTest::newRow("none, place 0") << std::optional<QString>() << 0 << "blue";
        QTest::newRow("none, place 2") << std::optional<QString>() << 2 << "sage";
        QTest::newRow("unknown word, place 7") << std::optional<QString>("mauve") << 7 << "clay";
        QTest::newRow("place 8 wraps") << std::optional<QString>() << 8 << "blue";
        QTest::newRow("negative counts as 0") << std::optional<QString>() << -3 << "blue";
    }
    void theDialogPreselectsByPlace()
    {
        QFETCH(std::optional<QString>, stored);
        QFETCH(int, index);
        QFETCH(QString, expected);
        EditModuleCardDialog dialog(container(), {.backgroundColorKey = stored, .courseId = "course-1", .index = index,
                                                  .moduleId = "m-shared", .title = "Basics"});
        QCOMPARE(dialog.colorKey(), expected);
        // The picker must show the same colour as the dialog holds; otherwise the user would save
        // a colour that is not the one marked.
        QCOMPARE(dialog.backgroundPicker()->value(), std::optional<QString>(expected));
    }

    void theDialogOffersElevenSwatchesAndReportsRepeats()
    {
        EditModuleCardDialog dialog(container(), {.courseId = "course-1", .moduleId = "m-shared", .title = "Basics"});
        const QList<QToolButton *> swatches = dialog.backgroundPicker()->swatches();
        // The dialog's picker has no "No color" entry, so the first swatch is already a real
        // colour.
        QCOMPARE(swatches.size(), 11);
        QCOMPARE(swatches.first()->toolTip(), QString("Blue"));
        QCOMPARE(swatches.last()->toolTip(), QString("Beige"));
        int reports = 0;
        ContentColorPicker picker("Background", {"blue", "teal"}, QString("teal"),
                                  [](const QString &) { return std::nullopt; },
                                  [&](std::optional<QString>) { ++reports; }, false);
        // Without a "No color" swatch, index 1 is "teal", which is chosen from the start. Clicking
        // it twice still reports twice: the picker does not filter out a choice that changes
        // nothing.
        picker.swatches().at(1)->click();
        picker.swatches().at(1)->click();
        QCOMPARE(reports, 2);
    }

    // Round 28 px swatches 8 px apart: the fill inside, a thin grey ring, the chosen one ringed
    // thicker in the accent; "No color" is white with a grey slash across it.
    void swatchesAreRingedCirclesAndNoColorIsSlashed()
    {
        const QHash<QString, QColor> fills{{"blue", QColor(0x20, 0x40, 0xA0)}, {"teal", QColor(0x10, 0x80, 0x80)}};
        // The last argument, true, puts "No color" in front, so two keys give three swatches and
        // "teal" moves to index 2. The colour lookup captures fills by reference, so fills has to
        // outlive the picker.
        ContentColorPicker picker("Background", {"blue", "teal"}, QString("teal"),
                                  [&](const QString &key) { return std::optional<QColor>(fills.value(key)); }, {}, true);
        picker.resize(300, 80);
        picker.show();
        // The positions and pixels read below depend on a finished layout, so the window must be
        // up first.
        QVERIFY(QTest::qWaitForWindowExposed(&picker));
        const QList<QToolButton *> swatches = picker.swatches();
        QCOMPARE(swatches.size(), 3);
        QCOMPARE(swatches.first()->toolTip(), QString("No color"));
        for (QToolButton *swatch : swatches) {
            QCOMPARE(swatch->size(), QSize(28, 28));
        }
        // The gap runs from the right edge of one swatch to the left edge of the next. With 28 px
        // swatches 8 px apart, each starts 36 px after the one before.
        QCOMPARE(swatches.at(1)->x() - (swatches.at(0)->x() + 28), 8);
        QCOMPARE(swatches.at(2)->x() - (swatches.at(1)->x() + 28), 8);

        const auto pixel = [](QToolButton *swatch, int x, int y) { return swatch->grab().toImage().pixelColor(x, y); };
        // Allows a difference below 24 in each channel, because antialiasing mixes the colours
        // near curved edges.
        const auto near = [](QColor a, QColor b) {
            return std::abs(a.red() - b.red()) < 24 && std::abs(a.green() - b.green()) < 24 && std::abs(a.blue() - b.blue()) < 24;
        };
        const QColor accent(0x1C, 0x65, 0xB4);
        QVERIFY(near(pixel(swatches.at(1), 14, 14), fills["blue"]));
        QVERIFY(near(pixel(swatches.at(2), 14, 14), fills["teal"]));
        // The chosen ring is 2.5 px of accent; the others' 1 px ring leaves their fill there.
        QVERIFY(near(pixel(swatches.at(2), 1, 14), accent));
        QVERIFY(near(pixel(swatches.at(1), 2, 14), fills["blue"]));
        // At the outermost column an unchosen swatch shows its own ring, which must not be in the
        // accent colour.
        QVERIFY(!near(pixel(swatches.at(1), 0, 14), accent));
        // "No color": white around a grey slash through the middle.
        QVERIFY(near(pixel(swatches.at(0), 8, 8), Qt::white));
        QVERIFY(near(pixel(swatches.at(0), 13, 14), QColor(0x8A, 0x8A, 0x8A)));
        // (8, 8) and (19, 19) lie on the falling diagonal, one on each side of the middle. Both
        // being white means the slash crosses that diagonal and does not run along it.
        QVERIFY(near(pixel(swatches.at(0), 19, 19), Qt::white));

        // Choosing no colour from code must move both the checked state and the accent ring, so
        // "teal" loses the ring it had above.
        picker.choose(std::nullopt);
        QVERIFY(swatches.at(0)->isChecked());
        QVERIFY(near(pixel(swatches.at(0), 1, 14), accent));
        QVERIFY(!near(pixel(swatches.at(2), 1, 14), accent));
    }

    void savingSendsTrimmedTitleAndColourAndCloses()
    {
        auto done = showEditModuleCardDialog(window_.get(), container(),
                                             {.courseId = "course-1", .index = 1, .moduleId = "m-shared", .title = "Basics"});
        QTRY_VERIFY(test::openDialogRoute("Edit card"));
        auto *dialog = test::openDialogRoute("Edit card")->findChild<EditModuleCardDialog *>();
        dialog->titleField()->lineEdit()->setText("   ");
        // A title of spaces only ends save() without a request and leaves the dialog open, so the
        // same dialog can be filled in again below.
        test::await(dialog->save());
        QCOMPARE(service().count("PATCH", "/modules/m-shared"), 0);
        QVERIFY(test::openDialogRoute("Edit card"));

        dialog->titleField()->lineEdit()->setText("  Foundations ");
        dialog->backgroundPicker()->choose(QString("rose"));
        dialog->saveButton()->click();
        // The task ends when the dialog closes, so the PATCH has been answered by the time it is
        // read.
        test::await(std::move(done));
        const auto sent = service().last("PATCH", "/modules/m-shared");
        QVERIFY(sent);
        // The whole body is compared: the title without its outer spaces and the chosen key, and
        // nothing else such as the course or the index.
        QCOMPARE(sent->jsonObject(), (QJsonObject{{"title", "Foundations"}, {"backgroundColorKey", "rose"}}));
        // Both courses linking the card show the change.
        QCOMPARE(app_->courseContent().module("m-shared")->title, QString("Foundations"));
    }

    void aFailedSaveKeepsTheDialogOpen()
    {
        service().script("PATCH", "/modules/m-shared", test::FakeProviderService::failure(500, "INTERNAL", "Boom"));
        auto done = showEditModuleCardDialog(window_.get(), container(),
                                             {.courseId = "course-1", .moduleId = "m-shared", .title = "Basics"});
        QTRY_VERIFY(test::openDialogRoute("Edit card"));
        auto *dialog = test::openDialogRoute("Edit card")->findChild<EditModuleCardDialog *>();
        // save() finishes even when the request fails. Only then can the test check that the
        // saving state is over and both buttons work again.
        test::await(dialog->save());
        QVERIFY(test::openDialogRoute("Edit card"));
        QVERIFY(!dialog->isSaving());
        QVERIFY(dialog->saveButton()->isEnabled());
        QVERIFY(dialog->cancelButton()->isEnabled());
        QCOMPARE(dialog->titleField()->text(), QString("Basics"));
        QVERIFY(press("Edit card", "Cancel"));
        test::await(std::move(done));
        // One PATCH in all: the failed save is not repeated on its own, and Cancel sends nothing.
        QCOMPARE(service().count("PATCH", "/modules/m-shared"), 1);
    }

    void editingFromThePanelReloadsAfterClosing()
    {
        AdminCourseModules *cards = panel();
        const int loads = service().count("GET", "/courses/course-1/modules");
        trigger(cards->menuOf(0), "Edit card");
        QTRY_VERIFY(test::openDialogRoute("Edit card"));
        auto *dialog = test::openDialogRoute("Edit card")->findChild<EditModuleCardDialog *>();
        QCOMPARE(dialog->titleField()->text(), QString("Basics"));
        // The card's stored "teal" has to travel from the panel's row into the dialog. Were it
        // lost, place 0 would give "blue" instead.
        QCOMPARE(dialog->colorKey(), QString("teal"));
        QVERIFY(press("Edit card", "Cancel"));
        // The panel loads again whenever the dialog closes, even after Cancel, so exactly one more
        // read is expected and no PATCH.
        QTRY_COMPARE(service().count("GET", "/courses/course-1/modules"), loads + 1);
        QCOMPARE(service().count("PATCH", "/modules/m-shared"), 0);
    }
};

// Supplies main() with a QApplication, which the widgets in these tests need. The .moc line after
// it is required because the class with Q_OBJECT is declared in this .cpp file.
QTEST_MAIN(ModuleCardsTest)
#include "tst_module_cards.moc"
