/*
 * Collects shapes into named drafts and turns them into a tree of meshes, each in its own pivoting
 * frame. Shapes are appended in model space; finish() then derives each part's transform relative
 * to its parent and rewrites its vertices into the part's frame, and build_parts_into() makes the
 * matching scene objects. Both passes look parents up by name among the parts already handled, so
 * parents have to come first.
 */
#include "platform/content/models/part_rig.h"

#include "platform/content/models/scene_parts.h"
#include "platform/core/object.h"
#include "platform/render/render_components.h"

#include <glm/gtc/matrix_transform.hpp>

#include <map>

namespace ho::models {

mat4 placed(const vec3& at, const quat& rotation) { return glm::translate(mat4(1.0f), at) * glm::mat4_cast(rotation); }

PartRig::Draft& PartRig::part(std::string name, std::string parent, const mat4& at) {
    drafts_.push_back(Draft{std::move(name), std::move(parent), at, {}});
    return drafts_.back();
}

void PartRig::blob_on(Draft& part, const vec3& center, const vec3& radii, const vec4& color, std::uint32_t seed,
                      float lumpiness, const quat& turn, int subdivisions) {
    Rng rng(seed);
    const Mesh m = blob(radii, subdivisions, lumpiness, seed, [&](const vec3&, const vec3&) { return jitter(color, 0.05f, rng); });
    part.builder.append(m, glm::translate(mat4(1.0f), center) * glm::mat4_cast(turn));
}

void PartRig::shaded_blob_on(Draft& part, const vec3& center, const vec3& radii, const FaceColor& color,
                             std::uint32_t seed, float lumpiness, const quat& turn, int subdivisions) {
    const Mesh m = blob(radii, subdivisions, lumpiness, seed, color);
    part.builder.append(m, glm::translate(mat4(1.0f), center) * glm::mat4_cast(turn));
}

std::vector<ModelPart> PartRig::finish(const std::function<void(Mesh&)>& in_model_space) {
    std::map<std::string, mat4> model_from;
    std::vector<ModelPart> parts;
    for (Draft& d : drafts_) {
        model_from[d.name] = d.model_from_part;
        // For a child, model-to-parent times part-to-model leaves part-to-parent. With the parent
        // at (0, 0.03, 0.15) and the part at (0.05, 0.145, 0.2), both unrotated, the local
        // position is (0.05, 0.115, 0.05).
        const mat4 parent_from_model = d.parent.empty() ? mat4(1.0f) : glm::inverse(model_from[d.parent]);
        const mat4 local = parent_from_model * d.model_from_part;
        ModelPart part;
        part.name = d.name;
        part.parent = d.parent;
        part.position = vec3(local[3]);
        part.rotation = glm::quat_cast(glm::mat3(local));

        Mesh mesh = d.builder.finish();
        if (in_model_space) in_model_space(mesh);
        const mat4 part_from_model = glm::inverse(d.model_from_part);
        // The plain 3x3 suits normals only while frames are rotation plus translation. A scale in
        // `at` would also be lost above, where just position and rotation are taken from the local
        // matrix.
        const glm::mat3 turn = glm::mat3(part_from_model);
        for (std::size_t i = 0; i < mesh.positions.size(); ++i) {
            mesh.positions[i] = vec3(part_from_model * vec4(mesh.positions[i], 1.0f));
            mesh.normals[i] = safe_normalize(turn * mesh.normals[i]);
        }
        mesh.mark_changed();
        part.mesh = std::move(mesh);
        parts.push_back(std::move(part));
    }
    return parts;
}

void build_parts_into(Object& model, std::vector<ModelPart> parts, const std::shared_ptr<Texture>& texture) {
    std::map<std::string, Object*> made;
    for (ModelPart& part : parts) {
        auto parent_it = made.find(part.parent);
        // A parent name that has not been made yet falls back to the model, though the part's
        // position was worked out for its parent.
        Object* parent = part.parent.empty() || parent_it == made.end() ? &model : parent_it->second;
        // Only parentless parts can reuse an existing object, and a reused one keeps its own
        // layer.
        Object* object = part.parent.empty() ? model.find(part.name) : nullptr;
        if (!object) {
            object = parent->create_child(part.name);
            object->set_layer(model.layer());
        }
        object->transform().set_local_position(part.position);
        object->transform().set_local_rotation(part.rotation);
        MeshRenderer* renderer = add_mesh(*object, std::move(part.mesh));
        if (texture) renderer->texture = texture;
        made[part.name] = object;
    }
}

}  // namespace ho::models
