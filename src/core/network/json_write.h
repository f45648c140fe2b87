#pragma once

// Writing JSON text exactly: members in the order they are given, reals in their shortest
// round-trip form, nothing between tokens.
//
// QJsonObject keeps its members sorted by name and keeps an integral real (2.0) as the integer
// 2, so it cannot write a body whose key order the service documents, nor a stored record whose
// reals must keep their fraction. These helpers can:
//
//   json::OrderedJsonObject body;
//   body.add(u"email", email).add(u"password", password).add(u"device", device.toJson());
//   co_await api->post(QStringLiteral("/auth/login"), body, /*skipAuth=*/true);
//
// Forms written:
// - text: a JSON string in which only the quotation mark, the backslash and control characters
//   are escaped (\b \t \n \f \r, others as \u00xx in lower-case hex); everything else is UTF-8;
// - reals (writeReal): the shortest decimal form that reads back to the same double; an integral
//   real keeps ".0" (2.0); exponent form ("1e-7", "1.5e+21") only for magnitudes below 1e-6
//   (zero apart) and from 1e21 on; a value that is not finite is written as null;
// - a QJsonValue (writeValue): objects in QJsonObject's order, numbers that Qt holds as integers
//   as integers, other numbers by writeReal.

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringView>

#include <utility>

namespace vardek::json {

void writeString(QByteArray &out, QStringView text);
void writeReal(QByteArray &out, double value);
void writeInteger(QByteArray &out, qint64 value);
void writeUnsigned(QByteArray &out, quint64 value);
void writeValue(QByteArray &out, const QJsonValue &value);

// The text of one real, as writeReal writes it.
QByteArray realText(double value);
// Whether Qt holds this number as an integer (a JSON number without fraction or exponent, or an
// integral real: Qt keeps both as integers).
bool holdsInteger(const QJsonValue &value);

// An object whose members are written in the order they were added. Each value is encoded when
// it is added.
class OrderedJsonObject {
public:
    OrderedJsonObject &add(QStringView key, const QJsonValue &value);
    OrderedJsonObject &add(QStringView key, const QString &value) { return add(key, QJsonValue(value)); }
    OrderedJsonObject &add(QStringView key, const OrderedJsonObject &nested);
    // A value that is already JSON text (written by these helpers or another exact writer).
    OrderedJsonObject &addEncoded(QStringView key, QByteArray encoded);

    bool isEmpty() const { return members_.isEmpty(); }
    QList<QString> keys() const;
    // "{" members "}" without white space.
    QByteArray toJson() const;

private:
    QList<std::pair<QString, QByteArray>> members_;
};

} // namespace vardek::json
