#include "display/window/gl_presenter.hpp"

#include <SDL.h>
#include <SDL_opengl.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>

namespace display {
namespace {

// The functions drawn with, found through SDL so that the program needs no libGL of its own:
// SDL loads the one the window's driver uses.
struct GlFunctions {
  decltype(&::glGetString) getString = nullptr;
  decltype(&::glGetIntegerv) getIntegerv = nullptr;
  decltype(&::glViewport) viewport = nullptr;
  decltype(&::glClearColor) clearColor = nullptr;
  decltype(&::glClear) clear = nullptr;
  decltype(&::glFlush) flush = nullptr;
  decltype(&::glGenTextures) genTextures = nullptr;
  decltype(&::glDeleteTextures) deleteTextures = nullptr;
  decltype(&::glBindTexture) bindTexture = nullptr;
  decltype(&::glTexParameteri) texParameteri = nullptr;
  decltype(&::glTexImage2D) texImage2D = nullptr;
  decltype(&::glTexSubImage2D) texSubImage2D = nullptr;
  decltype(&::glPixelStorei) pixelStorei = nullptr;
  decltype(&::glDrawArrays) drawArrays = nullptr;
  PFNGLGENBUFFERSPROC genBuffers = nullptr;
  PFNGLDELETEBUFFERSPROC deleteBuffers = nullptr;
  PFNGLBINDBUFFERPROC bindBuffer = nullptr;
  PFNGLBUFFERDATAPROC bufferData = nullptr;
  PFNGLCREATESHADERPROC createShader = nullptr;
  PFNGLDELETESHADERPROC deleteShader = nullptr;
  PFNGLSHADERSOURCEPROC shaderSource = nullptr;
  PFNGLCOMPILESHADERPROC compileShader = nullptr;
  PFNGLGETSHADERIVPROC getShaderiv = nullptr;
  PFNGLCREATEPROGRAMPROC createProgram = nullptr;
  PFNGLDELETEPROGRAMPROC deleteProgram = nullptr;
  PFNGLATTACHSHADERPROC attachShader = nullptr;
  PFNGLBINDATTRIBLOCATIONPROC bindAttribLocation = nullptr;
  PFNGLLINKPROGRAMPROC linkProgram = nullptr;
  PFNGLGETPROGRAMIVPROC getProgramiv = nullptr;
  PFNGLUSEPROGRAMPROC useProgram = nullptr;
  PFNGLGETUNIFORMLOCATIONPROC getUniformLocation = nullptr;
  PFNGLUNIFORM1IPROC uniform1i = nullptr;
  PFNGLVERTEXATTRIBPOINTERPROC vertexAttribPointer = nullptr;
  PFNGLENABLEVERTEXATTRIBARRAYPROC enableVertexAttribArray = nullptr;
  // Copying a texture to the window as it is, where OpenGL 3.0 or its framebuffer objects are
  // there; drawing the quad does without them.
  PFNGLGENFRAMEBUFFERSPROC genFramebuffers = nullptr;
  PFNGLDELETEFRAMEBUFFERSPROC deleteFramebuffers = nullptr;
  PFNGLBINDFRAMEBUFFERPROC bindFramebuffer = nullptr;
  PFNGLFRAMEBUFFERTEXTURE2DPROC framebufferTexture2D = nullptr;
  PFNGLCHECKFRAMEBUFFERSTATUSPROC checkFramebufferStatus = nullptr;
  PFNGLBLITFRAMEBUFFERPROC blitFramebuffer = nullptr;

  // False when the driver lacks any of those the quad is drawn with.
  bool load();
  // False when it lacks any of those a copy is made with.
  bool loadCopy();
};

// Function is deduced from the member passed in, so the cast gives each address exactly the type
// its field declares. A null address is stored too.
template <typename Function>
bool find(Function& function, const char* name) {
  function = reinterpret_cast<Function>(SDL_GL_GetProcAddress(name));
  return function != nullptr;
}

// Needs the context to exist first, because on some platforms the addresses belong to the current
// one. The chain stops at the first missing function and leaves the later fields null, so nothing
// may be called through the table after a false result.
bool GlFunctions::load() {
  return find(getString, "glGetString") && find(getIntegerv, "glGetIntegerv") &&
         find(viewport, "glViewport") && find(clearColor, "glClearColor") &&
         find(clear, "glClear") && find(flush, "glFlush") && find(genTextures, "glGenTextures") &&
         find(deleteTextures, "glDeleteTextures") && find(bindTexture, "glBindTexture") &&
         find(texParameteri, "glTexParameteri") && find(texImage2D, "glTexImage2D") &&
         find(texSubImage2D, "glTexSubImage2D") && find(pixelStorei, "glPixelStorei") &&
         find(drawArrays, "glDrawArrays") && find(genBuffers, "glGenBuffers") &&
         find(deleteBuffers, "glDeleteBuffers") && find(bindBuffer, "glBindBuffer") &&
         find(bufferData, "glBufferData") && find(createShader, "glCreateShader") &&
         find(deleteShader, "glDeleteShader") && find(shaderSource, "glShaderSource") &&
         find(compileShader, "glCompileShader") && find(getShaderiv, "glGetShaderiv") &&
         find(createProgram, "glCreateProgram") && find(deleteProgram, "glDeleteProgram") &&
         find(attachShader, "glAttachShader") && find(bindAttribLocation, "glBindAttribLocation") &&
         find(linkProgram, "glLinkProgram") && find(getProgramiv, "glGetProgramiv") &&
         find(useProgram, "glUseProgram") && find(getUniformLocation, "glGetUniformLocation") &&
         find(uniform1i, "glUniform1i") && find(vertexAttribPointer, "glVertexAttribPointer") &&
         find(enableVertexAttribArray, "glEnableVertexAttribArray");
}

bool GlFunctions::loadCopy() {
  return find(genFramebuffers, "glGenFramebuffers") &&
         find(deleteFramebuffers, "glDeleteFramebuffers") &&
         find(bindFramebuffer, "glBindFramebuffer") &&
         find(framebufferTexture2D, "glFramebufferTexture2D") &&
         find(checkFramebufferStatus, "glCheckFramebufferStatus") &&
         find(blitFramebuffer, "glBlitFramebuffer");
}

// unique_ptr<void> has no usable default deleter; this one is not called for a null context.
struct ContextDeleter {
  void operator()(void* context) const { SDL_GL_DeleteContext(context); }
};
using Context = std::unique_ptr<void, ContextDeleter>;

// An object made in the context, deleted with its kind's function while the context lives.
class GlName {
 public:
  using Delete = void (*)(const GlFunctions&, GLuint);
  // Keeps a pointer to the function table, so the table must stay at its address and outlive this
  // object. Gl provides that by living on the heap behind a unique_ptr that is handed on whole.
  GlName(const GlFunctions& gl, GLuint name, Delete release)
      : gl_(&gl), name_(name), release_(release) {}
  ~GlName() {
    // 0 is OpenGL's name for no object; it also marks one that was moved from.
    if (name_ != 0) release_(*gl_, name_);
  }
  // The source is left with 0, so exactly one owner deletes the object. Copies are forbidden for
  // the same reason.
  GlName(GlName&& other) noexcept
      : gl_(other.gl_), name_(std::exchange(other.name_, 0)), release_(other.release_) {}
  GlName(const GlName&) = delete;
  GlName& operator=(const GlName&) = delete;
  GlName& operator=(GlName&&) = delete;

  GLuint get() const { return name_; }

 private:
  const GlFunctions* gl_;
  GLuint name_;
  Delete release_;
};

void deleteShader(const GlFunctions& gl, GLuint name) {
  gl.deleteShader(name);
}
void deleteProgram(const GlFunctions& gl, GLuint name) {
  gl.deleteProgram(name);
}
void deleteBuffer(const GlFunctions& gl, GLuint name) {
  gl.deleteBuffers(1, &name);
}
void deleteTexture(const GlFunctions& gl, GLuint name) {
  gl.deleteTextures(1, &name);
}
void deleteFramebuffer(const GlFunctions& gl, GLuint name) {
  gl.deleteFramebuffers(1, &name);
}

// The quad's corners in the viewport, from 0 to 1; the texture's first row is the picture's
// top, where OpenGL's y is 1.
constexpr const char* VertexShader = R"(#version 120
attribute vec2 corner;
varying vec2 tc;
void main() {
  tc = vec2(corner.x, 1.0 - corner.y);
  gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0);
}
)";
constexpr const char* FragmentShader = R"(#version 120
uniform sampler2D picture;
varying vec2 tc;
void main() {
  gl_FragColor = texture2D(picture, tc);
}
)";
// Four x, y pairs in strip order: bottom left, bottom right, top left, top right. The strip's two
// triangles share the middle pair, so another order would not cover the square. The corner (0, 1)
// lands at (-1, 1) on the screen and samples the texture at (0, 0), the start of the picture's
// first row.
constexpr GLfloat Corners[] = {0, 0, 1, 0, 0, 1, 1, 1};
constexpr GLuint CornerAttribute = 0;

[[noreturn]] void cannotStart(const std::string& reason) {
  throw PresenterError("cannot draw with OpenGL: " + reason);
}

// The shader is owned from the moment it is made, so a throw below deletes it. The null length
// tells OpenGL that the source ends at its terminating zero.
GlName compile(const GlFunctions& gl, GLenum kind, const char* source) {
  GlName shader(gl, gl.createShader(kind), deleteShader);
  if (shader.get() == 0) cannotStart("no shader can be made");
  gl.shaderSource(shader.get(), 1, &source, nullptr);
  gl.compileShader(shader.get());
  GLint compiled = GL_FALSE;
  gl.getShaderiv(shader.get(), GL_COMPILE_STATUS, &compiled);
  if (compiled != GL_TRUE) cannotStart("the shader does not build");
  return shader;
}

// The major version from GL_VERSION, "2.1 Mesa ..." and the like; 0 when there is none.
long majorVersion(const GLubyte* version) {
  if (version == nullptr) return 0;
  // Reading stops at the point, so "2.1 Mesa" gives 2. Text that does not begin with a number,
  // such as "OpenGL ES 2.0", gives 0 and is refused by the caller.
  return std::strtol(reinterpret_cast<const char*>(version), nullptr, 10);
}

}  // namespace

// Declared in the order of making; the context is released last.
struct GlPresenter::Gl {
  Context context;
  GlFunctions f;
  std::optional<GlName> program;
  std::optional<GlName> corners;
  std::array<std::optional<GlName>, 2> textures;
  // One for each texture, to copy it from; none where the driver cannot copy.
  std::array<std::optional<GlName>, 2> framebuffers;
  GLint maxTextureSize = 0;
};

std::unique_ptr<GlPresenter> GlPresenter::open(SDL_Window* window) {
  auto gl = std::make_unique<Gl>();
  gl->context.reset(SDL_GL_CreateContext(window));
  if (!gl->context) cannotStart("no context for the window: " + std::string(SDL_GetError()));
  if (!gl->f.load()) cannotStart("a function it draws with is missing");
  const GlFunctions& f = gl->f;
  if (majorVersion(f.getString(GL_VERSION)) < 2) cannotStart("the version is older than 2.0");
  f.getIntegerv(GL_MAX_TEXTURE_SIZE, &gl->maxTextureSize);
  if (gl->maxTextureSize <= 0) cannotStart("it names no texture size");

  const GlName vertex = compile(f, GL_VERTEX_SHADER, VertexShader);
  const GlName fragment = compile(f, GL_FRAGMENT_SHADER, FragmentShader);
  gl->program.emplace(f, f.createProgram(), deleteProgram);
  const GLuint program = gl->program->get();
  if (program == 0) cannotStart("no program can be made");
  f.attachShader(program, vertex.get());
  f.attachShader(program, fragment.get());
  f.bindAttribLocation(program, CornerAttribute, "corner");
  f.linkProgram(program);
  GLint linked = GL_FALSE;
  f.getProgramiv(program, GL_LINK_STATUS, &linked);
  if (linked != GL_TRUE) cannotStart("the shaders do not link");
  f.useProgram(program);
  f.uniform1i(f.getUniformLocation(program, "picture"), 0);

  GLuint name = 0;
  f.genBuffers(1, &name);
  gl->corners.emplace(f, name, deleteBuffer);
  f.bindBuffer(GL_ARRAY_BUFFER, name);
  f.bufferData(GL_ARRAY_BUFFER, sizeof Corners, Corners, GL_STATIC_DRAW);
  f.vertexAttribPointer(CornerAttribute, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
  f.enableVertexAttribArray(CornerAttribute);

  for (std::optional<GlName>& texture : gl->textures) {
    name = 0;
    f.genTextures(1, &name);
    texture.emplace(f, name, deleteTexture);
    f.bindTexture(GL_TEXTURE_2D, name);
    f.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    f.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    f.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    f.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  }
  const bool copies = majorVersion(f.getString(GL_VERSION)) >= 3 ||
                      SDL_GL_ExtensionSupported("GL_ARB_framebuffer_object") == SDL_TRUE;
  if (copies && gl->f.loadCopy()) {
    for (std::size_t i = 0; i < gl->framebuffers.size(); ++i) {
      name = 0;
      f.genFramebuffers(1, &name);
      gl->framebuffers[i].emplace(f, name, deleteFramebuffer);
      f.bindFramebuffer(GL_READ_FRAMEBUFFER, name);
      f.framebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                             gl->textures[i]->get(), 0);
    }
    f.bindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  }
  // Rows of 32-bit pixels are whole words, as OpenGL's default unpacking expects.
  f.pixelStorei(GL_UNPACK_ALIGNMENT, 4);
  f.clearColor(0, 0, 0, 1);
  // The present waits for no retrace: the refresh clock paces the window.
  SDL_GL_SetSwapInterval(0);
  return std::unique_ptr<GlPresenter>(new GlPresenter(window, std::move(gl)));
}

GlPresenter::GlPresenter(SDL_Window* window, std::unique_ptr<Gl> gl)
    : window_(window), gl_(std::move(gl)) {}

GlPresenter::~GlPresenter() = default;

// In pixels rather than window units; the two differ on high-density displays.
picture::Size GlPresenter::outputSize() {
  picture::Size output;
  SDL_GL_GetDrawableSize(window_, &output.width, &output.height);
  return output;
}

picture::Size GlPresenter::textureLimit() const {
  return {gl_->maxTextureSize, gl_->maxTextureSize};
}

// The target points into pixels_, so it is good only until the next call, which may move that
// memory. Old contents are not cleared, so the whole picture has to be written. A 640 x 400
// picture has a pitch of 2560 bytes and takes 1,024,000 in all.
std::optional<picture::PixelTarget> GlPresenter::beginPicture(picture::Size size) {
  if (size.width <= 0 || size.height <= 0) return std::nullopt;
  const std::size_t pitch = static_cast<std::size_t>(size.width) * 4;
  pixels_.resize(pitch * static_cast<std::size_t>(size.height));
  pictureSize_ = size;
  return picture::PixelTarget{pixels_.data(), pitch};
}

void GlPresenter::drawPicture(picture::Rect area, picture::Size output) {
  const GlFunctions& f = gl_->f;
  f.bindTexture(GL_TEXTURE_2D, gl_->textures[next_]->get());
  // The pixels are 0xAARRGGBB words. With an unsized internal format a driver may keep them so,
  // as Mesa does: then the upload and the copy below are each a plain copy of memory.
  if (textureSizes_[next_] == pictureSize_) {
    f.texSubImage2D(GL_TEXTURE_2D, 0, 0, 0, pictureSize_.width, pictureSize_.height, GL_BGRA,
                    GL_UNSIGNED_INT_8_8_8_8_REV, pixels_.data());
  } else {
    f.texImage2D(GL_TEXTURE_2D, 0, GL_RGBA, pictureSize_.width, pictureSize_.height, 0, GL_BGRA,
                 GL_UNSIGNED_INT_8_8_8_8_REV, pixels_.data());
    textureSizes_[next_] = pictureSize_;
    copies_[next_] = false;
    if (const std::optional<GlName>& framebuffer = gl_->framebuffers[next_]) {
      f.bindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer->get());
      copies_[next_] = f.checkFramebufferStatus(GL_READ_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
      f.bindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    }
  }
  if (leavesBars(area, output)) f.clear(GL_COLOR_BUFFER_BIT);
  // OpenGL counts rows from the bottom.
  const GLint bottom = output.height - (area.y + area.height);
  if (copies_[next_] && area.width == pictureSize_.width && area.height == pictureSize_.height) {
    // A picture of the area's own size is copied, where the quad would have software OpenGL
    // sample every pixel: the texture's first row, the picture's top, to the area's top row.
    // Mesa counts a window's rows from the top, so that this is a copy of rows in order.
    f.bindFramebuffer(GL_READ_FRAMEBUFFER, gl_->framebuffers[next_]->get());
    f.blitFramebuffer(0, 0, area.width, area.height, area.x, bottom + area.height,
                      area.x + area.width, bottom, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    f.bindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  } else {
    f.viewport(area.x, bottom, area.width, area.height);
    f.drawArrays(GL_TRIANGLE_STRIP, 0, 4);
  }
  f.flush();
  next_ ^= 1;
}

// Each call needs a drawPicture before it, as the back buffer cannot be relied on to still hold
// the previous picture.
void GlPresenter::present() {
  SDL_GL_SwapWindow(window_);
}

}  // namespace display
