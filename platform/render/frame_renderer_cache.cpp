// The GL objects of the meshes and textures a frame draws: made on first use, made again when the
// data moves on, let go when unused.
#include "platform/render/frame_renderer.h"

#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/render/mesh.h"
#include "platform/render/render_components.h"
#include "platform/render/shaders.h"
#include "platform/render/texture.h"

#include <algorithm>
#include <cstring>

namespace ho {
namespace {

// The switch has no default, so a compiler can warn when an index type is added and not handled.
// GL_NONE marks a mesh whose vertices are drawn in order.
GLenum gl_index_type(PackedMesh::Indices type) {
    switch (type) {
        case PackedMesh::Indices::u16: return GL_UNSIGNED_SHORT;
        case PackedMesh::Indices::u32: return GL_UNSIGNED_INT;
        case PackedMesh::Indices::none: break;
    }
    return GL_NONE;
}

// The bytes of a buffer of this context, or nothing when it cannot be read.
std::vector<std::uint8_t> read_buffer(GLuint buffer, std::size_t bytes) {
    // Failure shows in the size: the result comes back empty when bytes were asked for. A request
    // for none returns before touching GL, which refuses to map an empty range, so a mesh without
    // indices may pass buffer 0.
    std::vector<std::uint8_t> out(bytes);
    if (bytes == 0) return out;
    // The copy target is used because binding to it leaves the vertex array and the array buffer
    // binding alone.
    glBindBuffer(GL_COPY_READ_BUFFER, buffer);
    const void* mapped = glMapBufferRange(GL_COPY_READ_BUFFER, 0, static_cast<GLsizeiptr>(bytes), GL_MAP_READ_BIT);
    if (mapped) std::memcpy(out.data(), mapped, bytes);
    // Unmapping fails when the buffer's contents were lost meanwhile; the copy is worthless then.
    const bool read = mapped && glUnmapBuffer(GL_COPY_READ_BUFFER) == GL_TRUE;
    glBindBuffer(GL_COPY_READ_BUFFER, 0);
    if (!read) out.clear();
    return out;
}

}  // namespace

// Gives the mesh's entry ready to draw, or null when there is nothing to draw. The pointer
// survives later insertions, since unordered_map never moves its elements, but not the entry's
// eviction.
FrameRenderer::GpuMesh* FrameRenderer::gpu_mesh(Mesh& mesh) {
    GpuMesh& entry = meshes_[mesh.id()];
    entry.last_used = frame_;
    // Failures are remembered by version too: a broken or empty mesh returns null here on later
    // frames, without being packed or logged again, until its version changes.
    if (entry.version == mesh.version()) return entry.valid ? &entry : nullptr;
    // A hold on an older version was dropped by the mesh when it changed.
    entry.hold.reset();
    entry.valid = false;

    PackedMesh packed_here;
    // Shares ownership of the packed data, so that `data` stays good to the end of the function
    // even if the mesh lets go of its own reference in hand_to.
    std::shared_ptr<const PackedMesh> packed_before;
    const PackedMesh* data = nullptr;
    if (mesh.has_arrays()) {
        if (std::string problem = mesh.problem(); !problem.empty()) {
            entry.version = mesh.version();
            log_error("a mesh cannot be drawn: {}", problem);
            return nullptr;
        }
        packed_here = PackedMesh::pack(mesh);
        data = &packed_here;
    } else if (mesh.packed_) {
        packed_before = mesh.packed_;
        data = packed_before.get();
    } else {
        // The version is left as it was, so the mesh is drawn once the other renderer hands it back.
        if (!reported_held_elsewhere_)
            log_error("a draw-only mesh is held by another renderer; it is drawn once that renderer lets it go");
        // Set once for the whole renderer, so the message appears a single time however many
        // meshes or frames are affected.
        reported_held_elsewhere_ = true;
        return nullptr;
    }
    entry.version = mesh.version();
    if (data->empty()) return nullptr;

    upload(entry, *data);
    // The upload has to come first: once the mesh has handed its data over, the GL buffers are
    // what it is read back from. The layout is kept because the buffers alone do not tell counts
    // or format.
    if (mesh.draw_only) {
        entry.hold = std::make_shared<Mesh::Hold>();
        entry.layout = data->layout();
        mesh.hand_to(entry.hold, *data);
    }
    entry.valid = true;
    return &entry;
}

void FrameRenderer::upload(GpuMesh& entry, const PackedMesh& data) {
    // A later version of the mesh reuses the same GL names; glBufferData replaces the old contents
    // and size.
    if (!entry.vao) {
        glGenVertexArrays(1, &entry.vao);
        glGenBuffers(1, &entry.vbo);
    }
    glBindVertexArray(entry.vao);
    glBindBuffer(GL_ARRAY_BUFFER, entry.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.vertices.size()), data.vertices.data(), GL_STATIC_DRAW);
    if (data.index_type != PackedMesh::Indices::none) {
        if (!entry.ibo) glGenBuffers(1, &entry.ibo);
        // The index buffer's binding belongs to the vertex array, so it is made while that is
        // bound and is not undone before the array is unbound below.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, entry.ibo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.indices.size()), data.indices.data(),
                     GL_STATIC_DRAW);
    } else if (entry.ibo) {
        // Deleting it also unbinds it from the vertex array bound now.
        glDeleteBuffers(1, &entry.ibo);
        entry.ibo = 0;
    }
    const auto stride = static_cast<GLsizei>(data.vertex_size());
    // An absent attribute is switched off explicitly because the vertex array may be reused from a
    // version of the mesh that had it.
    auto attribute = [stride](GLuint location, bool there, GLint count, GLenum type, GLboolean normalized,
                              std::size_t offset) {
        if (!there) {
            // The shader then reads the attribute's current value, which nothing here moves from its
            // starting (0, 0, 0, 1): texture coordinates (0, 0); the normal goes unused.
            glDisableVertexAttribArray(location);
            return;
        }
        glEnableVertexAttribArray(location);
        glVertexAttribPointer(location, count, type, normalized, stride, reinterpret_cast<const void*>(offset));
    };
    attribute(shaders::attribute_position, true, 3, GL_FLOAT, GL_FALSE, PackedMesh::position_offset);
    // The normal is packed into one 32-bit word, a type for which GL wants a count of 4 here.
    // Normalized, a 10-bit component of 511 reads as 1.0.
    attribute(shaders::attribute_normal, data.normals, 4, GL_INT_2_10_10_10_REV, GL_TRUE, PackedMesh::normal_offset);
    attribute(shaders::attribute_color, true, 4, GL_UNSIGNED_BYTE, GL_TRUE, data.color_offset());
    attribute(shaders::attribute_uv, data.textured, 2, GL_FLOAT, GL_FALSE, data.uv_offset());
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);

    entry.bytes = data.bytes();
    // This total only grows, and prepare() measures its budget by the difference; the count in
    // stats_ is for the frame's figures.
    uploaded_bytes_ += data.bytes();
    stats_.uploaded_bytes += data.bytes();
    entry.element_count = static_cast<GLsizei>(data.element_count);
    entry.index_type = gl_index_type(data.index_type);
    entry.face_normals = !data.normals;
    entry.bounds_min = data.bounds.min;
    entry.bounds_max = data.bounds.max;
}

void FrameRenderer::release(GpuMesh& entry) {
    // Without a hold, or with one that no longer names a mesh, nobody is waiting for the data and
    // the buffers are simply deleted.
    if (Mesh* mesh = entry.hold ? entry.hold->mesh : nullptr) {
        auto data = std::make_shared<PackedMesh>(entry.layout);
        data->vertices = read_buffer(entry.vbo, data->vertex_count * data->vertex_size());
        data->indices = read_buffer(entry.ibo, data->element_count * data->index_size());
        // read_buffer returns nothing on failure, so comparing sizes finds it: 1000 vertices of 28
        // bytes must come back as 28000. A part expected to be empty passes. If either part fails,
        // null is handed back instead of half a mesh.
        const bool read = data->vertices.size() == data->vertex_count * data->vertex_size() &&
                          data->indices.size() == data->element_count * data->index_size();
        if (!read) log_error("a draw-only mesh's data could not be read back from GL; it is lost");
        mesh->hand_back(read ? std::move(data) : nullptr);
    }
    entry.hold.reset();
    glDeleteVertexArrays(1, &entry.vao);
    glDeleteBuffers(1, &entry.vbo);
    if (entry.ibo) glDeleteBuffers(1, &entry.ibo);
    // upload() takes a zero as the sign that a name must be generated anew.
    entry.vao = entry.vbo = entry.ibo = 0;
}

GLuint FrameRenderer::gpu_texture(const Texture& texture) {
    GpuTexture& entry = textures_[texture.id()];
    entry.last_used = frame_;
    if (entry.version == texture.version()) return entry.id;
    entry.version = texture.version();
    if (!entry.id) glGenTextures(1, &entry.id);
    // Texture rows run from the top; GL's from the bottom, where texture coordinate v = 0 is.
    const auto w = static_cast<std::size_t>(texture.width());
    const auto h = static_cast<std::size_t>(texture.height());
    std::vector<std::uint8_t> rows(texture.pixels().size());
    // Turns the rows over. For a picture 2 wide and 3 high, a row is 8 bytes: y = 0 copies from
    // byte 16, the last row, y = 1 from byte 8 and y = 2 from byte 0.
    for (std::size_t y = 0; y < h; ++y) std::copy_n(&texture.pixels()[(h - 1 - y) * w * 4], w * 4, &rows[y * w * 4]);
    glBindTexture(GL_TEXTURE_2D, entry.id);
    // The rows lie end to end without padding. This is state of the context, not of the texture,
    // and stays at 1 afterwards.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, texture.width(), texture.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 rows.data());
    uploaded_bytes_ += rows.size();
    stats_.uploaded_bytes += rows.size();
    // The wrapping and filter settings are read only when the version has moved on, so changing
    // them without a new version has no effect on a texture already up.
    const GLint wrap = texture.repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    if (texture.pixelated) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    } else {
        // The smaller levels are made from level 0, so this follows each upload; otherwise the
        // texture would show its old picture at a distance.
        glGenerateMipmap(GL_TEXTURE_2D);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    return entry.id;
}

void FrameRenderer::evict_unused() {
    for (auto it = meshes_.begin(); it != meshes_.end();) {
        // A mesh last used in frame 10 is kept through frame 130 and goes in frame 131. Its entry
        // is destroyed, so no DrawItem pointing to it may be used afterwards.
        if (frame_ - it->second.last_used > cache_keep_frames) {
            release(it->second);
            it = meshes_.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = textures_.begin(); it != textures_.end();) {
        if (frame_ - it->second.last_used > cache_keep_frames) {
            glDeleteTextures(1, &it->second.id);
            it = textures_.erase(it);
        } else {
            ++it;
        }
    }
}

bool FrameRenderer::prepare(World& world, std::size_t budget) {
    const std::size_t before = uploaded_bytes_;
    for (MeshRenderer* r : world.find_objects_of_type<MeshRenderer>()) {
        // Checked before each renderer, so a call may overshoot by one mesh and its texture. With
        // a budget of 4 MB and meshes of 3 MB, two go up and the third waits. The next call starts
        // from the beginning again, but what is already up adds nothing to the count.
        if (uploaded_bytes_ - before >= budget) return false;
        if (!r->enabled()) continue;
        if (Mesh* mesh = r->resolved_mesh()) gpu_mesh(*mesh);
        if (const Texture* texture = r->resolved_texture()) gpu_texture(*texture);
    }
    return true;
}

void FrameRenderer::prepare_in_steps(World& world, std::size_t step) {
    // `step` has to be above zero: with a budget of 0, prepare() returns false before uploading
    // anything, and the loop would not end while the world has a renderer.
    for (bool done = false; !done;) {
        const std::size_t before = uploaded_bytes_;
        done = prepare(world, step);
        // Not for a creature's few kilobytes: going through the heap would cost more than it gives.
        if (uploaded_bytes_ - before >= step / 4) give_back_free_pages();
    }
}

}  // namespace ho
