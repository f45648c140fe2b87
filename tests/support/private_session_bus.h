#pragma once

// A private D-Bus session bus for tests that talk to a real keychain, optionally with an
// unlocked, throwaway gnome-keyring (the Secret Service) on it. Everything lives in a temporary
// folder. While the object lives, this process's DBUS_SESSION_BUS_ADDRESS points at the private
// bus and HOME and the XDG data, config and cache folders point into the temporary folder; the
// destructor stops both daemons and restores the environment.
//
// Create it before anything in the process connects to a session bus: D-Bus libraries keep their
// first session connection for good.

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <map>
#include <memory>
#include <optional>

namespace vardek::test {

class PrivateSessionBus {
public:
    enum class SecretService { none, gnomeKeyring };

    // The programs that the kind of bus needs and that cannot be found.
    static QStringList missingPrograms(SecretService service);

    explicit PrivateSessionBus(SecretService service);
    ~PrivateSessionBus();
    PrivateSessionBus(const PrivateSessionBus &) = delete;
    PrivateSessionBus &operator=(const PrivateSessionBus &) = delete;

    // False when a daemon did not start or the Secret Service never answered; see errorString.
    bool isReady() const { return error_.isEmpty(); }
    QString errorString() const { return error_; }

    QString address() const { return address_; }
    // The temporary folder that holds everything (the bus socket, both homes).
    QString rootPath() const { return root_.path(); }
    // What this process now sees as HOME.
    QString clientHomePath() const;

private:
    bool startBus();
    bool startKeyring();
    bool waitForSecretService();
    void redirectEnvironment();
    void restoreEnvironment();
    static void stop(QProcess &process);

    QTemporaryDir root_;
    QProcess bus_;
    QProcess keyring_;
    QString address_;
    QString error_;
    std::map<QByteArray, std::optional<QByteArray>> savedEnvironment_;
};

} // namespace vardek::test
