// The registry of platform services: the host's order of registration, typed lookups, and the
// services installed for the run.

#include "core/storage/qt_keychain_backend.h"
#include "platform/linux_platform_services.h"
#include "platform/media_engine.h"
#include "platform/package_info.h"
#include "platform/url_launcher.h"
#include "support/fake_platform_services.h"

#include <QFile>
#include <QTest>

#include "core/config/build_config.h"

using namespace vardek;
using namespace vardek::test;

namespace {

// The program's set and the fakes are both compared with this list position by position. A role
// that is added, dropped or moved in one of them needs the same change in the other and here.
const QList<ServiceRole> kRegistrationOrder{
    ServiceRole::deviceInfo,         ServiceRole::filePicker,      ServiceRole::imageFileSelector,
    ServiceRole::pushMessagingCore,  ServiceRole::pushMessagingClient, ServiceRole::webView,
    ServiceRole::desktopNotifications, ServiceRole::keychain,      ServiceRole::mediaEngine,
    ServiceRole::mediaVideoOutput,   ServiceRole::packageInfo,     ServiceRole::appDirectories,
    ServiceRole::pdfEngine,          ServiceRole::audioRecorder,   ServiceRole::shareSheet,
    ServiceRole::sqlite,             ServiceRole::urlLauncher,     ServiceRole::displayWakeLock,
};

// Comparing names instead of enum values lets a failed comparison print the role that is out of
// place.
QStringList names(const QList<ServiceRole> &roles)
{
    QStringList names;
    for (ServiceRole role : roles) {
        names.append(roleName(role));
    }
    return names;
}

// Whether a shared library whose path contains name is mapped into this process.
bool libraryLoaded(const QByteArray &name)
{
    // The kernel lists each mapping of the process here with the path of its file, so a library
    // loaded at run time shows up as well as a linked one. A file that cannot be opened counts as
    // not loaded.
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(name);
}

} // namespace

class PlatformServicesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void theLinuxServicesComeInTheirFixedOrder()
    {
        const auto services = createLinuxPlatformServices();

        QCOMPARE(names(services->roles()), names(kRegistrationOrder));
        // The fakes mirror the program's set.
        FakePlatformServices fakes;
        QCOMPARE(names(fakes.services.roles()), names(kRegistrationOrder));
    }

    void theLinuxServicesStartAndLoadNothing()
    {
        const auto services = createLinuxPlatformServices();

        const auto engine = services->get<ServiceRole::mediaEngine>();
        // The engine is registered and can be looked up before it is started; until then it says
        // so through its reason.
        QVERIFY(!engine->isAvailable());
        QCOMPARE(engine->unavailableReason(), QStringLiteral("The media engine has not been started."));
        // Has to come after the services are created, since it asks what creating them pulled in.
        // It also needs this test program itself to link no library with that word in its path.
        QVERIFY(!libraryLoaded("WebEngine"));
        // The web view calls itself available although the check above found its library unmapped,
        // so asking must not depend on loading it first.
        QVERIFY(services->get<ServiceRole::webView>()->isAvailable());
        QVERIFY(!services->get<ServiceRole::pushMessagingCore>()->isAvailable());
    }

    void rolesShareServicesWhereOneServesBoth()
    {
        const auto services = createLinuxPlatformServices();

        // Shared pointers compare by address: this asks for one object under both roles, not for
        // two of the same kind.
        QCOMPARE(services->get<ServiceRole::imageFileSelector>(), services->get<ServiceRole::filePicker>());
        // The two roles have different static types. Converting the engine to the common base
        // first makes the addresses comparable, as a base part can lie at another address than the
        // whole object.
        QCOMPARE(services->get<ServiceRole::mediaVideoOutput>().get(),
                 static_cast<PlatformComponent *>(services->get<ServiceRole::mediaEngine>().get()));
    }

    void theLinuxServicesAreTheDesktopOnes()
    {
        const auto services = createLinuxPlatformServices();

        // The lookup returns the role's interface; the cast gives null for another backend and
        // opens the way to service(), which the next check needs.
        const auto keychain = std::dynamic_pointer_cast<QtKeychainBackend>(services->get<ServiceRole::keychain>());
        QVERIFY(keychain);
        // Keychain entries are found by their service name, so after a change here entries stored
        // under the old name would no longer be found.
        QCOMPARE(keychain->service(), QStringLiteral("Halvora Vardek"));
        QVERIFY(std::dynamic_pointer_cast<DesktopUrlLauncher>(services->get<ServiceRole::urlLauncher>()));
        const auto package = services->get<ServiceRole::packageInfo>();
        QCOMPARE(package->buildNumber(), config::kBuildNumber);
        QCOMPARE(package->version(), QString::fromLatin1(config::kAppVersion));
    }

    void aRoleTakesOneServiceAndAMissingOneIsAnError()
    {
        PlatformServices services;
        const auto launcher = std::make_shared<FakeUrlLauncher>();
        services.add<ServiceRole::urlLauncher>(launcher);

        // A second service for a taken role is refused, not swapped in; the lookup further down
        // still finds the first launcher.
        QVERIFY_THROWS_EXCEPTION(std::logic_error,
                                 services.add<ServiceRole::urlLauncher>(std::make_shared<FakeUrlLauncher>()));
        // A null service is refused too and leaves the role empty, which is why the lookup on the
        // next line throws instead of returning null.
        QVERIFY_THROWS_EXCEPTION(std::logic_error, services.add<ServiceRole::shareSheet>(nullptr));
        QVERIFY_THROWS_EXCEPTION(std::logic_error, services.get<ServiceRole::shareSheet>());
        QCOMPARE(services.get<ServiceRole::urlLauncher>(), launcher);
        // The refused additions left no entry behind.
        QCOMPARE(services.roles(), QList<ServiceRole>{ServiceRole::urlLauncher});
    }

    void installedServicesAreTheRunsUntilTheScopeEnds()
    {
        // The installed set is shared by the whole process. This holds because the fakes of an
        // earlier test took themselves out again when they were destroyed.
        QVERIFY(!hasPlatformServices());
        QVERIFY_THROWS_EXCEPTION(std::logic_error, platformServices());
        {
            FakePlatformServices outer;
            QCOMPARE(&platformServices(), &outer.services);
            {
                // Building the fakes installs them over the outer set, and destroying them brings
                // the outer set back. Such scopes must therefore end in the reverse order of their
                // start, as nested blocks do.
                FakePlatformServices inner;
                QCOMPARE(&platformServices(), &inner.services);
                QCOMPARE(platformServices().get<ServiceRole::urlLauncher>(), inner.urlLauncher);
            }
            QCOMPARE(&platformServices(), &outer.services);
        }
        QVERIFY(!hasPlatformServices());
    }
};

QTEST_MAIN(PlatformServicesTest)
#include "tst_platform_services.moc"
