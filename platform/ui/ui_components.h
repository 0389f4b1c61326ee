#pragma once
// Every UI component class by its scene-file name: Button, Image, Text, Canvas, UiRect, Slider,
// WaypointMarker.

namespace ho {

class Registry;

void register_ui_components(Registry& registry);

}  // namespace ho
