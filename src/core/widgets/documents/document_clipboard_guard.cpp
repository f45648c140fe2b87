/*
 * Works in two stages: key events are swallowed before they reach a widget, and each guarded
 * clipboard is rewritten when text arrives in it regardless. The application filter feeds
 * handle(), where pressing Control or Meta records what each clipboard holds and a refused
 * shortcut starts scrub(). That wipes at once, then on a series of timers, and finally resets the
 * state; a new selection takes the same path through watchSelection(), without a notice. The held
 * keys, the intercepted flag, the watched text and the restore points together decide whether a
 * wipe writes. The notice at the end only limits how often the user sees the message.
 */
#include "core/widgets/documents/document_clipboard_guard.h"

#include "core/errors/snack_bar.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QWidget>

namespace vardek {

namespace {

// Each delay counts from the scrub, not from the previous wipe, so text that lands late is still
// met by one of the later passes.
constexpr std::chrono::milliseconds kWipeDelays[] = {std::chrono::milliseconds(16), std::chrono::milliseconds(50),
                                                     std::chrono::milliseconds(120),
                                                     std::chrono::milliseconds(250)};
// Must stay above the longest wipe delay (250 ms): the reset drops the restore text and the flag
// that the last wipe still needs.
constexpr std::chrono::milliseconds kResetDelay{290};

// The clipboard is looked up on every call, so no pointer to it outlives the application object.
// Without one, a read gives none, which the guard treats as a failed read, and a write does
// nothing.
ClipboardAccess accessFor(QClipboard::Mode mode)
{
    ClipboardAccess access;
    access.read = [mode]() -> std::optional<QString> {
        QClipboard *clipboard = QGuiApplication::clipboard();
        if (!clipboard) {
            return std::nullopt;
        }
        return clipboard->text(mode);
    };
    access.write = [mode](const QString &text) {
        if (QClipboard *clipboard = QGuiApplication::clipboard()) {
            clipboard->setText(text, mode);
        }
    };
    return access;
}

} // namespace

ClipboardAccess ClipboardAccess::systemClipboard()
{
    return accessFor(QClipboard::Clipboard);
}

std::optional<ClipboardAccess> ClipboardAccess::systemSelection()
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (!clipboard || !clipboard->supportsSelection()) {
        return std::nullopt;
    }
    return accessFor(QClipboard::Selection);
}

const QSet<int> &DocumentClipboardGuard::blockedKeys()
{
    static const QSet<int> keys{Qt::Key_C, Qt::Key_X, Qt::Key_A, Qt::Key_S,
                                Qt::Key_P, Qt::Key_Insert, Qt::Key_Copy, Qt::Key_Cut};
    return keys;
}

const QSet<int> &DocumentClipboardGuard::primaryModifiers()
{
    static const QSet<int> keys{Qt::Key_Control, Qt::Key_Meta};
    return keys;
}

// Key C alone gives false and Control+C gives true, while the Copy key gives true without a
// modifier. Control+V gives false, as V is not in the set.
bool DocumentClipboardGuard::isRefusedShortcut(int key, bool controlOrMetaHeld)
{
    if (!blockedKeys().contains(key)) {
        return false;
    }
    return key == Qt::Key_Copy || key == Qt::Key_Cut || controlOrMetaHeld;
}

DocumentClipboardGuard::DocumentClipboardGuard(std::function<void()> copyDenied, Clock &clock,
                                               std::vector<ClipboardAccess> clipboards, QObject *parent)
    : QObject(parent), copyDenied_(std::move(copyDenied)), clock_(clock)
{
    if (clipboards.empty()) {
        clipboards.push_back(ClipboardAccess::systemClipboard());
        if (auto selection = ClipboardAccess::systemSelection()) {
            clipboards.push_back(std::move(*selection));
        }
    }
    // The list is filled only here and never resized, so the channel indexes used by the wipes and
    // captures stay valid for the guard's life.
    for (auto &access : clipboards) {
        channels_.push_back(Channel{std::move(access), std::nullopt});
    }
}

DocumentClipboardGuard::~DocumentClipboardGuard()
{
    dispose();
}

void DocumentClipboardGuard::registerApplicationWide()
{
    if (registered_ || disposed_ || !QCoreApplication::instance()) {
        return;
    }
    QCoreApplication::instance()->installEventFilter(this);
    registered_ = true;
}

// The application object may already be gone at shutdown, so the flag is cleared even when there
// is nothing to remove the filter from.
void DocumentClipboardGuard::unregister()
{
    if (registered_ && QCoreApplication::instance()) {
        QCoreApplication::instance()->removeEventFilter(this);
    }
    registered_ = false;
}

bool DocumentClipboardGuard::eventFilter(QObject *watched, QEvent *event)
{
    return interceptRestrictedShortcuts(watched, event);
}

bool DocumentClipboardGuard::interceptRestrictedShortcuts(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::ShortcutOverride && type != QEvent::KeyPress && type != QEvent::KeyRelease) {
        return false;
    }
    // Key events travel up the parent chain; only the first delivery (to the focus object) counts.
    if (!watched->isWidgetType() && !watched->isWindowType()) {
        return false;
    }
    auto *key = static_cast<QKeyEvent *>(event);
    const bool held = key->modifiers() & (Qt::ControlModifier | Qt::MetaModifier);
    if (type == QEvent::ShortcutOverride) {
        // Accepting the override keeps every shortcut (QAction, QShortcut) from firing; the key
        // press that follows is swallowed below.
        if (!disposed_ && isRefusedShortcut(key->key(), held)) {
            key->accept();
            return true;
        }
        return false;
    }
    const KeyPhase phase = type == QEvent::KeyRelease ? KeyPhase::up
                           : key->isAutoRepeat()     ? KeyPhase::repeat
                                                     : KeyPhase::down;
    // Answered before handle(), whose release branch would take the key out of held_ while the
    // user is still pressing it.
    if (type == QEvent::KeyRelease && key->isAutoRepeat()) {
        // The release half of an auto-repeat pair: the key is still held.
        return held_.contains(key->key());
    }
    return handle(phase, key->key(), held);
}

bool DocumentClipboardGuard::handle(KeyPhase phase, int key, bool controlOrMetaHeld)
{
    if (disposed_) {
        return false;
    }
    // The modifier goes down before the letter, so this is the moment to save the clipboard's
    // earlier text. The press itself is passed on, since other shortcuts need it.
    if (phase == KeyPhase::down && primaryModifiers().contains(key)) {
        captureAll();
        return false;
    }
    if (!blockedKeys().contains(key)) {
        return false;
    }
    switch (phase) {
    case KeyPhase::down:
    case KeyPhase::repeat:
        if (!isRefusedShortcut(key, controlOrMetaHeld)) {
            return false;
        }
        // Recorded before the scrub: a key in held_ stops new captures from replacing the restore
        // text and stops the reset from clearing it.
        held_.insert(key);
        intercepted_ = true;
        // Only the first press asks for the notice; auto-repeats scrub silently.
        scrub(phase == KeyPhase::down);
        return true;
    case KeyPhase::up:
        // Matched against held_ and not the modifiers, so the release is swallowed even when
        // Control was let go first. A key whose press was let through has its release let through
        // too.
        if (!held_.contains(key)) {
            return false;
        }
        held_.remove(key);
        intercepted_ = true;
        // Also schedules a new reset, needed because a reset that fires while a key is held does
        // nothing.
        scrub(false);
        return true;
    case KeyPhase::other:
        return false;
    }
    return false;
}

void DocumentClipboardGuard::captureAll()
{
    for (int i = 0; i < static_cast<int>(channels_.size()); ++i) {
        captureRestorePoint(QPointer<DocumentClipboardGuard>(this), i);
    }
}

// Static with a guarded pointer because read() is a supplied function that may run other code; the
// guard is checked again before its members are touched.
void DocumentClipboardGuard::captureRestorePoint(QPointer<DocumentClipboardGuard> self, int channel)
{
    if (!self || self->disposed_) {
        return;
    }
    const std::optional<QString> text = self->channels_.at(channel).access.read();
    if (!self) {
        return;
    }
    Channel &state = self->channels_.at(channel);
    if (!text) {
        // After a failed read an older restore point is kept. With none, an empty one is set, so a
        // later wipe clears the clipboard.
        if (!self->disposed_ && self->held_.isEmpty() && !state.restore) {
            state.restore = QString();
        }
        return;
    }
    // A shortcut already running keeps the restore text taken before it.
    if (self->disposed_ || !self->held_.isEmpty()) {
        return;
    }
    state.restore = text->isNull() ? QString() : *text;
}

void DocumentClipboardGuard::primeRestore()
{
    if (!disposed_) {
        captureAll();
    }
}

void DocumentClipboardGuard::scrub(bool withNotice)
{
    if (disposed_) {
        return;
    }
    // The wipes call supplied functions, so the object is tested through this pointer before
    // disposed_ is read below.
    const QPointer<DocumentClipboardGuard> self(this);
    for (int i = 0; i < static_cast<int>(channels_.size()); ++i) {
        wipeIfLeaked(self, i);
    }
    if (!self || disposed_) {
        return;
    }
    // Keeps followUps_ to a single round: four wipes and one reset.
    cancelFollowUps();
    for (const auto delay : kWipeDelays) {
        followUps_.push_back(clock_.schedule(delay, [self] {
            if (!self) {
                return;
            }
            for (int i = 0; i < static_cast<int>(self->channels_.size()); ++i) {
                wipeIfLeaked(self, i);
            }
        }));
    }
    followUps_.push_back(clock_.schedule(kResetDelay, [self] {
        if (!self || self->disposed_ || !self->held_.isEmpty()) {
            return;
        }
        self->intercepted_ = false;
        for (Channel &channel : self->channels_) {
            channel.restore.reset();
        }
    }));
    // Comes last, so no member is used after the viewer's callback has run.
    if (withNotice && copyDenied_) {
        copyDenied_();
    }
}

// Writes only for a reason: a refused shortcut, or text matching the watched selection. With
// restore text "abc", a clipboard holding "xyz" and a refused shortcut, "abc" is written back; the
// next wipe finds "abc" equal to the restore text and writes nothing.
void DocumentClipboardGuard::wipeIfLeaked(QPointer<DocumentClipboardGuard> self, int channel)
{
    if (!self || self->disposed_) {
        return;
    }
    const std::optional<QString> text = self->channels_.at(channel).access.read();
    if (!text || !self || self->disposed_) {
        return;
    }
    // An empty clipboard holds no document text, so it is left alone even when the restore text is
    // not empty.
    if (text->isEmpty()) {
        return;
    }
    Channel &state = self->channels_.at(channel);
    const bool leak = self->watched_ && isSelectionLeak(*text, *self->watched_);
    if (state.restore) {
        if (*text != *state.restore && (self->intercepted_ || leak)) {
            state.access.write(*state.restore);
        }
    } else if (self->intercepted_) {
        state.access.write(QString());
    }
}

void DocumentClipboardGuard::cancelFollowUps()
{
    followUps_.clear();
}

// The prefix test works both ways because the watched text is trimmed and the clipboard's is not:
// "Chapter one" followed by a line break still matches "Chapter one". The 8-character minimum
// keeps a short word from matching every longer text that begins with it.
bool DocumentClipboardGuard::isSelectionLeak(const QString &a, const QString &b)
{
    if (a.isEmpty() || b.isEmpty()) {
        return false;
    }
    if (a == b) {
        return true;
    }
    if (a.size() >= 8 && b.startsWith(a)) {
        return true;
    }
    return b.size() >= 8 && a.startsWith(b);
}

void DocumentClipboardGuard::watchSelection(const QString &text)
{
    if (disposed_) {
        return;
    }
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        watched_.reset();
        return;
    }
    watched_ = trimmed;
    armSelectionWatch(QPointer<DocumentClipboardGuard>(this));
}

// Captures first, because the scrub's first wipe compares the clipboard with the restore point.
// While a refused key is held the capture changes nothing and the earlier text stays.
void DocumentClipboardGuard::armSelectionWatch(QPointer<DocumentClipboardGuard> self)
{
    for (int i = 0; self && i < static_cast<int>(self->channels_.size()); ++i) {
        captureRestorePoint(self, i);
    }
    if (self && !self->disposed_ && self->watched_) {
        self->scrub(false);
    }
}

// Can be called repeatedly and cannot be undone: registration, key handling and scrubbing all test
// disposed_. The channels themselves remain, only their restore texts go.
void DocumentClipboardGuard::dispose()
{
    if (disposed_) {
        return;
    }
    unregister();
    disposed_ = true;
    held_.clear();
    for (Channel &channel : channels_) {
        channel.restore.reset();
    }
    watched_.reset();
    intercepted_ = false;
    cancelFollowUps();
}

// --- CopyDeniedNotice

const QString &CopyDeniedNotice::text()
{
    static const QString message = QStringLiteral("Copying and downloading are disabled for course materials.");
    return message;
}

CopyDeniedNotice::CopyDeniedNotice(QWidget *context, Clock &clock) : context_(context), clock_(clock) {}

bool CopyDeniedNotice::show()
{
    if (!context_) {
        return false;
    }
    const QDateTime now = clock_.nowUtc();
    // After a notice at 0 ms, a call at 2999 ms is refused and one at 3000 ms is shown. Refused
    // calls leave last_ alone, so steady attempts cannot postpone the next notice.
    if (last_ && last_->msecsTo(now) < kThrottle.count()) {
        return false;
    }
    last_ = now;
    SnackBarHost &host = SnackBarHost::of(*context_);
    host.hideCurrent();
    host.show(SnackBarContent{text(), std::nullopt});
    return true;
}

} // namespace vardek
