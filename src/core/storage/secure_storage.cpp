/*
 * Keeps session tokens, the cached user, device identity and other texts in the keychain, hiding
 * its failures and delays from callers. Public methods queue a turn on one serial chain; the turn
 * runs a static coroutine of Private, which makes its keychain calls through read,
 * lowLevelWriteReported and lowLevelRemove. Those three apply the time limits and swallow errors,
 * so composite operations carry on past a failed step. The device identifier also has a copy in a
 * file, used when the keychain has none or cannot be read.
 */
#include "core/storage/secure_storage.h"

#include "core/async/timeout.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUuid>

#include <type_traits>

namespace vardek {

namespace keys = keychain_keys;

namespace {

Q_LOGGING_CATEGORY(lcStorage, "vardek.storage", QtInfoMsg)

// Lets withTimeout wait for an operation without a value.
QCoro::Task<bool> completion(QCoro::Task<> task)
{
    co_await task;
    co_return true;
}

QString keyWith(const char *prefix, const QString &part)
{
    return QLatin1String(prefix) + part;
}

} // namespace

// Held by shared_ptr because queued turns and running coroutines each keep a share: an operation
// already under way can finish after the SecureStorage itself is gone. The coroutines are static
// and take that share as a parameter, so that it lives in their frame.
struct SecureStorage::Private {
    std::shared_ptr<KeychainBackend> backend;
    Options options;
    SerialQueue chain;

    Clock &clock() const { return options.clock ? *options.clock : Clock::system(); }

    // Every public operation is one turn of the chain, however many keychain calls it makes:
    // an operation called later never runs between the steps of an earlier one (a refresh-token
    // read issued after saveTokens sees the new refresh token).
    // fn(self) returns the operation's task; it is called when the turn comes.
    template <typename Fn>
    static auto enqueue(const std::shared_ptr<Private> &self, Fn fn)
    {
        // Do not enqueue from inside a turn and await the result: the new turn would wait for the
        // current one to end, and the current one for it. Composite operations therefore call the
        // other static coroutines directly.
        return self->chain.run([self, fn = std::move(fn)] { return fn(self); });
    }

    static auto plainReadTurn(QString key)
    {
        // The lambda is a plain function that hands its captures to a coroutine taking them by
        // value. The coroutine's frame then owns the key, and it no longer matters when the lambda
        // is destroyed.
        return [key](std::shared_ptr<Private> self) { return read<std::optional<QString>>(std::move(self), key); };
    }
    static auto readResultTurn(QString key)
    {
        return [key](std::shared_ptr<Private> self) { return readResult(std::move(self), key); };
    }
    static auto writeTurn(QString key, QString value)
    {
        return [key, value](std::shared_ptr<Private> self) { return lowLevelWrite(std::move(self), key, value); };
    }

    // --- single keychain calls, made inside a turn; none of them throws

    static QCoro::Task<StoredRead> readResult(std::shared_ptr<Private> self, QString key)
    {
        return read<StoredRead>(std::move(self), std::move(key));
    }

    // The read's StoredRead, or its value alone (a plain read: failed gives nothing, otherwise
    // the text exactly as stored); one coroutine either way, since every request reads a token.
    template <typename Result>
    static QCoro::Task<Result> read(std::shared_ptr<Private> self, QString key)
    {
        // Starts out as a failure, so a timeout or an exception needs no assignment of its own.
        StoredRead result{std::nullopt, true};
        try {
            // Two optionals are nested here. The outer one is empty when time ran out; the inner
            // one is empty when the keychain answered that the key is absent, which is a
            // successful read with no value.
            auto answer = co_await withTimeout(self->backend->read(key), self->options.readTimeout, self->clock());
            if (answer) {
                result = StoredRead{std::move(*answer), false};
            } else {
                qCWarning(lcStorage) << "keychain read of" << key << "timed out";
            }
        } catch (const std::exception &error) {
            qCDebug(lcStorage) << "keychain read of" << key << "failed:" << error.what();
        } catch (...) {
            qCDebug(lcStorage) << "keychain read of" << key << "failed";
        }
        if constexpr (std::is_same_v<Result, StoredRead>) {
            co_return result;
        } else {
            // Here an absent key and a failed read look the same to the caller. Code that must
            // tell them apart has to ask for the StoredRead.
            co_return std::move(result.value);
        }
    }

    // Tried twice on an error, then dropped. A write that does not answer in time is not tried
    // again: the keychain is stuck, and a second attempt would only queue behind the first.
    static QCoro::Task<> lowLevelWrite(std::shared_ptr<Private> self, QString key, QString value)
    {
        co_await lowLevelWriteReported(std::move(self), std::move(key), std::move(value));
    }

    // As lowLevelWrite; answers whether the value was written.
    static QCoro::Task<bool> lowLevelWriteReported(std::shared_ptr<Private> self, QString key, QString value)
    {
        // Only an exception leads to the second round, since both an answer and a timeout return
        // from inside the try. An error followed by success gives true; two errors fall out of the
        // loop and give false.
        for (int attempt = 1; attempt <= 2; ++attempt) {
            try {
                const auto done = co_await withTimeout(completion(self->backend->write(key, value)),
                                                       self->options.writeTimeout, self->clock());
                if (!done) {
                    qCWarning(lcStorage) << "keychain write of" << key << "timed out; dropped";
                }
                co_return done.has_value();
            } catch (const std::exception &error) {
                qCDebug(lcStorage) << "keychain write of" << key << "failed:" << error.what();
            } catch (...) {
                qCDebug(lcStorage) << "keychain write of" << key << "failed";
            }
        }
        qCWarning(lcStorage) << "keychain write of" << key << "failed twice; dropped";
        co_return false;
    }

    static QCoro::Task<> lowLevelRemove(std::shared_ptr<Private> self, QString key)
    {
        // One attempt, under the write time limit. Nothing is thrown or reported back, so a caller
        // deleting several keys goes on to the next one.
        try {
            const auto done = co_await withTimeout(completion(self->backend->remove(key)), self->options.writeTimeout,
                                                   self->clock());
            if (!done) {
                qCWarning(lcStorage) << "keychain delete of" << key << "timed out";
            }
        } catch (...) {
            qCDebug(lcStorage) << "keychain delete of" << key << "failed; ignored";
        }
    }

    // --- reads built on the low-level read

    // Read once more after a failure; the text trimmed, nothing when it is then empty.
    static QCoro::Task<std::optional<QString>> readOptional(std::shared_ptr<Private> self, QString key)
    {
        // A timeout counts as a failure too, so a stuck keychain can hold this up for two read
        // time limits. A stored " abc " gives "abc", and a text of blanks alone counts as absent.
        StoredRead result = co_await readResult(self, key);
        if (result.failed) {
            result = co_await readResult(self, key);
        }
        if (result.failed || !result.value) {
            co_return std::nullopt;
        }
        const QString trimmed = result.value->trimmed();
        if (trimmed.isEmpty()) {
            co_return std::nullopt;
        }
        co_return trimmed;
    }

    // --- composite operations

    static QCoro::Task<> saveTokens(std::shared_ptr<Private> self, QString accessToken, QString refreshToken)
    {
        // The two writes stand alone: lowLevelWrite does not throw, so the refresh token is
        // written even when the access token was dropped.
        co_await lowLevelWrite(self, QLatin1String(keys::kAccessToken), std::move(accessToken));
        co_await lowLevelWrite(self, QLatin1String(keys::kRefreshToken), std::move(refreshToken));
    }

    static QCoro::Task<> clearTokens(std::shared_ptr<Private> self)
    {
        co_await lowLevelRemove(self, QLatin1String(keys::kAccessToken));
        co_await lowLevelRemove(self, QLatin1String(keys::kRefreshToken));
    }

    static QCoro::Task<std::optional<QJsonObject>> readCachedUser(std::shared_ptr<Private> self)
    {
        const auto readTurn = [](std::shared_ptr<Private> turn) {
            return readResult(std::move(turn), QLatin1String(keys::kCachedUser));
        };
        // Only the keychain read is a turn. Decoding happens after it, so a slow or throwing parse
        // does not hold up the queue.
        const StoredRead result = co_await enqueue(self, readTurn);
        if (result.failed || !result.value || result.value->isEmpty()) {
            co_return std::nullopt;
        }
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(result.value->toUtf8(), &error);
        // Text that is there but is not a JSON object, such as [1], throws, unlike an absent,
        // empty or unreadable entry, which gives nothing.
        if (error.error != QJsonParseError::NoError || !document.isObject()) {
            throw StoredUserDecodeError();
        }
        co_return document.object();
    }

    static QCoro::Task<> clearCachedUser(std::shared_ptr<Private> self)
    {
        co_await lowLevelRemove(std::move(self), QLatin1String(keys::kCachedUser));
    }

    static QCoro::Task<> writeAll(std::shared_ptr<Private> self, QList<std::pair<QString, QString>> entries)
    {
        // The references point into the entries parameter, which the coroutine frame owns, so they
        // stay valid while a write is awaited.
        for (const auto &[key, value] : entries) {
            co_await lowLevelWrite(self, key, value);
        }
    }

    static QCoro::Task<> clearFeatureSessionKeys(std::shared_ptr<Private> self)
    {
        const QStringList featureKeys = SessionKeychainKeys::all();
        for (const QString &key : featureKeys) {
            co_await lowLevelRemove(self, key);
        }
    }

    // All three steps belong to one turn. A saveTokens called after this waits until every removal
    // is done, so its new tokens are not deleted.
    static QCoro::Task<> clearSession(std::shared_ptr<Private> self)
    {
        co_await clearTokens(self);
        co_await clearCachedUser(self);
        co_await clearFeatureSessionKeys(self);
    }

    static QCoro::Task<std::optional<QString>> readDeviceProof(std::shared_ptr<Private> self,
                                                               std::optional<QString> email)
    {
        if (email && !email->trimmed().isEmpty()) {
            // The proof stored for this address comes first, and the general key answers when
            // there is none. Each readOptional may read twice, so a failing keychain can cost four
            // calls.
            auto proof = co_await readOptional(self, deviceProofKeyForEmail(*email));
            if (proof) {
                co_return proof;
            }
        }
        co_return co_await readOptional(self, QLatin1String(keys::kDeviceProof));
    }

    static QCoro::Task<> saveDeviceProof(std::shared_ptr<Private> self, QString proof, QString email)
    {
        if (!email.trimmed().isEmpty()) {
            co_await lowLevelWrite(self, deviceProofKeyForEmail(email), proof);
        }
        // Written for every save, so the general key holds the latest proof whatever the address.
        // With a blank address it is the only one written.
        co_await lowLevelWrite(self, QLatin1String(keys::kDeviceProof), proof);
    }

    // --- the device identifier

    // The directory that holds the identifier's file; empty when there is none.
    QString appSupportDirectory() const
    {
        // A directory given in the options wins over the platform's; giving an empty one turns the
        // identifier file off, because both file methods stop at an empty path.
        if (options.appSupportDirectory) {
            return *options.appSupportDirectory;
        }
        return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    }

    std::optional<QString> readIdentifierFile() const
    {
        const QString directory = appSupportDirectory();
        if (directory.isEmpty()) {
            return std::nullopt;
        }
        QFile file(QDir(directory).filePath(QLatin1String(kDeviceIdentifierFileName)));
        if (!file.open(QIODevice::ReadOnly)) {
            return std::nullopt;
        }
        const QString text = QString::fromUtf8(file.readAll()).trimmed();
        // readAll() cannot report an error itself, so the file's error state is checked before the
        // text is believed. A torn or foreign file counts as no file.
        if (file.error() != QFileDevice::NoError || !isWellFormedDeviceIdentifier(text)) {
            return std::nullopt;
        }
        return text;
    }

    // Written whole and flushed to disk, or not at all; errors are ignored.
    void writeIdentifierFile(const QString &identifier) const
    {
        const QString directory = appSupportDirectory();
        // mkpath also succeeds when the directory already exists.
        if (directory.isEmpty() || !QDir().mkpath(directory)) {
            return;
        }
        QSaveFile file(QDir(directory).filePath(QLatin1String(kDeviceIdentifierFileName)));
        if (!file.open(QIODevice::WriteOnly)) {
            return;
        }
        file.write(identifier.toUtf8());
        // The result of write() needs no check of its own: QSaveFile remembers a write error, and
        // commit() then returns false and leaves the earlier file in place.
        if (!file.commit()) {
            qCWarning(lcStorage) << "could not write the device identifier file:" << file.errorString();
        }
    }

    // Looks in the keychain, then in the file, and only then makes a new identifier. As the whole
    // search is one turn, a second call made during the first run starts after the first has
    // stored its identifier, instead of making another one beside it.
    static QCoro::Task<QString> readOrCreateDeviceIdentifier(std::shared_ptr<Private> self)
    {
        const QString key = QLatin1String(keys::kDeviceIdentifier);
        StoredRead stored = co_await readResult(self, key);
        if (stored.failed) {
            stored = co_await readResult(self, key);
        }
        const QString keychainValue = stored.value.value_or(QString()).trimmed();
        // A failed read must not be taken for an empty keychain, because the two part ways below:
        // only an empty one is written to.
        if (!stored.failed && !keychainValue.isEmpty()) {
            // The keychain wins; a value that is not a UUID is still used but not mirrored.
            if (isWellFormedDeviceIdentifier(keychainValue)) {
                self->writeIdentifierFile(keychainValue);
            }
            co_return keychainValue;
        }

        QString identifier;
        // Reached with the keychain empty or unreadable. Using the file keeps the identifier the
        // same from run to run in both cases, and in the first the keychain is filled again from
        // it.
        if (const auto fromFile = self->readIdentifierFile()) {
            identifier = *fromFile;
        } else {
            identifier = QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
            // The file is written even when the keychain could not be read; otherwise the next run
            // in the same state would make a different identifier.
            self->writeIdentifierFile(identifier);
        }
        // A keychain that could not be read keeps whatever it holds.
        if (!stored.failed) {
            co_await lowLevelWrite(self, key, identifier);
        }
        co_return identifier;
    }
};

SecureStorage::SecureStorage(std::shared_ptr<KeychainBackend> backend)
    : SecureStorage(std::move(backend), Options())
{
}

SecureStorage::SecureStorage(std::shared_ptr<KeychainBackend> backend, Options options)
    : d(std::make_shared<Private>())
{
    d->backend = std::move(backend);
    d->options = std::move(options);
}

// Gives up this object's share of Private only; turns still holding theirs are not cut off.
SecureStorage::~SecureStorage() = default;

// --- session keys

QCoro::Task<> SecureStorage::saveTokens(QString accessToken, QString refreshToken)
{
    // The tokens are captured by value because the turn may come long after this call has
    // returned.
    return Private::enqueue(d, [accessToken, refreshToken](auto self) {
        return Private::saveTokens(std::move(self), accessToken, refreshToken);
    });
}

QCoro::Task<> SecureStorage::clearTokens()
{
    return Private::enqueue(d, [](auto self) { return Private::clearTokens(std::move(self)); });
}

QCoro::Task<std::optional<QString>> SecureStorage::readAccessToken()
{
    return Private::enqueue(d, Private::plainReadTurn(QLatin1String(keys::kAccessToken)));
}

QCoro::Task<std::optional<QString>> SecureStorage::readRefreshToken()
{
    return Private::enqueue(d, Private::plainReadTurn(QLatin1String(keys::kRefreshToken)));
}

QCoro::Task<StoredRead> SecureStorage::readAccessTokenResult()
{
    return Private::enqueue(d, Private::readResultTurn(QLatin1String(keys::kAccessToken)));
}

QCoro::Task<> SecureStorage::saveCachedUser(QJsonObject user)
{
    // Encoded before queueing, so the turn has only a finished text to write.
    const QString text = QString::fromUtf8(QJsonDocument(user).toJson(QJsonDocument::Compact));
    return Private::enqueue(d, Private::writeTurn(QLatin1String(keys::kCachedUser), text));
}

QCoro::Task<StoredRead> SecureStorage::readCachedUserResult()
{
    return Private::enqueue(d, Private::readResultTurn(QLatin1String(keys::kCachedUser)));
}

QCoro::Task<std::optional<QJsonObject>> SecureStorage::readCachedUser()
{
    // Not wrapped in enqueue, unlike its neighbours: the coroutine queues its own read, and
    // waiting for that from within a turn would never end.
    return Private::readCachedUser(d);
}

QCoro::Task<> SecureStorage::clearCachedUser()
{
    return Private::enqueue(d, [](auto self) { return Private::clearCachedUser(std::move(self)); });
}

QCoro::Task<> SecureStorage::clearSession()
{
    // Goes through the static clearSession, not the public clear methods, which would each queue a
    // turn of their own.
    return Private::enqueue(d, [](auto self) { return Private::clearSession(std::move(self)); });
}

QCoro::Task<> SecureStorage::clearFeatureSessionKeys()
{
    return Private::enqueue(d, [](auto self) { return Private::clearFeatureSessionKeys(std::move(self)); });
}

// --- device keys

QCoro::Task<std::optional<QString>> SecureStorage::readDeviceProof(std::optional<QString> email)
{
    return Private::enqueue(d, [email](auto self) { return Private::readDeviceProof(std::move(self), email); });
}

QCoro::Task<> SecureStorage::saveDeviceProof(QString proof, QString email)
{
    return Private::enqueue(d, [proof, email](auto self) {
        return Private::saveDeviceProof(std::move(self), proof, email);
    });
}

QCoro::Task<QString> SecureStorage::readOrCreateDeviceIdentifier()
{
    return Private::enqueue(d, [](auto self) { return Private::readOrCreateDeviceIdentifier(std::move(self)); });
}

// --- chat-service keys

// --- other keys

QCoro::Task<bool> SecureStorage::saveChatHides(QString keyPart, QString json)
{
    const QString key = keyWith(keys::kChatHidesPrefix, keyPart);
    // Uses the reporting write so that the caller learns whether the text was stored; false means
    // it timed out or failed twice.
    return Private::enqueue(d, [key, json](std::shared_ptr<Private> self) {
        return Private::lowLevelWriteReported(std::move(self), key, json);
    });
}

QCoro::Task<std::optional<QString>> SecureStorage::readChatHides(QString keyPart)
{
    return Private::enqueue(d, Private::plainReadTurn(keyWith(keys::kChatHidesPrefix, keyPart)));
}

QCoro::Task<std::optional<QString>> SecureStorage::readChatReactions(QString keyPart)
{
    return Private::enqueue(d, Private::plainReadTurn(keyWith(keys::kChatReactionsPrefix, keyPart)));
}

QCoro::Task<std::optional<QString>> SecureStorage::readText(QString key)
{
    // Returns the text untrimmed, and nothing both for an absent key and for a failed read.
    return Private::enqueue(d, Private::plainReadTurn(std::move(key)));
}

QCoro::Task<> SecureStorage::writeText(QString key, QString value)
{
    return Private::enqueue(d, Private::writeTurn(std::move(key), std::move(value)));
}

QCoro::Task<> SecureStorage::removeText(QString key)
{
    return Private::enqueue(d, [key = std::move(key)](std::shared_ptr<Private> self) {
        return Private::lowLevelRemove(std::move(self), key);
    });
}

QCoro::Task<> SecureStorage::writeTexts(QList<std::pair<QString, QString>> entries)
{
    // One turn for the whole list, so a read queued later sees all the writes done. The lambda
    // contains no co_await and is no coroutine itself; writeAll receives its own copy of the
    // entries.
    return Private::enqueue(d, [entries = std::move(entries)](std::shared_ptr<Private> self) -> QCoro::Task<> {
        return Private::writeAll(std::move(self), entries);
    });
}

// --- helpers

QString SecureStorage::formatUtc(const QDateTime &time)
{
    // QDateTime keeps milliseconds only, so the microseconds are always zero and never written.
    return time.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz'Z'"));
}

QString SecureStorage::deviceProofKeyForEmail(const QString &email)
{
    return keyWith(keys::kDeviceProofEmailPrefix, email.trimmed().toLower());
}

bool SecureStorage::isWellFormedDeviceIdentifier(const QString &text)
{
    // Anchored at both ends, so the whole text must be 36 characters in groups of 8, 4, 4, 4 and
    // 12 hex digits. Either case passes, braces do not, and the UUID version is not looked at.
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(
        QStringLiteral("[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}")));
    return pattern.match(text).hasMatch();
}

} // namespace vardek
