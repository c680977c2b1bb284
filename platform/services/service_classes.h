// Registers the services' component classes (and the user interface ones
// the house advert is made of) and the run dump's "adverts" section:
//
//   {"readiness": "every 30", "closeAfterSeconds": 5, "shown": 2, "showing": false, "ready": true}
//
// or null when the engine has no AdvertService. Calling it again changes
// nothing.
#pragma once

namespace prowl {

void registerServiceClasses();

}  // namespace prowl
