#pragma once

// The application-support directory of the run, for the app's own local files (drafts, queues).

#include <QString>

namespace vardek {

// The directory of the installed platform services' AppDirectories; empty when no services are
// installed or the directory cannot be made (the callers then keep their files in memory only).
QString applicationSupportDirectory();

} // namespace vardek
