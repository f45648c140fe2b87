#pragma once

// Keeps the text of a protected document out of the system clipboard while a secure document
// viewer is shown. It swallows the copy, cut, select-all, save and print shortcuts before anything
// else in the application sees them (installed as an application-wide event filter, so also in
// text fields of dialogs over the viewer); it scrubs the clipboard — and on X11 the primary
// selection — for a quarter of a second after every such shortcut and every new selection,
// putting back the text the clipboard held before (or emptying it) when document text has
// arrived there; and it asks the viewer for a notice when a shortcut was refused.

#include "core/async/clock.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>


class QKeyEvent;

namespace vardek {

// Plain-text access to one clipboard (the clipboard itself, or the primary selection). `read`
// gives the text (a null string for no text) or none when the read failed. Qt's clipboard answers
// at once; the guard still checks its state again after every read (disposal, held keys).
struct ClipboardAccess {
    std::function<std::optional<QString>()> read;
    std::function<void(const QString &)> write;

    // The system clipboard, and the X11 primary selection (none where the platform has none).
    static ClipboardAccess systemClipboard();
    static std::optional<ClipboardAccess> systemSelection();
};

class DocumentClipboardGuard : public QObject {
    Q_OBJECT
public:
    enum class KeyPhase { down, repeat, up, other };

    // The keys whose shortcuts are refused: C, X, A, S, P and Insert with Control or Meta held,
    // and the Copy and Cut keys alone.
    static const QSet<int> &blockedKeys();

    // clipboards: the clipboards to guard (the system clipboard and, on X11, the primary
    // selection when empty). copyDenied raises the viewer's notice.
    DocumentClipboardGuard(std::function<void()> copyDenied, Clock &clock = Clock::system(),
                           std::vector<ClipboardAccess> clipboards = {}, QObject *parent = nullptr);
    ~DocumentClipboardGuard() override;

    // True when the key event is swallowed. controlOrMetaHeld: the modifiers held at that moment.
    bool handle(KeyPhase phase, int key, bool controlOrMetaHeld);
    // Whether a key-down or repeat of this key would be swallowed (no side effects); the filter
    // answers the shortcut override with it.
    static bool isRefusedShortcut(int key, bool controlOrMetaHeld);

    // Registers handle() ahead of every widget of the application (an event filter on the
    // application object); removed by unregister() or disposal.
    void registerApplicationWide();
    void unregister();

    void watchSelection(const QString &text);
    void primeRestore();
    void dispose();
    bool isDisposed() const { return disposed_; }

    // True when one text is a prefix of the other of at least 8 characters, or both are equal;
    // false when either is empty.
    static bool isSelectionLeak(const QString &a, const QString &b);

    // For tests.
    bool isIntercepted() const { return intercepted_; }
    std::optional<QString> watchedSelection() const { return watched_; }
    std::optional<QString> restoreText(int clipboard = 0) const { return channels_.at(clipboard).restore; }
    const QSet<int> &heldBlockedKeys() const { return held_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Control and Meta: a key-down of one captures the clipboards' restore points.
    static const QSet<int> &primaryModifiers();
    // The application-wide filter's work: the shortcut override, key press and release of the
    // first delivery go to handle().
    bool interceptRestrictedShortcuts(QObject *watched, QEvent *event);

    struct Channel {
        ClipboardAccess access;
        std::optional<QString> restore;
    };

    static void captureRestorePoint(QPointer<DocumentClipboardGuard> self, int channel);
    static void wipeIfLeaked(QPointer<DocumentClipboardGuard> self, int channel);
    static void armSelectionWatch(QPointer<DocumentClipboardGuard> self);
    void captureAll();
    void scrub(bool withNotice);
    void cancelFollowUps();

    std::function<void()> copyDenied_;
    Clock &clock_;
    std::vector<Channel> channels_;
    QSet<int> held_;
    std::vector<std::unique_ptr<TimerHandle>> followUps_;
    std::optional<QString> watched_;
    bool intercepted_ = false;
    bool disposed_ = false;
    bool registered_ = false;
};

// The viewer's copy-denied notice: at most one every 3 s (measured from the last notice that was
// shown), "Copying and downloading are disabled for course materials." for 4 s in the snack bar of
// the widget's window.
class CopyDeniedNotice {
public:
    static constexpr std::chrono::milliseconds kThrottle{3000};
    static const QString &text();

    CopyDeniedNotice(QWidget *context, Clock &clock = Clock::system());
    // Shows the notice unless one was shown less than 3 s ago; true when it was shown.
    bool show();

private:
    QPointer<QWidget> context_;
    Clock &clock_;
    std::optional<QDateTime> last_;
};

} // namespace vardek
