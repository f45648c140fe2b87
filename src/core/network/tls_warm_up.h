#pragma once

namespace vardek {

// Loads the TLS back end (Qt's plug-in, OpenSSL and its set-up, some 15 ms) on a worker thread,
// so that the first https request, made while the first frame is being built, finds it ready
// instead of loading it on the interface's thread. Safe to call more than once.
void warmUpTlsInBackground();

} // namespace vardek
