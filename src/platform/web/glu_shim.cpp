// The three GLU entries the saver uses, for the page. Emscripten's GL
// library has no mipmap builder; its gluPerspective replaces the current
// matrix instead of multiplying onto it, and its gluLookAt hands its matrix
// library the arguments in the wrong order and so changes nothing.
#include "base/gl.h"

#include <cmath>
#include <vector>

#include "platform/web/mipmaps.h"

namespace {

int channelsOf(GLenum format) {
  switch (format) {
    case GL_ALPHA:
    case GL_LUMINANCE:
      return 1;
    case GL_LUMINANCE_ALPHA:
      return 2;
    case GL_RGB:
      return 3;
    case GL_RGBA:
      return 4;
    default:
      return 0;
  }
}

struct Vec3f {
  float x, y, z;
};

Vec3f cross(const Vec3f& a, const Vec3f& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

Vec3f normalized(const Vec3f& v) {
  const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  if (length == 0.0f) return v;
  return {v.x / length, v.y / length, v.z / length};
}

}  // namespace

void gluPerspective(GLdouble fovy, GLdouble aspect, GLdouble zNear, GLdouble zFar) {
  const double half = fovy * 0.5 * M_PI / 180.0;
  const double depth = zFar - zNear;
  const double sine = std::sin(half);
  // No projection has these; the matrix stays as it is.
  if (depth == 0.0 || sine == 0.0 || aspect == 0.0) return;
  const double f = std::cos(half) / sine;  // the cotangent of half the field of view
  const GLdouble m[16] = {
      f / aspect, 0, 0, 0, 0, f, 0, 0, 0, 0, -(zFar + zNear) / depth, -1, 0, 0, -2.0 * zNear * zFar / depth, 0};
  glMultMatrixd(m);
}

void gluLookAt(GLdouble eyeX, GLdouble eyeY, GLdouble eyeZ, GLdouble centerX, GLdouble centerY, GLdouble centerZ,
               GLdouble upX, GLdouble upY, GLdouble upZ) {
  const Vec3f forward = normalized(
      {static_cast<float>(centerX - eyeX), static_cast<float>(centerY - eyeY), static_cast<float>(centerZ - eyeZ)});
  const Vec3f side =
      normalized(cross(forward, {static_cast<float>(upX), static_cast<float>(upY), static_cast<float>(upZ)}));
  const Vec3f up = cross(side, forward);
  // Column by column: the rows are side, up and -forward.
  const GLfloat m[16] = {side.x, up.x, -forward.x, 0, side.y, up.y, -forward.y, 0,
                         side.z, up.z, -forward.z, 0, 0,      0,    0,          1};
  glMultMatrixf(m);
  glTranslated(-eyeX, -eyeY, -eyeZ);
}

GLint gluBuild2DMipmaps(GLenum target, GLint, GLsizei width, GLsizei height, GLenum format, GLenum type,
                        const void* data) {
  const int channels = channelsOf(format);
  if (channels == 0 || type != GL_UNSIGNED_BYTE) return GLU_INVALID_ENUM;
  if (!data || !isPowerOfTwo(width) || !isPowerOfTwo(height)) return GLU_INVALID_VALUE;

  GLint alignment = 4, maxSize = 0;
  glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
  std::vector<unsigned char> level, next;
  if (!packRows(static_cast<const unsigned char*>(data), width, height, channels, alignment, &level))
    return GLU_INVALID_VALUE;
  // A picture larger than GL takes starts at the first level that fits, as
  // GLU shrinks it to fit.
  while (maxSize > 0 && (width > maxSize || height > maxSize)) {
    halvePicture(level, width, height, channels, &next);
    level.swap(next);
    width = width > 1 ? width / 2 : 1;
    height = height > 1 ? height / 2 : 1;
  }

  // WebGL takes the internal format only as the format itself.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  for (GLint n = 0;; ++n) {
    glTexImage2D(target, n, static_cast<GLint>(format), width, height, 0, format, GL_UNSIGNED_BYTE, level.data());
    if (!halvePicture(level, width, height, channels, &next)) break;
    level.swap(next);
    width = width > 1 ? width / 2 : 1;
    height = height > 1 ? height / 2 : 1;
  }
  glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
  return 0;
}
