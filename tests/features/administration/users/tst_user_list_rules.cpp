// The users screen's rules: sorting by header and menu, the bulk switch's message and tone, the
// count line, and the user form's dirty test, roles to send and messages; the user workspace's
// profile, pills, device limit lines and enrolment menus.

#include "features/administration/users/application/user_form_submit.h"
#include "features/administration/users/domain/user_list_rules.h"
#include "features/administration/users/domain/user_workspace_rules.h"

#include <QTest>

using namespace vardek;
using namespace vardek::admin_users;

// The data tables below carry these types inside lists, and a QTest column needs a type known to
// Qt's meta-type system. The macro must stand at global scope, hence the full names.
Q_DECLARE_METATYPE(vardek::admin_users::UserBadge)
Q_DECLARE_METATYPE(vardek::admin_users::IdentityPill)

namespace {

// Serves as the service's role list and as a source of single roles. Tests pick by position: 0 is
// Administrator, 1 is Student, 2 is Tutor.
const QList<RoleSummary> kRoles{{"r-admin", "Administrator"}, {"r-student", "Student"}, {"r-tutor", "Tutor"}};

// Builds a user with the given roles and leaves the rest at its defaults, which the tests rely on:
// the status is active and the device limit is 2. The phone is set so that tests can change or
// clear it.
AdminUser userWith(QList<RoleSummary> roles)
{
    return AdminUser{.id = "u1", .email = "a@x.io", .firstName = "A", .lastName = "B", .phone = QString("+1"), .roles = roles};
}

} // namespace

// Checks functions that turn plain values into other plain values, so there is no fixture and no
// state between tests. Most slots come in pairs: the one ending in _data fills a table, and its
// partner runs once for each row. List comparisons include the order, so the order of badges,
// pills and role ids is part of what is fixed here.
class UserListRulesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void headerTaps()
    {
        UserSort sort;
        // On a sort that was never set, a tap on created gives ascending, the oldest first.
        sort = sort.tapped(UserSortField::created);
        // The outer parentheses are needed: without them the macro would split its arguments at
        // the comma inside the braces.
        QCOMPARE(sort, (UserSort{UserSortField::created, "asc"}));
        sort = sort.tapped(UserSortField::name);
        QCOMPARE(sort, (UserSort{UserSortField::name, "asc"}));
        // A second tap on the same header turns the direction round.
        sort = sort.tapped(UserSortField::name);
        QCOMPARE(sort, (UserSort{UserSortField::name, "desc"}));
        // A newly chosen header brings its own first direction: last login starts with the latest,
        // while name started ascending.
        QCOMPARE(sort.tapped(UserSortField::lastLogin), (UserSort{UserSortField::lastLogin, "desc"}));
    }

    void menu()
    {
        const QStringList values = userSortMenuValues();
        // Four fields in two directions each. The values use the query's field names, so the name
        // field appears as firstName.
        QCOMPARE(values.size(), 8);
        QCOMPARE(values.first(), QString("firstName:asc"));
        QCOMPARE(values.last(), QString("lastLoginAt:desc"));
        QCOMPARE(userSortFromMenuValue("email:asc"), (UserSort{UserSortField::email, "asc"}));
        // A field the menu doesn't have falls back to the sort by creation instead of failing.
        QCOMPARE(userSortFromMenuValue("role:asc").field, UserSortField::created);
        QCOMPARE(menuEntry(UserSortField::created, "desc"), QString("Newest first"));
        // The label has an en dash between the letters. A plain hyphen would not compare equal.
        QCOMPARE(menuEntry(UserSortField::name, "asc"), QString("Name A–Z"));
        QCOMPARE(menuEntry(UserSortField::lastLogin, "asc"), QString("Last login (oldest)"));
    }

    void cardBadges_data()
    {
        QTest::addColumn<AdminUser>("user");
        QTest::addColumn<QList<UserBadge>>("badges");
        // The status badge comes first, and it is the only one with the last flag set.
        const UserBadge active{"Active", UserBadgeTone::success, true};
        const UserBadge admin{"Administrator", UserBadgeTone::brand, false};
        AdminUser student = userWith({kRoles[1]});
        student.maxDevices = 1;
        // The badge names the limit as a limit (the record has no count of devices).
        QTest::newRow("a student's limit of one") << student
                                                  << QList<UserBadge>{active, {"Up to 1 device", UserBadgeTone::neutral, false}};
        // The row above stored its own copy of the student, so raising the limit here affects only
        // the next row.
        student.maxDevices = 3;
        QTest::newRow("a student's limit of three")
            << student << QList<UserBadge>{active, {"Up to 3 devices", UserBadgeTone::neutral, false}};
        // An administrator gets a role badge where a student gets the device limit.
        QTest::newRow("an administrator only: no device badge") << userWith({kRoles[0]}) << QList<UserBadge>{active, admin};
        // Roles are matched by name and not by id, so both entries give a badge. Tutor gives none.
        QTest::newRow("two roles named Administrator: two pills")
            << userWith({kRoles[0], {"r-admin-2", "Administrator"}, kRoles[2]}) << QList<UserBadge>{active, admin, admin};
        AdminUser disabled = userWith({kRoles[2]});
        disabled.status = AdminUserStatus::disabled;
        QTest::newRow("disabled, no known role")
            << disabled << QList<UserBadge>{{"Disabled", UserBadgeTone::critical, true}};
    }
    void cardBadges()
    {
        QFETCH(AdminUser, user);
        QFETCH(QList<UserBadge>, badges);
        QCOMPARE(userCardBadges(user), badges);
    }

    void bulkMessages_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<int>("failed");
        QTest::addColumn<int>("succeeded");
        QTest::addColumn<QString>("text");
        // The tone travels as an int and is cast back in the test, so the enum needs no
        // registration as a column type.
        QTest::addColumn<int>("tone");
        QTest::newRow("one") << true << 0 << 1 << "Enabled 1 user." << int(FeedbackTone::success);
        QTest::newRow("many") << false << 0 << 4 << "Disabled 4 users." << int(FeedbackTone::success);
        // The tone depends on both counts: 2 failed with 3 done is info, while 3 failed with none
        // done is an error.
        QTest::newRow("some failed") << true << 2 << 3 << "Enabled 3, 2 failed." << int(FeedbackTone::info);
        QTest::newRow("all failed") << false << 3 << 0 << "Disabled 0, 3 failed." << int(FeedbackTone::error);
    }

    void bulkMessages()
    {
        QFETCH(bool, enabled);
        QFETCH(int, failed);
        QFETCH(int, succeeded);
        QFETCH(QString, text);
        QFETCH(int, tone);
        QCOMPARE(bulkSwitchMessage(enabled, failed, succeeded), (FeedbackMessage{text, FeedbackTone(tone)}));
    }

    void counts()
    {
        QCOMPARE(userCountText(1), QString("1 user"));
        // Zero takes the plural; only one is singular.
        QCOMPARE(userCountText(0), QString("0 users"));
    }

    void dirtyTest()
    {
        const UserFormValues initial = initialFormValues(userWith({{"r-student", "Student"}}));
        QCOMPARE(initial.roleName, QString("Student"));
        UserFormValues current = initial;
        QVERIFY(!isFormDirty(initial, current));
        // The phone goes from "+1" to "+11", and chop(1) brings it back to "+1", which is clean
        // again.
        current.phone += "1";
        QVERIFY(isFormDirty(initial, current));
        current.phone.chop(1);
        QVERIFY(!isFormDirty(initial, current));
        // The comparison is on the text as typed. A leading space makes the form dirty even though
        // userInputFrom() trims it before sending.
        current.email = " " + current.email;
        QVERIFY(isFormDirty(initial, current));
        // Going back to the initial values lets each following change be tested by itself.
        current = initial;
        current.roleName = "Administrator";
        QVERIFY(isFormDirty(initial, current));
        current = initial;
        current.courseIds = {"c1"};
        QVERIFY(isFormDirty(initial, current));
        // Without a user the form starts with Student chosen.
        QCOMPARE(initialFormValues(std::nullopt).roleName, QString("Student"));
    }

    void rolesToSend_data()
    {
        QTest::addColumn<std::optional<AdminUser>>("user");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QStringList>("ids");
        // No user means a create: the chosen role is simply looked up in the service's list.
        QTest::newRow("create student") << std::optional<AdminUser>() << "Student" << QStringList{"r-student"};
        // An unchanged chip sends the user's own role ids: both roles stay.
        QTest::newRow("both roles, unchanged")
            << std::optional<AdminUser>(userWith({{"r-student", "Student"}, {"r-admin", "Administrator"}}))
            << "Administrator" << QStringList{"r-student", "r-admin"};
        // A changed chip swaps only the Administrator/Student role.
        QTest::newRow("tutor and student, made administrator")
            << std::optional<AdminUser>(userWith({{"r-tutor", "Tutor"}, {"r-student", "Student"}})) << "Administrator"
            << QStringList{"r-tutor", "r-admin"};
        // A tutor's form starts on Student because the user has neither of the two roles. Leaving
        // that choice alone must not add Student, so only the tutor id is sent.
        QTest::newRow("neither role, unchanged")
            << std::optional<AdminUser>(userWith({{"r-tutor", "Tutor"}})) << "Student" << QStringList{"r-tutor"};
        // The same holds with no roles: an untouched choice adds nothing, so the list stays empty.
        QTest::newRow("no roles at all, unchanged") << std::optional<AdminUser>(userWith({})) << "Student" << QStringList{};
    }

    void rolesToSend()
    {
        QFETCH(std::optional<AdminUser>, user);
        QFETCH(QString, chosen);
        QFETCH(QStringList, ids);
        // A role counts as changed when the chosen name differs from initialRoleName(). For the
        // tutor and student it was Student, so choosing Administrator drops r-student, keeps
        // r-tutor and adds r-admin at the end.
        QCOMPARE(roleIdsToSend(user, initialRoleName(user), chosen, kRoles), ids);
    }

    void aRoleTheServiceLacksSendsNothing()
    {
        // Student isn't in the list given here, so no id is found. The empty result is what lets
        // submitUserForm() refuse the save with a role error.
        QCOMPARE(roleIdsToSend(std::nullopt, "Student", "Student", {{"r-admin", "Administrator"}}), QStringList{});
    }

    void inputTrimsAndDropsABlankPhone()
    {
        const AdminUserInput input = userInputFrom(
            UserFormValues{.email = " a@x.io ", .firstName = " Ann ", .lastName = "Lee ", .phone = "   "}, {"r"});
        QCOMPARE(input.email, QString("a@x.io"));
        QCOMPARE(input.firstName, QString("Ann"));
        QCOMPARE(input.lastName, QString("Lee"));
        // Three spaces trim down to nothing, and the phone is then left unset instead of being an
        // empty string.
        QVERIFY(!input.phone);
        QVERIFY(!input.maxDevices);
    }

    void formMessages_data()
    {
        QTest::addColumn<bool>("editing");
        // The two counts are courses chosen and courses that went through, in the order the
        // function takes them.
        QTest::addColumn<int>("selected");
        QTest::addColumn<int>("enrolled");
        QTest::addColumn<QString>("message");
        // An edit has its own short message, without the sentence about the password.
        QTest::newRow("edit") << true << 0 << 0 << "User updated.";
        QTest::newRow("no courses") << false << 0 << 0 << "User created. A temporary password was emailed.";
        // One course takes the singular, and the full count needs no "of".
        QTest::newRow("one of one") << false << 1 << 1
                                    << "User created and enrolled in 1 course. A temporary password was emailed.";
        QTest::newRow("three of three") << false << 3 << 3
                                        << "User created and enrolled in 3 courses. A temporary password was emailed.";
        QTest::newRow("two of three") << false << 3 << 2
                                      << "User created; enrolled in 2 of 3 courses. A temporary password was emailed.";
        // When every enrolment fails, the text says so in words instead of "0 of 3".
        QTest::newRow("none of three")
            << false << 3 << 0 << "User created, but course enrollments failed. A temporary password was emailed.";
    }

    void formMessages()
    {
        QFETCH(bool, editing);
        QFETCH(int, selected);
        QFETCH(int, enrolled);
        QFETCH(QString, message);
        QCOMPARE(userFormSuccessMessage(editing, selected, enrolled), message);
    }

    void profileMutesWhatIsMissing()
    {
        AdminUser user = userWith({});
        // userWith() sets a phone, so it is emptied here. An empty text counts as missing, just
        // like no value.
        user.phone = QString();
        user.lastLoginAt.reset();
        const QList<ProfileItem> items = profileItems(user);
        QStringList labels;
        for (const ProfileItem &item : items) {
            labels.append(item.label);
        }
        // Fixes the order of the items, which the positions used below depend on.
        QCOMPARE(labels, (QStringList{"First name", "Last name", "Email", "Phone", "Role", "Status", "Device limit",
                                      "Last login", "Joined", "Last updated"}));
        QCOMPARE(items.at(3), (ProfileItem{"Phone", "Not set", true}));
        QCOMPARE(items.at(4), (ProfileItem{"Role", "None", true}));
        QCOMPARE(items.at(7), (ProfileItem{"Last login", "Never", true}));
        // The limit of 2 is the default of a user who was given none, and it isn't muted.
        QCOMPARE(items.at(6), (ProfileItem{"Device limit", "2", false}));
        // The switch to two columns includes its limit: 560 already gives two, 559 still one.
        QCOMPARE(profileColumns(560), 2);
        QCOMPARE(profileColumns(559), 1);
    }

    void identityPills_data()
    {
        QTest::addColumn<QList<RoleSummary>>("roles");
        QTest::addColumn<bool>("verified");
        QTest::addColumn<QList<IdentityPill>>("pills");
        const IdentityPill active{"Active", IdentityTone::success, true};
        // The pills follow the user's own role order, so Student stands before Administrator.
        // Unlike the card badges, they name Student and Tutor too.
        QTest::newRow("both roles in the user's order")
            << QList<RoleSummary>{{"s", "Student"}, {"a", "Administrator"}} << true
            << QList<IdentityPill>{active, {"Student", IdentityTone::neutral}, {"Administrator", IdentityTone::brand}};
        QTest::newRow("a role without a name has no pill")
            << QList<RoleSummary>{{"x", ""}, {"t", "Tutor"}} << true
            << QList<IdentityPill>{active, {"Tutor", IdentityTone::neutral}};
        // The warning needs no role and follows the status pill. A verified address adds no pill,
        // as the rows above show.
        QTest::newRow("unverified e-mail") << QList<RoleSummary>{} << false
                                           << QList<IdentityPill>{active, {"Unverified", IdentityTone::warning}};
    }

    void identityPills()
    {
        QFETCH(QList<RoleSummary>, roles);
        QFETCH(bool, verified);
        QFETCH(QList<IdentityPill>, pills);
        AdminUser user = userWith(roles);
        user.isEmailVerified = verified;
        // The namespace is required: inside the class the plain name would find this test slot and
        // not the function.
        QCOMPARE(admin_users::identityPills(user), pills);
    }

    void deviceLimitLines_data()
    {
        QTest::addColumn<QList<RoleSummary>>("roles");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QString>("line");
        QTest::newRow("capped, one") << QList<RoleSummary>{{"s", "Student"}} << 1 << "Up to 1 device can stay signed in.";
        QTest::newRow("capped, three") << QList<RoleSummary>{{"a", "Administrator"}} << 3
                                       << "Up to 3 devices can stay signed in.";
        // Student and Administrator are capped, Tutor isn't. For an uncapped role the line still
        // names the stored number.
        QTest::newRow("uncapped") << QList<RoleSummary>{{"t", "Tutor"}} << 5 << "This role is uncapped · stored limit 5";
    }

    void deviceLimitLines()
    {
        QFETCH(QList<RoleSummary>, roles);
        QFETCH(int, limit);
        QFETCH(QString, line);
        AdminUser user = userWith(roles);
        user.maxDevices = limit;
        QCOMPARE(deviceLimitSubtitle(user), line);
        // The title shows the stored limit for every row, whether the role is capped or not.
        QCOMPARE(deviceLimitTitle(user), QString("Limit: %1").arg(limit));
    }

    void onlyAnActiveEnrolmentCanBeCancelled()
    {
        using admin_enrollments::EnrollmentStatus;
        // These three states can still be extended, but there is nothing active left to cancel.
        for (EnrollmentStatus status : {EnrollmentStatus::expired, EnrollmentStatus::cancelled, EnrollmentStatus::completed}) {
            QCOMPARE(enrollmentMenuValues({.status = status}), QStringList{"extend"});
        }
        QCOMPARE(enrollmentMenuValues({.status = EnrollmentStatus::active}), (QStringList{"extend", "cancel"}));
        // The last part comes from the expiry date and not from the status, so an expired
        // enrolment without a date still reads "No expiry".
        QCOMPARE(enrollmentSubtitle({.status = EnrollmentStatus::expired, .progressPercent = 40}),
                 QString("Expired · 40% · No expiry"));
    }

    void anUnnamedDeviceIsNamedByItsPlatform()
    {
        // The device has no name, so the message quotes its platform in capitals. "A B" is the
        // user's first and last name.
        const admin_devices::AdminDevice device{.id = "d1", .platform = admin_devices::AdminDevicePlatform::desktop};
        QCOMPARE(logoutDeviceMessage(device, userWith({})),
                 QString("This signs out \"DESKTOP\" for A B. Other devices stay signed in."));
        QCOMPARE(releasedDevicesText(0), QString("Released 0 device(s)."));
    }
};

// These rules need no widgets, so the test runs with a QCoreApplication and needs no display.
QTEST_GUILESS_MAIN(UserListRulesTest)
#include "tst_user_list_rules.moc"
