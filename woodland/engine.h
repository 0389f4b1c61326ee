#pragma once
// The woodland's art is built from the engine's objects, meshes and model kit from end to end, so its
// code names them as the engine does.

namespace ho::models {}

namespace woodland {
using namespace ho;
using namespace ho::models;
}  // namespace woodland
