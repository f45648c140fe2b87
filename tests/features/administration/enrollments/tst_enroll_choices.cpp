// The enrol-course dialog's rules: the selection keeps the order of ticking (a course ticked
// again goes to the end), the title search, the button label, and the message of enrolling one
// user in several courses.

#include "features/administration/enrollments/domain/enroll_choices.h"

#include <QTest>

using namespace vardek::admin_enrollments;

// Checks the plain rules behind choosing several courses, with no window, network or clock. Each
// test calls the functions directly and compares values, so none depends on another or on the
// order in which they run. The selection is the one object with state; the search, label and
// message are computed from their arguments alone.
class EnrollChoicesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void theSelectionKeepsTheOrderOfTicking()
    {
        CourseSelection selection;
        selection.toggle({"c1", "Anatomy"});
        selection.toggle({"c2", "Physiology"});
        selection.toggle({"c3", "Pharmacology"});
        // The same course a second time removes it, and the other two keep their order.
        selection.toggle({"c1", "Anatomy"});
        QCOMPARE(selection.choices(), (QList<EnrollCourseChoice>{{"c2", "Physiology"}, {"c3", "Pharmacology"}}));
        // Ticking it again appends it and does not restore its old first place, so the list reads
        // c2, c3, c1.
        selection.toggle({"c1", "Anatomy"});
        QCOMPARE(selection.choices().last(), (EnrollCourseChoice{"c1", "Anatomy"}));
        QCOMPARE(selection.size(), 3);
    }

    void titleSearch_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("offered");
        QTest::newRow("empty offers all") << "" << "Anatomy" << true;
        QTest::newRow("spaces only offer all") << "   " << "Anatomy" << true;
        // The typed text is trimmed and compared without regard to case, so "  ANAT " is found in
        // the middle of the title.
        QTest::newRow("case and spaces ignored") << "  ANAT " << "Clinical anatomy" << true;
        QTest::newRow("inside a word") << "tom" << "Anatomy" << true;
        QTest::newRow("no match") << "chem" << "Anatomy" << false;
    }

    void titleSearch()
    {
        QFETCH(QString, typed);
        QFETCH(QString, title);
        QFETCH(bool, offered);
        // Two steps: courseQueryOf() prepares the typed text, and courseTitleMatches() expects
        // that prepared form as its second argument.
        QCOMPARE(courseTitleMatches(title, courseQueryOf(typed)), offered);
    }

    void buttonLabel()
    {
        // No course and one course share the plain label; the number appears for several.
        QCOMPARE(enrollCoursesButtonLabel(0), QString("Enroll"));
        QCOMPARE(enrollCoursesButtonLabel(1), QString("Enroll"));
        QCOMPARE(enrollCoursesButtonLabel(3), QString("Enroll 3 courses"));
    }

    void runMessages_data()
    {
        QTest::addColumn<int>("made");
        QTest::addColumn<int>("chosen");
        QTest::addColumn<QString>("message");
        QTest::newRow("one of one names the course") << 1 << 1 << "Enrolled in Course 1.";
        QTest::newRow("all of several") << 3 << 3 << "Enrolled in 3 courses.";
        // The total is named only when some enrolments failed: 1 made out of 2 chosen.
        QTest::newRow("some of several") << 1 << 2 << "Enrolled in 1 of 2 courses.";
        QTest::newRow("none: the caller shows the failure") << 0 << 2 << "";
    }

    void runMessages()
    {
        QFETCH(int, made);
        QFETCH(int, chosen);
        QFETCH(QString, message);
        QList<EnrollCourseChoice> choices;
        // Counting starts at one so that the first title is "Course 1", the name the single-course
        // row expects.
        for (int i = 1; i <= chosen; ++i) {
            choices.append({QString("c%1").arg(i), QString("Course %1").arg(i)});
        }
        // A missing message becomes QString(), so the row in which nothing was enrolled can be
        // compared like the others.
        QCOMPARE(enrollRunMessage(made, choices).value_or(QString()), message);
    }
};

// Runs the slots in the order they are declared, repeating a test for each row of its _data slot.
QTEST_MAIN(EnrollChoicesTest)
#include "tst_enroll_choices.moc"
