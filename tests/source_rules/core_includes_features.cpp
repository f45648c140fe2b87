// Compiled against core's include root: the feature's header must not be found.
#include "features/auth/domain/auth_state.h"
