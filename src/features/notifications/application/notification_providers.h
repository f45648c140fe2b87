#pragma once

#include "core/network/network_providers.h"
#include "core/state/providers.h"
#include "core/state/session_rank.h"
#include "features/notifications/application/notification_controllers.h"
#include "features/notifications/data/notifications_repository_impl.h"

#include <memory>

namespace vardek::notifications {

// The one NotificationsRepository, over the ApiClient of apiClientProvider (watched).
inline const state::Provider<std::shared_ptr<NotificationsRepository>> notificationsRepositoryProvider{
    [](state::Ref &ref) -> std::shared_ptr<NotificationsRepository> {
        return std::make_shared<NotificationsRepositoryImpl>(ref.watch(apiClientProvider));
    },
    {.name = "notificationsRepositoryProvider"}};

// The one notification list, kept for the sign-in session.
inline const state::AsyncNotifierProvider<NotificationListController> notificationListControllerProvider{
    {.name = "notificationListControllerProvider", .sessionRank = state::session_rank::studentHome + 3}};

// The unread count, polled every 60 s while it lives (the student shell's badge and the bell
// watch it), kept for the sign-in session.
inline const state::AsyncNotifierProvider<UnreadCountController> unreadCountControllerProvider{
    {.name = "unreadCountControllerProvider", .sessionRank = state::session_rank::studentHome + 4}};

} // namespace vardek::notifications
