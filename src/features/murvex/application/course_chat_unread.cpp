#include "features/catalog/application/catalog_providers.h"
#include "features/murvex/application/course_chat_providers.h"

namespace vardek::murvex {

QCoro::Task<CourseChatUnread> loadCourseChatUnread(state::Ref ref, QString courseId)
{
    try {
        auto detail = ref.watch(catalog::courseDetailProvider(courseId));
        // Wait for the course when it is still loading.
        std::optional<catalog::Course> course;
        if (const catalog::Course *loaded = detail.valueOrNull(); loaded && !detail.isLoading()) {
            course = *loaded;
        } else {
            SharedPromise<catalog::Course> settled;
            auto subscription = std::make_shared<state::Subscription>(ref.container().listen(
                catalog::courseDetailProvider(courseId),
                [settled](const auto *, const state::AsyncValue<catalog::Course> &value) mutable {
                    if (value.isLoading()) {
                        return;
                    }
                    if (const catalog::Course *c = value.valueOrNull(); c && !value.isError()) {
                        settled.trySetValue(*c);
                    } else {
                        settled.trySetException(value.error() ? value.error()
                                                              : std::make_exception_ptr(std::runtime_error("no course")));
                    }
                },
                true));
            const SharedFuture<catalog::Course> future = settled.future();
            course = co_await future;
        }
        if (!hasCourseChat(*course)) {
            co_return CourseChatUnread::zero();
        }
        auto session = ref.read(murvexSessionHostProvider);
        auto store = ref.read(chatLocalStoreProvider);
        auto repository = ref.read(murvexRepositoryProvider);
        const QString groupId = *course->murvexGroupId;
        const std::optional<QString> userId = co_await session->readMurvexUserId();
        const std::optional<QString> role = co_await session->readMurvexRole();
        const bool staff = role == QStringLiteral("member") || role == QStringLiteral("admin");
        const std::optional<QString> lastRead = store->readLastRead(userId, groupId);
        const MurvexMessagePage page = co_await repository->listMessages(groupId);
        co_return courseChatUnreadFromMessages(page.messages, lastRead, userId, staff);
    } catch (...) {
        co_return CourseChatUnread::zero();
    }
}

} // namespace vardek::murvex
