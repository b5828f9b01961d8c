// Camera and microphone requests are decided by the requesting page's origin, without asking:
// only the origins the standard grant trusts may capture.
#pragma once

#include <string_view>

namespace velto {

bool decide_media_capture(std::string_view origin);

}  // namespace velto
