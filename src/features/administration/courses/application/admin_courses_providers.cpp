/*
 * Turns the category tree into a flat list of choices that carries the tree's loading and error
 * states along, and drops held course records by id.
 */
#include "features/administration/courses/application/admin_courses_providers.h"

#include "features/administration/categories/application/admin_category_providers.h"

namespace vardek::admin_courses {

const state::Provider<state::AsyncValue<QList<CourseCategoryOption>>> courseCategoryOptionsProvider{
    [](state::Ref &ref) {
        using Options = state::AsyncValue<QList<CourseCategoryOption>>;
        const auto tree = ref.watch(admin_categories::adminCategoryTreeProvider);
        // A value alone is not enough: the tree must also be in its data state, otherwise its
        // error or loading state is passed on below. An empty tree gives an empty list, not a
        // loading state.
        if (const QList<admin_categories::CategoryNode> *roots = tree.valueOrNull(); roots && tree.isData()) {
            QList<CourseCategoryOption> options;
            for (const admin_categories::FlatCategory &row : admin_categories::flattenCategoryTree(*roots)) {
                options.append({row.id, row.name, row.depth});
            }
            return Options::data(std::move(options));
        }
        if (tree.isError()) {
            return Options::error(tree.error());
        }
        return Options::loading();
    },
    {.name = "courseCategoryOptionsProvider", .sessionRank = state::session_rank::administration + 6}};

void invalidateAdminCourses(state::Container &container, const QStringList &courseIds)
{
    for (const QString &id : courseIds) {
        container.invalidate(adminCourseByIdProvider(id));
    }
}

} // namespace vardek::admin_courses
