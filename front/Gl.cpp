/*
 * Creates, uploads and deletes OpenGL objects, and builds shader programs whose errors carry the
 * driver's log. The make functions wrap a fresh GL name in a move-only GlName, whose destructor
 * calls the matching delete function here. A GlProgram compiles two shaders, links them and keeps
 * only the program. All of it needs a current GL context, including the destructors.
 */
#include "front/Gl.h"

#include <vector>

namespace furtif::front {

void deleteBuffer(GLuint id) { glDeleteBuffers(1, &id); }
void deleteVertexArray(GLuint id) { glDeleteVertexArrays(1, &id); }
void deleteTexture(GLuint id) { glDeleteTextures(1, &id); }
void deleteFramebuffer(GLuint id) { glDeleteFramebuffers(1, &id); }
void deleteRenderbuffer(GLuint id) { glDeleteRenderbuffers(1, &id); }
void deleteProgram(GLuint id) { glDeleteProgram(id); }

GlBuffer makeBuffer() {
  GLuint id = 0;
  glGenBuffers(1, &id);
  return GlBuffer(id);
}

GlVertexArray makeVertexArray() {
  GLuint id = 0;
  glGenVertexArrays(1, &id);
  return GlVertexArray(id);
}

GlTexture makeTexture() {
  GLuint id = 0;
  glGenTextures(1, &id);
  return GlTexture(id);
}

namespace {

GLuint compile(std::string_view label, GLenum kind, const char* source) {
  GLuint shader = glCreateShader(kind);
  // The build's version line, then the source, which starts on the next line.
  const char* parts[2] = {shaderPreamble, source};
  // Null lengths tell GL that both strings end at their terminating zero.
  glShaderSource(shader, 2, parts, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    // A driver may report a log length of 0; one zeroed byte still gives the message below a valid
    // empty string.
    std::vector<char> log(static_cast<std::size_t>(std::max(length, 1)));
    glGetShaderInfoLog(shader, length, nullptr, log.data());
    glDeleteShader(shader);
    throw GlError(std::string(label) + (kind == GL_VERTEX_SHADER ? " vertex" : " fragment") +
                  " shader: " + log.data());
  }
  return shader;
}

}  // namespace

GlProgram::GlProgram(std::string_view label, const char* vertexSource, const char* fragmentSource) {
  GLuint vertex = compile(label, GL_VERTEX_SHADER, vertexSource);
  GLuint fragment = 0;
  // The vertex shader is a bare GL name with no owner, so it must be deleted by hand if the
  // fragment shader fails.
  try {
    fragment = compile(label, GL_FRAGMENT_SHADER, fragmentSource);
  } catch (...) {
    glDeleteShader(vertex);
    throw;
  }
  program_ = GlName<deleteProgram>(glCreateProgram());
  glAttachShader(program_.id(), vertex);
  glAttachShader(program_.id(), fragment);
  glLinkProgram(program_.id());
  // GL keeps a deleted shader alive while it is attached, so both can be released before the link
  // result is known.
  glDeleteShader(vertex);
  glDeleteShader(fragment);
  GLint ok = 0;
  glGetProgramiv(program_.id(), GL_LINK_STATUS, &ok);
  // Throwing here leaks nothing: program_ is already constructed, so its destructor deletes the
  // program.
  if (!ok) {
    char log[1024] = {};
    glGetProgramInfoLog(program_.id(), sizeof log, nullptr, log);
    throw GlError(std::string(label) + " program: " + log);
  }
}

GlTexture uploadTexture(int width, int height, const unsigned char* rgba, bool smooth) {
  GlTexture texture = makeTexture();
  glBindTexture(GL_TEXTURE_2D, texture.id());
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  const GLint filter = smooth ? GL_LINEAR : GL_NEAREST;
  // The default minifying filter needs mipmaps; with only level 0 uploaded, the texture would be
  // incomplete without this.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  return texture;
}

}  // namespace furtif::front
