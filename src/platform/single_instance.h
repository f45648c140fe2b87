#pragma once

// One running program per application-support folder: the drafts, queues and the chat's local
// file there have one writer. The first launch holds a lock on the file "instance.lock" in the
// folder (flock: the kernel lets it go with the process, so a program killed or crashed leaves no
// lock behind, and nothing has to be written to disk to take it) and listens on a
// local socket named after the folder; a later launch on the same folder finds the lock held,
// asks the running program over that socket to raise its window, and exits without writing
// anything.
//
//   auto instance = SingleInstance::claim(directory);
//   if (instance->role() == SingleInstance::Role::handedOver) return 0;
//   connect(instance.get(), &SingleInstance::raiseRequested, &window, [&] { raiseWindow(window); });

#include "platform/launch_steps.h"

#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;

namespace vardek {

class SingleInstance : public QObject {
    Q_OBJECT
public:
    enum class Role {
        // This program holds the folder.
        primary,
        // Another running program holds the folder; it was asked to raise its window.
        handedOver,
        // No lock could be made (no folder, or one that cannot be written): the program runs, and
        // its files stay in memory or fail to write as they would anyway.
        alone,
    };

    // Claims `directory` (the application-support folder). Blocks for at most a few seconds while
    // it hands over to a running program.
    static std::unique_ptr<SingleInstance> claim(const QString &directory);
    // The same with the folder's lock already taken (launch::takeInstanceLock, by the program
    // before it loads the library): held (the descriptor `fd` is kept for the run), held by a
    // running program (hand over) or failed (run without it).
    static std::unique_ptr<SingleInstance> adopt(const QString &directory, launch::InstanceLock lock, int fd);
    ~SingleInstance() override;

    Role role() const { return role_; }
    // The local socket's address for `directory`: a file inside it when its path is short enough
    // for a socket, else a name derived from it.
    static QString socketNameFor(const QString &directory);

Q_SIGNALS:
    // A later launch on the same folder asked this program to show itself.
    void raiseRequested();

private:
    SingleInstance() = default;
    void listen(const QString &directory);

    Role role_ = Role::alone;
    // The lock file's descriptor while this program holds the folder, else -1.
    int lockFd_ = -1;
    QLocalServer *server_ = nullptr;
};

} // namespace vardek
