/*
 * Keeps one row per cached image in an SQLite table and answers lookups, totals and a
 * least-recently-used listing from it. The constructor opens the file, then checks or creates the
 * table; if either step fails, it deletes the file and tries once more. The outcome is held in
 * open_, which the query methods test first, so an index that could not be made acts like an empty
 * one. Later SQL errors are logged and give the same neutral results, never an exception.
 */
#include "core/images/image_cache_index.h"

#include <QFile>
#include <QLoggingCategory>
#include <QSqlError>
#include <QSqlQuery>

#include <atomic>

namespace vardek {

namespace {

Q_LOGGING_CATEGORY(lcIndex, "vardek.images.index")

// Written as "PRAGMA user_version = 1" when the table is made.
constexpr int kSchemaVersion = 1;

// Qt registers connections by name for the whole process, and adding a name already in use
// replaces the earlier connection. The counter gives each index object a name of its own,
// beginning with 1.
QString nextConnectionName()
{
    static std::atomic<int> counter{0};
    return QStringLiteral("vardek-image-cache-%1").arg(++counter);
}

ImageCacheEntry entryFrom(const QSqlQuery &query)
{
    ImageCacheEntry entry;
    // Values are read by position, so the column lists in find and byLeastRecentUse must keep this
    // order: key is 0, last_access is 6.
    entry.key = query.value(0).toString();
    entry.url = query.value(1).toString();
    entry.size = query.value(2).toLongLong();
    entry.contentType = query.value(3).toString();
    entry.fetchedAt = query.value(4).toLongLong();
    entry.expiresAt = query.value(5).toLongLong();
    entry.lastAccess = query.value(6).toLongLong();
    return entry;
}

} // namespace

ImageCacheIndex::ImageCacheIndex(const QString &path) : path_(path), connectionName_(nextConnectionName())
{
    if (openFile() && prepareSchema()) {
        open_ = true;
        return;
    }
    qCWarning(lcIndex) << "the image index could not be read; starting a new one";
    // The connection is closed before the files are deleted: some platforms refuse to remove an
    // open file, and openFile registers the same connection name again.
    closeFile();
    // The side files go too, because SQLite could otherwise apply a leftover journal or log to the
    // new database.
    for (const char *suffix : {"", "-journal", "-wal", "-shm"}) {
        QFile::remove(path_ + QLatin1String(suffix));
    }
    open_ = openFile() && prepareSchema();
    if (!open_) {
        qCWarning(lcIndex) << "no image index: images will not be kept";
        closeFile();
    }
}

ImageCacheIndex::~ImageCacheIndex()
{
    closeFile();
}

bool ImageCacheIndex::openFile()
{
    db_ = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName_);
    db_.setDatabaseName(path_);
    // One process owns the folder; the timeout only covers a second instance started by mistake.
    db_.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    // SQLite may open a damaged file without complaint, as it reads the content later; such damage
    // is found by the check in prepareSchema. The name and options must be set before this call to
    // take effect.
    if (!db_.open()) {
        fail("open", db_.lastError().text());
        return false;
    }
    return true;
}

bool ImageCacheIndex::prepareSchema()
{
    QSqlQuery query(db_);
    // A sound file gives the single row "ok"; a damaged one gives rows describing the problems, so
    // a successful exec alone proves nothing.
    if (!query.exec(QStringLiteral("PRAGMA quick_check")) || !query.next()
        || query.value(0).toString() != QLatin1String("ok")) {
        fail("check", query.lastError().text());
        return false;
    }
    if (!query.exec(QStringLiteral("PRAGMA user_version")) || !query.next()) {
        fail("version", query.lastError().text());
        return false;
    }
    // SQLite reports 0 for a file that never had a version set, so 0 means new and goes on to
    // table creation. A version of 2 would fail here, and the constructor would start again with
    // an empty file.
    const int version = query.value(0).toInt();
    if (version != 0 && version != kSchemaVersion) {
        fail("version", QStringLiteral("unknown schema %1").arg(version));
        return false;
    }
    // A write-ahead log without a sync on every commit: an access time or an entry lost to a power
    // cut costs one download, and the index stays consistent.
    if (!query.exec(QStringLiteral("PRAGMA journal_mode = WAL")) || !query.exec(QStringLiteral("PRAGMA synchronous = NORMAL"))) {
        fail("journal", query.lastError().text());
        return false;
    }
    // The chain stops at the first failure, and the version is written only after the table and
    // its index exist. The last SELECT names every column, so an existing table called entries
    // with other columns is rejected too; an empty table passes, because exec succeeds without a
    // row.
    const bool ok = query.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS entries ("
                                              " key TEXT PRIMARY KEY NOT NULL,"
                                              " url TEXT NOT NULL,"
                                              " size INTEGER NOT NULL,"
                                              " content_type TEXT NOT NULL,"
                                              " fetched_at INTEGER NOT NULL,"
                                              " expires_at INTEGER NOT NULL,"
                                              " last_access INTEGER NOT NULL)"))
                    && query.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS entries_by_access ON entries(last_access)"))
                    && query.exec(QStringLiteral("PRAGMA user_version = 1"))
                    && query.exec(QStringLiteral("SELECT key, url, size, content_type, fetched_at, expires_at, last_access FROM entries LIMIT 1"));
    if (!ok) {
        fail("schema", query.lastError().text());
    }
    return ok;
}

// Can be called again after an earlier close: db_ is then invalid and the name is no longer
// registered, so nothing happens. The destructor relies on this when the constructor has already
// given up.
void ImageCacheIndex::closeFile()
{
    if (db_.isValid()) {
        db_.close();
    }
    // The member's handle must be let go before removeDatabase, which warns about a connection
    // still in use. Queries hold the connection as well, which is why they are locals of the
    // methods that run them.
    db_ = QSqlDatabase();
    QSqlDatabase::removeDatabase(connectionName_);
}

void ImageCacheIndex::fail(const char *what, const QString &detail)
{
    qCWarning(lcIndex) << "image index" << what << "failed:" << detail;
}

// A closed index, a failed query and an unknown key all give nullopt. Finding an entry does not
// count as a use; that takes a separate call to touch.
std::optional<ImageCacheEntry> ImageCacheIndex::find(const QString &key)
{
    if (!open_) {
        return std::nullopt;
    }
    QSqlQuery query(db_);
    query.prepare(QStringLiteral("SELECT key, url, size, content_type, fetched_at, expires_at, last_access FROM entries WHERE key = ?"));
    query.addBindValue(key);
    if (!query.exec()) {
        fail("find", query.lastError().text());
        return std::nullopt;
    }
    if (!query.next()) {
        return std::nullopt;
    }
    return entryFrom(query);
}

bool ImageCacheIndex::put(const ImageCacheEntry &entry)
{
    if (!open_) {
        return false;
    }
    QSqlQuery query(db_);
    // Replacing removes the old row of the key, so totals never count an image twice: a 100-byte
    // entry put again with 300 bytes adds 300, not 400. The values below are bound in the order of
    // this column list.
    query.prepare(QStringLiteral("INSERT OR REPLACE INTO entries (key, url, size, content_type, fetched_at, expires_at, last_access)"
                                 " VALUES (?, ?, ?, ?, ?, ?, ?)"));
    query.addBindValue(entry.key);
    query.addBindValue(entry.url);
    query.addBindValue(entry.size);
    query.addBindValue(entry.contentType);
    query.addBindValue(entry.fetchedAt);
    query.addBindValue(entry.expiresAt);
    query.addBindValue(entry.lastAccess);
    if (!query.exec()) {
        fail("put", query.lastError().text());
        return false;
    }
    return true;
}

// A key without a row is not an error and no row is made, so touching a removed entry does not
// bring it back.
void ImageCacheIndex::touch(const QString &key, qint64 lastAccess)
{
    if (!open_) {
        return;
    }
    QSqlQuery query(db_);
    query.prepare(QStringLiteral("UPDATE entries SET last_access = ? WHERE key = ?"));
    query.addBindValue(lastAccess);
    query.addBindValue(key);
    if (!query.exec()) {
        fail("touch", query.lastError().text());
    }
}

// Deletes the row only; the image file is left to the caller.
void ImageCacheIndex::remove(const QString &key)
{
    if (!open_) {
        return;
    }
    QSqlQuery query(db_);
    query.prepare(QStringLiteral("DELETE FROM entries WHERE key = ?"));
    query.addBindValue(key);
    if (!query.exec()) {
        fail("remove", query.lastError().text());
    }
}

void ImageCacheIndex::removeAll()
{
    if (!open_) {
        return;
    }
    QSqlQuery query(db_);
    if (!query.exec(QStringLiteral("DELETE FROM entries"))) {
        fail("clear", query.lastError().text());
    }
}

qint64 ImageCacheIndex::totalSize()
{
    if (!open_) {
        return 0;
    }
    QSqlQuery query(db_);
    // SUM over no rows is NULL, which COALESCE turns into 0. The total comes from the recorded
    // sizes, not from the files on disk.
    if (!query.exec(QStringLiteral("SELECT COALESCE(SUM(size), 0) FROM entries")) || !query.next()) {
        fail("total", query.lastError().text());
        return 0;
    }
    return query.value(0).toLongLong();
}

int ImageCacheIndex::count()
{
    if (!open_) {
        return 0;
    }
    QSqlQuery query(db_);
    if (!query.exec(QStringLiteral("SELECT COUNT(*) FROM entries")) || !query.next()) {
        fail("count", query.lastError().text());
        return 0;
    }
    return query.value(0).toInt();
}

qint64 ImageCacheIndex::latestAccess()
{
    if (!open_) {
        return 0;
    }
    QSqlQuery query(db_);
    if (!query.exec(QStringLiteral("SELECT COALESCE(MAX(last_access), 0) FROM entries")) || !query.next()) {
        fail("latest", query.lastError().text());
        return 0;
    }
    return query.value(0).toLongLong();
}

// An empty list can mean an empty table, a closed index or a failed query; isOpen tells only the
// closed case apart.
QStringList ImageCacheIndex::keys()
{
    QStringList out;
    if (!open_) {
        return out;
    }
    QSqlQuery query(db_);
    if (!query.exec(QStringLiteral("SELECT key FROM entries"))) {
        fail("keys", query.lastError().text());
        return out;
    }
    while (query.next()) {
        out << query.value(0).toString();
    }
    return out;
}

// All rows are copied out before returning, so the caller may remove entries while walking the
// result. Accesses at 30, 10 and 20 come back as 10, 20, 30.
std::vector<ImageCacheEntry> ImageCacheIndex::byLeastRecentUse()
{
    std::vector<ImageCacheEntry> out;
    if (!open_) {
        return out;
    }
    QSqlQuery query(db_);
    if (!query.exec(QStringLiteral("SELECT key, url, size, content_type, fetched_at, expires_at, last_access FROM entries ORDER BY last_access ASC"))) {
        fail("order", query.lastError().text());
        return out;
    }
    while (query.next()) {
        out.push_back(entryFrom(query));
    }
    return out;
}

} // namespace vardek
