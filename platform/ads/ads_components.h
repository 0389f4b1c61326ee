#pragma once
// The components the adverts' own UI is made of: `Advert` (close, click) and `ConsentForm`
// (accept, reject, options), so scene bindings and the headless script's `press` know them.

namespace ho {

class Registry;

void register_ads_components(Registry& registry);

}  // namespace ho
