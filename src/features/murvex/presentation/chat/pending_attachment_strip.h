#pragma once

// What the composer shows above or instead of its field while files go with the message:
// PendingAttachmentStrip (photos as thumbnails, recorded voice notes as chips, other files as
// cards, each with a remove button and, while uploading, a progress bar, or a "Retry" once its
// upload failed) and
// CourseChatRecordingBar (the pulsing dot with the running clock, the live level wave and
// "Cancel").

#include "features/murvex/domain/murvex_message.h"

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QList>
#include <QSet>
#include <QWidget>

#include <functional>

class QHBoxLayout;
class QToolButton;
class QVariantAnimation;

namespace vardek::murvex {

class PendingAttachmentStrip : public QWidget {
    Q_OBJECT
public:
    explicit PendingAttachmentStrip(QWidget *parent = nullptr);

    // Rebuilds from the composer's uploads.
    void setAttachments(const QList<MurvexAttachment> &attachments, const QHash<QString, QByteArray> &previews,
                        const QHash<QString, qint64> &sizes, const QHash<QString, double> &progress,
                        const QSet<QString> &failed = {});

    // The rows shown now: photos, voice notes, files (for tests and pictures).
    QWidget *photoRow() const { return rows_[0]; }
    QWidget *voiceRow() const { return rows_[1]; }
    QWidget *fileRow() const { return rows_[2]; }

signals:
    void removeRequested(const MurvexAttachment &attachment);
    void retryRequested(const MurvexAttachment &attachment);

private:
    QWidget *rows_[3];
    QHBoxLayout *rowLayouts_[3];
    // Previews decoded once per storage key.
    QHash<QString, QImage> decoded_;
};

// The live wave of a recording, painted from the levels it is given.
class RecordingWave : public QWidget {
    Q_OBJECT
public:
    explicit RecordingWave(QWidget *parent = nullptr);
    void setLevels(const QList<double> &levels);
    int barCount() const;
    QSize sizeHint() const override { return {120, 22}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QList<double> levels_;
};

class CourseChatRecordingBar : public QWidget {
    Q_OBJECT
public:
    explicit CourseChatRecordingBar(QWidget *parent = nullptr);

    void setSeconds(int seconds);
    void setLevels(const QList<double> &levels);
    QString clockText() const;
    RecordingWave *wave() const { return wave_; }
    QToolButton *cancelButton() const { return cancel_; }

signals:
    void cancelRequested();

private:
    class RecordingClock;
    RecordingClock *clock_;
    RecordingWave *wave_;
    QToolButton *cancel_;
};

} // namespace vardek::murvex
