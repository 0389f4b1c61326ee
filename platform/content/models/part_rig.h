#pragma once
// Animals made of named parts, each pivoting where it joins its parent, so that clips can swing
// legs, turn heads and wave tails. A part's shapes are placed in the whole model's space (where
// its proportions are easy to see), then moved into the part's own.

#include "platform/content/models/model_kit.h"

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace ho {
class Object;
class Texture;
}  // namespace ho

namespace ho::models {

struct ModelPart {
    std::string name;
    std::string parent;  // empty for a part hanging from the model's origin
    vec3 position{0.0f};  // local to the parent
    quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    Mesh mesh;           // local to the part
};

mat4 placed(const vec3& at, const quat& rotation = quat_identity());

class PartRig {
public:
    struct Draft {
        std::string name;
        std::string parent;
        mat4 model_from_part{1.0f};
        FlatBuilder builder;
    };

    // A new part pivoting at `at` (model space); its parent must have been made before it.
    Draft& part(std::string name, std::string parent, const mat4& at);

    // An ellipsoid on `part`, in model space, turned by `turn`, its faces' colours jittered.
    static void blob_on(Draft& part, const vec3& center, const vec3& radii, const vec4& color, std::uint32_t seed,
                        float lumpiness = 0.08f, const quat& turn = quat_identity(), int subdivisions = 1);

    // The same, each face coloured by `color` from its centre and normal (a pale belly, bands).
    static void shaded_blob_on(Draft& part, const vec3& center, const vec3& radii, const FaceColor& color,
                               std::uint32_t seed, float lumpiness = 0.08f, const quat& turn = quat_identity(),
                               int subdivisions = 1);

    // The parts, parents first. `in_model_space` may touch each mesh (texture coordinates that
    // follow the whole animal) before it is moved into its part.
    std::vector<ModelPart> finish(const std::function<void(Mesh&)>& in_model_space = {});

private:
    std::deque<Draft> drafts_;  // references to earlier drafts stay good as more are added
};

// Puts the parts under `model`, on its layer. A part whose name `model` already has as a child is
// dressed in place (it keeps its own place and components). `texture` is worn by every part.
void build_parts_into(Object& model, std::vector<ModelPart> parts, const std::shared_ptr<Texture>& texture = nullptr);

}  // namespace ho::models
