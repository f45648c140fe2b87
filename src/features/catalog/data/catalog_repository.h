#pragma once

// The catalog endpoints of the provider's service. Every operation throws ApiException on a
// failure of the service or the network, and JsonReadError when an answer does not read.

#include "core/network/pagination.h"
#include "features/catalog/domain/course.h"

#include <QList>
#include <QString>

#include <optional>

#include <qcoro/qcorotask.h>

namespace vardek::catalog {

class CatalogRepository {
public:
    static constexpr int pageSize = 20;

    virtual ~CatalogRepository() = default;

    // GET "/courses": the page (from 1) of 20 courses; "search" is sent, unchanged, only when it
    // is given and not empty.
    virtual QCoro::Task<PaginatedResult<Course>> searchCourses(int page, std::optional<QString> search = std::nullopt) = 0;
    // GET "/courses/<id>".
    virtual QCoro::Task<Course> getCourseById(QString courseId) = 0;
    // GET "/categories": the root categories with their subtrees.
    virtual QCoro::Task<QList<Category>> getCategoryTree() = 0;
};

} // namespace vardek::catalog
