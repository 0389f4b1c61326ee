/*
 * Makes and tears down what a FrameRenderer draws with: the shader programs and their uniform
 * locations, the depth texture for the sun's shadow, a one-texel white texture and the UI's vertex
 * layout. Control runs from create() through init(), which builds the programs before it asks for
 * their uniform locations. A step that fails puts its reason in the error string and create()
 * gives null, while the destructor clears up what had been made. Texture units are settled here as
 * well: 0 for colour textures, 1 for the shadow map. A current GL context is needed throughout, in
 * the destructor too.
 */
#include "platform/render/frame_renderer.h"

#include "platform/render/mesh.h"
#include "platform/render/shaders.h"
#include "platform/render/texture.h"
#include "platform/render/ui_layer.h"

#include <algorithm>
#include <cstddef>
#include <string_view>

namespace ho {
namespace {

// The UI's colour times its texture: the font atlas for glyphs, a white texel for plain shapes.
const char* const ui_textured_vertex = R"(
layout(location = 0) in vec2 a_position;
layout(location = 2) in vec4 a_color;
layout(location = 3) in vec2 a_uv;
uniform mat4 u_projection;
out vec4 v_color;
out vec2 v_uv;
void main() {
    v_color = a_color;
    v_uv = a_uv;
    gl_Position = u_projection * vec4(a_position, 0.0, 1.0);
}
)";

// A white texel samples as (1, 1, 1, 1) whatever v_uv is, so plain shapes keep their own colour
// and one program serves shapes and glyphs alike.
const char* const ui_textured_fragment = R"(
in vec4 v_color;
in vec2 v_uv;
uniform sampler2D u_texture;
out vec4 o_color;
void main() {
    o_color = v_color * texture(u_texture, v_uv);
}
)";

// Gives -1 for a name the linked program does not use. GL ignores values set at location -1, so a
// mistyped name raises no error; the value just never arrives.
GLint uniform(GLuint program, const char* name) { return glGetUniformLocation(program, name); }

// A software rasteriser keeps the triangles of a pass in memory, several hundred bytes each,
// until it is made to draw them: sending the work on every so many bounds that. A GPU has no
// such cost, and a phone's tiling one may pay for a flush mid-frame with a whole pass over the
// framebuffer, so only software is flushed.
bool software_rasteriser_in_use() {
    // glGetString gives null on an error, and a string_view must not be built from null. The empty
    // name then matches none of the rasterisers below, so the GL counts as a GPU.
    const auto* gl_renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    const std::string_view name = gl_renderer ? gl_renderer : "";
    // The renderer string usually carries more than the bare name, such as version details, so
    // this looks for the name anywhere in it.
    for (std::string_view software : {"llvmpipe", "softpipe", "SwiftShader"})
        if (name.find(software) != std::string_view::npos) return true;
    return false;
}

}  // namespace

std::unique_ptr<FrameRenderer> FrameRenderer::create(GlProfile profile, std::string* error,
                                                     const RenderQuality& quality) {
    // The constructor is private, out of make_unique's reach. Owning the object from here on means
    // a failed init() still runs the destructor; ids never made are 0, which GL's delete calls
    // ignore.
    std::unique_ptr<FrameRenderer> renderer(new FrameRenderer());
    if (!renderer->init(profile, quality, error)) return nullptr;
    return renderer;
}

bool FrameRenderer::init(GlProfile profile, const RenderQuality& quality, std::string* error) {
    // 3 * 8192 is 24576 corners, or 8192 triangles. On a GPU the value stays 0, which is also how
    // software_rasteriser() tells the two apart.
    if (software_rasteriser_in_use()) flush_corners_ = software_flush_corners;
    if (!build_programs(profile, error)) return false;
    locate_uniforms();
    if (!make_shadow_map(quality, error)) return false;
    make_white_texture();
    make_ui_buffers();
    return true;
}

bool FrameRenderer::build_programs(GlProfile profile, std::string* error) {
    std::string why;
    lit_.id = shaders::build_program(shaders::lit_vertex, shaders::lit_fragment, profile, &why);
    // The second build runs only if the first worked, so `why` still holds the first one's reason
    // when that failed. Both use the same sources; the define alone sets the variant for meshes
    // packed without normals apart.
    if (lit_.id)
        lit_faces_.id =
            shaders::build_program(shaders::lit_vertex, shaders::lit_fragment, profile, &why, "#define FACE_NORMALS\n");
    if (!lit_.id || !lit_faces_.id) {
        if (error) *error = "lit shader, " + why;
        return false;
    }
    depth_.id = shaders::build_program(shaders::depth_vertex, shaders::depth_fragment, profile, &why);
    sky_.id = shaders::build_program(shaders::sky_vertex, shaders::sky_fragment, profile, &why);
    ui_.id = shaders::build_program(ui_textured_vertex, ui_textured_fragment, profile, &why);
    if (!depth_.id || !sky_.id || !ui_.id) {
        if (error) *error = "shader, " + why;
        return false;
    }
    return true;
}

void FrameRenderer::locate_uniforms() {
    for (LitProgram* lit : {&lit_, &lit_faces_}) locate_lit_uniforms(*lit);
    // locate_lit_uniforms leaves its program in use, so that is undone here. Asking for a location
    // needs only the program's id, not that it be in use.
    glUseProgram(0);
    depth_.model = uniform(depth_.id, "u_model");
    depth_.light_view_projection = uniform(depth_.id, "u_light_view_projection");
    const GLuint p = sky_.id;
    sky_.inverse_view_projection = uniform(p, "u_inverse_view_projection");
    sky_.horizon = uniform(p, "u_horizon");
    sky_.zenith = uniform(p, "u_zenith");
    sky_.sun_direction = uniform(p, "u_sun_direction");
    sky_.sun_color = uniform(p, "u_sun_color");
    sky_.sun_visible = uniform(p, "u_sun_visible");
    sky_.sun_cosine = uniform(p, "u_sun_cosine");
    sky_.haze_on = uniform(p, "u_haze_on");
    sky_.haze_color = uniform(p, "u_haze_color");
    sky_.fog_cover = uniform(p, "u_fog_cover");
    sky_.fog_color = uniform(p, "u_fog_color");
    ui_.projection = uniform(ui_.id, "u_projection");
    // glUniform1i writes to the program in use, hence the switch. The value stays with the
    // program, so setting the sampler once is enough.
    glUseProgram(ui_.id);
    glUniform1i(uniform(ui_.id, "u_texture"), 0);
    glUseProgram(0);
}

void FrameRenderer::locate_lit_uniforms(LitProgram& lit) {
    const GLuint p = lit.id;
    lit.model = uniform(p, "u_model");
    lit.normal_matrix = uniform(p, "u_normal_matrix");
    lit.view_projection = uniform(p, "u_view_projection");
    lit.light_view_projection = uniform(p, "u_light_view_projection");
    lit.normal_offset = uniform(p, "u_normal_offset");
    lit.texture_scale = uniform(p, "u_texture_scale");
    lit.color = uniform(p, "u_color");
    lit.vertex_colors = uniform(p, "u_vertex_colors");
    lit.texture = uniform(p, "u_texture");
    lit.textured = uniform(p, "u_textured");
    lit.rim_color = uniform(p, "u_rim_color");
    lit.rim_power = uniform(p, "u_rim_power");
    lit.sun_direction = uniform(p, "u_sun_direction");
    lit.sun_color = uniform(p, "u_sun_color");
    lit.ambient_sky = uniform(p, "u_ambient_sky");
    lit.ambient_ground = uniform(p, "u_ambient_ground");
    lit.shadow_map = uniform(p, "u_shadow_map");
    lit.shadow_strength = uniform(p, "u_shadow_strength");
    lit.shadow_texel = uniform(p, "u_shadow_texel");
    lit.camera_position = uniform(p, "u_camera_position");
    lit.fog_mode = uniform(p, "u_fog_mode");
    lit.fog = uniform(p, "u_fog");
    lit.fog_color = uniform(p, "u_fog_color");
    lit.fog_strength = uniform(p, "u_fog_strength");
    lit.haze = uniform(p, "u_haze");
    lit.haze_color = uniform(p, "u_haze_color");
    glUseProgram(p);
    // A sampler uniform takes the number of a texture unit, not a texture's id. Samplers start at
    // unit 0, so without the second line the shadow map would be looked up where the colour
    // texture is bound.
    glUniform1i(lit.texture, 0);
    glUniform1i(lit.shadow_map, 1);
}

bool FrameRenderer::make_shadow_map(const RenderQuality& quality, std::string* error) {
    GLint most = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &most);
    // The upper bound is held at 16 or more because std::clamp needs its low bound not above its
    // high one, even if the query left `most` at 0. With a limit of 2048, a request for 4096 gives
    // 2048 and a request for 0 gives 16.
    shadow_map_size_ = std::clamp(quality.shadow_map_size, 16, std::max(static_cast<int>(most), 16));
    const bool deep = quality.shadow_depth_bits > 16;
    // The sun's depth, compared in the sampler so filtering gives soft edges for free.
    glGenTextures(1, &shadow_texture_);
    glBindTexture(GL_TEXTURE_2D, shadow_texture_);
    // The pixel type goes with the internal format, as GL ES accepts only certain pairs. The null
    // pointer reserves storage without filling it.
    glTexImage2D(GL_TEXTURE_2D, 0, deep ? GL_DEPTH_COMPONENT24 : GL_DEPTH_COMPONENT16, shadow_map_size_,
                 shadow_map_size_, 0, GL_DEPTH_COMPONENT, deep ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT, nullptr);
    // The default minifying filter wants mipmaps. This texture has only level 0 and would count as
    // incomplete without a filter that does without them.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // A lookup past the map's edge reads the nearest edge texel instead of wrapping round to
    // shadows on the opposite side.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // A sample now answers whether the given depth is at most the stored one, and the linear
    // filter blends neighbouring answers: three passes out of four with equal weights give 0.75.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glGenFramebuffers(1, &shadow_framebuffer_);
    glBindFramebuffer(GL_FRAMEBUFFER, shadow_framebuffer_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadow_texture_, 0);
    const GLenum none = GL_NONE;
    // There is no colour attachment, so drawing and reading colour are both switched off; some GLs
    // would otherwise call the framebuffer incomplete.
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    // The check is about the framebuffer bound now, so it has to come before the default one is
    // bound again, which happens on success and failure alike.
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        if (error) *error = "the shadow map's framebuffer is incomplete";
        return false;
    }
    return true;
}

void FrameRenderer::make_white_texture() {
    const std::uint8_t white[4] = {255, 255, 255, 255};
    glGenTextures(1, &white_texture_);
    glBindTexture(GL_TEXTURE_2D, white_texture_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glBindTexture(GL_TEXTURE_2D, 0);
}

void FrameRenderer::make_ui_buffers() {
    // This vertex array gets no attributes. Core GL will not draw without a vertex array bound,
    // even when a shader reads none.
    glGenVertexArrays(1, &empty_vao_);
    glGenVertexArrays(1, &ui_vao_);
    glGenBuffers(1, &ui_vbo_);
    glBindVertexArray(ui_vao_);
    // glVertexAttribPointer records the buffer bound at the time of the call, so the buffer must
    // be bound before the pointers are set, and unbinding it at the end loses nothing. Only the
    // layout is set here; no vertices are sent.
    glBindBuffer(GL_ARRAY_BUFFER, ui_vbo_);
    glEnableVertexAttribArray(shaders::attribute_position);
    glVertexAttribPointer(shaders::attribute_position, 2, GL_FLOAT, GL_FALSE, sizeof(UiCanvas::Vertex),
                          reinterpret_cast<const void*>(offsetof(UiCanvas::Vertex, position)));
    glEnableVertexAttribArray(shaders::attribute_color);
    glVertexAttribPointer(shaders::attribute_color, 4, GL_FLOAT, GL_FALSE, sizeof(UiCanvas::Vertex),
                          reinterpret_cast<const void*>(offsetof(UiCanvas::Vertex, color)));
    glEnableVertexAttribArray(shaders::attribute_uv);
    glVertexAttribPointer(shaders::attribute_uv, 2, GL_FLOAT, GL_FALSE, sizeof(UiCanvas::Vertex),
                          reinterpret_cast<const void*>(offsetof(UiCanvas::Vertex, uv)));
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

FrameRenderer::~FrameRenderer() {
    if (flushed_) glDeleteSync(flushed_);
    // The rest goes first, so that the meshes' data read back out of GL can take its place; and the
    // biggest meshes first, so that each can take the place of the one let go just before it.
    for (auto& [id, t] : textures_) glDeleteTextures(1, &t.id);
    for (GLuint program : {lit_.id, lit_faces_.id, depth_.id, sky_.id, ui_.id})
        if (program) glDeleteProgram(program);
    glDeleteTextures(1, &shadow_texture_);
    glDeleteTextures(1, &white_texture_);
    glDeleteFramebuffers(1, &shadow_framebuffer_);
    glDeleteVertexArrays(1, &empty_vao_);
    glDeleteVertexArrays(1, &ui_vao_);
    glDeleteBuffers(1, &ui_vbo_);
    // The map's entries cannot be reordered, so pointers to them are sorted instead. They stay
    // good because nothing is erased from the map here.
    std::vector<GpuMesh*> by_size;
    by_size.reserve(meshes_.size());
    for (auto& [id, m] : meshes_) by_size.push_back(&m);
    std::sort(by_size.begin(), by_size.end(), [](const GpuMesh* a, const GpuMesh* b) { return a->bytes > b->bytes; });
    for (GpuMesh* m : by_size) release(*m);
}

}  // namespace ho
