#include "platform/single_instance.h"

#include "core/system/first_frame_gate.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLoggingCategory>
#include <QThread>

#include <memory>

#include <unistd.h>

namespace vardek {

Q_LOGGING_CATEGORY(lcSingleInstance, "vardek.host.instance", QtInfoMsg)

namespace {

constexpr QByteArrayView kRaise = "raise\n";
constexpr int kHandOverMs = 3000;
constexpr int kRetryMs = 20;
// sockaddr_un's path is 108 bytes with its terminating zero.
constexpr qsizetype kMaxSocketPath = 100;

// The running program listens once its first frame is on screen: a launch in the moment before
// finds no socket yet (or the one a killed program left) and tries again until the hand-over's
// time is up.
bool askToRaise(const QString &socketName)
{
    const QDeadlineTimer deadline(kHandOverMs);
    QLocalSocket socket;
    for (;;) {
        socket.connectToServer(socketName);
        if (socket.waitForConnected(int(qMax<qint64>(deadline.remainingTime(), 1)))) {
            break;
        }
        const bool notListeningYet = socket.error() == QLocalSocket::ServerNotFoundError
                                     || socket.error() == QLocalSocket::ConnectionRefusedError;
        socket.abort();
        if (!notListeningYet || deadline.hasExpired()) {
            return false;
        }
        QThread::msleep(kRetryMs);
    }
    socket.write(kRaise.data(), kRaise.size());
    socket.flush();
    const bool sent = socket.bytesToWrite() == 0 || socket.waitForBytesWritten(kHandOverMs);
    socket.disconnectFromServer();
    return sent;
}

} // namespace

QString SingleInstance::socketNameFor(const QString &directory)
{
    const QString canonical = QFileInfo(directory).canonicalFilePath();
    const QString base = canonical.isEmpty() ? QDir::cleanPath(directory) : canonical;
    const QString inside = QDir(base).filePath(QStringLiteral("instance.socket"));
    if (inside.toLocal8Bit().size() <= kMaxSocketPath) {
        return inside;
    }
    const QByteArray digest = QCryptographicHash::hash(base.toUtf8(), QCryptographicHash::Sha256).toHex().left(32);
    return QStringLiteral("halvora-vardek-") + QString::fromLatin1(digest);
}

std::unique_ptr<SingleInstance> SingleInstance::claim(const QString &directory)
{
    int fd = -1;
    const launch::InstanceLock lock =
        directory.isEmpty() || !QDir().mkpath(directory) ? launch::InstanceLock::failed : launch::takeInstanceLock(directory, fd);
    return adopt(directory, lock, fd);
}

std::unique_ptr<SingleInstance> SingleInstance::adopt(const QString &directory, launch::InstanceLock lock, int fd)
{
    std::unique_ptr<SingleInstance> instance(new SingleInstance);
    if (lock == launch::InstanceLock::held) {
        instance->lockFd_ = fd;
        instance->role_ = Role::primary;
        // Nothing of the first frame needs it (a later launch waits for it).
        FirstFrameGate::whenOpen(instance.get(), [instance = instance.get(), directory] { instance->listen(directory); });
        return instance;
    }
    if (lock == launch::InstanceLock::failed) {
        qCWarning(lcSingleInstance) << "the instance lock could not be made; running without it";
        return instance;
    }
    // Held by a running program: it shows itself, this one goes.
    instance->role_ = Role::handedOver;
    if (askToRaise(socketNameFor(directory))) {
        qCInfo(lcSingleInstance) << "the program is already running; its window was asked to come forward";
    } else {
        qCWarning(lcSingleInstance) << "the program is already running but did not answer; not starting a second one";
    }
    return instance;
}

SingleInstance::~SingleInstance()
{
    if (server_) {
        server_->close();
    }
    if (lockFd_ >= 0) {
        ::close(lockFd_);
    }
}

void SingleInstance::listen(const QString &directory)
{
    const QString name = socketNameFor(directory);
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    // A socket left by a program that was killed: this one holds the lock now.
    QLocalServer::removeServer(name);
    if (!server_->listen(name)) {
        qCWarning(lcSingleInstance) << "a later launch cannot reach this program:" << server_->errorString();
        return;
    }
    connect(server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = server_->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            auto received = std::make_shared<QByteArray>();
            connect(socket, &QLocalSocket::readyRead, this, [this, socket, received] {
                // One short line; anything longer or else is not ours.
                *received += socket->read(kRaise.size() - received->size());
                if (!received->endsWith('\n') && received->size() < kRaise.size()) {
                    return;
                }
                if (*received == kRaise.toByteArray()) {
                    qCInfo(lcSingleInstance) << "a second launch handed over; raising the window";
                    Q_EMIT raiseRequested();
                }
                socket->disconnectFromServer();
            });
        }
    });
}

} // namespace vardek
