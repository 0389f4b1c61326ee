/*
 * Passes one registry through nine registration functions, so a single call makes all of these
 * components known. register_player and register_spider, for instance, bind a type's name and its
 * field names to the C++ members.
 */
#include "player/player_components.h"

#include "player/btn.h"
#include "player/camera_abstract.h"
#include "player/collect_food.h"
#include "player/fog.h"
#include "player/ik_chain.h"
#include "player/player.h"
#include "player/spider.h"
#include "player/spider_controller.h"
#include "player/squirrel.h"

namespace game {

void register_player_components(ho::Registry& registry) {
    register_player(registry);
    register_spider(registry);
    register_spider_controller(registry);
    register_ik_chain(registry);
    register_smooth_camera(registry);
    register_squirrel(registry);
    register_btn(registry);
    register_collect_food(registry);
    register_fog(registry);
}

}  // namespace game
