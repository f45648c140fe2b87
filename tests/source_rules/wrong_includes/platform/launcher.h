#pragma once
// The platform reaching into the kit.
#include "core/widgets/buttons/app_button.h"
