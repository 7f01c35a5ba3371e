#pragma once

// The sizes and colours only the sign-in screen use; the shared ones are in
// core/theme/theme.h.

#include <QRgb>

namespace authStyle {

inline constexpr int loginAvatarSize = 64;     // the account's initials
inline constexpr int loginChangeHeight = 46;   // "← Change Account"
inline constexpr int loginProgressSize = 36;   // the restore's progress ring

} // namespace authStyle
