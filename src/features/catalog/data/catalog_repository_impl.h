/*
 * Declares the CatalogRepository that works over an ApiClient and holds no other state.
 */
#pragma once

#include "features/catalog/data/catalog_repository.h"

#include <memory>

namespace vardek {
class ApiClient;
}

namespace vardek::catalog {

class CatalogRepositoryImpl final : public CatalogRepository {
public:
    explicit CatalogRepositoryImpl(std::shared_ptr<ApiClient> api);

    QCoro::Task<PaginatedResult<Course>> searchCourses(int page, std::optional<QString> search = std::nullopt) override;
    QCoro::Task<Course> getCourseById(QString courseId) override;
    QCoro::Task<QList<Category>> getCategoryTree() override;

private:
    // Shared ownership keeps the client alive for this repository even after the provider has
    // moved on to another one.
    std::shared_ptr<ApiClient> api_;
};

} // namespace vardek::catalog
