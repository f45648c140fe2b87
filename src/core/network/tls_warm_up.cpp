#include "core/network/tls_warm_up.h"

#include <QSslSocket>
#include <QtConcurrent/QtConcurrentRun>

namespace vardek {

void warmUpTlsInBackground()
{
    // Loading is guarded by Qt's own locks: a request on the interface's thread meanwhile waits
    // for this load rather than starting a second one.
    (void)QtConcurrent::run([] { QSslSocket::supportsSsl(); });
}

} // namespace vardek
