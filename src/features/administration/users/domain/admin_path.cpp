#include "features/administration/users/domain/admin_path.h"

#include "core/network/api_exception.h"

#include <QUrl>

namespace vardek::admin_users {

QString pathSegment(const QString &id)
{
    if (id.isEmpty() || id == QLatin1String(".") || id == QLatin1String("..")) {
        throw ApiException(ErrorCode::validationError, QStringLiteral("This record has no usable id."));
    }
    return QString::fromLatin1(QUrl::toPercentEncoding(id));
}

} // namespace vardek::admin_users
