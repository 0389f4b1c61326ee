/*
 * Copies a tree in two passes. The first walks the prototype depth first, cloning components and
 * creating children, and records which copy stands for which source object. The second re-points
 * the clones' references through that record, and has to wait for the whole tree because a
 * reference may lead to an object copied later.
 */
#include "platform/content/tree_copy.h"

#include "platform/core/component.h"
#include "platform/core/registry.h"

#include <unordered_map>
#include <vector>

namespace ho {
namespace {

struct CopyRecord {
    std::unordered_map<const Object*, Object*> copies;
    std::vector<Component*> components;
};

void copy_contents(const Object& source, Object& target, CopyRecord& record) {
    record.copies[&source] = &target;
    target.set_tag(source.tag());
    target.set_layer(source.layer());
    target.transform().copy_local_from(source.transform());
    for (const auto& component : source.components())
        record.components.push_back(target.attach_component(component->clone()));
    for (const Object* child : source.children()) {
        Object* copy = target.create_child(child->name());
        if (!child->active_self()) copy->set_active(false);
        copy_contents(*child, *copy, record);
    }
}

void repoint_references(const CopyRecord& record) {
    RemapFn remap = [&record](Object* target) {
        auto it = record.copies.find(target);
        // A target outside the prototype's tree, or null, has no entry and is returned unchanged.
        return it == record.copies.end() ? target : it->second;
    };
    for (Component* component : record.components) {
        const ClassInfo* info = component->class_info();
        // A class without registration has no field list to walk.
        if (!info) continue;
        for (const auto& field : info->fields)
            if (field.remap) field.remap(*component, remap);
    }
}

}  // namespace

void copy_prototype_into(const Object& prototype, Object& target) {
    CopyRecord record;
    copy_contents(prototype, target, record);
    repoint_references(record);
}

}  // namespace ho
