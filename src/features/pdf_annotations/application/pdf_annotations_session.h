#pragma once

// The annotations of one lesson document while it is open: the records shown on its pages, the
// active tool and the two pen colours. Every change shows at once (optimistic), goes to the
// service, and stays in the pending store until the service has it.
//
// Rules beyond the plain optimistic commit:
// - A local record ("local-…") is replaced in place by the service's record when its creation
//   arrives; if the user erased or deleted it meanwhile, the service's copy is deleted on arrival
//   and never shown. If the user edited the note meanwhile, the edit is sent after it.
// - Pending records of another signed-in user found in the pending file are set aside: neither
//   shown nor sent, and written back unchanged with every save.
// - A creation whose outcome is unknown (the connection dropped after the service stored it, the
//   app stopped before the answer) is settled by the service's records before it is sent again:
//   a service record of the same author, type, page and payload is that creation. An erase of a
//   record whose creation is on its way is kept in the pending file until that is settled.
// - Erasing a service record whose deletion does not reach the service keeps the removal pending
//   (in the pending file, as the record with "deletedAt" set) and retries it like a pending
//   creation, so the mark does not come back.
// - A failed edit of a service note keeps the new text as a pending edit that is retried; a
//   pending note is edited and deleted on this device alone, without a request.
// - While anything is pending the controller stays alive without watchers; when it goes it
//   writes its pending records one last time.
// - A controller belongs to the session it was built in: a change of user resets the provider,
//   so the controller goes (writing its user's pending records, which stay in the pending file
//   for that user) and a screen still watching gets a new one for the new user, built from the
//   service's records for that user; the previous user's pending records are set aside there,
//   and are shown and sent only once that user is signed in again.

#include "core/state/providers.h"
#include "core/state/session_rank.h"
#include "features/pdf_annotations/domain/pdf_annotation_record.h"

#include <QColor>
#include <QList>
#include <QPointF>
#include <QString>

#include <memory>
#include <optional>
#include <stdexcept>
#include <tuple>

#include <qcoro/qcorotask.h>

namespace vardek {
class Clock;
class SecureStorage;
template <typename T>
class SharedFuture;
} // namespace vardek

namespace vardek::pdf_annotations {

class PdfAnnotationsRepository;
class PendingAnnotationStore;

enum class AnnotationTool { none, draw, highlight, note, eraser };

inline constexpr quint32 kDefaultDrawColor = 0xFFE53935;
inline constexpr quint32 kDefaultHighlightColor = 0xFFFFEB3B;
// The opacity of a text highlight made by this client.
inline constexpr double kTextHighlightOpacity = 0.4;

struct PdfAnnotationsSessionState {
    // Service records first, then records that exist only on this device.
    QList<PdfAnnotationRecord> annotations;
    AnnotationTool tool = AnnotationTool::none;
    QColor drawColor = QColor::fromRgba(kDefaultDrawColor);
    QColor highlightColor = QColor::fromRgba(kDefaultHighlightColor);
    // A change failed to reach the service and something is still pending. Set only by a failure
    // (a creation that is merely on its way is none); cleared by a successful retry or once
    // nothing is pending any more.
    bool syncFailed = false;

    bool hasPending() const;

    friend bool operator==(const PdfAnnotationsSessionState &, const PdfAnnotationsSessionState &) = default;
};

// (courseId, lessonId)
using AnnotationSessionKey = std::tuple<QString, QString>;

class AnnotationSessionNotReady : public std::logic_error {
public:
    AnnotationSessionNotReady() : std::logic_error("Annotation session is not ready.") {}
};

// The squared distance within which the eraser takes a record, or none: a text highlight that
// contains the point (3-point slack) is at 0; a marker stroke within 0.6 × width + 8 points
// (8 … 18), an ink stroke within the same radius limited to 8 … 16, a note's marker within 10.4
// points of its anchor. Other types and unreadable payloads: none.
std::optional<double> eraseDistanceSquared(const PdfAnnotationRecord &record, QPointF point, double pageHeight);

class PdfAnnotationsSessionController final : public state::AsyncNotifier<PdfAnnotationsSessionState> {
public:
    explicit PdfAnnotationsSessionController(AnnotationSessionKey key);
    ~PdfAnnotationsSessionController() override;

    QCoro::Task<PdfAnnotationsSessionState> build() override;

    // Choosing the active tool again chooses none. Throw AnnotationSessionNotReady before the
    // first load.
    void setTool(AnnotationTool tool);
    void setDrawColor(QColor color);
    void setHighlightColor(QColor color);

    // A trimmed empty text does nothing.
    QCoro::Task<> createNote(int pageNumber, QPointF point, QString text, double pageWidth, double pageHeight);
    // Only the owner's notes, only a changed, non-empty text. A service note whose edit fails
    // keeps the new text as a pending edit (syncFailed); a pending note changes on this device.
    QCoro::Task<> updateNote(PdfAnnotationRecord record, QString text);
    // Not another user's record. A pending ("local-…") record goes without a request; a service
    // record's failed deletion reaches the caller and changes nothing.
    QCoro::Task<> deleteAnnotation(QString id);
    // Fewer than two points do nothing. type: highlight for a marker stroke, drawing for ink.
    QCoro::Task<> commitStroke(int pageNumber, QList<QPointF> points, PdfAnnotationType type, QColor color,
                               double width, double opacity, double pageWidth, double pageHeight);
    // No rects does nothing. Stored with opacity 0.4.
    QCoro::Task<> commitTextHighlight(int pageNumber, QList<PdfHighlightRect> rects, QString text, QColor color,
                                      double pageWidth, double pageHeight);
    // Removes the nearest of the viewer's records under the point (one erase at a time).
    QCoro::Task<> eraseAt(int pageNumber, QPointF point, double pageHeight);
    // The nearest note of any user whose anchor lies within 12 points; none without a state.
    std::optional<PdfAnnotationRecord> noteAt(int pageNumber, QPointF point, double pageHeight) const;
    // Records without an author, and every record when no user is signed in, are owned.
    bool isOwned(const PdfAnnotationRecord &record) const;
    // Sends every pending record (creations, edits, removals) once; one run at a time.
    QCoro::Task<> retryPending();

    // --- for tests and the benchmark
    // What the pending store gets for this lesson: the pending records, the pending removals,
    // then the records set aside.
    QList<PdfAnnotationRecord> pendingFileRecords() const;
    bool holdsKeepAlive() const;

private:
    struct Private;

    QCoro::Task<> commitOptimistic(QJsonObject data, int pageNumber, PdfAnnotationType type);
    void replaceOrDropLocal(PdfAnnotationRecord serviceRecord, QString localId, QJsonObject sentData);
    // Removes the service's record that a creation made after its local record was erased; the
    // erase stays in the pending file until the service confirms the removal.
    QCoro::Task<> dropServiceCopy(PdfAnnotationRecord serviceRecord, QString localId);
    // Drops one record from the lesson's entry of the pending file (a controller that has gone).
    QCoro::Task<> forgetInStore(QString localId);
    // Settles creations whose outcome is unknown, and erases of them, by the service's records:
    // a pending creation that the service holds becomes that record. False when the service
    // could not be read.
    QCoro::Task<bool> reconcileWithService();
    QCoro::Task<> sendEdit(QString id);
    QCoro::Task<bool> sendPendingRecord(PdfAnnotationRecord record);
    QCoro::Task<bool> sendPendingRemoval(PdfAnnotationRecord record);
    void emitState(PdfAnnotationsSessionState state);
    void savePending();
    // The pending snapshot: the current records with `pending` set.
    void rememberPending();
    void syncKeepAlive();
    void touchLastSync();
    const PdfAnnotationsSessionState &requireState() const;
    std::optional<QString> viewerUserId() const;
    bool anythingPending(const PdfAnnotationsSessionState &state) const;
    QString nextLocalId();
    void releaseOnDispose();

    std::unique_ptr<Private> d;
};

// Where a lesson's document was left: its page and, once the reader zoomed it, its zoom (none
// while the page fits the width). A viewer of the document opened again in the run, also one
// made anew when the player's layout changes, opens there. Reset with every change of user.
struct DocumentViewMemory {
    int page = 0; // from 1; 0: never shown
    std::optional<double> zoom;
    friend bool operator==(const DocumentViewMemory &, const DocumentViewMemory &) = default;
};

inline const state::StateProviderFamily<AnnotationSessionKey, DocumentViewMemory> documentViewMemoryProvider{
    [](state::Ref &, const AnnotationSessionKey &) { return DocumentViewMemory{}; },
    {.name = "documentViewMemoryProvider", .sessionRank = state::session_rank::coursePlayer + 7}};

// One controller per (courseId, lessonId), released when nothing watches it and nothing is
// pending, and reset with every change of user.
inline const state::AsyncNotifierProviderFamily<AnnotationSessionKey, PdfAnnotationsSessionController>
    pdfAnnotationsSessionProvider{{.autoDispose = true,
                                   .name = "pdfAnnotationsSessionProvider",
                                   .sessionRank = state::session_rank::coursePlayer + 6}};

} // namespace vardek::pdf_annotations
