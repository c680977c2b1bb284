// Registers the render components (Material, Surface, Light, Camera,
// FogSettings, Sky, FollowCamera) and the run dump's "fog" and "lights" sections.
#pragma once

namespace prowl {

void registerRenderClasses();

}  // namespace prowl
