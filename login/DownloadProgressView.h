#pragma once
// The download display of the login pop-up: while a new build comes down, a
// panel in the launcher's own look (the skin's dark face, gold frame and bar,
// cream figures) stands in the middle of the still collapsed page area and
// shows how many bytes of how many have arrived.

#include <string>

#include "login/UpdateCheckJob.h"
#include "platform/Painter.h"

namespace kv::login {

// "12,345 / 67,890 字节 (18%)"; only the received bytes while no total is known.
std::string DownloadProgressText(const DownloadProgress& progress);

// How much of a bar `width` pixels wide is filled: 0 without a total, never
// more than the whole bar.
int DownloadBarFill(const DownloadProgress& progress, int width);

// Where the panel stands inside `pageArea`: centred, a fixed size.
platform::Rect DownloadPanelRect(const platform::Rect& pageArea);

// Draws the panel inside `pageArea` (pop-up client coordinates).
void DrawDownloadProgress(platform::Painter& painter, const platform::Rect& pageArea,
                          const DownloadProgress& progress);

}  // namespace kv::login
