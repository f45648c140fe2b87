#pragma once
// Core reaching into a feature.
#include "features/auth/domain/auth_state.h"
