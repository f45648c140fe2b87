// The kit may use core (allowed) but not the platform.
#include "core/state/redirect.h"
#include "platform/launcher.h"
