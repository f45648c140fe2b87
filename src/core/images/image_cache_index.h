#pragma once

// The index of the image cache: one SQLite table of entries, keyed by the SHA-256 of the image
// address. An index that cannot be read (a damaged file, another schema) is deleted and made
// again empty; the cache then drops the files it no longer knows.

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace vardek {

struct ImageCacheEntry {
    QString key;         // SHA-256 of the address, hex: also the file's name
    QString url;
    qint64 size = 0;     // bytes of the file
    QString contentType;
    qint64 fetchedAt = 0;  // ms since the epoch, UTC
    qint64 expiresAt = 0;  // ms since the epoch, UTC
    qint64 lastAccess = 0; // ms since the epoch, strictly increasing over accesses
};

class ImageCacheIndex {
public:
    // Opens or creates the index file; rebuilds it empty when it cannot be read.
    explicit ImageCacheIndex(const QString &path);
    ~ImageCacheIndex();

    ImageCacheIndex(const ImageCacheIndex &) = delete;
    ImageCacheIndex &operator=(const ImageCacheIndex &) = delete;

    // False when even a new index could not be made (the cache then keeps nothing).
    bool isOpen() const { return open_; }

    std::optional<ImageCacheEntry> find(const QString &key);
    // Adds or replaces the entry of entry.key.
    bool put(const ImageCacheEntry &entry);
    void touch(const QString &key, qint64 lastAccess);
    void remove(const QString &key);
    void removeAll();

    qint64 totalSize();
    int count();
    qint64 latestAccess();
    QStringList keys();
    // Every entry, least recently used first.
    std::vector<ImageCacheEntry> byLeastRecentUse();

private:
    bool openFile();
    bool prepareSchema();
    void closeFile();
    void fail(const char *what, const QString &detail);

    QString path_;
    QString connectionName_;
    QSqlDatabase db_;
    bool open_ = false;
};

} // namespace vardek
