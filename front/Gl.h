// Small RAII owners of OpenGL objects and a shader program helper. Only front/ includes this.
#pragma once

#include "GlPlatform.h"

#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "platform/Math.h"

namespace furtif::front {

class GlError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One GL name with its delete function; move-only.
template <void (*Delete)(GLuint)>
class GlName {
 public:
  GlName() = default;
  explicit GlName(GLuint id) : id_(id) {}
  GlName(GlName&& other) noexcept : id_(std::exchange(other.id_, 0)) {}
  GlName& operator=(GlName&& other) noexcept {
    if (this != &other) {
      reset();
      id_ = std::exchange(other.id_, 0);
    }
    return *this;
  }
  ~GlName() { reset(); }
  GlName(const GlName&) = delete;
  GlName& operator=(const GlName&) = delete;

  GLuint id() const { return id_; }
  explicit operator bool() const { return id_ != 0; }
  void reset() {
    if (id_) Delete(id_);
    id_ = 0;
  }

 private:
  GLuint id_ = 0;
};

void deleteBuffer(GLuint id);
void deleteVertexArray(GLuint id);
void deleteTexture(GLuint id);
void deleteFramebuffer(GLuint id);
void deleteRenderbuffer(GLuint id);
void deleteProgram(GLuint id);

using GlBuffer = GlName<deleteBuffer>;
using GlVertexArray = GlName<deleteVertexArray>;
using GlTexture = GlName<deleteTexture>;
using GlFramebuffer = GlName<deleteFramebuffer>;
using GlRenderbuffer = GlName<deleteRenderbuffer>;

GlBuffer makeBuffer();
GlVertexArray makeVertexArray();
GlTexture makeTexture();

// A linked program; throws GlError with the compiler's log naming `label`. The sources carry no
// version line: each starts with a line break after the build's shaderPreamble.
class GlProgram {
 public:
  GlProgram(std::string_view label, const char* vertexSource, const char* fragmentSource);
  void use() const { glUseProgram(program_.id()); }
  GLint uniform(const char* name) const { return glGetUniformLocation(program_.id(), name); }
  GLuint id() const { return program_.id(); }

 private:
  GlName<deleteProgram> program_;
};

// An RGBA8 texture from straight (not premultiplied) pixels, rows from the top.
GlTexture uploadTexture(int width, int height, const unsigned char* rgba, bool smooth = true);

}  // namespace furtif::front
