// The PDF engine's library may use core and the kit (allowed) but no feature.
#include "core/pdf/pdf_byte_range.h"
#include "core/widgets/documents/content_email_watermark.h"
#include "features/auth/application/session_email.h"
