/*
 * Scans UTF-8 JSON text for the order of its keys, and writes objects back with their entries in a
 * chosen order. jsonKeyOrder runs a Scanner once over the bytes: object() records keys, calls
 * itself for top-level values that are objects, and hands other values to skipValue(). These steps
 * share one read position, so each must leave it just after what it consumed. The writing side
 * encodes values with compactJson and passes the pairs on in list order.
 */
#include "core/storage/json_key_order.h"

#include "core/network/json_write.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace vardek {

namespace {

// Good for a single run(), because the position is never set back. For {"b":{"y":1,"x":2},"a":3}
// it gives the keys b, a and, nested under b, the keys y, x.
class Scanner {
public:
    explicit Scanner(QByteArrayView text) : text_(text) {}

    std::optional<JsonKeyOrder> run()
    {
        JsonKeyOrder order;
        skipSpace();
        if (!take('{')) {
            return std::nullopt;
        }
        if (!object(&order.keys, &order.nested)) {
            return std::nullopt;
        }
        // Only white space may follow the closing brace, so {"a":1} x gives no order.
        skipSpace();
        if (pos_ != text_.size()) {
            return std::nullopt;
        }
        return order;
    }

private:
    // After "{": the keys into `keys`; for values that are objects, their keys into `nested`
    // (when given). Ends after the closing "}".
    bool object(QStringList *keys, QHash<QString, QStringList> *nested)
    {
        skipSpace();
        // An empty object is settled here because the loop below demands a key first. That demand
        // also turns down a trailing comma, as in {"a":1,}.
        if (take('}')) {
            return true;
        }
        while (true) {
            skipSpace();
            std::optional<QString> key = string();
            if (!key) {
                return false;
            }
            skipSpace();
            if (!take(':')) {
                return false;
            }
            skipSpace();
            // A repeated key keeps its first place and its first nested list; the later value is
            // still read through, since the position has to pass it.
            const bool known = keys->contains(*key);
            if (!known) {
                keys->append(*key);
            }
            // The inner call gets no nested map, so deeper objects go to skipValue() and the
            // recursion stops at two levels.
            if (nested && peek() == '{') {
                ++pos_;
                QStringList inner;
                if (!object(&inner, nullptr)) {
                    return false;
                }
                if (!known) {
                    nested->insert(*key, inner);
                }
            } else if (!skipValue()) {
                return false;
            }
            skipSpace();
            if (take(',')) {
                continue;
            }
            return take('}');
        }
    }

    // A quoted text, its escapes decoded; none when it is not one.
    std::optional<QString> string()
    {
        if (!take('"')) {
            return std::nullopt;
        }
        QString out;
        // Bytes between escapes are decoded as one run, which keeps multi-byte characters whole; a
        // quote or backslash byte cannot occur inside one in UTF-8.
        qsizetype runStart = pos_;
        while (pos_ < text_.size()) {
            const char c = text_[pos_];
            if (c == '"') {
                out += QString::fromUtf8(text_.sliced(runStart, pos_ - runStart));
                ++pos_;
                return out;
            }
            if (c != '\\') {
                ++pos_;
                continue;
            }
            out += QString::fromUtf8(text_.sliced(runStart, pos_ - runStart));
            ++pos_;
            if (pos_ >= text_.size()) {
                return std::nullopt;
            }
            const char e = text_[pos_++];
            switch (e) {
            case '"': out += QLatin1Char('"'); break;
            case '\\': out += QLatin1Char('\\'); break;
            case '/': out += QLatin1Char('/'); break;
            case 'b': out += QLatin1Char('\b'); break;
            case 'f': out += QLatin1Char('\f'); break;
            case 'n': out += QLatin1Char('\n'); break;
            case 'r': out += QLatin1Char('\r'); break;
            case 't': out += QLatin1Char('\t'); break;
            case 'u': {
                if (pos_ + 4 > text_.size()) {
                    return std::nullopt;
                }
                bool ok = false;
                const ushort unit = QByteArray(text_.sliced(pos_, 4).data(), 4).toUShort(&ok, 16);
                if (!ok) {
                    return std::nullopt;
                }
                // Each escape adds one UTF-16 unit, so a surrogate pair comes together from two
                // escapes in a row.
                out += QChar(unit);
                pos_ += 4;
                break;
            }
            default:
                return std::nullopt;
            }
            runStart = pos_;
        }
        return std::nullopt;
    }

    // Any value, without recursion: texts are skipped whole, brackets counted.
    bool skipValue()
    {
        int depth = 0;
        while (pos_ < text_.size()) {
            const char c = text_[pos_];
            if (c == '"') {
                if (!skipString()) {
                    return false;
                }
            } else if (c == '{' || c == '[') {
                ++depth;
                ++pos_;
            } else if (c == '}' || c == ']') {
                if (depth == 0) {
                    return true; // the end of the enclosing object
                }
                --depth;
                ++pos_;
            } else if (c == ',' && depth == 0) {
                // The comma that ends a scalar stays unread for object() to take; commas inside
                // brackets do not get here.
                return true;
            } else {
                ++pos_;
            }
            // A text or a closed outermost bracket completes the value. In [1,{"a":2}] the depth
            // goes 1, 2, 1, 0, and only the last bracket ends it.
            if (depth == 0 && (c == '"' || c == '}' || c == ']')) {
                return true;
            }
        }
        return false;
    }

    bool skipString()
    {
        ++pos_; // the opening quote
        while (pos_ < text_.size()) {
            const char c = text_[pos_++];
            if (c == '\\') {
                // The byte after a backslash is stepped over unseen, so an escaped quote does not
                // end the text.
                ++pos_;
            } else if (c == '"') {
                return true;
            }
        }
        return false;
    }

    void skipSpace()
    {
        while (pos_ < text_.size()) {
            const char c = text_[pos_];
            if (c != ' ' && c != '\t' && c != '\n' && c != '\r') {
                return;
            }
            ++pos_;
        }
    }

    // The end of the text reads as a zero byte, so take() fails there without a bounds check of
    // its own.
    char peek() const { return pos_ < text_.size() ? text_[pos_] : '\0'; }

    bool take(char c)
    {
        if (peek() != c) {
            return false;
        }
        ++pos_;
        return true;
    }

    // Not owned: the caller's bytes must outlive the scanner. The resulting key strings are
    // copies.
    QByteArrayView text_;
    qsizetype pos_ = 0;
};

} // namespace

std::optional<JsonKeyOrder> jsonKeyOrder(QByteArrayView utf8)
{
    return Scanner(utf8).run();
}

QByteArray compactJson(const QJsonValue &value)
{
    // Qt writes documents only: write the value as the single element of a list and unwrap it.
    const QByteArray list = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    // Drops the list's two brackets: ["a"] becomes "a", quotes included.
    return list.sliced(1, list.size() - 2);
}

QByteArray writeOrderedObject(const QList<std::pair<QString, QJsonValue>> &entries)
{
    QList<std::pair<QString, QByteArray>> written;
    written.reserve(entries.size());
    for (const auto &[key, value] : entries) {
        written.append({key, compactJson(value)});
    }
    // The list now holds QByteArray values, so this picks the other overload and does not recurse.
    return writeOrderedObject(written);
}

QByteArray writeOrderedObject(const QList<std::pair<QString, QByteArray>> &writtenEntries)
{
    json::OrderedJsonObject object;
    for (const auto &[key, value] : writtenEntries) {
        object.addEncoded(key, value);
    }
    return object.toJson();
}

} // namespace vardek
