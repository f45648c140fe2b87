#pragma once

// The pictures of the chat's media viewers (see chat_media_scenes.cpp).

#include <QDir>

namespace vardek::screenshots {

// Saves the photo viewer zoomed in (1280 × 800) into `out`; answers how many pictures failed.
int shootChatMediaScenes(const QDir &out);

} // namespace vardek::screenshots
