// Fuzz entry: the administrators' people answers (users, roles, bulk job readings with their
// results, enrolments, devices) and the query a user search sends.

#include "core/network/json_read.h"
#include "core/network/pagination.h"
#include "features/administration/devices/domain/admin_device.h"
#include "features/administration/enrollments/domain/admin_enrollment.h"
#include "features/administration/users/domain/admin_user.h"
#include "fuzz_input.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cstddef>
#include <cstdint>

namespace {

// Gives each reader its own try block, so a refusal ends that attempt alone and the next still
// runs. Other exceptions are not caught.
template <typename Fn>
void attempt(Fn &&fn)
{
    try {
        fn();
    } catch (const vardek::JsonReadError &) {
    }
}

} // namespace

// The root of the JSON picks the readers: a list goes to the role and device readers, an object to
// the record, page and job readers. Both branches rely on attempt to absorb refusals.
int fuzzPeopleRecords(const uint8_t *data, size_t size)
{
    using namespace vardek;
    const QJsonDocument document = QJsonDocument::fromJson(fuzz::bytes(data, size));
    if (document.isArray()) {
        attempt([&] { (void)json::objectList(document.array(), &admin_users::RoleSummary::fromJson); });
        attempt([&] {
            const QList<admin_devices::AdminDevice> devices =
                json::objectList(document.array(), &admin_devices::AdminDevice::fromJson);
            // Reached only if every device in the list was read, as one refusal leaves the lambda.
            // Sorting by each of these fields may reorder the devices but must keep their number.
            for (auto field : {admin_devices::DeviceSortField::name, admin_devices::DeviceSortField::platform,
                               admin_devices::DeviceSortField::registered, admin_devices::DeviceSortField::lastSeen}) {
                const auto sorted = admin_devices::sortedDevices(devices, {field, admin_devices::SortOrder::asc});
                VARDEK_FUZZ_CHECK(sorted.size() == devices.size());
            }
        });
        return 0;
    }
    // Ends the run for bytes that did not parse as well, since their document is null.
    if (!document.isObject()) {
        return 0;
    }
    const QJsonObject object = document.object();
    // The device cap has to apply to students and administrators and to no one else, for whatever
    // roles the record carries.
    attempt([&] {
        const admin_users::AdminUser user = admin_users::AdminUser::fromJson(object);
        VARDEK_FUZZ_CHECK(user.isSubjectToDeviceCap() == (user.isStudent() || user.isAdministrator()));
        (void)user.roleNames();
    });
    attempt([&] { (void)PaginatedResult<admin_users::AdminUser>::fromJson(object, &admin_users::AdminUser::fromJson); });
    // The same object is read as a job status twice, here with the import result's reader and next
    // with the export result's. Each has its own attempt, so a refused import result does not hide
    // the export reading.
    attempt([&] {
        (void)admin_users::BulkJobStatus<admin_users::BulkImportResult>::fromJson(object,
                                                                                 &admin_users::BulkImportResult::fromJson);
    });
    attempt([&] {
        (void)admin_users::BulkJobStatus<admin_users::BulkExportResult>::fromJson(object,
                                                                                 &admin_users::BulkExportResult::fromJson);
    });
    // The job's id is read on its own, apart from the status readings above.
    attempt([&] { (void)admin_users::jobIdFromJson(object); });
    attempt([&] {
        (void)PaginatedResult<admin_enrollments::AdminEnrollment>::fromJson(object,
                                                                            &admin_enrollments::AdminEnrollment::fromJson);
    });
    attempt([&] { (void)admin_enrollments::AdminEnrollment::fromJson(object); });
    return 0;
}
