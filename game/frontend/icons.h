// The glyphs of the icon font that the front end and the level's cards draw,
// as UTF-8. Scene files write the same glyphs as "\uF023" escapes.
#pragma once

namespace prowl::icon {

inline constexpr const char* kLock = "\uF023";
inline constexpr const char* kTick = "\uF00C";
inline constexpr const char* kPlay = "\uF04B";
inline constexpr const char* kSpeakerOn = "\uF028";
inline constexpr const char* kSpeakerOff = "\uF026";
inline constexpr const char* kDrop = "\uF043";
inline constexpr const char* kMeat = "\uF0F5";
inline constexpr const char* kWarning = "\uF071";
inline constexpr const char* kHeart = "\uF004";
inline constexpr const char* kPaw = "\uF1B0";

}  // namespace prowl::icon
