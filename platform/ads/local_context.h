#pragma once
// What the local networks and the consent service share: the world, the next-frame queue, their
// clock, their worker threads and the screen their adverts go on.

#include <functional>

namespace ho {

class AdClock;
class AdvertScreen;
class MainThreadQueue;
class WorkerDispatch;
class World;

struct LocalAdContext {
    World& world;
    MainThreadQueue& queue;
    AdClock& clock;
    WorkerDispatch& workers;
    AdvertScreen& screen;
    // Whether a request made now may be personalised (the consent service's answer). Asked once
    // for each request, as it is made.
    std::function<bool()> personalised_allowed;
};

}  // namespace ho
