// Registers the front end's component classes (main menu, splash, loading
// labels, the briefing label) and StartCalls, which the splash scene uses to
// start its timed loader.
#pragma once

namespace prowl {

void registerFrontendClasses();

}  // namespace prowl
