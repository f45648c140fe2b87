#pragma once

// The steps of a launch that need Qt Widgets alone, written here in full so that the program can
// take them before it loads the application library (its first frame waits for no more than a
// bare Qt window does) and the library's own start-up steps (host_startup.h, single_instance.h,
// app_directories.h) take them the same way.

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMainWindow>
#include <QStandardPaths>
#include <QString>

#include <cerrno>
#include <fcntl.h>
#include <malloc.h>
#include <sys/file.h>
#include <unistd.h>

namespace vardek::launch {

inline constexpr char kAppDisplayName[] = "Halvora Vardek";
// Blocks of this size and more are mapped on their own (prepareAllocator).
inline constexpr qint64 kOwnPagesFromBytes = 256 * 1024;
inline constexpr char kInstanceLockName[] = "instance.lock";

// Before the application object exists: blocks of 256 kB and more (page images, pictures,
// answers) get pages of their own from the system, which go back to it when the block is freed.
// glibc would otherwise raise that size to the largest block freed so far, and the images of a
// closed document or chat would stay in the heap as free space (70 MB after a PDF lesson of 50
// pages). A threshold set by hand also keeps the heap's trim threshold where it is (128 kB):
// glibc adjusts neither any more.
inline void prepareAllocator()
{
    mallopt(M_MMAP_THRESHOLD, int(kOwnPagesFromBytes));
}

// Names, desktop identity, quitting after the last window closes.
inline void nameApplication(QApplication &application)
{
    application.setOrganizationName(QStringLiteral("Halvora"));
    application.setApplicationName(QString::fromLatin1(kAppDisplayName));
    // The desktop entry "halvora-vardek.desktop": its icon and name in the task switcher.
    application.setDesktopFileName(QStringLiteral("halvora-vardek"));
    application.setQuitOnLastWindowClosed(true);
}

// The title and a first size; the content comes from the library.
inline void frameMainWindow(QMainWindow &window)
{
    window.setWindowTitle(QString::fromLatin1(kAppDisplayName));
    window.resize(1280, 800);
}

// The user's data folder for this app (QStandardPaths::AppDataLocation, after nameApplication),
// made when missing; empty when it cannot be made.
inline QString applicationSupportFolder()
{
    const QString path = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (path.isEmpty() || !QDir().mkpath(path)) {
        return QString();
    }
    return path;
}

enum class InstanceLock {
    // This process holds it; the descriptor keeps it.
    held,
    // A running program holds it.
    heldElsewhere,
    // It could not be made (a folder that cannot be written).
    failed,
};

// Takes the lock of the folder's "instance.lock" without waiting: a flock, which the kernel lets
// go with the process (a program killed or crashed leaves no lock behind, and nothing is written
// to disk to take it). The file is never removed (a file removed while another launch opens it
// would let both hold a lock); it holds the holder's process id for whoever looks. `fd` is the
// held lock's descriptor, else -1.
inline InstanceLock takeInstanceLock(const QString &folder, int &fd)
{
    fd = -1;
    if (folder.isEmpty()) {
        return InstanceLock::failed;
    }
    const QByteArray path = QFile::encodeName(QDir(folder).filePath(QString::fromLatin1(kInstanceLockName)));
    const int opened = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (opened < 0) {
        return InstanceLock::failed;
    }
    if (::flock(opened, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(opened);
        return error == EWOULDBLOCK ? InstanceLock::heldElsewhere : InstanceLock::failed;
    }
    const QByteArray pid = QByteArray::number(qint64(::getpid())) + '\n';
    if (::ftruncate(opened, 0) == 0) {
        [[maybe_unused]] const ssize_t written = ::pwrite(opened, pid.constData(), size_t(pid.size()), 0);
    }
    fd = opened;
    return InstanceLock::held;
}

} // namespace vardek::launch
