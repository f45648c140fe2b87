#pragma once

// Image bodies for tests of the image cache and of widgets that show network images, and a
// helper that serves them from a FakeHttpServer.

#include "support/fake_http_server.h"

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QSize>
#include <QString>

namespace vardek::test {

// A PNG of one colour.
QByteArray solidPng(QSize size, const QColor &colour);
// A PNG of pseudo-random pixels (it does not compress, so its size follows its dimensions).
QByteArray noisyPng(QSize size, quint32 seed);
// The left half red, the right half blue: shows which part of an image was drawn.
QByteArray halvesPng(QSize size);
// A PNG of black pixels of any size, made in little memory and time (one row is deflated and its
// blocks repeated): RGB, which a reader can decode row by row, or a palette of one colour.
enum class HugePng { rgb, palette };
QByteArray hugePng(QSize size, HugePng kind);
QImage decodeImage(const QByteArray &bytes);

// An answer carrying an image, with an optional Cache-Control header.
FakeResponse imageAnswer(const QByteArray &bytes, const QByteArray &contentType = "image/png",
                         const QByteArray &cacheControl = {});

// Serves the bytes at the path (GET) for every request; returns the address.
QUrl serveImage(FakeHttpServer &server, const QString &path, const QByteArray &bytes,
                const QByteArray &contentType = "image/png");

} // namespace vardek::test
