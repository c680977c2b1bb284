/*
 * Hands each stored binding to the engine when the component starts.
 */
#include "platform/ui/start_calls.h"

#include "platform/core/engine.h"

namespace prowl {

void StartCalls::onStart() {
  for (const Binding& b : calls) engine().call(b);
}

}  // namespace prowl
