// The question bank's records: the photo families, the strict readers, the matching pairs and the
// exact bodies of a create, an update and an option.

#include "core/network/json_read.h"
#include "features/administration/assessments/domain/question_records.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace vardek;
using namespace vardek::assessments;

using Photos = QList<AdminQuestionStemPhoto>;
// QTest::addColumn and QFETCH carry values through Qt's metatype system, so both types used as
// columns below are declared to it. The alias gives the list one name for the macro, the columns
// and the expected values.
Q_DECLARE_METATYPE(Photos)
Q_DECLARE_METATYPE(vardek::quizzes::QuestionType)

namespace {

// Text that does not parse, or that is not an object, comes back as an empty object without any
// error. A typing slip in a fixture would then look like a record with its keys left out, which is
// why photoFamilies checks its JSON separately.
QJsonObject object(const char *json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

// Builds an expected photo. With no second argument the url holds no value at all, which is not
// the same as an empty address.
AdminQuestionStemPhoto photo(const QString &key, std::optional<QString> url = std::nullopt)
{
    return AdminQuestionStemPhoto{.objectKey = key, .url = std::move(url)};
}

// These three keys are enough for AdminQuestion::fromJson to accept a record, and strictReads
// shows that id and text cannot be left out. The object is built anew on each call, so a test may
// insert or remove keys without touching another test.
QJsonObject minimalQuestion()
{
    return QJsonObject{{"id", "q1"}, {"type", "MCQ_SINGLE"}, {"text", "<p>Stem</p>"}};
}

} // namespace

// QTest runs each private slot as a test, and a slot ending in _data fills the rows for the slot
// of the same name. Q_OBJECT in a .cpp file is also the reason for the moc include at the end.
class QuestionRecordsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A row holds just the photo keys, since the test adds id, type and text. The stem column is
    // the expected photo list and urls is what stemPhotoUrls() should give, which can differ in
    // length.
    void photoFamilies_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<Photos>("stem");
        QTest::addColumn<QStringList>("urls");

        // Photo b has no url, so two photos give one address.
        QTest::newRow("photos array wins over the keys")
            << QByteArray(R"({"stemPhotos":[{"objectKey":"a","url":"ua"},{"objectKey":"b"}],
                             "mediaObjectKey":"x","mediaUrl":"ux"})")
            << Photos{photo("a", "ua"), photo("b")} << QStringList{"ua"};
        // With the empty array passed over, the main key comes first and the extra keys follow it,
        // giving k1 then k2.
        QTest::newRow("an empty photos array is ignored")
            << QByteArray(R"({"stemPhotos":[],"mediaObjectKey":"k1","extraMediaObjectKeys":["k2"]})")
            << Photos{photo("k1"), photo("k2")} << QStringList{};
        // Three of the four entries go: one without an objectKey, one with an empty key, and the
        // number 7, which is skipped rather than raised as an error. Their addresses u0 and u1 go
        // with them.
        QTest::newRow("entries without a key are dropped, without a url kept")
            << QByteArray(R"({"stemPhotos":[{"url":"u0"},{"objectKey":"","url":"u1"},{"objectKey":"k"},7]})")
            << Photos{photo("k")} << QStringList{};
        // Extra keys are trimmed, and the empty string and the number 5 are skipped, leaving k1,
        // k2 and k3. The list has one url, so k1 takes it and the other two have none.
        QTest::newRow("keys paired with the url list")
            << QByteArray(R"({"mediaObjectKey":"k1","extraMediaObjectKeys":["k2","  k3 ","",5],"mediaUrls":["u1"]})")
            << Photos{photo("k1", "u1"), photo("k2"), photo("k3")} << QStringList{"u1"};
        QTest::newRow("the single url goes to the first photo only")
            << QByteArray(R"({"mediaObjectKey":"k1","extraMediaObjectKeys":["k2"],"mediaUrl":"u0"})")
            << Photos{photo("k1", "u0"), photo("k2")} << QStringList{"u0"};
        // Addresses do not depend on photos: an empty key makes no photo, yet stemPhotoUrls()
        // still returns the single url.
        QTest::newRow("no key, a single url: no photo but one address")
            << QByteArray(R"({"mediaObjectKey":"","mediaUrl":"u0"})") << Photos{} << QStringList{"u0"};
        // Unlike the extra keys, where "  k3 " becomes "k3", the main key is not trimmed on
        // reading.
        QTest::newRow("a padded single key is kept as sent")
            << QByteArray(R"({"mediaObjectKey":" k "})") << Photos{photo(" k ")} << QStringList{};
        // The two results part here: the photo keeps its own url ua, while stemPhotoUrls() returns
        // m1 and m2 from the list.
        QTest::newRow("the url list wins for the addresses")
            << QByteArray(R"({"stemPhotos":[{"objectKey":"a","url":"ua"}],"mediaUrls":["m1","m2"]})")
            << Photos{photo("a", "ua")} << QStringList{"m1", "m2"};
    }
    void photoFamilies()
    {
        QFETCH(QByteArray, json);
        QFETCH(Photos, stem);
        QFETCH(QStringList, urls);
        // Without this check a malformed row would become an empty object, be completed by the
        // base keys below and read as a valid question with no photos, hiding the slip behind a
        // confusing mismatch.
        QVERIFY2(QJsonDocument::fromJson(json).isObject(), "the fixture is a JSON object");
        QJsonObject record = QJsonDocument::fromJson(json).object();
        const QJsonObject base = minimalQuestion();
        // The base keys are inserted into the row's record. insert() replaces a key that is
        // already there, so a row cannot set its own id, type or text.
        for (auto it = base.begin(); it != base.end(); ++it) {
            record.insert(it.key(), it.value());
        }
        const AdminQuestion question = AdminQuestion::fromJson(record);
        QCOMPARE(question.stemPhotos, stem);
        QCOMPARE(question.stemPhotoUrls(), urls);
    }

    // Each family gets its photos in a different shape (a lone key, a photo array, extra keys with
    // a url list), so a reader that used the wrong prefix would give a visibly wrong list.
    void everyFamilyReadsItsOwnKeys()
    {
        QJsonObject record = minimalQuestion();
        record.insert("correctFeedbackMediaObjectKey", "c");
        record.insert("incorrectFeedbackPhotos", QJsonArray{QJsonObject{{"objectKey", "i"}, {"url", "ui"}}});
        // There is no main key for this family, so the first extra key takes the first place and,
        // with it, the only url: p1 gets up1 and p2 gets none.
        record.insert("partialFeedbackExtraMediaObjectKeys", QJsonArray{"p1", "p2"});
        record.insert("partialFeedbackMediaUrls", QJsonArray{"up1"});
        // An option has two families of its own: its photos, given here as an array, and its
        // feedback photos, given as a single key with a single url.
        record.insert("options", QJsonArray{QJsonObject{{"text", "A"},
                                                        {"photos", QJsonArray{QJsonObject{{"objectKey", "o"}}}},
                                                        {"feedbackMediaObjectKey", "f"},
                                                        {"feedbackMediaUrl", "uf"}}});
        const AdminQuestion question = AdminQuestion::fromJson(record);
        QCOMPARE(question.correctFeedbackPhotos, Photos{photo("c")});
        QCOMPARE(question.incorrectFeedbackPhotos, Photos({photo("i", "ui")}));
        QCOMPARE(question.partialFeedbackPhotos, Photos({photo("p1", "up1"), photo("p2")}));
        // No stem key was sent, so the list must stay empty; a photo here would mean that another
        // family's keys had leaked into the stem.
        QCOMPARE(question.stemPhotos, Photos{});
        QCOMPARE(question.options.first().photos, Photos{photo("o")});
        QCOMPARE(question.options.first().feedbackPhotos, Photos({photo("f", "uf")}));
    }

    // Some values are forgiven: the type NUMERICAL is read as a short answer, null points count as
    // 1 just like absent ones, and a null option text becomes an empty string. An option without
    // position and isCorrect gets 0 and false.
    void defaultsAndLenientValues()
    {
        QJsonObject record = minimalQuestion();
        record.insert("type", "NUMERICAL");
        record.insert("points", QJsonValue());
        record.insert("options", QJsonArray{QJsonObject{{"text", QJsonValue()}, {"id", "o1"}}});
        const AdminQuestion question = AdminQuestion::fromJson(record);
        QCOMPARE(question.type, QuestionType::shortAnswer);
        QCOMPARE(question.points, 1);
        QCOMPARE(question.options.size(), 1);
        QCOMPARE(question.options.first().text, QString());
        QCOMPARE(question.options.first().position, 0);
        QCOMPARE(question.options.first().isCorrect, false);
        QCOMPARE(AdminQuestion::fromJson(minimalQuestion()).points, 1);
        QCOMPARE(AdminQuestion::fromJson(minimalQuestion()).options, QList<AdminQuestionOption>{});
    }

    // Each row changes one key of the minimal question, so that key alone can cause the error. An
    // undefined value means that the key is taken out.
    void strictReads_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("value");
        // Points must be a whole number: 1.5 is refused, not rounded.
        QTest::newRow("fractional points") << "points" << QJsonValue(1.5);
        QTest::newRow("points as text") << "points" << QJsonValue("2");
        QTest::newRow("missing id") << "id" << QJsonValue(QJsonValue::Undefined);
        QTest::newRow("missing text") << "text" << QJsonValue(QJsonValue::Undefined);
        QTest::newRow("type not text") << "type" << QJsonValue(3);
        QTest::newRow("optional text of another type") << "explanation" << QJsonValue(true);
        QTest::newRow("bank id as a number") << "bankId" << QJsonValue(4);
        QTest::newRow("options not a list") << "options" << QJsonValue("a");
        // Options are stricter than photo arrays: a stray number among the photos is dropped, but
        // among the options it fails the whole record.
        QTest::newRow("an option not an object") << "options" << QJsonValue(QJsonArray{1});
        // A missing position falls back to 0, but one sent as text is refused and not converted.
        QTest::newRow("an option's position as text")
            << "options" << QJsonValue(QJsonArray{QJsonObject{{"position", "1"}}});
        // A photo may come without a url, yet a url of the wrong type is an error.
        QTest::newRow("a photo's url as a number")
            << "stemPhotos" << QJsonValue(QJsonArray{QJsonObject{{"objectKey", "k"}, {"url", 1}}});
    }
    void strictReads()
    {
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);
        QJsonObject record = minimalQuestion();
        // Absent and null are different cases: null points are accepted in
        // defaultsAndLenientValues, whereas here the key has to be gone from the record.
        if (value.isUndefined()) {
            record.remove(key);
        } else {
            record.insert(key, value);
        }
        QVERIFY_THROWS_EXCEPTION(JsonReadError, AdminQuestion::fromJson(record));
    }

    void quizQuestionAndSmallRecords()
    {
        // The nested question goes through the same reading as a bank question. The override is
        // optional and kept apart from the question's own points.
        const AdminQuizQuestion entry = AdminQuizQuestion::fromJson(
            QJsonObject{{"id", "qq1"}, {"position", 2}, {"pointsOverride", 5}, {"question", minimalQuestion()}});
        QCOMPARE(entry.id, QString("qq1"));
        QCOMPARE(entry.position, 2);
        QCOMPARE(entry.pointsOverride, std::optional<qint64>(5));
        QCOMPARE(entry.question.id, QString("q1"));
        // An entry with an id and a position but no question is refused, so code holding an entry
        // can rely on its question.
        QVERIFY_THROWS_EXCEPTION(JsonReadError, AdminQuizQuestion::fromJson(QJsonObject{{"id", "qq1"}, {"position", 2}}));

        QCOMPARE(QuestionCategory::fromJson(object(R"({"id":"b1"})")).title, QString("Imported questions"));
        QCOMPARE(QuestionCategory::fromJson(object(R"({"id":"b1","title":"Rivers"})")).title, QString("Rivers"));

        // The body leaves out skipped, which reads as 0, and bankTitle, which stays without a
        // value. The first error has a name but no message and gets the general sentence; the
        // second keeps its own message.
        const QuestionImportResult result = QuestionImportResult::fromJson(
            object(R"({"imported":2,"errors":[{"name":"Q3"},{"message":"Bad answer","index":4}],"bankId":"b"})"));
        QCOMPARE(result.imported, 2);
        QCOMPARE(result.skipped, 0);
        QCOMPARE(result.errors.size(), 2);
        QCOMPARE(result.errors.at(0).message, QString("Could not import this question"));
        QCOMPARE(result.errors.at(0).name, std::optional<QString>("Q3"));
        QCOMPARE(result.errors.at(1).message, QString("Bad answer"));
        QCOMPARE(result.bankTitle, std::nullopt);
        QVERIFY_THROWS_EXCEPTION(JsonReadError, QuestionImportResult::fromJson(object(R"({"bankId":3})")));
        QVERIFY_THROWS_EXCEPTION(JsonReadError,
                                 QuestionImportResult::fromJson(object(R"({"errors":[{"index":"one"}]})")));
    }

    // Six options make four pairs, in the order in which their groups first appear: m0 joins cat
    // and feline, m1 joins dog and canine, and the two options without a key stand alone. The
    // first option of a group is the term and the second its match.
    void matchingPairsGroupByKeyThenIdThenText()
    {
        const auto option = [](std::optional<QString> id, const QString &text, std::optional<QString> key) {
            AdminQuestionOption o;
            o.id = std::move(id);
            o.text = text;
            o.matchKey = std::move(key);
            return o;
        };
        const QList<MatchingPairView> pairs = matchingPairsOf({
            option("a", "cat", "m0"),
            option("b", "dog", "m1"),
            option("c", "feline", "m0"),
            option("d", "canine", "m1"),
            option("e", "lonely", std::nullopt),
            option(std::nullopt, "text-only", std::nullopt),
        });
        QCOMPARE(pairs.size(), 4);
        QCOMPARE(pairs.at(0).term.text, QString("cat"));
        QCOMPARE(pairs.at(0).match->text, QString("feline"));
        QCOMPARE(pairs.at(1).term.text, QString("dog"));
        QCOMPARE(pairs.at(1).match->text, QString("canine"));
        QCOMPARE(pairs.at(2).term.text, QString("lonely"));
        // A term whose group has no second option must leave match without a value, so callers
        // have to check it before reading it.
        QVERIFY(!pairs.at(2).match);
        QCOMPARE(pairs.at(3).term.text, QString("text-only"));
    }

    void createBodyKeyOrder()
    {
        // The keys " a ", "" and "b" exercise the cleaning done for sending: the body has "a" and
        // "b", and the first of them is repeated as the single mediaObjectKey. The empty
        // correctFeedback, and option B's empty feedback and matchKey, should leave no key behind.
        const QuestionInput input = QuestionInput::make({
            .type = QuestionType::mcqSingle,
            .text = "<p>Q</p>",
            .explanation = "Why",
            .correctFeedback = "",
            .mediaObjectKeys = {" a ", "", "b"},
            .incorrectFeedbackMediaObjectKeys = {"i1"},
            .points = 2,
            .options = {QuestionOptionInput::make({.text = "A", .isCorrect = true, .position = 0,
                                                   .feedback = "Yes", .mediaObjectKeys = {"o1"}}),
                        QuestionOptionInput::make({.text = "B", .position = 1, .matchKey = "",
                                                   .feedback = ""})},
        });
        // The comparison is on bytes, so the order of the keys counts as much as their values.
        // Families without photos are still sent, as null for the single key and [] for the list,
        // while empty texts are left out.
        QCOMPARE(input.toCreateJson().toJson(),
                 QByteArray(R"({"type":"MCQ_SINGLE","text":"<p>Q</p>","explanation":"Why","mediaObjectKey":"a",)"
                            R"("mediaObjectKeys":["a","b"],"correctFeedbackMediaObjectKey":null,)"
                            R"("incorrectFeedbackMediaObjectKey":"i1","partialFeedbackMediaObjectKey":null,)"
                            R"("correctFeedbackMediaObjectKeys":[],"incorrectFeedbackMediaObjectKeys":["i1"],)"
                            R"("partialFeedbackMediaObjectKeys":[],"points":2,"options":[)"
                            R"({"text":"A","isCorrect":true,"position":0,"feedback":"Yes","mediaObjectKey":"o1",)"
                            R"("mediaObjectKeys":["o1"],"feedbackMediaObjectKey":null,"feedbackMediaObjectKeys":[]},)"
                            R"({"text":"B","isCorrect":false,"position":1,"mediaObjectKey":null,"mediaObjectKeys":[],)"
                            R"("feedbackMediaObjectKey":null,"feedbackMediaObjectKeys":[]}]})"));
    }

    void textKindsSendNoOptions_data()
    {
        QTest::addColumn<QuestionType>("type");
        QTest::newRow("short answer") << QuestionType::shortAnswer;
        QTest::newRow("essay") << QuestionType::essay;
    }
    void textKindsSendNoOptions()
    {
        QFETCH(QuestionType, type);
        // An option is passed in on purpose: with a text kind it has to disappear from the body
        // instead of being sent.
        const QuestionInput input = QuestionInput::make(
            {.type = type, .text = "T", .options = {QuestionOptionInput::make({.text = "accepted"})}});
        // The base body has no type key, unlike the create body, and points that were not set are
        // sent as 1.
        const QByteArray expected = R"({"text":"T","mediaObjectKey":null,"mediaObjectKeys":[],)"
                                    R"("correctFeedbackMediaObjectKey":null,"incorrectFeedbackMediaObjectKey":null,)"
                                    R"("partialFeedbackMediaObjectKey":null,"correctFeedbackMediaObjectKeys":[],)"
                                    R"("incorrectFeedbackMediaObjectKeys":[],"partialFeedbackMediaObjectKeys":[],"points":1})";
        QCOMPARE(input.baseJson().toJson(), expected);
        QVERIFY(!input.toCreateJson().keys().contains("options"));
    }

    void updateSendsEmptiedTextsAsNull()
    {
        // The three cases side by side: explanation is set but empty, correctFeedback has text,
        // and the other two feedback texts are not set at all. In an update the empty and the
        // unset ones both go as null.
        const QuestionInput input = QuestionInput::make(
            {.type = QuestionType::essay, .text = "T", .explanation = "", .correctFeedback = "Kept"});
        const QByteArray update = input.baseJson(EmptyTextInUpdate::sendNull).toJson();
        // Only the start of the body is compared, up to the first photo key; the rest is covered
        // by the exact bodies above.
        QVERIFY(update.startsWith(R"({"text":"T","explanation":null,"correctFeedback":"Kept",)"
                                  R"("incorrectFeedback":null,"partialFeedback":null,"mediaObjectKey":null,)"));
        // The create body still leaves them out.
        QVERIFY(!input.toCreateJson().keys().contains("explanation"));
        QVERIFY(!input.toCreateJson().keys().contains("incorrectFeedback"));
    }
};

// These tests use no widgets, so a core application without a GUI is enough to run them.
QTEST_GUILESS_MAIN(QuestionRecordsTest)
#include "tst_question_records.moc"
