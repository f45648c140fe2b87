#pragma once

// One running program per application-support folder: the drafts, queues and the chat's local
// file there have one writer. The first launch holds the lock file "instance.lock" in the folder
// (QLockFile: a lock whose process is gone, killed or crashed, is taken over) and listens on a
// local socket named after the folder; a later launch on the same folder finds the lock held,
// asks the running program over that socket to raise its window, and exits without writing
// anything.
//
//   auto instance = SingleInstance::claim(directory);
//   if (instance->role() == SingleInstance::Role::handedOver) return 0;
//   connect(instance.get(), &SingleInstance::raiseRequested, &window, [&] { raiseWindow(window); });

#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;
class QLockFile;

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

    static constexpr char kLockFileName[] = "instance.lock";

    // Claims `directory` (the application-support folder). Blocks for at most a few seconds while
    // it hands over to a running program.
    static std::unique_ptr<SingleInstance> claim(const QString &directory);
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
    std::unique_ptr<QLockFile> lock_;
    QLocalServer *server_ = nullptr;
};

} // namespace vardek
