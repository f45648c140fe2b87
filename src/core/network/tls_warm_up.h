#pragma once

namespace vardek {

// Loads the TLS back end (Qt's plug-in, OpenSSL and its set-up, some 15 ms) on a worker thread,
// so that the first https request finds it ready instead of loading it on the interface's thread.
// The library's entry calls it once the window's first frame is on screen. Safe to call more than
// once.
void warmUpTlsInBackground();

} // namespace vardek
