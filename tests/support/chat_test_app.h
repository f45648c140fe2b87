#pragma once

// A TestApp with the fake chat service on the same server, the chat providers pointed at it, and
// helpers to put a chat session in the keychain.

#include "core/storage/secure_storage.h"
#include "features/murvex/application/course_chat_providers.h"
#include "support/await.h"
#include "support/fake_chat_service.h"
#include "support/manual_clock.h"
#include "support/test_app.h"

#include <QJsonDocument>

namespace vardek::test {

struct ChatTestApp {
    explicit ChatTestApp(Clock *clock = nullptr) : app(TestApp::Options{clock}), chat(app.service)
    {
        app.container->overrideWithValue(murvex::murvexBaseUrlProvider, app.service.origin());
        app.container->overrideWithValue(murvex::chatRandomProvider, std::function<int(int)>([](int) { return 0; }));
        providerModule = &app.service.addModule<ChatProviderModule>(&chat);
    }

    ~ChatTestApp()
    {
        // Controllers and streams end before the fake chat service they talk to.
        app.container.reset();
        chat.closeStreams();
        app.service.server().closeAllConnections();
    }

    state::Container &c() { return *app.container; }

    // The student signed in to the provider, with a chat session of the fake chat service.
    QString signInStudent(std::optional<QDateTime> expiresAt = std::nullopt)
    {
        return signIn(app.student(), expiresAt);
    }

    QString signIn(const FakeUser &user, std::optional<QDateTime> expiresAt = std::nullopt)
    {
        app.storeSession(user);
        const QString chatUser = FakeChatService::chatUserIdFor(user.id);
        const QJsonObject session = chat.issueSession(chatUser, QStringLiteral("student"));
        auto &keys = app.keychain->entries();
        keys.insert(QString::fromLatin1(murvex::murvexAccessTokenKey.name), session[u"accessToken"].toString());
        keys.insert(QString::fromLatin1(murvex::murvexRefreshTokenKey.name), session[u"refreshToken"].toString());
        keys.insert(QString::fromLatin1(murvex::murvexRoleKey.name), QStringLiteral("student"));
        keys.insert(QString::fromLatin1(murvex::murvexUserIdKey.name), chatUser);
        keys.insert(QString::fromLatin1(murvex::murvexOrganizationIdKey.name), QStringLiteral("org-halvora"));
        if (expiresAt) {
            keys.insert(QString::fromLatin1(murvex::murvexAccessExpiresAtKey.name), SecureStorage::formatUtc(*expiresAt));
        } else {
            keys.remove(QString::fromLatin1(murvex::murvexAccessExpiresAtKey.name));
        }
        return chatUser;
    }

    QString key(const char *name) const { return app.keychain->entries().value(QString::fromLatin1(name)); }

    // A group the chat user is a member of, with `count` messages from a classmate.
    FakeChatService::Group &groupWith(const QString &groupId, const QString &member, int count, bool staff = false)
    {
        FakeChatService::Group &g = chat.addGroup(groupId, QStringLiteral("Algebra I"));
        chat.addMember(groupId, member, QStringLiteral("Amara Okafor"), staff);
        chat.addMember(groupId, QStringLiteral("murvex-classmate"), QStringLiteral("Bo Lind"));
        const QDateTime start = QDateTime(QDate(2026, 1, 10), QTime(9, 0), Qt::UTC);
        for (int i = 0; i < count; ++i) {
            chat.addMessage(groupId, QJsonObject{{QStringLiteral("id"), QStringLiteral("%1-m%2").arg(groupId).arg(i, 4, 10, QLatin1Char('0'))},
                                                 {QStringLiteral("content"), QStringLiteral("message %1").arg(i)},
                                                 {QStringLiteral("senderUserId"), QStringLiteral("murvex-classmate")},
                                                 {QStringLiteral("senderName"), QStringLiteral("Bo Lind")},
                                                 {QStringLiteral("createdAt"), start.addSecs(i * 60).toString(Qt::ISODateWithMs)}});
        }
        return g;
    }

    TestApp app;
    FakeChatService chat;
    ChatProviderModule *providerModule = nullptr;
};

} // namespace vardek::test
