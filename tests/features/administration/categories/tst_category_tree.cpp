// The category tree: nodes read strictly (timestamps, a non-array tree), the bodies of a create and
// an update, the count line, and the tab against the fake: a sub-category added and its
// description cleared, a failed create that opens the form again with what was typed, and a
// refused delete that leaves the tree as it was.

#include "core/errors/snack_bar.h"
#include "core/network/json_read.h"
#include "core/widgets/buttons/app_button.h"
#include "core/widgets/dialogs/dialog_route.h"
#include "core/widgets/feedback/state_views_async.h"
#include "features/administration/categories/application/admin_category_providers.h"
#include "features/administration/categories/presentation/administrator_categories_screen.h"
#include "features/administration/categories/presentation/category_form_dialog.h"
#include "features/administration/shared/presentation/admin_text_field.h"
#include "features/auth/domain/auth_state.h"
#include "support/audit_categories_module.h"
#include "support/await.h"
#include "support/catalog_module.h"
#include "support/test_app.h"
#include "support/open_dialogs.h"
#include "support/markup_labels.h"

#include <QApplication>
#include <QJsonArray>
#include <QLabel>
#include <QTest>

using namespace vardek;
using namespace vardek::admin_categories;
using test::AdminCategoriesModule;

namespace {

// Follows categories from JSON nodes through the tree, the count line and the request bodies to
// the tab and its form dialog. Small trees built with this helper are either parsed directly or
// stored in the fake's catalog module, which the tab reads through GET /categories. Tests on the
// tab wait for the root tiles, start an action, fill in the form that opens, and compare the
// request sent, the snack bar and the tree held by the fake. The id sets the name, so node("x") is
// called "Name x" and its slug is "name-x".
QJsonObject node(const QString &id, const QJsonArray &children = {})
{
    return AdminCategoriesModule::category(id, "Name " + id, std::nullopt, children);
}

// Null while no dialog is open or when the open one holds no form, so QTRY_VERIFY can wait on it.
// A form that opens again has to be fetched anew.
CategoryFormDialog *openForm()
{
    AppModalRoute *route = test::openDialogRoute();
    return route ? route->findChild<CategoryFormDialog *>() : nullptr;
}

} // namespace

// The tests share a stored tree of four categories and a visible window that holds the tab, both
// set up anew each time.
class CategoryTreeTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TestApp> app_;
    // Declared after app_ so that it is destroyed first: the screens inside it were given the
    // app's container.
    std::unique_ptr<QWidget> window_;

    state::Container &container() { return *app_->container; }
    // init() does not add this module itself. It has to be in the service already, as the pointer
    // is dereferenced unchecked.
    test::CatalogModule &catalog() { return *app_->service.module<test::CatalogModule>(); }

    QString snackBarText() const
    {
        // No bar gives an empty text, so a QTRY macro can poll from before the message appears.
        const AppSnackBar *bar = SnackBarHost::of(*window_).current();
        return bar ? bar->text() : QString();
    }

    AdministratorCategoriesScreen *openTab()
    {
        // The window is the parent and deletes the screen in cleanup(). The tree loads in the
        // background, so callers wait for the tiles before they use them.
        auto *screen = new AdministratorCategoriesScreen(container(), window_.get());
        screen->resize(window_->size());
        screen->show();
        return screen;
    }

    // The first child of `parent` in the tree the fake holds now.
    QJsonObject storedChild(const QString &parent, int index)
    {
        // Searches the roots only and takes the child at `index`. An unknown parent or an index
        // past the end gives an empty object.
        for (const QJsonValue &root : catalog().categories()) {
            if (root["id"].toString() == parent) {
                return root["children"].toArray().at(index).toObject();
            }
        }
        return {};
    }

private Q_SLOTS:
    void init()
    {
        app_ = std::make_unique<test::TestApp>();
        app_->service.addModule<AdminCategoriesModule>();
        // The starting tree is root with a and b, and a1 below a: four categories and one root,
        // the base of the counts in the tests on the tab.
        catalog().setCategories(QJsonArray{node("root", QJsonArray{node("a", QJsonArray{node("a1")}), node("b")})});
        app_->storeSession(app_->admin());
        app_->authState();
        window_ = std::make_unique<QWidget>();
        window_->resize(1280, 800);
        window_->show();
    }
    void cleanup()
    {
        // The window goes first, taking the screens with it while the container they use is still
        // there.
        window_.reset();
        app_.reset();
    }

    // --- records

    void readsNodes()
    {
        QJsonObject json = node("x");
        json.insert("description", "About x");
        json.insert("parentId", "p");
        // A node without the key "children" is a leaf, not an error. An object in its place is
        // refused, as the table further down shows.
        json.remove("children");
        const CategoryNode read = CategoryNode::fromJson(json);
        QCOMPARE(read.slug, QString("name-x"));
        QCOMPARE(read.description, std::optional<QString>("About x"));
        QCOMPARE(read.parentId, std::optional<QString>("p"));
        QVERIFY(read.children.isEmpty());
        QCOMPARE(read.createdAt, QDateTime(QDate(2026, 1, 2), QTime(8, 0), Qt::UTC));
    }

    void refusesBadNodes_data()
    {
        // As with the audit entries, an undefined value stands for a key to be removed.
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("value");
        QTest::newRow("createdAt not a time") << "createdAt" << QJsonValue("soon");
        QTest::newRow("updatedAt missing") << "updatedAt" << QJsonValue(QJsonValue::Undefined);
        QTest::newRow("slug missing") << "slug" << QJsonValue(QJsonValue::Undefined);
        QTest::newRow("description a number") << "description" << QJsonValue(4);
        QTest::newRow("parentId an object") << "parentId" << QJsonValue(QJsonObject{});
        QTest::newRow("children an object") << "children" << QJsonValue(QJsonObject{});
    }
    void refusesBadNodes()
    {
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);
        // The broken node goes in below a sound root, so the refusal has to come up from the
        // recursion.
        QJsonObject child = node("c");
        if (value.isUndefined()) {
            child.remove(key);
        } else {
            child.insert(key, value);
        }
        // A bad node deep in the tree fails the whole tree.
        QVERIFY_THROWS_EXCEPTION(JsonReadError, CategoryNode::treeFromJson(QJsonArray{node("r", QJsonArray{child})}));
    }

    // The two bodies treat an absent description differently: a create leaves the key out, an
    // update sends null so that the old text is cleared. An empty text counts as absent in both.
    // The parent is left out of either body when it is not set, so an update without it does not
    // say "no parent".
    void bodies_data()
    {
        QTest::addColumn<CategoryInput>("input");
        QTest::addColumn<QJsonObject>("create");
        QTest::addColumn<QJsonObject>("update");
        QTest::newRow("name only") << CategoryInput{"N", std::nullopt, std::nullopt} << QJsonObject{{"name", "N"}}
                                   << QJsonObject{{"name", "N"}, {"description", QJsonValue::Null}};
        QTest::newRow("empty description") << CategoryInput{"N", QString(""), std::nullopt} << QJsonObject{{"name", "N"}}
                                           << QJsonObject{{"name", "N"}, {"description", QJsonValue::Null}};
        QTest::newRow("everything") << CategoryInput{"N", QString("D"), QString("p")}
                                    << QJsonObject{{"name", "N"}, {"description", "D"}, {"parentId", "p"}}
                                    << QJsonObject{{"name", "N"}, {"description", "D"}, {"parentId", "p"}};
    }
    void bodies()
    {
        QFETCH(CategoryInput, input);
        QFETCH(QJsonObject, create);
        QFETCH(QJsonObject, update);
        QCOMPARE(input.toJson(), create);
        QCOMPARE(input.toUpdateJson(), update);
    }

    void countLine_data()
    {
        QTest::addColumn<QJsonArray>("tree");
        QTest::addColumn<QString>("line");
        QTest::newRow("one root") << QJsonArray{node("r")} << "1 categories · 1 root";
        QTest::newRow("two roots") << QJsonArray{node("r"), node("s")} << "2 categories · 2 roots";
        // Counts each node once at any depth: r, a, g and b make 4, and r is the only root. The
        // rows above also pin the wording, where "root" has a singular form and "categories" does
        // not.
        QTest::newRow("every depth") << QJsonArray{node("r", QJsonArray{node("a", QJsonArray{node("g")}), node("b")})}
                                     << "4 categories · 1 root";
    }
    void countLine()
    {
        QFETCH(QJsonArray, tree);
        QFETCH(QString, line);
        QCOMPARE(categoryCountLine(CategoryNode::treeFromJson(tree)), line);
    }

    // An answer that is no array fails the read into the error view.
    void nonArrayTreeShowsTheError()
    {
        // The scripted answer is a success whose content is an object, so the failure arises in
        // reading it. It serves one request: the retry gets the stored tree and its four
        // categories.
        app_->service.script("GET", "/categories", test::FakeProviderService::ok(QJsonObject{{"items", QJsonArray{}}}));
        AdministratorCategoriesScreen *screen = openTab();
        QTRY_COMPARE(screen->body()->shownState(), AsyncViewState::error);
        emit screen->body()->retryRequested();
        QTRY_COMPARE(screen->body()->shownState(), AsyncViewState::data);
        QCOMPARE(screen->countLabel()->text(), QString("4 categories · 1 root"));
    }

    // --- the tab against the fake

    void tilesExpandOnlyWithChildren()
    {
        AdministratorCategoriesScreen *screen = openTab();
        QTRY_COMPARE(screen->rootTiles().size(), 1);
        CategoryTreeTile *root = screen->rootTiles().first();
        // The number is that of direct children: a and b count, a1 does not.
        QCOMPARE(root->countLabel()->text(), QString("2"));
        // Child tiles do not exist until the tile is first opened, so tests have to toggle before
        // they reach for them.
        QVERIFY(root->childTiles().isEmpty());
        root->toggle();
        QCOMPARE(root->childTiles().size(), 2);
        // Position 1 is b, which has no children: it has neither chevron nor number, and toggling
        // must leave it closed.
        CategoryTreeTile *leaf = root->childTiles().at(1);
        QVERIFY(!leaf->chevron());
        QVERIFY(!leaf->countLabel());
        leaf->toggle();
        QVERIFY(!leaf->isExpanded());
    }

    void namesAndDescriptionsShowAsText()
    {
        const QString name = "<b>Nursing</b> <img src=\"x\">";
        const QString description = "<a href=\"https://x.example\">Care</a> &amp; more";
        // Replaces the starting tree before the tab opens, so the first read brings it. Rendered
        // as rich text the description would lose its tags and turn "&amp;" into a plain
        // ampersand.
        catalog().setCategories(QJsonArray{AdminCategoriesModule::category("root", name, std::nullopt, {}, description)});
        AdministratorCategoriesScreen *screen = openTab();
        QTRY_COMPARE(screen->rootTiles().size(), 1);
        for (const QString &text : {name, description}) {
            QVERIFY2(test::labelsRenderingMarkup(screen, text).isEmpty(), qPrintable(text));
            QVERIFY(test::showsPlainText(screen, text));
        }
    }

    // "Add sub-category", then "Edit" that clears the description: the body carries null and
    // the service forgets it.
    void addSubCategoryThenClearItsDescription()
    {
        AdministratorCategoriesScreen *screen = openTab();
        QTRY_COMPARE(screen->rootTiles().size(), 1);
        screen->rootTiles().first()->choose(CategoryTileAction::addChild);
        QTRY_VERIFY(openForm());
        CategoryFormDialog *form = openForm();
        QCOMPARE(form->saveButton()->label(), QString("Create"));
        // The name is trimmed and a description of spaces counts as none. The body must match
        // exactly: "Triage", the parent's id from the tile, and no description key.
        form->nameField()->setText("  Triage  ");
        form->descriptionField()->setText("   ");
        form->saveButton()->click();
        // The message comes after the answer, so the POST read in the next check is sure to have
        // been sent.
        QTRY_COMPARE(snackBarText(), QString("Category created."));
        QCOMPARE(app_->service.last("POST", "/categories")->jsonObject(),
                 (QJsonObject{{"name", "Triage"}, {"parentId", "root"}}));
        QTRY_COMPARE(screen->countLabel()->text(), QString("5 categories · 1 root"));
        // The new node stays collapsed after the reload.
        QVERIFY(!screen->rootTiles().first()->isExpanded());

        // The new node is third, after a and b.
        QJsonObject created = storedChild("root", 2);
        created.insert("description", "To be cleared");
        QJsonArray roots = catalog().categories();
        QJsonObject root = roots.first().toObject();
        // JSON arrays and objects are values: what is read is a copy. The changed child therefore
        // has to be put back level by level, into the children, the root, the roots and finally
        // the fake.
        QJsonArray children = root["children"].toArray();
        children[2] = created;
        root.insert("children", children);
        roots[0] = root;
        catalog().setCategories(roots);

        // Built from the changed record, because the screen has not reloaded and still knows the
        // node without a description. This gives the form a text to clear.
        const CategoryNode node = CategoryNode::fromJson(created);
        auto edited = screen->edit(node);
        QTRY_VERIFY(openForm());
        form = openForm();
        QCOMPARE(form->descriptionField()->text(), QString("To be cleared"));
        form->descriptionField()->setText("");
        form->saveButton()->click();
        // Ends once the edit is through, so both the request and the stored tree can be read
        // without polling.
        test::await(std::move(edited));
        // The null is what clears the text. The parent is not sent, so an edit leaves the category
        // where it is.
        QCOMPARE(app_->service.last("PATCH", "/categories/" + node.id)->jsonObject(),
                 (QJsonObject{{"name", "Triage"}, {"description", QJsonValue::Null}}));
        QCOMPARE(storedChild("root", 2)["description"], QJsonValue(QJsonValue::Null));
    }

    // A failed create or update shows the service's message and opens the form again with what
    // was typed; saving from there sends it once more.
    void failedSaveOpensTheFormAgain_data()
    {
        // The create adds a root, so 4 categories become 5 and one root becomes two. The update
        // renames b and leaves the counts alone.
        QTest::addColumn<bool>("editing");
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("countAfter");
        QTest::newRow("create") << false << "POST" << "/categories" << "5 categories · 2 roots";
        QTest::newRow("update") << true << "PATCH" << "/categories/b" << "4 categories · 1 root";
    }
    void failedSaveOpensTheFormAgain()
    {
        QFETCH(bool, editing);
        QFETCH(QString, method);
        QFETCH(QString, path);
        QFETCH(QString, countAfter);
        AdministratorCategoriesScreen *screen = openTab();
        QTRY_COMPARE(screen->rootTiles().size(), 1);
        // Scripted after the tree has loaded, and good for one request: the first save is refused
        // and the second reaches the fake.
        app_->service.script(method.toLatin1(), path,
                             test::FakeProviderService::failure(409, "CONFLICT", "A category with this name exists."));
        // One call covers both rounds, the refused one and the one that succeeds, so it is awaited
        // after the second save.
        auto saving = editing ? screen->edit(CategoryNode::fromJson(storedChild("root", 1))) : screen->createRoot();
        QTRY_VERIFY(openForm());
        openForm()->nameField()->setText("Leadership");
        openForm()->descriptionField()->setText("People first");
        openForm()->saveButton()->click();
        QTRY_COMPARE(snackBarText(), QString("A category with this name exists."));
        QTRY_VERIFY(openForm());
        // This is a new form, so pointers to the first one must not be used any more.
        CategoryFormDialog *again = openForm();
        QCOMPARE(again->nameField()->text(), QString("Leadership"));
        QCOMPARE(again->descriptionField()->text(), QString("People first"));
        // Changes are measured against the starting values and not against the texts put back, so
        // the form opened again still counts as changed.
        QVERIFY(again->isDirty());
        again->saveButton()->click();
        test::await(std::move(saving));
        // One refused and one accepted request. A save that retried by itself or was lost would
        // change the number.
        QCOMPARE(app_->service.count(method.toLatin1(), path), 2);
        QTRY_COMPARE(screen->countLabel()->text(), countAfter);
        if (editing) {
            QCOMPARE(storedChild("root", 1)["name"].toString(), QString("Leadership"));
        }
    }

    // Deleting a category with sub-categories is sent; the refusal shows and the tree stays.
    void refusedDeleteKeepsTheTree()
    {
        AdministratorCategoriesScreen *screen = openTab();
        QTRY_COMPARE(screen->rootTiles().size(), 1);
        // Taken once the tiles are there, so the opening read is included and any further read
        // shows as a difference.
        const int reads = app_->service.count("GET", "/categories");
        // Choosing it opens a confirmation first. The request goes out after "Delete" is pressed
        // there.
        screen->rootTiles().first()->choose(CategoryTileAction::remove);
        QTRY_VERIFY(test::openDialogRoute());
        for (AppButton *button : test::openDialogRoute()->findChildren<AppButton *>()) {
            if (button->label() == "Delete") {
                button->click();
            }
        }
        QTRY_COMPARE(snackBarText(), QString("This category has sub-categories or courses assigned to it."));
        // The tab does not check for sub-categories itself: the request is sent once and the
        // service decides.
        QCOMPARE(app_->service.count("DELETE", "/categories/root"), 1);
        QCOMPARE(app_->service.count("GET", "/categories"), reads);
        QCOMPARE(screen->countLabel()->text(), QString("4 categories · 1 root"));
    }

    // The form: a name of spaces is refused; restoring the starting texts makes it clean.
    void formRules()
    {
        // The dialog is opened without the tab and hands back its input. Given a category it is an
        // edit, so the button says "Save".
        auto closed = showCategoryFormDialog(window_.get(), CategoryNode::fromJson(node("x")), std::nullopt);
        QTRY_VERIFY(openForm());
        CategoryFormDialog *form = openForm();
        QCOMPARE(form->saveButton()->label(), QString("Save"));
        QVERIFY(!form->isDirty());
        form->nameField()->setText("   ");
        // The raw text is compared, so spaces count as a change, even though the check on saving
        // trims them to nothing.
        QVERIFY(form->isDirty());
        form->submit();
        QCOMPARE(form->nameField()->error(), std::optional<QString>("Name is required"));
        // One more than the limit of 150.
        form->nameField()->setText(QString(151, QLatin1Char('n')));
        form->submit();
        QCOMPARE(form->nameField()->error(), std::optional<QString>("Must be at most 150 characters"));
        form->nameField()->setText("Name x");
        QVERIFY(!form->isDirty());
        // With the starting text restored there is nothing to lose, so a click beside the dialog
        // may close it. Dismissing gives no input, which a caller must take as cancelled.
        QVERIFY(test::openDialogRoute()->isBarrierDismissible());
        test::openDialogRoute()->dismiss();
        QCOMPARE(test::await(std::move(closed)), std::nullopt);
    }
};

// A full application object is needed here, as the window, tiles and dialogs are widgets.
QTEST_MAIN(CategoryTreeTest)
#include "tst_category_tree.moc"
