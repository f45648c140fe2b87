#pragma once
// A domain record reaching the network client's widgets-free core (allowed) and src/app (not).
#include "core/network/json_read.h"
#include "app/app_router.h"
