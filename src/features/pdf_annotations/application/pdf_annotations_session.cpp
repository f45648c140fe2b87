#include "features/pdf_annotations/application/pdf_annotations_session.h"

#include "core/async/clock.h"
#include "core/async/clock_provider.h"
#include "core/async/shared_future.h"
#include "core/network/api_exception.h"
#include "core/storage/secure_storage.h"
#include "core/storage/storage_providers.h"
#include "features/auth/application/auth_controller.h"
#include "features/pdf_annotations/application/pdf_annotations_providers.h"
#include "features/pdf_annotations/data/annotation_keychain_keys.h"
#include "features/pdf_annotations/data/pdf_annotations_repository.h"
#include "features/pdf_annotations/data/pending_annotation_store.h"
#include "features/pdf_annotations/domain/annotation_json.h"

#include <QHash>
#include <QSet>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace vardek::pdf_annotations {

namespace {

constexpr double kNotePickRadiusSquared = 144.0;   // 12 points
constexpr double kNoteEraseRadiusSquared = 108.16; // 10.4 points

bool anyPending(const QList<PdfAnnotationRecord> &records)
{
    return std::any_of(records.begin(), records.end(), [](const PdfAnnotationRecord &r) { return r.pending; });
}

QList<PdfAnnotationRecord> withoutId(const QList<PdfAnnotationRecord> &records, const QString &id)
{
    QList<PdfAnnotationRecord> kept;
    kept.reserve(records.size());
    for (const PdfAnnotationRecord &record : records) {
        if (record.id != id) {
            kept.append(record);
        }
    }
    return kept;
}

const PdfAnnotationRecord *findId(const QList<PdfAnnotationRecord> &records, const QString &id)
{
    for (const PdfAnnotationRecord &record : records) {
        if (record.id == id) {
            return &record;
        }
    }
    return nullptr;
}

// A deletion whose failure means the service has no such record any more: done.
bool isGone(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const ApiException &e) {
        return e.statusCode() == 404;
    } catch (...) {
        return false;
    }
}

// A deletion that the service refused for good (a client error other than a time-out, a rate
// limit or an absent record): retrying cannot help.
bool isRefusedForGood(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const ApiException &e) {
        const int status = e.statusCode();
        return status >= 400 && status < 500 && status != 404 && status != 408 && status != 429;
    } catch (...) {
        return false;
    }
}

// Whether a service record is the one that a pending creation made (its answer was lost: the
// connection dropped after the service stored it, or the app stopped before the answer): the same
// author, type, page and payload (as sent).
bool isCreationOf(const PdfAnnotationRecord &service, const PdfAnnotationRecord &local)
{
    return !service.deletedAt && !service.isLocal() && service.type == local.type &&
           service.pageNumber == local.pageNumber && (local.userId.isEmpty() || service.userId == local.userId) &&
           (service.data() == local.data() || encodeAnnotationPayload(service.data()) == encodeAnnotationPayload(local.data()));
}

// The service record, among those not taken yet, that a pending creation made; none when its
// creation never reached the service.
const PdfAnnotationRecord *creationOf(const QList<PdfAnnotationRecord> &service, const PdfAnnotationRecord &local,
                                      const QSet<QString> &taken)
{
    for (const PdfAnnotationRecord &record : service) {
        if (!taken.contains(record.id) && isCreationOf(record, local)) {
            return &record;
        }
    }
    return nullptr;
}

// Sets the promise when it goes, however the scope ends.
class ChainRelease {
public:
    explicit ChainRelease(SharedPromise<void> promise) : promise_(std::move(promise)) {}
    ~ChainRelease() { release(); }
    void release()
    {
        if (!released_) {
            released_ = true;
            promise_.trySetValue();
        }
    }

private:
    SharedPromise<void> promise_;
    bool released_ = false;
};

} // namespace

bool PdfAnnotationsSessionState::hasPending() const
{
    return anyPending(annotations);
}

std::optional<double> eraseDistanceSquared(const PdfAnnotationRecord &record, QPointF point, double pageHeight)
{
    const ParsedAnnotationPayload &payload = record.parsedOnce();
    const auto strokeDistance = [&point](const PdfStrokePayload &stroke, double maxRadius) -> std::optional<double> {
        const double d2 = stroke.distanceSquaredTo(point);
        const double r = std::clamp(0.6 * stroke.width + 8, 8.0, maxRadius);
        return d2 <= r * r ? std::optional<double>(d2) : std::nullopt;
    };
    switch (record.type) {
    case PdfAnnotationType::highlight:
        if (const auto *highlight = std::get_if<PdfTextHighlightPayload>(&payload)) {
            return highlight->containsPoint(point) ? std::optional<double>(0.0) : std::nullopt;
        }
        if (const auto *stroke = std::get_if<PdfStrokePayload>(&payload)) {
            return strokeDistance(*stroke, 18.0);
        }
        return std::nullopt;
    case PdfAnnotationType::drawing:
        if (const auto *stroke = std::get_if<PdfStrokePayload>(&payload)) {
            return strokeDistance(*stroke, 16.0);
        }
        return std::nullopt;
    case PdfAnnotationType::note:
        if (const auto *note = std::get_if<PdfNotePayload>(&payload)) {
            const QPointF anchor = note->anchorOrDefault(pageHeight);
            const double dx = anchor.x() - point.x();
            const double dy = anchor.y() - point.y();
            const double d2 = dx * dx + dy * dy;
            return d2 <= kNoteEraseRadiusSquared ? std::optional<double>(d2) : std::nullopt;
        }
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

struct PdfAnnotationsSessionController::Private {
    QString courseId;
    QString lessonId;
    std::shared_ptr<PdfAnnotationsRepository> repository;
    std::shared_ptr<PendingAnnotationStore> store;
    std::shared_ptr<SecureStorage> storage;
    Clock *clock = &Clock::system();

    // The last published state; none before the first load and after the controller went.
    std::optional<PdfAnnotationsSessionState> current;
    // The pending records of the last published state.
    QList<PdfAnnotationRecord> snapshot;
    // Service records erased here whose deletion has not reached the service ("deletedAt" set).
    QList<PdfAnnotationRecord> removals;
    // Another user's pending records found at the first load.
    QList<PdfAnnotationRecord> setAside;
    std::optional<state::Subscription> hold;
    SharedFuture<void> eraseChain = readyFuture<void>();
    int localSequence = 0;
    bool retrying = false;
    bool loaded = false;
};

PdfAnnotationsSessionController::PdfAnnotationsSessionController(AnnotationSessionKey key)
    : d(std::make_unique<Private>())
{
    d->courseId = std::get<0>(key);
    d->lessonId = std::get<1>(key);
}

PdfAnnotationsSessionController::~PdfAnnotationsSessionController() = default;

// ---------------------------------------------------------------------------------------------
// Publishing and the keep-alive hold

void PdfAnnotationsSessionController::emitState(PdfAnnotationsSessionState next)
{
    d->current = next;
    setData(std::move(next));
    rememberPending();
    syncKeepAlive();
    savePending();
}

void PdfAnnotationsSessionController::rememberPending()
{
    d->snapshot.clear();
    for (const PdfAnnotationRecord &record : d->current->annotations) {
        if (record.pending) {
            d->snapshot.append(record);
        }
    }
}

QList<PdfAnnotationRecord> PdfAnnotationsSessionController::pendingFileRecords() const
{
    return d->snapshot + d->removals + d->setAside;
}

void PdfAnnotationsSessionController::savePending()
{
    if (d->store) {
        d->store->save(d->lessonId, pendingFileRecords());
    }
}

void PdfAnnotationsSessionController::syncKeepAlive()
{
    const bool needed = !d->snapshot.isEmpty() || !d->removals.isEmpty();
    if (needed && !d->hold && mounted()) {
        // Listening to its own provider keeps an auto-released controller alive.
        d->hold = ref().container().listen(pdfAnnotationsSessionProvider(AnnotationSessionKey(d->courseId, d->lessonId)),
                                           [](const auto *, const auto &) {});
    } else if (!needed && d->hold) {
        // Released from the event loop once nothing else watches it.
        d->hold.reset();
    }
}

bool PdfAnnotationsSessionController::holdsKeepAlive() const
{
    return d->hold.has_value();
}

bool PdfAnnotationsSessionController::anythingPending(const PdfAnnotationsSessionState &state) const
{
    return state.hasPending() || !d->removals.isEmpty();
}

void PdfAnnotationsSessionController::touchLastSync()
{
    if (d->storage) {
        saveAnnotationLastSync(*d->storage, d->lessonId, d->clock->nowUtc());
    }
}

const PdfAnnotationsSessionState &PdfAnnotationsSessionController::requireState() const
{
    if (!d->current) {
        throw AnnotationSessionNotReady();
    }
    return *d->current;
}

std::optional<QString> PdfAnnotationsSessionController::viewerUserId() const
{
    if (!mounted()) {
        return std::nullopt;
    }
    auto &container = const_cast<PdfAnnotationsSessionController *>(this)->ref().container();
    if (!container.exists(auth::authControllerProvider)) {
        return std::nullopt;
    }
    const auto session = container.read(auth::authControllerProvider);
    const auth::AuthState *auth = session.valueOrNull();
    if (!auth || !auth->user || auth->user->id.isEmpty()) {
        return std::nullopt;
    }
    return auth->user->id;
}

bool PdfAnnotationsSessionController::isOwned(const PdfAnnotationRecord &record) const
{
    if (record.userId.isEmpty()) {
        return true;
    }
    const auto viewer = viewerUserId();
    return !viewer || record.isOwnedBy(*viewer);
}

QString PdfAnnotationsSessionController::nextLocalId()
{
    ++d->localSequence;
    const qint64 micros = d->clock->nowUtc().toMSecsSinceEpoch() * 1000;
    return QStringLiteral("local-%1-%2").arg(d->localSequence).arg(micros);
}

void PdfAnnotationsSessionController::releaseOnDispose()
{
    if (d->loaded && d->store) {
        d->store->save(d->lessonId, pendingFileRecords());
    }
    d->current.reset();
    d->hold.reset();
}

// ---------------------------------------------------------------------------------------------
// First load

QCoro::Task<PdfAnnotationsSessionState> PdfAnnotationsSessionController::build()
{
    auto alive = keepAlive();
    d->repository = ref().read(pdfAnnotationsRepositoryProvider);
    d->store = ref().read(pendingAnnotationStoreProvider);
    d->storage = ref().read(secureStorageProvider);
    d->clock = ref().read(clockProvider);
    const std::optional<QString> viewer = viewerUserId();
    // Held through the first load.
    d->hold = ref().container().listen(pdfAnnotationsSessionProvider(AnnotationSessionKey(d->courseId, d->lessonId)),
                                       [](const auto *, const auto &) {});
    ref().onDispose([this] { releaseOnDispose(); });

    QList<PdfAnnotationRecord> synced;
    try {
        synced = co_await d->repository->sync(d->courseId, d->lessonId);
    } catch (...) {
        // The provider shows the error; nothing is pending, so nothing keeps the controller.
        d->hold.reset();
        throw;
    }
    if (!mounted()) {
        co_return PdfAnnotationsSessionState{};
    }
    const QDateTime syncedAt = d->clock->nowUtc();
    co_await saveAnnotationLastSync(*d->storage, d->lessonId, syncedAt);
    const QList<PdfAnnotationRecord> stored = co_await d->store->read(d->lessonId);
    if (!mounted()) {
        co_return PdfAnnotationsSessionState{};
    }

    QList<PdfAnnotationRecord> annotations;
    QHash<QString, qsizetype> serviceIndex;
    for (const PdfAnnotationRecord &record : synced) {
        if (!record.deletedAt) {
            serviceIndex.insert(record.id, annotations.size());
            annotations.append(record);
        }
    }
    QSet<QString> removedIds;
    QList<PdfAnnotationRecord> localOnly;
    bool keptPending = false;
    // Service records that a pending creation of the file turned out to have made.
    QSet<QString> taken;
    for (const PdfAnnotationRecord &record : stored) {
        if (!record.pending) {
            continue;
        }
        if (viewer && !record.userId.isEmpty() && record.userId != *viewer) {
            d->setAside.append(record);
            continue;
        }
        if (record.isLocal()) {
            // A creation whose answer never came (the app stopped, the connection dropped): when
            // the service has it, that record is the one, and nothing is sent again.
            if (const PdfAnnotationRecord *made = creationOf(synced, record, taken)) {
                taken.insert(made->id);
                if (record.deletedAt) {
                    // Erased while its creation was on its way: the service's copy goes.
                    PdfAnnotationRecord removal = *made;
                    removal.deletedAt = record.deletedAt;
                    removal.pending = true;
                    removedIds.insert(made->id);
                    d->removals.append(removal);
                    keptPending = true;
                }
                continue;
            }
            if (record.deletedAt) {
                // Erased, and the service never had it: done.
                continue;
            }
            localOnly.append(record);
            keptPending = true;
            continue;
        }
        const auto onService = serviceIndex.constFind(record.id);
        if (record.deletedAt) {
            // An erase that has not reached the service: the record stays hidden and the
            // deletion is sent again. Already gone from the service: done.
            if (onService != serviceIndex.constEnd()) {
                removedIds.insert(record.id);
                d->removals.append(record);
                keptPending = true;
            }
            continue;
        }
        if (onService != serviceIndex.constEnd() && !record.isLocal()) {
            // An edit that has not reached the service replaces the service's copy.
            annotations[*onService] = record;
            keptPending = true;
            continue;
        }
        if (onService != serviceIndex.constEnd()) {
            continue;
        }
        localOnly.append(record);
        keptPending = true;
    }
    if (!removedIds.isEmpty()) {
        QList<PdfAnnotationRecord> shown;
        for (const PdfAnnotationRecord &record : annotations) {
            if (!removedIds.contains(record.id)) {
                shown.append(record);
            }
        }
        annotations = std::move(shown);
    }
    annotations += localOnly;

    PdfAnnotationsSessionState first;
    first.annotations = std::move(annotations);
    d->current = first;
    for (const PdfAnnotationRecord &record : d->current->annotations) {
        if (record.pending) {
            d->snapshot.append(record);
        }
    }
    d->loaded = true;
    syncKeepAlive();
    if (stored.size() != pendingFileRecords().size()) {
        // Records of the file that the service's list settled (creations it holds, erases of
        // creations that never reached it) leave the file now.
        savePending();
    }
    if (keptPending) {
        // Once the first state is out.
        std::weak_ptr<void> weak = alive;
        QTimer::singleShot(0, [this, weak] {
            if (auto self = weak.lock(); self && d->current) {
                retryPending();
            }
        });
    }
    co_return first;
}

// ---------------------------------------------------------------------------------------------
// Setters

void PdfAnnotationsSessionController::setTool(AnnotationTool tool)
{
    PdfAnnotationsSessionState next = requireState();
    next.tool = next.tool == tool ? AnnotationTool::none : tool;
    d->current = next;
    setData(std::move(next));
}

void PdfAnnotationsSessionController::setDrawColor(QColor color)
{
    PdfAnnotationsSessionState next = requireState();
    next.drawColor = color;
    d->current = next;
    setData(std::move(next));
}

void PdfAnnotationsSessionController::setHighlightColor(QColor color)
{
    PdfAnnotationsSessionState next = requireState();
    next.highlightColor = color;
    d->current = next;
    setData(std::move(next));
}

// ---------------------------------------------------------------------------------------------
// Making marks

QCoro::Task<> PdfAnnotationsSessionController::createNote(int pageNumber, QPointF point, QString text,
                                                          double pageWidth, double pageHeight)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        co_return;
    }
    PdfNotePayload note;
    note.text = trimmed;
    note.anchor = point;
    note.pageWidth = pageWidth;
    note.pageHeight = pageHeight;
    co_await commitOptimistic(note.toJson(), pageNumber, PdfAnnotationType::note);
}

QCoro::Task<> PdfAnnotationsSessionController::commitStroke(int pageNumber, QList<QPointF> points,
                                                            PdfAnnotationType type, QColor color, double width,
                                                            double opacity, double pageWidth, double pageHeight)
{
    if (points.size() < 2) {
        co_return;
    }
    PdfStrokePayload stroke;
    stroke.argb = color.rgba();
    stroke.width = width;
    stroke.opacity = opacity;
    stroke.points = points;
    stroke.pageWidth = pageWidth;
    stroke.pageHeight = pageHeight;
    co_await commitOptimistic(stroke.toJson(), pageNumber, type);
}

QCoro::Task<> PdfAnnotationsSessionController::commitTextHighlight(int pageNumber, QList<PdfHighlightRect> rects,
                                                                   QString text, QColor color, double pageWidth,
                                                                   double pageHeight)
{
    if (rects.isEmpty()) {
        co_return;
    }
    PdfTextHighlightPayload highlight;
    highlight.argb = color.rgba();
    highlight.opacity = kTextHighlightOpacity;
    highlight.rects = rects;
    highlight.pageWidth = pageWidth;
    highlight.pageHeight = pageHeight;
    highlight.text = text;
    co_await commitOptimistic(highlight.toJson(), pageNumber, PdfAnnotationType::highlight);
}

QCoro::Task<> PdfAnnotationsSessionController::commitOptimistic(QJsonObject data, int pageNumber,
                                                                PdfAnnotationType type)
{
    auto alive = keepAlive();
    const QString localId = nextLocalId();
    PdfAnnotationRecord local;
    local.id = localId;
    local.userId = viewerUserId().value_or(QString());
    local.type = type;
    local.visibility = PdfAnnotationVisibility::privateToAuthor;
    local.pageNumber = pageNumber;
    local.setData(data);
    local.updatedAt = UtcInstant::fromDateTime(d->clock->nowUtc());
    local.pending = true;

    PdfAnnotationsSessionState next = requireState();
    next.annotations.append(local);
    emitState(std::move(next));

    const auto repository = d->repository;
    try {
        PdfAnnotationRecord created =
            co_await repository->create(d->courseId, data, d->lessonId, pageNumber, type);
        replaceOrDropLocal(std::move(created), localId, data);
        touchLastSync();
    } catch (...) {
        if (d->current) {
            PdfAnnotationsSessionState failed = *d->current;
            failed.syncFailed = true;
            emitState(std::move(failed));
        }
    }
}

void PdfAnnotationsSessionController::replaceOrDropLocal(PdfAnnotationRecord serviceRecord, QString localId,
                                                         QJsonObject sentData)
{
    if (!d->current) {
        // The controller went meanwhile (a change of user, the screen closed): the record is on
        // the service now, so its entry in the pending file goes; nothing else of the file is
        // touched (another controller may own the lesson's entry by now).
        d->snapshot = withoutId(d->snapshot, localId);
        forgetInStore(localId);
        return;
    }
    const PdfAnnotationRecord *local = findId(d->current->annotations, localId);
    if (!local) {
        // Erased or deleted while it was being sent: the service's copy goes too, and the erase
        // stays in the pending file until the service has confirmed it.
        dropServiceCopy(std::move(serviceRecord), localId);
        return;
    }
    // A note edited while its creation was on its way keeps the new text, as an edit to send.
    const bool editedMeanwhile = local->data() != sentData;
    PdfAnnotationRecord replacement = serviceRecord;
    if (editedMeanwhile) {
        replacement.setData(local->data());
        replacement.pending = true;
    }
    PdfAnnotationsSessionState next = *d->current;
    for (PdfAnnotationRecord &record : next.annotations) {
        if (record.id == localId) {
            record = replacement;
        }
    }
    // Clears the failure once nothing is pending; never reports one (another creation still on its
    // way is no failure).
    next.syncFailed = next.syncFailed && anythingPending(next);
    emitState(std::move(next));
    if (editedMeanwhile) {
        sendEdit(replacement.id);
    }
}

QCoro::Task<> PdfAnnotationsSessionController::forgetInStore(QString localId)
{
    auto alive = keepAlive();
    const std::shared_ptr<PendingAnnotationStore> store = d->store;
    if (!store) {
        co_return;
    }
    const QString lessonId = d->lessonId;
    QList<PdfAnnotationRecord> stored = co_await store->read(lessonId);
    const QList<PdfAnnotationRecord> kept = withoutId(stored, localId);
    if (kept.size() != stored.size()) {
        co_await store->save(lessonId, kept);
    }
}

QCoro::Task<> PdfAnnotationsSessionController::dropServiceCopy(PdfAnnotationRecord serviceRecord, QString localId)
{
    auto alive = keepAlive();
    // The marker of the erase now names the service's record.
    PdfAnnotationRecord removal = serviceRecord;
    removal.pending = true;
    removal.deletedAt = UtcInstant::fromDateTime(d->clock->nowUtc());
    QList<PdfAnnotationRecord> removals = withoutId(d->removals, localId);
    removals.append(removal);
    d->removals = removals;
    savePending();
    const bool sent = co_await sendPendingRemoval(removal);
    if (d->current) {
        PdfAnnotationsSessionState next = *d->current;
        next.syncFailed = (next.syncFailed || !sent) && anythingPending(next);
        emitState(std::move(next));
    } else if (mounted()) {
        savePending();
    }
}

QCoro::Task<bool> PdfAnnotationsSessionController::reconcileWithService()
{
    const auto repository = d->repository;
    QList<PdfAnnotationRecord> listed;
    try {
        listed = co_await repository->sync(d->courseId, d->lessonId);
    } catch (...) {
        co_return false;
    }
    if (!d->current) {
        co_return false;
    }
    // Service records this controller knows already are no pending creation's.
    QSet<QString> taken;
    for (const PdfAnnotationRecord &record : d->current->annotations) {
        if (!record.isLocal()) {
            taken.insert(record.id);
        }
    }
    for (const PdfAnnotationRecord &record : d->removals) {
        if (!record.isLocal()) {
            taken.insert(record.id);
        }
    }
    PdfAnnotationsSessionState next = *d->current;
    bool changed = false;
    for (PdfAnnotationRecord &record : next.annotations) {
        if (!record.isLocal() || !record.pending) {
            continue;
        }
        if (const PdfAnnotationRecord *made = creationOf(listed, record, taken)) {
            // Its creation reached the service although its answer did not: that record it is.
            taken.insert(made->id);
            record = *made;
            changed = true;
        }
    }
    QList<PdfAnnotationRecord> removals;
    for (const PdfAnnotationRecord &marker : d->removals) {
        if (!marker.isLocal()) {
            removals.append(marker);
            continue;
        }
        // An erase of a creation whose outcome was unknown: the service's copy, when there is
        // one, is to be removed; without one there is nothing left to do.
        if (const PdfAnnotationRecord *made = creationOf(listed, marker, taken)) {
            taken.insert(made->id);
            PdfAnnotationRecord removal = *made;
            removal.pending = true;
            removal.deletedAt = marker.deletedAt;
            removals.append(removal);
        }
        changed = true;
    }
    d->removals = removals;
    if (changed) {
        emitState(std::move(next));
    }
    co_return true;
}

// ---------------------------------------------------------------------------------------------
// Retrying

QCoro::Task<bool> PdfAnnotationsSessionController::sendPendingRecord(PdfAnnotationRecord record)
{
    const auto repository = d->repository;
    const QJsonObject sent = record.data();
    if (record.isLocal()) {
        try {
            PdfAnnotationRecord created =
                co_await repository->create(d->courseId, sent, d->lessonId, record.pageNumber, record.type);
            replaceOrDropLocal(std::move(created), record.id, sent);
            co_return true;
        } catch (...) {
            co_return false;
        }
    }
    // An edit of a service record.
    std::exception_ptr failure;
    std::optional<PdfAnnotationRecord> answer;
    try {
        answer = co_await repository->update(d->courseId, sent, record.id, d->lessonId, record.pageNumber);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && isGone(failure)) {
        // The service no longer has the record: the text is kept as a new one.
        try {
            answer = co_await repository->create(d->courseId, sent, d->lessonId, record.pageNumber, record.type);
        } catch (...) {
            co_return false;
        }
    } else if (failure) {
        co_return false;
    }
    if (!d->current) {
        co_return true;
    }
    const PdfAnnotationRecord *now = findId(d->current->annotations, record.id);
    if (!now) {
        // Erased meanwhile: a record created in its place goes too.
        if (answer->id != record.id) {
            repository->remove(d->courseId, answer->id, d->lessonId);
        }
        co_return true;
    }
    if (now->data() != sent) {
        // Edited again meanwhile: that edit is still to be sent.
        co_return true;
    }
    PdfAnnotationsSessionState next = *d->current;
    for (PdfAnnotationRecord &r : next.annotations) {
        if (r.id == record.id) {
            r = *answer;
        }
    }
    next.syncFailed = next.syncFailed && anythingPending(next);
    emitState(std::move(next));
    co_return true;
}

QCoro::Task<bool> PdfAnnotationsSessionController::sendPendingRemoval(PdfAnnotationRecord record)
{
    const auto repository = d->repository;
    std::exception_ptr failure;
    try {
        co_await repository->remove(d->courseId, record.id, d->lessonId);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && !isGone(failure) && !isRefusedForGood(failure)) {
        co_return false;
    }
    d->removals = withoutId(d->removals, record.id);
    co_return true;
}

QCoro::Task<> PdfAnnotationsSessionController::sendEdit(QString id)
{
    auto alive = keepAlive();
    if (!d->current) {
        co_return;
    }
    const PdfAnnotationRecord *record = findId(d->current->annotations, id);
    if (!record || !record->pending) {
        co_return;
    }
    const bool sent = co_await sendPendingRecord(*record);
    if (!sent && d->current) {
        PdfAnnotationsSessionState failed = *d->current;
        failed.syncFailed = true;
        emitState(std::move(failed));
    }
}

QCoro::Task<> PdfAnnotationsSessionController::retryPending()
{
    auto alive = keepAlive();
    if (d->retrying || !d->current || !anythingPending(*d->current)) {
        co_return;
    }
    d->retrying = true;
    bool failed = false;
    // Creations whose outcome is unknown (and erases of them) are settled by what the service
    // holds before anything is sent again, so that nothing is stored twice. When the service
    // cannot be read, none of them is sent.
    const bool unsettled =
        std::any_of(d->current->annotations.cbegin(), d->current->annotations.cend(),
                    [](const PdfAnnotationRecord &r) { return r.pending && r.isLocal(); }) ||
        std::any_of(d->removals.cbegin(), d->removals.cend(), [](const PdfAnnotationRecord &r) { return r.isLocal(); });
    bool settled = true;
    if (unsettled) {
        try {
            settled = co_await reconcileWithService();
        } catch (...) {
            settled = false;
        }
        if (!settled) {
            failed = true;
        }
        if (!d->current) {
            d->retrying = false;
            co_return;
        }
    }
    QList<PdfAnnotationRecord> work;
    for (const PdfAnnotationRecord &record : d->current->annotations) {
        if (record.pending) {
            work.append(record);
        }
    }
    try {
        for (const PdfAnnotationRecord &item : work) {
            if (!d->current) {
                continue;
            }
            const PdfAnnotationRecord *now = findId(d->current->annotations, item.id);
            if (!now || !now->pending) {
                continue;
            }
            const PdfAnnotationRecord record = *now;
            if (record.isLocal() && !settled) {
                continue;
            }
            // A record made by another user than the one signed in now (the controller outlived
            // a change of user while it was pending) is never sent under this user's name.
            const std::optional<QString> viewer = viewerUserId();
            if (!record.userId.isEmpty() && viewer && record.userId != *viewer) {
                failed = true;
                continue;
            }
            if (!co_await sendPendingRecord(record)) {
                failed = true;
            }
        }
        const QList<PdfAnnotationRecord> removals = d->removals;
        for (const PdfAnnotationRecord &removal : removals) {
            if (removal.isLocal() || !findId(d->removals, removal.id)) {
                continue;
            }
            if (!co_await sendPendingRemoval(removal)) {
                failed = true;
            }
        }
    } catch (...) {
        d->retrying = false;
        throw;
    }
    d->retrying = false;
    if (d->current) {
        PdfAnnotationsSessionState next = *d->current;
        next.syncFailed = failed && anythingPending(next);
        emitState(std::move(next));
    }
}

// ---------------------------------------------------------------------------------------------
// Notes

QCoro::Task<> PdfAnnotationsSessionController::updateNote(PdfAnnotationRecord record, QString text)
{
    auto alive = keepAlive();
    const QString trimmed = text.trimmed();
    if (!isOwned(record) || trimmed.isEmpty()) {
        co_return;
    }
    const auto note = PdfNotePayload::tryParse(record.data());
    if (!note || trimmed == note->text) {
        co_return;
    }
    const QJsonObject data = note->copyWithText(trimmed).toJson();

    if (record.isLocal() || record.pending) {
        // Not on the service yet (or an edit not yet sent): changed here and sent with the rest.
        PdfAnnotationsSessionState next = requireState();
        for (PdfAnnotationRecord &r : next.annotations) {
            if (r.id == record.id) {
                r.setData(data);
                r.pending = true;
            }
        }
        emitState(std::move(next));
        if (!record.isLocal()) {
            sendEdit(record.id);
        }
        co_return;
    }

    const auto repository = d->repository;
    std::optional<PdfAnnotationRecord> updated;
    try {
        updated = co_await repository->update(d->courseId, data, record.id, d->lessonId, record.pageNumber);
    } catch (...) {
        // The new text stays, pending, and is sent again with the next retry.
        PdfAnnotationsSessionState next = requireState();
        for (PdfAnnotationRecord &r : next.annotations) {
            if (r.id == record.id) {
                r.setData(data);
                r.pending = true;
            }
        }
        next.syncFailed = true;
        emitState(std::move(next));
        co_return;
    }
    PdfAnnotationsSessionState next = requireState();
    for (PdfAnnotationRecord &r : next.annotations) {
        if (r.id == record.id) {
            r = *updated;
        }
    }
    emitState(std::move(next));
    touchLastSync();
}

QCoro::Task<> PdfAnnotationsSessionController::deleteAnnotation(QString id)
{
    auto alive = keepAlive();
    if (d->current) {
        if (const PdfAnnotationRecord *found = findId(d->current->annotations, id); found && !isOwned(*found)) {
            co_return;
        }
    }
    if (id.startsWith(QLatin1String("local-"))) {
        // Never reached the service: it goes here alone (a creation still on its way is deleted
        // from the service when it arrives).
        PdfAnnotationsSessionState next = requireState();
        next.annotations = withoutId(next.annotations, id);
        next.syncFailed = next.syncFailed && anythingPending(next);
        emitState(std::move(next));
        co_return;
    }
    const auto repository = d->repository;
    co_await repository->remove(d->courseId, id, d->lessonId);
    PdfAnnotationsSessionState next = requireState();
    next.annotations = withoutId(next.annotations, id);
    next.syncFailed = next.syncFailed && anythingPending(next);
    emitState(std::move(next));
    touchLastSync();
}

// ---------------------------------------------------------------------------------------------
// Erasing and picking

QCoro::Task<> PdfAnnotationsSessionController::eraseAt(int pageNumber, QPointF point, double pageHeight)
{
    auto alive = keepAlive();
    const SharedFuture<void> previous = d->eraseChain;
    SharedPromise<void> mine;
    d->eraseChain = mine.future();
    ChainRelease release(mine);
    co_await previous;

    const PdfAnnotationsSessionState &state = requireState();
    const std::optional<QString> viewer = viewerUserId();
    const PdfAnnotationRecord *winner = nullptr;
    double best = 0;
    for (const PdfAnnotationRecord &record : state.annotations) {
        if (record.pageNumber != pageNumber) {
            continue;
        }
        if (!record.userId.isEmpty() && viewer && !record.isOwnedBy(*viewer)) {
            continue;
        }
        const auto distance = eraseDistanceSquared(record, point, pageHeight);
        if (distance && (!winner || *distance < best)) {
            winner = &record;
            best = *distance;
        }
    }
    if (!winner) {
        co_return;
    }
    PdfAnnotationRecord erased = *winner;
    PdfAnnotationsSessionState next = state;
    next.annotations = withoutId(next.annotations, erased.id);
    if (erased.isLocal()) {
        // Its creation is on its way, or reached the service without an answer: the erase stays
        // in the pending file until the creation's answer (its record is then removed) or what
        // the service holds settles it, so a restart does not bring the mark back.
        erased.deletedAt = UtcInstant::fromDateTime(d->clock->nowUtc());
        erased.pending = true;
        d->removals.append(erased);
        next.syncFailed = next.syncFailed && anythingPending(next);
        emitState(std::move(next));
        co_return;
    }
    next.syncFailed = next.syncFailed && anythingPending(next);
    emitState(std::move(next));
    release.release();

    const auto repository = d->repository;
    std::exception_ptr failure;
    try {
        co_await repository->remove(d->courseId, erased.id, d->lessonId);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) {
        touchLastSync();
        co_return;
    }
    if (isGone(failure) || isRefusedForGood(failure)) {
        // A record the service no longer has is gone already.
        co_return;
    }
    // Kept as a pending removal, so the mark does not come back; retried like a creation.
    erased.deletedAt = UtcInstant::fromDateTime(d->clock->nowUtc());
    erased.pending = true;
    d->removals.append(erased);
    if (d->current) {
        PdfAnnotationsSessionState failed = *d->current;
        failed.syncFailed = true;
        emitState(std::move(failed));
    } else if (d->store) {
        savePending();
    }
}

std::optional<PdfAnnotationRecord> PdfAnnotationsSessionController::noteAt(int pageNumber, QPointF point,
                                                                           double pageHeight) const
{
    if (!d->current) {
        return std::nullopt;
    }
    const PdfAnnotationRecord *nearest = nullptr;
    double best = 0;
    for (const PdfAnnotationRecord &record : d->current->annotations) {
        if (record.pageNumber != pageNumber || record.type != PdfAnnotationType::note) {
            continue;
        }
        const auto *note = std::get_if<PdfNotePayload>(&record.parsedOnce());
        if (!note) {
            continue;
        }
        const QPointF anchor = note->anchorOrDefault(pageHeight);
        const double dx = anchor.x() - point.x();
        const double dy = anchor.y() - point.y();
        const double d2 = dx * dx + dy * dy;
        if (d2 <= kNotePickRadiusSquared && (!nearest || d2 < best)) {
            nearest = &record;
            best = d2;
        }
    }
    return nearest ? std::optional<PdfAnnotationRecord>(*nearest) : std::nullopt;
}

} // namespace vardek::pdf_annotations
