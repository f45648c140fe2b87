#pragma once

// Where the app keeps its files: the application-support directory for its own files (drafts,
// queues, the chat's local state) and a temporary directory for the copies it makes while running
// (recordings, opened attachments, shared documents).

#include <QString>
#include <QTemporaryDir>

#include <mutex>
#include <optional>

namespace vardek {

class AppDirectories {
public:
    virtual ~AppDirectories() = default;

    // Exists (created on first use); empty when it cannot be made.
    virtual QString applicationSupport() const = 0;
    // Exists and is readable by this user alone; empty when it cannot be made.
    virtual QString temporary() const = 0;
};

// The user's data folder for this app (QStandardPaths::AppDataLocation) and a private folder of
// this run in the system's temporary folder, made when first asked for (a run that makes no copy
// makes none) and removed with everything in it when the run ends.
class StandardAppDirectories final : public AppDirectories {
public:
    QString applicationSupport() const override;
    QString temporary() const override;

private:
    mutable std::once_flag made_;
    mutable std::optional<QTemporaryDir> temporary_;
};

} // namespace vardek
