/*
 * Turns the two repository calls into ApiClient requests and reads the JSON answers into
 * submission records. A submission is passed as a builder, not as a finished form, so each build
 * checks the file again and starts from fresh content. Both calls hold their own reference to the
 * client while they wait.
 */
#include "features/assignments/data/assignment_repository_impl.h"

#include "core/network/api_client.h"
#include "core/network/json_read.h"
#include "features/assignments/domain/assignment_rules.h"

#include <QFileInfo>
#include <QUrl>

namespace vardek::assignments {

namespace {

QString segment(const QString &id)
{
    // Encodes the slash as well: "a/b" becomes "a%2Fb" and stays one path segment. The result is
    // plain ASCII, so Latin-1 loses nothing.
    return QString::fromLatin1(QUrl::toPercentEncoding(id));
}

// Takes its arguments by value so that they live in the coroutine's frame. A refused file surfaces
// as an exception where the task is awaited.
QCoro::Task<MultipartForm> buildForm(std::optional<QString> filePath, std::optional<QString> textResponse)
{
    co_return assignmentSubmissionForm(filePath, textResponse);
}

} // namespace

MultipartForm assignmentSubmissionForm(const std::optional<QString> &filePath, const std::optional<QString> &textResponse)
{
    MultipartForm form;
    if (textResponse) {
        form.addText(QStringLiteral("textResponse"), *textResponse);
    }
    if (filePath) {
        // Only the file's size is looked at here; its bytes are read by the request as it is sent,
        // from the start again for a send repeated after a token refresh.
        const QFileInfo info(*filePath);
        if (!info.exists() || !info.isFile() || !info.isReadable()) {
            throw AssignmentFileProblem(AssignmentFileProblem::Kind::unreadable);
        }
        // A size of 26214400 bytes passes; 26214401 is refused.
        if (info.size() > kMaxUploadBytes) {
            throw AssignmentFileProblem(AssignmentFileProblem::Kind::tooLarge);
        }
        form.addFileFromPath(QStringLiteral("file"), info.fileName(), QByteArray(), info.absoluteFilePath());
    }
    return form;
}

AssignmentRepositoryImpl::AssignmentRepositoryImpl(std::shared_ptr<ApiClient> api) : api_(std::move(api)) {}

QString AssignmentRepositoryImpl::submissionsPath(const QString &courseId, const QString &lessonId)
{
    // Both ids are filled in by one arg() call. With chained calls, the "%2" inside an encoded
    // "a%2Fb" would itself be taken for a placeholder.
    return QStringLiteral("/courses/%1/lessons/%2/assignment/submissions").arg(segment(courseId), segment(lessonId));
}

QCoro::Task<QList<AssignmentSubmission>> AssignmentRepositoryImpl::listOwnSubmissions(QString courseId,
                                                                                      QString lessonId)
{
    // The local copy keeps the client alive if the repository is destroyed during the request.
    const auto api = api_;
    const QJsonValue data = co_await api->get(submissionsPath(courseId, lessonId));
    co_return json::objectList(data, &AssignmentSubmission::fromJson);
}

QCoro::Task<AssignmentSubmission> AssignmentRepositoryImpl::submit(QString courseId, QString lessonId,
                                                                   std::optional<QString> filePath,
                                                                   std::optional<QString> textResponse)
{
    const auto api = api_;
    // Captures copies, so a repeated build does not depend on the caller's values.
    const ApiClient::MultipartBuilder builder = [filePath, textResponse] { return buildForm(filePath, textResponse); };
    const QJsonValue data = co_await api->postMultipart(submissionsPath(courseId, lessonId), builder);
    co_return AssignmentSubmission::fromJson(json::expectObject(data));
}

} // namespace vardek::assignments
