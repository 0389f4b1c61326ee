#pragma once
// GL's functions and names. On the desktop epoxy loads whichever GL the context offers; in the
// browser WebGL 2 is GLES 3.0, which emscripten's own headers declare and its runtime provides.

#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
// WebGL 2's getBufferSubData, which emscripten provides under GL's name.
extern "C" void glGetBufferSubData(GLenum target, GLintptr offset, GLsizeiptr size, void* data);
#else
#include <epoxy/gl.h>
#endif
