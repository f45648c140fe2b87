#pragma once

// The file picker and save dialog. Both answer asynchronously; cancelling gives an empty answer.
// A dialog opened for a widget of a page goes with that page (and so with the session): its
// answer is then empty, and nothing chosen lands after the page has left.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

namespace vardek {

class FilePicker {
public:
    struct OpenOptions {
        QString title;
        // As QFileDialog takes them: "Images (*.png *.jpg)"; empty for any file.
        QStringList nameFilters;
        bool multiple = false;
        // The widget the dialog is opened for: it opens over that widget's window and closes
        // when the widget's page leaves. None: over the active window, closed by nothing.
        QPointer<QObject> owner;
    };

    struct SaveOptions {
        QString title;
        // The file name the dialog proposes.
        QString suggestedName;
        QStringList nameFilters;
        // As for OpenOptions.
        QPointer<QObject> owner;
    };

    // The name filter of the image selector.
    static QString imageNameFilter();

    virtual ~FilePicker() = default;

    // Absolute paths of the chosen files; empty when the user cancelled.
    virtual QCoro::Task<QStringList> pickFiles(OpenOptions options) = 0;
    // The absolute path to save to (the user has agreed to replace an existing file); empty when
    // the user cancelled.
    virtual QCoro::Task<QString> pickSaveLocation(SaveOptions options) = 0;
};

// QFileDialog (the desktop's own dialog where the platform offers one), window-modal over the
// owner's window (else the active window). No nested event loop: the dialog is opened and its
// answer awaited. A dialog destroyed before it answered (with its window), or closed because its
// owner's page left (core/system/page_overlay_port.h), counts as cancelled.
class QtFilePicker final : public FilePicker {
public:
    QCoro::Task<QStringList> pickFiles(OpenOptions options) override;
    QCoro::Task<QString> pickSaveLocation(SaveOptions options) override;
};

} // namespace vardek
