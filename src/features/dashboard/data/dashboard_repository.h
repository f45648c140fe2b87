#pragma once

#include "features/dashboard/domain/dashboard_summary.h"

#include <qcoro/qcorotask.h>

namespace vardek::dashboard {

class DashboardRepository {
public:
    virtual ~DashboardRepository() = default;

    // The signed-in user's summary. Throws ApiException, or JsonReadError for an answer that
    // does not read.
    virtual QCoro::Task<DashboardSummary> getDashboard() = 0;
};

} // namespace vardek::dashboard
