#include "platform/single_instance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLoggingCategory>

#include <memory>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace vardek {

Q_LOGGING_CATEGORY(lcSingleInstance, "vardek.host.instance", QtInfoMsg)

namespace {

constexpr QByteArrayView kRaise = "raise\n";
constexpr int kHandOverMs = 3000;
// sockaddr_un's path is 108 bytes with its terminating zero.
constexpr qsizetype kMaxSocketPath = 100;

bool askToRaise(const QString &socketName)
{
    QLocalSocket socket;
    socket.connectToServer(socketName);
    if (!socket.waitForConnected(kHandOverMs)) {
        return false;
    }
    socket.write(kRaise.data(), kRaise.size());
    socket.flush();
    const bool sent = socket.bytesToWrite() == 0 || socket.waitForBytesWritten(kHandOverMs);
    socket.disconnectFromServer();
    return sent;
}

enum class Lock { held, heldElsewhere, failed };

// Opens the lock file and takes its lock without waiting. The file is never removed (a file
// removed while another launch opens it would let both hold a lock); it holds the holder's
// process id for whoever looks.
Lock takeLock(const QString &path, int &fd)
{
    fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        return Lock::failed;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        fd = -1;
        return error == EWOULDBLOCK ? Lock::heldElsewhere : Lock::failed;
    }
    const QByteArray pid = QByteArray::number(qint64(::getpid())) + '\n';
    if (::ftruncate(fd, 0) == 0) {
        [[maybe_unused]] const ssize_t written = ::pwrite(fd, pid.constData(), size_t(pid.size()), 0);
    }
    return Lock::held;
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
    std::unique_ptr<SingleInstance> instance(new SingleInstance);
    if (directory.isEmpty() || !QDir().mkpath(directory)) {
        return instance;
    }
    const Lock lock = takeLock(QDir(directory).filePath(QString::fromLatin1(kLockFileName)), instance->lockFd_);
    if (lock == Lock::held) {
        instance->role_ = Role::primary;
        instance->listen(directory);
        return instance;
    }
    if (lock == Lock::failed) {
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
