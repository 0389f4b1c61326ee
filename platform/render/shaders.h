#pragma once
// The renderer's shaders. Bodies are written in what GLSL ES 3.00 and desktop GLSL 3.30 share, so
// one text serves both; only the version line (and ES's default precisions) differ.

#include "platform/render/gl_context.h"

#include "platform/render/gl_api.h"

#include <string>
#include <string_view>

namespace ho::shaders {

// The lit pass: flat faces (normals come per face from the meshes), vertex colour, main texture,
// sun with a filtered shadow map, hemisphere ambient and distance fog. Built with
// `#define FACE_NORMALS` it is for meshes that store no normals, whose faces are flat and of one
// colour each: a face takes the normal of its own plane and the colour of its last corner.
extern const char* const lit_vertex;
extern const char* const lit_fragment;
// Depth only, from the sun.
extern const char* const depth_vertex;
extern const char* const depth_fragment;
// A full-screen triangle at the far plane: horizon-to-zenith gradient and the sun disc.
extern const char* const sky_vertex;
extern const char* const sky_fragment;
// Flat coloured 2D shapes in canvas units.
extern const char* const ui_vertex;
extern const char* const ui_fragment;

// The body with the version line (and precisions) for `profile`, then `defines`.
std::string with_version(std::string_view body, GlProfile profile, std::string_view defines = {});

// A linked program with vertex inputs at the locations the meshes use, or 0 and the compiler's
// message in `error`. `defines` are lines put before both bodies.
GLuint build_program(const char* vertex_body, const char* fragment_body, GlProfile profile, std::string* error,
                     std::string_view defines = {});

// Vertex input locations shared by every mesh and program.
inline constexpr GLuint attribute_position = 0;
inline constexpr GLuint attribute_normal = 1;
inline constexpr GLuint attribute_color = 2;
inline constexpr GLuint attribute_uv = 3;

}  // namespace ho::shaders
