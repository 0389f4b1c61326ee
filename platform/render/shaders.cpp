/*
 * GLSL sources for lit surfaces, the depth seen from the sun, the sky and flat-coloured 2D shapes,
 * with the code that turns a vertex and fragment pair into a linked GL program. The sources carry
 * no version line: build_program hands both bodies to compile, which has with_version put the
 * profile's header and the defines in front before GL sees them. The pairs are tied together by
 * matching names and by attribute locations, 0 for positions and 2 for colours, so a change on one
 * side must be made on the other. Building needs a current GL context.
 */
#include "platform/render/shaders.h"

#include <vector>

namespace ho::shaders {

// With FACE_NORMALS defined, the normal and shadow position are no longer passed on and a_normal
// goes unread: the fragment stage works both out for itself, and the colour is flat across the
// face. The varyings differ between the two variants, so both stages must be compiled with the
// same defines.
const char* const lit_vertex = R"(
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec4 a_color;
layout(location = 3) in vec2 a_uv;

uniform mat4 u_model;
uniform mat3 u_normal_matrix;
uniform mat4 u_view_projection;
uniform mat4 u_light_view_projection;
uniform float u_normal_offset;
uniform vec2 u_texture_scale;
uniform vec3 u_camera_position;

// From the eye rather than from the world's origin: near the eye, where a face's slope across a
// pixel is small, the numbers are small too, and the slope keeps its precision.
out vec3 v_from_eye;
out vec2 v_uv;
#ifdef FACE_NORMALS
flat out vec4 v_color;
#else
out vec4 v_color;
out vec3 v_normal;
out vec3 v_shadow;
#endif

void main() {
    vec4 world = u_model * vec4(a_position, 1.0);
    v_from_eye = world.xyz - u_camera_position;
    v_color = a_color;
    v_uv = a_uv * u_texture_scale;
#ifndef FACE_NORMALS
    vec3 normal = normalize(u_normal_matrix * a_normal);
    v_normal = normal;
    // Looking the shadow up a little off the surface keeps faces from shadowing themselves.
    vec4 light = u_light_view_projection * vec4(world.xyz + normal * u_normal_offset, 1.0);
    v_shadow = light.xyz * 0.5 + 0.5;
#endif
    gl_Position = u_view_projection * world;
}
)";

// The order of the steps matters. Sun, ambient and rim light are summed first, then pass the
// shoulder, and haze and fog are mixed in last, so their colours are not compressed. The shoulder
// leaves values up to 0.7 alone, turns 1.0 into about 0.89 and nears 1 without passing it. A point
// outside the shadow map counts as sunlit; one wholly in shadow at strength 0.75 keeps a quarter
// of the sun. Linear fog from 20 to 120 leaves half the colour at distance 70, and the 1e-5 floor
// keeps equal start and end from dividing by zero.
const char* const lit_fragment = R"(
in vec3 v_from_eye;
in vec2 v_uv;
#ifdef FACE_NORMALS
flat in vec4 v_color;  // the face's, from its last corner
#else
in vec4 v_color;
in vec3 v_normal;
in vec3 v_shadow;
#endif

uniform vec4 u_color;
uniform float u_vertex_colors;
uniform sampler2D u_texture;
uniform float u_textured;
uniform vec3 u_rim_color;  // colour times intensity; black for none
uniform float u_rim_power;

uniform vec3 u_sun_direction;  // toward the sun
uniform vec3 u_sun_color;      // colour times intensity
uniform vec3 u_ambient_sky;
uniform vec3 u_ambient_ground;

uniform sampler2DShadow u_shadow_map;
uniform float u_shadow_strength;  // 0: this mesh takes no shadow
uniform float u_shadow_texel;
uniform mat4 u_light_view_projection;
uniform float u_normal_offset;

uniform vec3 u_camera_position;
uniform int u_fog_mode;  // 0 none, 1 linear, 2 exponential, 3 exponential squared
uniform vec3 u_fog;      // density, start, end
uniform vec3 u_fog_color;
uniform float u_fog_strength;  // how much of the view the fog can cover
uniform float u_haze;          // density; 0 without haze
uniform vec3 u_haze_color;

out vec4 o_color;

float sunlight_reaching(vec3 shadow) {
    if (u_shadow_strength <= 0.0) return 1.0;
    if (any(lessThan(shadow, vec3(0.0))) || any(greaterThan(shadow, vec3(1.0)))) return 1.0;
    // Filtered taps on a 3 × 3 grid: soft edges without the shadow map's stair steps.
    float t = u_shadow_texel * 1.25;
    float lit = 0.0;
    for (int y = -1; y <= 1; ++y)
        for (int x = -1; x <= 1; ++x)
            lit += texture(u_shadow_map, vec3(shadow.xy + vec2(float(x), float(y)) * t, shadow.z));
    return mix(1.0, lit / 9.0, u_shadow_strength);
}

float fog_visibility(float distance) {
    if (u_fog_mode == 1) return clamp((u_fog.z - distance) / max(u_fog.z - u_fog.y, 1e-5), 0.0, 1.0);
    if (u_fog_mode == 2) return exp(-u_fog.x * distance);
    if (u_fog_mode == 3) {
        float d = u_fog.x * distance;
        return exp(-d * d);
    }
    return 1.0;
}

void main() {
    vec4 albedo = u_color * mix(vec4(1.0), v_color, u_vertex_colors);
    if (u_textured > 0.5) albedo *= texture(u_texture, v_uv);
#ifdef FACE_NORMALS
    // Back faces are culled, so the plane's normal is the one towards the eye, as a front face's
    // own is; the shadow is looked up a little off the surface along it, as for other meshes.
    vec3 n = normalize(cross(dFdx(v_from_eye), dFdy(v_from_eye)));
    if (dot(n, v_from_eye) > 0.0) n = -n;
    vec4 light = u_light_view_projection * vec4(v_from_eye + u_camera_position + n * u_normal_offset, 1.0);
    vec3 shadow = light.xyz * 0.5 + 0.5;
#else
    vec3 n = normalize(v_normal);
    if (!gl_FrontFacing) n = -n;
    vec3 shadow = v_shadow;
#endif
    float facing = dot(n, u_sun_direction);
    // A little wrap so faces turned just past the sun fade instead of snapping to ambient.
    float diffuse = clamp((facing + 0.1) / 1.1, 0.0, 1.0);
    vec3 ambient = mix(u_ambient_ground, u_ambient_sky, n.y * 0.5 + 0.5);
    vec3 lit = albedo.rgb * (ambient + u_sun_color * (diffuse * sunlight_reaching(shadow)));
    // Light caught on the outline whatever the sun does, so a figure reads against ground of its
    // own colour. A light like the others, taken in by the surface's colour: a pale coat shines at
    // its edges, a dark one hardly does. Under the shoulder below, so it does not clip.
    if (any(greaterThan(u_rim_color, vec3(0.0)))) {
        float grazing = 1.0 - clamp(dot(n, -normalize(v_from_eye)), 0.0, 1.0);
        lit += albedo.rgb * u_rim_color * pow(grazing, u_rim_power);
    }
    // Past a knee, a soft shoulder instead of a hard clip: sunlit faces keep their colour and
    // still differ from each other, while shade keeps its contrast.
    const float knee = 0.7;
    vec3 over = max(lit - knee, 0.0);
    lit = min(lit, knee) + (1.0 - knee) * (vec3(1.0) - exp(-over / (1.0 - knee)));
    float distance = length(v_from_eye);
    float haze = u_haze * distance;
    lit = mix(u_haze_color, lit, exp(-haze * haze));
    float fogged = (1.0 - fog_visibility(distance)) * u_fog_strength;
    o_color = vec4(mix(lit, u_fog_color, fogged), 1.0);
}
)";

// Uses the same u_light_view_projection as the lit pair, which looks its shadows up through that
// matrix: the two passes must be given equal values, or shadows land away from what casts them.
const char* const depth_vertex = R"(
layout(location = 0) in vec3 a_position;
uniform mat4 u_model;
uniform mat4 u_light_view_projection;
void main() {
    gl_Position = u_light_view_projection * (u_model * vec4(a_position, 1.0));
}
)";

// Empty because the depth is written without it; it exists since OpenGL ES links no program that
// lacks a fragment stage.
const char* const depth_fragment = R"(
void main() {
}
)";

// Needs no vertex buffer, just a draw of three vertices: gl_VertexID 0, 1 and 2 give the corners
// (-1, -1), (3, -1) and (-1, 3), whose triangle contains the whole screen. Its depth equals a
// depth buffer cleared to 1, so a depth test, if on, must let equal values pass.
const char* const sky_vertex = R"(
out vec2 v_ndc;
void main() {
    // One triangle covering the screen, on the far plane.
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
    v_ndc = p;
    gl_Position = vec4(p, 1.0, 1.0);
}
)";

// The view ray runs from the pixel's point on the near plane to that on the far plane. The blend
// climbs quickly: at up = 0.5 the sky is already about 94 % zenith colour, while below the horizon
// it darkens to 82 % by up = -0.25. The disc compares cosines, so a larger u_sun_cosine means a
// smaller sun. Haze goes in before fog, as in lit_fragment, to keep ground and sky matching where
// they meet.
const char* const sky_fragment = R"(
in vec2 v_ndc;
uniform mat4 u_inverse_view_projection;
uniform vec3 u_horizon;
uniform vec3 u_zenith;
uniform vec3 u_sun_direction;
uniform vec3 u_sun_color;
uniform float u_sun_visible;
uniform float u_sun_cosine;  // of the disc's angular radius
uniform float u_haze_on;
uniform vec3 u_haze_color;
uniform float u_fog_cover;  // the fog's share of the sky, 0 without fog
uniform vec3 u_fog_color;
out vec4 o_color;

void main() {
    vec4 near_point = u_inverse_view_projection * vec4(v_ndc, -1.0, 1.0);
    vec4 far_point = u_inverse_view_projection * vec4(v_ndc, 1.0, 1.0);
    vec3 dir = normalize(far_point.xyz / far_point.w - near_point.xyz / near_point.w);
    float up = dir.y;
    float rise = 1.0 - clamp(up, 0.0, 1.0);
    vec3 sky = mix(u_horizon, u_zenith, 1.0 - rise * rise * rise * rise);
    if (up < 0.0) sky = mix(u_horizon, u_horizon * 0.82, clamp(-up * 4.0, 0.0, 1.0));
    float toward_sun = max(dot(dir, u_sun_direction), 0.0);
    vec3 glow = u_sun_color * (pow(toward_sun, 12.0) * 0.18 + pow(toward_sun, 300.0) * 0.35);
    sky += glow * u_sun_visible;
    float disc = smoothstep(u_sun_cosine - 0.0006, u_sun_cosine + 0.0002, toward_sun);
    sky = mix(sky, vec3(1.0, 0.97, 0.88), disc * u_sun_visible);
    // Where there is haze or fog, the horizon fades into it, so far ground meets the sky without a
    // seam; a fog only as far as it can cover.
    float horizon = exp(-max(up, 0.0) * 9.0);
    sky = mix(sky, u_haze_color, u_haze_on * horizon);
    sky = mix(sky, u_fog_color, u_fog_cover * horizon);
    o_color = vec4(sky, 1.0);
}
)";

// Colour sits at location 2, as in lit_vertex, and location 1 is left unused.
const char* const ui_vertex = R"(
layout(location = 0) in vec2 a_position;
layout(location = 2) in vec4 a_color;
uniform mat4 u_projection;
out vec4 v_color;
void main() {
    v_color = a_color;
    gl_Position = u_projection * vec4(a_position, 0.0, 1.0);
}
)";

// Passes the vertex alpha through, unlike the lit and sky shaders, which write 1; whether it
// blends depends on the GL state at the draw.
const char* const ui_fragment = R"(
in vec4 v_color;
out vec4 o_color;
void main() {
    o_color = v_color;
}
)";

// GLSL wants the version line ahead of all other code, and the defines must precede the body for
// its #ifdefs to see them.
std::string with_version(std::string_view body, GlProfile profile, std::string_view defines) {
    // ES has no default float precision in fragment shaders and none for shadow samplers, so these
    // lines are required there. Asking for highp also makes uniforms declared in both stages, such
    // as u_normal_offset, agree in precision, without which they would not link.
    std::string out = profile == GlProfile::es
                          ? "#version 300 es\nprecision highp float;\nprecision highp int;\nprecision highp sampler2DShadow;\n"
                          : "#version 330 core\n";
    // The bodies above open with a line break, so the last define may go without one; several
    // defines still need breaks between them.
    out += defines;
    out += body;
    return out;
}

namespace {

// Returns a shader the caller must delete, or 0, which GL never uses as a shader's name, with the
// driver's log in `error` when that is not null.
GLuint compile(GLenum stage, const char* body, GlProfile profile, std::string_view defines, std::string* error) {
    std::string source = with_version(body, profile, defines);
    const char* text = source.c_str();
    GLuint shader = glCreateShader(stage);
    // GL copies the text during this call, so `source` may go when the function returns; the null
    // length means it is read up to its terminator.
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok == GL_TRUE) return shader;
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    // The reported length counts the terminator and is 0 when there is no log; at least one zero
    // byte keeps log.data() a valid, empty string.
    std::vector<char> log(static_cast<std::size_t>(length > 1 ? length : 1), '\0');
    glGetShaderInfoLog(shader, static_cast<GLsizei>(log.size()), nullptr, log.data());
    if (error) *error = std::string(stage == GL_VERTEX_SHADER ? "vertex shader: " : "fragment shader: ") + log.data();
    glDeleteShader(shader);
    return 0;
}

}  // namespace

// The caller owns the program returned. On failure the result is 0, nothing made here is left
// behind, and `error` names the first stage to fail: a bad vertex shader returns before the
// fragment shader is tried.
GLuint build_program(const char* vertex_body, const char* fragment_body, GlProfile profile, std::string* error,
                     std::string_view defines) {
    GLuint vs = compile(GL_VERTEX_SHADER, vertex_body, profile, defines, error);
    if (!vs) return 0;
    GLuint fs = compile(GL_FRAGMENT_SHADER, fragment_body, profile, defines, error);
    if (!fs) {
        glDeleteShader(vs);
        return 0;
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    // Deleting attached shaders just marks them: they last as long as the program and go with it,
    // so neither path below has to free them.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (ok == GL_TRUE) return program;
    GLint length = 0;
    glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    std::vector<char> log(static_cast<std::size_t>(length > 1 ? length : 1), '\0');
    glGetProgramInfoLog(program, static_cast<GLsizei>(log.size()), nullptr, log.data());
    if (error) *error = std::string("linking: ") + log.data();
    glDeleteProgram(program);
    return 0;
}

}  // namespace ho::shaders
