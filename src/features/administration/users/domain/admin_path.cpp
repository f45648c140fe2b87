/*
 * Guards and encodes ids before they enter a path, turning both an empty id and one the encoder
 * refuses into the same validation error.
 */
#include "features/administration/users/domain/admin_path.h"

#include "core/network/api_exception.h"
#include "core/network/path_segment.h"

namespace vardek::admin_users {

QString pathSegment(const QString &id)
{
    std::optional<QString> segment = id.isEmpty() ? std::nullopt : encodePathSegment(id);
    if (!segment) {
        throw ApiException(ErrorCode::validationError, QStringLiteral("This record has no usable id."));
    }
    return *segment;
}

} // namespace vardek::admin_users
