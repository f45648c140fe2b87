#pragma once

// One mark on a lesson document (a note, an ink stroke, a marker stroke, a text highlight), as
// the provider's service stores it. A record made on this device and not yet confirmed carries a
// local id beginning with "local-" and `pending` true.

#include "core/utils/utc_instant.h"
#include "features/pdf_annotations/domain/pdf_annotation_payloads.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <any>
#include <memory>
#include <optional>
#include <variant>

namespace vardek::pdf_annotations {

// Wire values "HIGHLIGHT", "DRAWING", "NOTE", "UNDERLINE", "STRIKETHROUGH", "BOOKMARK", "SHAPE".
// This client makes the first three and keeps the others as they are.
enum class PdfAnnotationType { highlight, drawing, note, underline, strikethrough, bookmark, shape };

QString wireValue(PdfAnnotationType type);
// The member whose wire value equals the text; note when none does.
PdfAnnotationType pdfAnnotationTypeFromWireValue(QStringView text);

// Wire values "PRIVATE" and "SHARED"; records made by this client are private.
enum class PdfAnnotationVisibility { privateToAuthor, shared };

// What a record's payload reads as, by its type: a highlight as a text highlight or, failing
// that, a stroke (a marker stroke, or the legacy "bounds" form); a drawing as a stroke; a note as
// a note. Other types, and payloads that do not read, give none.
using ParsedAnnotationPayload =
    std::variant<std::monostate, PdfNotePayload, PdfStrokePayload, PdfTextHighlightPayload>;

class PdfAnnotationRecord {
public:
    QString id;
    QString userId; // empty when no author id is available
    PdfAnnotationType type = PdfAnnotationType::note;
    PdfAnnotationVisibility visibility = PdfAnnotationVisibility::privateToAuthor;
    int pageNumber = 1;
    std::optional<QString> deviceId;
    UtcInstant updatedAt;
    std::optional<UtcInstant> deletedAt;
    bool pending = false;

    PdfAnnotationRecord() = default;

    // Throws JsonReadError on a missing or mistyped required key, a non-text "visibility",
    // "userId" or "deviceId", and a date-time that does not read.
    static PdfAnnotationRecord fromJson(const QJsonObject &json);
    // Keys in the record's order: "id", "userId", "type", "visibility", "pageNumber", "data",
    // "deviceId" (when present), "updatedAt", "deletedAt" (when present), "pending". (A
    // QJsonObject sorts them; toJsonText writes them in this order.)
    QJsonObject toJson() const;
    // The exact JSON text (see annotation_json.h).
    QByteArray toJsonText() const;

    // True when the record has an author id and it equals userId.
    bool isOwnedBy(const QString &someUserId) const { return !userId.isEmpty() && userId == someUserId; }
    bool isLocal() const { return id.startsWith(QLatin1String("local-")); }

    // The payload object, held as it was read or built.
    const QJsonObject &data() const { return data_; }
    void setData(QJsonObject data);

    // The payload read by the record's type; read once per payload object and shared by every
    // copy of the record, so painting never parses.
    const ParsedAnnotationPayload &parsedOnce() const;
    // A slot for what the painter derives from the payload once (a stroke's outline), shared and
    // released like the reading.
    std::any &paintCache() const { return slot_->paintCache; }
    // True when both hold the same payload object (copies of one record, before any setData), so
    // that both read and paint alike.
    bool sharesPayloadWith(const PdfAnnotationRecord &other) const { return slot_ == other.slot_; }

    // Same fields and same payload.
    friend bool operator==(const PdfAnnotationRecord &a, const PdfAnnotationRecord &b);

private:
    struct PayloadSlot {
        bool read = false;
        ParsedAnnotationPayload parsed;
        std::any paintCache;
    };
    QJsonObject data_;
    // One per payload object; goes with the last record that holds it.
    std::shared_ptr<PayloadSlot> slot_ = std::make_shared<PayloadSlot>();
};

// Reads a payload for a record type, as parsedOnce does (no caching).
ParsedAnnotationPayload parseAnnotationPayload(PdfAnnotationType type, const QJsonObject &data);

} // namespace vardek::pdf_annotations
