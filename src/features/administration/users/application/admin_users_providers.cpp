// Registers the providers of user administration with the program (docs/architecture.md, "The
// session reset").
#include "features/administration/users/application/admin_users_providers.h"
