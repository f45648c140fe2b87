// An application layer reaching a widget and another feature's screen.
#include "core/widgets/buttons/app_button.h"
#include "features/auth/presentation/login_screen.h"
#include "features/catalog/domain/course.h"
