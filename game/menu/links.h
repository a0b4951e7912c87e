// The addresses the menu opens in the desktop's browser: the project's own
// pages, kept here so that a deployment changes them in one place.
#pragma once

namespace game::menu {

inline constexpr const char* kCommunityChatUrl = "https://orvolith.org/community";
inline constexpr const char* kGamePortalUrl = "https://orvolith.org/play";
inline constexpr const char* kDownloadUrl = "https://orvolith.org/download";
inline constexpr const char* kGameChatUrl = "https://orvolith.org/chat";
// The two support pages of the shop's support pop-up.
inline constexpr const char* kSupportUrl = "https://orvolith.org/support";
inline constexpr const char* kDonateUrl = "https://orvolith.org/donate";

}  // namespace game::menu
