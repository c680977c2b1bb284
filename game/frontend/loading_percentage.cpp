#include "game/frontend/loading_percentage.h"

#include "game/frontend/menu_manger.h"

namespace prowl {

LoadingPercentage::LoadingPercentage() : LoadingLabel(MenuManger::async2) {}

}  // namespace prowl
