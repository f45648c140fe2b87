/*
 * Starts a dbus-daemon on a socket in a temporary folder, optionally attaches a
 * gnome-keyring-daemon to it, and then points this process's environment at the result. The
 * constructor runs the steps in a fixed order: the address that the bus prints is passed to the
 * keyring, to the probe that waits for the Secret Service, and finally to the environment. A step
 * that fails leaves its message in error_ and ends the sequence. Destruction runs backwards, from
 * the daemons to the saved variables.
 */
#include "support/private_session_bus.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QThread>

namespace vardek::test {

namespace {

constexpr char kBusProgram[] = "dbus-daemon";
constexpr char kKeyringProgram[] = "gnome-keyring-daemon";
constexpr char kSecretService[] = "org.freedesktop.secrets";
// Each wait gets this limit anew, so a slow start with a keyring can take several times 10 seconds
// before it is reported as failed.
constexpr int kStartLimitMs = 10000;

// A session bus that only knows the services started on it: no activation of the system's
// services (which could start a real keyring that would wait for a password prompt).
QByteArray busConfig(const QString &socketDirectory)
{
    // The daemon picks the socket's name inside the directory itself, which is why startBus has to
    // read the address from its output. The path is escaped because it lands in XML, where a "&"
    // would break the file.
    return QStringLiteral(R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=%1</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)")
        .arg(socketDirectory.toHtmlEscaped())
        .toUtf8();
}

bool makePrivateDirectory(const QString &path)
{
    // An existing directory also passes mkpath. The owner-only mode (0700) is set on the last
    // folder of the path, not on parents created along the way.
    return QDir().mkpath(path)
        && QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

QByteArray throwawayPassword()
{
    // Hexadecimal text, at most 16 digits, so the password holds no line break or zero byte. It is
    // not kept after being written to the keyring.
    return QByteArray::number(QRandomGenerator::system()->generate64(), 16);
}

} // namespace

QStringList PrivateSessionBus::missingPrograms(SecretService service)
{
    QStringList needed{QLatin1String(kBusProgram)};
    if (service == SecretService::gnomeKeyring) {
        needed << QLatin1String(kKeyringProgram);
    }
    QStringList missing;
    for (const QString &program : needed) {
        if (QStandardPaths::findExecutable(program).isEmpty()) {
            missing << program;
        }
    }
    return missing;
}

// The environment is redirected last: startKeyring copies the environment as it was before, and a
// failed start leaves this process's variables untouched.
PrivateSessionBus::PrivateSessionBus(SecretService service)
{
    if (!root_.isValid()) {
        error_ = QStringLiteral("cannot create a temporary folder: %1").arg(root_.errorString());
        return;
    }
    if (!startBus()) {
        return;
    }
    if (service == SecretService::gnomeKeyring && (!startKeyring() || !waitForSecretService())) {
        return;
    }
    redirectEnvironment();
}

PrivateSessionBus::~PrivateSessionBus()
{
    // The keyring is a client of the bus, so it goes first. After a failed constructor this still
    // works: stop skips a process that is not running, and an empty savedEnvironment_ restores
    // nothing.
    stop(keyring_);
    stop(bus_);
    restoreEnvironment();
}

QString PrivateSessionBus::clientHomePath() const
{
    return root_.filePath(QStringLiteral("client-home"));
}

bool PrivateSessionBus::startBus()
{
    const QString socketDirectory = root_.filePath(QStringLiteral("bus"));
    const QString configPath = root_.filePath(QStringLiteral("bus.conf"));
    QFile config(configPath);
    if (!makePrivateDirectory(socketDirectory) || !config.open(QIODevice::WriteOnly)
        || config.write(busConfig(socketDirectory)) < 0 || !config.flush()) {
        error_ = QStringLiteral("cannot write the bus configuration in %1").arg(root_.path());
        return false;
    }
    config.close();

    bus_.setProgram(QLatin1String(kBusProgram));
    // Without --nofork the daemon could detach, and bus_ would no longer be the process to stop.
    bus_.setArguments({QStringLiteral("--config-file=%1").arg(configPath), QStringLiteral("--nofork"),
                       QStringLiteral("--print-address")});
    // Warnings on standard error must not be mistaken for the address line on standard output.
    bus_.setProcessChannelMode(QProcess::SeparateChannels);
    bus_.start();
    if (!bus_.waitForStarted(kStartLimitMs)) {
        error_ = QStringLiteral("%1 did not start: %2").arg(QLatin1String(kBusProgram), bus_.errorString());
        return false;
    }
    // Output may arrive in pieces, so the loop goes on until a whole line is there. The pieces
    // share one deadline: if the first comes after 4 seconds, the next wait gets the remaining 6.
    QDeadlineTimer deadline(kStartLimitMs);
    while (!bus_.canReadLine()) {
        if (deadline.hasExpired() || !bus_.waitForReadyRead(static_cast<int>(deadline.remainingTime()))) {
            error_ = QStringLiteral("%1 printed no address: %2")
                         .arg(QLatin1String(kBusProgram), QString::fromLocal8Bit(bus_.readAllStandardError()));
            return false;
        }
    }
    address_ = QString::fromUtf8(bus_.readLine()).trimmed();
    return true;
}

bool PrivateSessionBus::startKeyring()
{
    const QString home = root_.filePath(QStringLiteral("keyring-home"));
    const QString runtime = root_.filePath(QStringLiteral("keyring-runtime"));
    if (!makePrivateDirectory(home) || !makePrivateDirectory(runtime)) {
        error_ = QStringLiteral("cannot create the keyring's folders in %1").arg(root_.path());
        return false;
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address_);
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    // An inherited value would refer to the keyring of the surrounding session.
    environment.remove(QStringLiteral("GNOME_KEYRING_CONTROL"));
    keyring_.setProcessEnvironment(environment);
    keyring_.setProgram(QLatin1String(kKeyringProgram));
    // In the foreground so that this object owns the process; --unlock reads the password of
    // the new login keyring (which becomes the default collection) from standard input.
    keyring_.setArguments({QStringLiteral("--foreground"), QStringLiteral("--unlock"),
                           QStringLiteral("--components=secrets")});
    keyring_.setProcessChannelMode(QProcess::MergedChannels);
    keyring_.start();
    if (!keyring_.waitForStarted(kStartLimitMs)) {
        error_ = QStringLiteral("%1 did not start: %2").arg(QLatin1String(kKeyringProgram), keyring_.errorString());
        return false;
    }
    // Nothing here runs the event loop, so push the password out before closing the channel.
    keyring_.write(throwawayPassword());
    keyring_.waitForBytesWritten(kStartLimitMs);
    // The password is sent without a line break; the end of input marks where it stops.
    keyring_.closeWriteChannel();
    return true;
}

// Ready when the service answers and its default collection exists (it is the login keyring,
// created unlocked from the password above).
bool PrivateSessionBus::waitForSecretService()
{
    const QString connectionName = QStringLiteral("vardek-private-bus-probe");
    bool ready = false;
    QString lastAnswer;
    {
        // A named connection to the explicit address leaves Qt's shared session connection
        // unopened, which matters as the environment is not redirected yet. The inner block drops
        // this handle before the name is disconnected.
        QDBusConnection connection = QDBusConnection::connectToBus(address_, connectionName);
        QDeadlineTimer deadline(kStartLimitMs);
        while (connection.isConnected() && !deadline.hasExpired() && keyring_.state() == QProcess::Running) {
            QDBusMessage readAlias = QDBusMessage::createMethodCall(
                QLatin1String(kSecretService), QStringLiteral("/org/freedesktop/secrets"),
                QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("ReadAlias"));
            readAlias << QStringLiteral("default");
            const QDBusMessage reply = connection.call(readAlias, QDBus::Block, 1000);
            // ReadAlias answers with the path "/" while no collection has the alias, so a reply
            // alone does not mean ready.
            if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
                && qvariant_cast<QDBusObjectPath>(reply.arguments().constFirst()).path() != QLatin1String("/")) {
                ready = true;
                break;
            }
            lastAnswer = reply.type() == QDBusMessage::ErrorMessage ? reply.errorMessage()
                                                                     : QStringLiteral("no default collection yet");
            QThread::msleep(50);
        }
    }
    QDBusConnection::disconnectFromBus(connectionName);
    if (!ready) {
        error_ = QStringLiteral("the Secret Service of %1 did not answer (%2): %3")
                     .arg(QLatin1String(kKeyringProgram), lastAnswer, QString::fromLocal8Bit(keyring_.readAll()));
    }
    return ready;
}

void PrivateSessionBus::redirectEnvironment()
{
    const QString home = clientHomePath();
    const std::pair<const char *, QString> variables[] = {
        {"DBUS_SESSION_BUS_ADDRESS", address_},
        {"HOME", home},
        {"XDG_DATA_HOME", home + QStringLiteral("/.local/share")},
        {"XDG_CONFIG_HOME", home + QStringLiteral("/.config")},
        {"XDG_CACHE_HOME", home + QStringLiteral("/.cache")},
    };
    QDir().mkpath(home);
    for (const auto &[name, value] : variables) {
        // An unset variable is saved as nullopt and an empty one as an empty value, so that
        // restoring can tell them apart: the first is unset again, the second set to "".
        savedEnvironment_[name] = qEnvironmentVariableIsSet(name) ? std::optional<QByteArray>(qgetenv(name))
                                                                  : std::nullopt;
        qputenv(name, value.toLocal8Bit());
    }
}

void PrivateSessionBus::restoreEnvironment()
{
    for (const auto &[name, value] : savedEnvironment_) {
        if (value) {
            qputenv(name.constData(), *value);
        } else {
            qunsetenv(name.constData());
        }
    }
    savedEnvironment_.clear();
}

void PrivateSessionBus::stop(QProcess &process)
{
    if (process.state() == QProcess::NotRunning) {
        return;
    }
    // A polite request first, then a forced kill, with up to 3 seconds for each, so one stubborn
    // daemon holds up the destructor for about 6 seconds at most.
    process.terminate();
    if (!process.waitForFinished(3000)) {
        process.kill();
        process.waitForFinished(3000);
    }
}

} // namespace vardek::test
