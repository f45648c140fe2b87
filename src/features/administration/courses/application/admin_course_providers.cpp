// Registers the providers of this feature when the program is loaded (docs/architecture.md, "The
// session reset").
#include "features/administration/courses/application/admin_course_providers.h"
