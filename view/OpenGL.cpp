#include "view/OpenGL.h"

#include "model/TexReader.h"
#include "model/Uni3D.h"
#include "rtl/Exceptions.h"
#include "rtl/Files.h"
#include "rtl/Streams.h"
#include "vcl/Dialogs.h"
#include "vcl/Jpeg.h"
#include "view/TOpenGLQXPanel.h"

#include <GL/glu.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// The rotation about axis 1 (X), 2 (Y) or 3 (Z).
void Rotate(float angle, int axis) {
  glRotatef(angle, axis == 1 ? 1.0f : 0.0f, axis == 2 ? 1.0f : 0.0f, axis == 3 ? 1.0f : 0.0f);
}

// Translation, rotation and uniform scale of a placement, then the x-z scale.
void Place(const CTransformation& placement, float xzScale) {
  // GL applies the last call to a vertex first. With xzScale 2 and scale 3, the point (1,1,1)
  // becomes (2,1,2), then (6,3,6), and only then is rotated and moved. Another order of calls
  // would scale the translation or stretch along rotated axes.
  glTranslatef(placement.position[0], placement.position[1], placement.position[2]);
  Rotate(placement.angle, placement.axis);
  glScalef(placement.scale, placement.scale, placement.scale);
  glScalef(xzScale, 1.0f, xzScale);
}

// glBegin and glEnd around a scope, and glPushMatrix and glPopMatrix: the
// state stays balanced when a list-index error leaves the drawing.
class Primitive {
public:
  explicit Primitive(GLenum mode) { glBegin(mode); }
  ~Primitive() { glEnd(); }
  // A copy would call glEnd a second time for one glBegin.
  Primitive(const Primitive&) = delete;
  Primitive& operator=(const Primitive&) = delete;
};

// Works on the matrix mode that is current; Resize leaves that at GL_MODELVIEW.
class PushedMatrix {
public:
  PushedMatrix() { glPushMatrix(); }
  ~PushedMatrix() { glPopMatrix(); }
  PushedMatrix(const PushedMatrix&) = delete;
  PushedMatrix& operator=(const PushedMatrix&) = delete;
};

// GL_TEXTURE_2D enabled for a scope, when asked for.
class Texturing {
public:
  explicit Texturing(bool on) : on_(on) {
    if (on_) glEnable(GL_TEXTURE_2D);
  }
  ~Texturing() {
    if (on_) glDisable(GL_TEXTURE_2D);
  }
  Texturing(const Texturing&) = delete;
  Texturing& operator=(const Texturing&) = delete;

private:
  // Kept so that the destructor disables only what this object enabled.
  bool on_;
};

void Line(float x1, float y1, float z1, float x2, float y2, float z2) {
  glVertex3f(x1, y1, z1);
  glVertex3f(x2, y2, z2);
}

}  // namespace

COpenGL::COpenGL() {
  for (auto& bank : textureBank) bank = std::make_unique<GLuint[]>(kTexturesPerBank);
  ResetView();
  tempFile = TemporaryDirectory() + "tempOGL.";
}

COpenGL::~COpenGL() = default;

// Returns null for a bank or slot out of range, which callers must check before they dereference
// it. The pointer refers into the bank's own array.
const GLuint* COpenGL::TextureName(int bank, int slot) const {
  if (bank < 0 || bank >= kTextureBanks || slot < 0 || slot >= kTexturesPerBank) return nullptr;
  return &textureBank[static_cast<size_t>(bank)][static_cast<size_t>(slot)];
}

void COpenGL::InitGL(TOpenGLQXPanel*) {
  glClearColor(0.0f, 0.3f, 0.0f, 0.5f);
  glClearDepth(1.0);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glEnable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
  // Fills each bank with kTexturesPerBank fresh names. A second call would overwrite the names of
  // textures already loaded.
  for (auto& bank : textureBank) glGenTextures(kTexturesPerBank, bank.get());
  const GLfloat specular[] = {0.5f, 1.0f, 1.0f, 1.0f};
  glMaterialfv(GL_FRONT, GL_SPECULAR, specular);
  glMaterialf(GL_FRONT, GL_SHININESS, 10.0f);
  SetLight(false);
  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT0);
  glDepthFunc(GL_LEQUAL);
  glEnable(GL_DEPTH_TEST);
}

// Switches ambient and diffuse light between 0.3 grey and nearly white; the specular part is the
// same in both cases. It changes GL state only, so a frame already drawn keeps its look.
void COpenGL::SetLight(bool dim) {
  const GLfloat dimmed[] = {0.3f, 0.3f, 0.3f, 1.0f};
  const GLfloat bright[] = {1.0f, 0.95f, 1.0f, 1.0f};
  const GLfloat white[] = {1.0f, 1.0f, 1.0f, 1.0f};
  glLightfv(GL_LIGHT0, GL_AMBIENT, dim ? dimmed : bright);
  glLightfv(GL_LIGHT0, GL_DIFFUSE, dim ? dimmed : bright);
  glLightfv(GL_LIGHT0, GL_SPECULAR, white);
}

// The panel's size in the pixels of its window's screen, which GL draws in;
// a panel of height 0 is drawn as one of height 1.
void COpenGL::Resize(TOpenGLQXPanel* panel) {
  const int width = panel->DevicePixels(panel->Width());
  const int height = panel->DevicePixels(panel->Height());
  glViewport(0, 0, width, height);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluPerspective(45.0, static_cast<double>(width) / std::max(height, 1), static_cast<double>(0.1f),
                 300.0);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
}

void COpenGL::ResetView() {
  rotX = rotY = rotZ = 0;
  scale = 1;
  trX = trY = 0;
  // Moves the scene 10 units away from the eye, so the unrotated cube of DrawAxes, from -2 to 2,
  // lies at depths 8 to 12.
  trZ = -10;
  offX = offY = offZ = 0;
}

void COpenGL::SetupView(bool axes) {
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glLoadIdentity();
  const GLfloat lightPosition[] = {20.0f, 20.0f, 20.0f, 1.0f};
  // GL transforms a light position by the modelview matrix of the moment. Set right after the
  // identity, the light stays fixed to the eye while the model turns.
  glLightfv(GL_LIGHT0, GL_POSITION, lightPosition);
  glTranslatef(trX, trY, trZ);
  glRotatef(rotX, 1, 0, 0);
  glRotatef(rotY, 0, 1, 0);
  glRotatef(rotZ, 0, 0, 1);
  glScalef(scale, scale, scale);
  if (axes) DrawAxes(0, 0, 0);
  // Comes last and so acts on vertices first: the model is shifted before it is scaled and
  // rotated, which makes the offset choose the point it turns about. The axes, drawn before this,
  // stay at that point.
  glTranslatef(offX, offY, offZ);
}

void COpenGL::DrawAxes(float x, float y, float z) {
  glLineWidth(1.0f);
  const struct {
    float red, green, blue, dx, dy, dz;
  } axesOf[] = {{1, 0, 0, 3, 0, 0}, {0, 1, 0, 0, 3, 0}, {0, 0, 1, 0, 0, 3}};
  for (const auto& axis : axesOf) {
    glColor4f(axis.red, axis.green, axis.blue, 1.0f);
    // Ends with each pass of the loop. The axes are 3 long and so stick out 1 beyond the cube.
    Primitive lines(GL_LINES);
    Line(x, y, z, x + axis.dx, y + axis.dy, z + axis.dz);
  }
  // The cube's corners, each face walked (-,-), (+,-), (+,+), (-,+).
  const float sx[] = {-2, 2, 2, -2};
  const float sy[] = {-2, -2, 2, 2};
  glColor4f(1, 1, 1, 1);
  // Stays open to the end of the method and takes all 12 edges: four for each of the two z faces,
  // then the four that join them.
  Primitive lines(GL_LINES);
  for (float dz : {-2.0f, 2.0f})
    for (int k = 0; k < 4; ++k)
      Line(x + sx[k], y + sy[k], z + dz, x + sx[(k + 1) % 4], y + sy[(k + 1) % 4], z + dz);
  const float ex[] = {-2, -2, 2, 2};
  const float ey[] = {-2, 2, 2, -2};
  for (int k = 0; k < 4; ++k) Line(x + ex[k], y + ey[k], z - 2, x + ex[k], y + ey[k], z + 2);
}

// visible and useColour are indexed by mesh and need an entry for each one. A null visible draws
// all meshes, and a null useColour leaves the colours to the materials.
void COpenGL::DrawModel(C3DModel* model, int bank, const float colour[4],
                        const unsigned char* visible, const unsigned char* useColour, bool textured) {
  const Texturing texturing(textured);
  for (int i = 0; i < model->meshes.Count(); ++i) {
    if (visible != nullptr && visible[i] == 0) continue;
    const CMesh* mesh = model->meshes.Item(i);
    const CTransformation& placement = mesh->transformation;
    // Undone at the end of every pass, also through continue, so one mesh's placement doesn't
    // carry over to the next.
    const PushedMatrix meshPlacement;
    if (placement.useMatrix)
      glMultMatrixf(placement.matrix);
    else
      Place(placement, placement.xzScale);
    if (mesh->instances.Count() == 0) {
      DrawMesh(model, i, bank, colour, useColour, textured);
      continue;
    }
    for (int k = 0; k < mesh->instances.Count(); ++k) {
      const PushedMatrix instancePlacement;
      // Nested inside the mesh's placement. The x-z scale comes from the mesh, not from the
      // instance.
      Place(*mesh->instances.Item(k), placement.xzScale);
      DrawMesh(model, i, bank, colour, useColour, textured);
    }
  }
}

void COpenGL::DrawMesh(C3DModel* model, int mesh, int bank, const float colour[4],
                       const unsigned char* useColour, bool textured) {
  CMesh* drawn = model->meshes.Item(mesh);
  const int faces = drawn->faces.Count();
  const bool ownColour = useColour != nullptr && useColour[mesh] != 0;
  // Set once for the whole mesh, since the faces below leave the colour alone when ownColour
  // holds.
  if (ownColour) glColor4f(colour[0], colour[1], colour[2], colour[3]);
  for (int f = 0; f < faces; ++f) {
    const int material = drawn->faces.Item(f)->material;
    const bool materialTextured = textured && material != -1;
    if (materialTextured)
      if (const GLuint* name = TextureName(bank, material)) glBindTexture(GL_TEXTURE_2D, *name);
    if (!ownColour) {
      if (materialTextured)
        glColor4fv(model->materials.Item(material)->colorA);
      else
        glColor4f(1, 1, 1, 1);
    }
    // One glBegin per face, because GL doesn't allow glBindTexture between glBegin and glEnd and
    // each face may have another material.
    const Primitive triangle(GL_TRIANGLES);
    for (int corner = 0; corner < 3; ++corner) {
      const CVertex* v = drawn->GetFaceVertex(f, corner);
      glTexCoord2f(v->u, v->v);
      glNormal3f(v->nx, v->ny, v->nz);
      glVertex3f(v->x, v->y, v->z);
    }
  }
}

// --- Texture decoding and upload ---

bool COpenGL::LoadTexture(std::shared_ptr<TMemoryStream>& stream, int format, int index, int bank) {
  // Checked before any GL call, so a bad bank or slot changes no texture.
  const GLuint* name = TextureName(bank, index);
  if (name == nullptr) return false;
  int width = 0, height = 0;
  std::unique_ptr<unsigned char[]> pixels;
  try {
    pixels = DecodeImage(stream, &width, &height, format);
  } catch (...) {
    // No image; the caller goes on with the next texture.
  }
  // An image of no pixels leaves the texture incomplete, which draws as none.
  if (pixels == nullptr) width = height = 0;
  glBindTexture(GL_TEXTURE_2D, *name);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  // No mipmaps are uploaded, and GL's default minifying filter needs them: without this line the
  // texture would be incomplete.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  // Runs after a failed decode too, with size 0 by 0 and null pixels, so the slot doesn't keep an
  // earlier image. Rows of 4-byte pixels always meet GL's default row alignment of 4.
  glTexImage2D(GL_TEXTURE_2D, 0, 4, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.get());
  return pixels != nullptr;
}

std::unique_ptr<unsigned char[]> COpenGL::DecodeImage(std::shared_ptr<TMemoryStream>& stream,
                                                      int* width, int* height, int format) {
  if (stream == nullptr) return nullptr;
  switch (format) {
    case kTextureTGA:
      return DecodeThroughFile(*stream, [&](const std::string& path) {
        unsigned char* pixels = nullptr;
        int depth = 0;
        // LoadTGA hands over a new[] array on success, which the unique_ptr below takes over; on
        // failure pixels is still null.
        const bool decoded = LoadTGA(path, &pixels, width, height, &depth) == 0;
        return std::unique_ptr<unsigned char[]>(decoded ? pixels : nullptr);
      });
    case kTextureJPEG: return DecodeJPEG(*stream, width, height);
    case kTextureTEX:
      return DecodeThroughFile(*stream, [&](const std::string& path) { return LoadTex(path, width, height); });
    default: return nullptr;
  }
}

namespace {

// The name of a file that is deleted at the end of the scope.
struct RemovedAtEnd {
  ~RemovedAtEnd() {
    if (!path.empty()) DeleteFile(path);
  }
  const std::string path;
};

}  // namespace

std::unique_ptr<unsigned char[]> COpenGL::DecodeThroughFile(TMemoryStream& stream, const FileDecoder& decode) {
  const RemovedAtEnd file{CreateUniqueFile(tempFile)};
  if (file.path.empty())
    throw EFCreateError("Cannot create file \"" + tempFile + "XXXXXX\". " + std::strerror(errno));
  {
    // Opened again at its name, never through a link.
    TFileStream bytes(file.path, fmCreate | fmPrivate);
    bytes.CopyFrom(stream, 0);
  }
  return decode(file.path);
}

std::unique_ptr<unsigned char[]> COpenGL::DecodeJPEG(TMemoryStream& stream, int* width, int* height) {
  // Made for the first JPEG and reused for later ones.
  if (jpegImage == nullptr) {
    jpegImage = std::make_unique<TJPEGImage>();
    jpegBitmap = std::make_unique<TBitmap>();
  }
  try {
    stream.SetPosition(0);
    jpegImage->LoadFromStream(stream);
    const int w = jpegImage->Width();
    const int h = jpegImage->Height();
    // Too large an image is refused without a message, before the bitmap is resized.
    if (w > kMaxTexSide || h > kMaxTexSide) return nullptr;
    jpegBitmap->SetPixelFormat(pf24bit);
    jpegBitmap->SetWidth(w);
    jpegBitmap->SetHeight(h);
    jpegBitmap->Canvas()->Draw(0, 0, jpegImage.get());
    *width = w;
    *height = h;
    // The memory starts uninitialised; the loops below write all four bytes of every pixel.
    auto pixels = std::make_unique_for_overwrite<unsigned char[]>(static_cast<size_t>(w) * h * 4);
    unsigned char* out = pixels.get();
    for (int y = 0; y < h; ++y) {
      const uint8_t* bgr = jpegBitmap->ScanLine(y);
      for (int x = 0; x < w; ++x, bgr += 3, out += 4) {
        // The 24-bit bitmap stores blue, green, red, so the outer two swap places, and alpha is
        // set opaque.
        out[0] = bgr[2];
        out[1] = bgr[1];
        out[2] = bgr[0];
        out[3] = 255;
      }
    }
    return pixels;
  } catch (const Exception&) {
    MessageDlg("Error in JPEG file", mtError, mbOK, 0);
    return nullptr;
  }
}

// --- TGA files ---

namespace {

// Bytes of a file one at a time, read in blocks into a buffer of its own;
// past the end every byte is 255.
class ByteReader {
public:
  explicit ByteReader(FILE* file) : file_(file) {}
  int Byte() {
    // Reading past the end isn't an error here. An empty file gives image type 255, which LoadTGA
    // rejects with -1.
    if (next_ == end_ && !Refill()) {
      ended_ = true;
      return 255;
    }
    return *next_++;
  }
  int Word() {
    // The low byte is read in a statement of its own because C++ leaves the order of the operands
    // of | open. The bytes 0x00 0x01 give 256.
    const int low = Byte();
    return low | Byte() << 8;
  }
  void Skip(int count) {
    for (int i = 0; i < count; ++i) Byte();
  }
  // True once a byte was asked for past the end.
  bool Ended() const { return ended_; }

private:
  bool Refill() {
    next_ = buffer_;
    end_ = buffer_ + std::fread(buffer_, 1, sizeof buffer_, file_);
    return next_ != end_;
  }

  // Not owned; it must stay open as long as the reader is used.
  FILE* file_;
  unsigned char buffer_[64 * 1024];
  const unsigned char* next_ = buffer_;
  const unsigned char* end_ = buffer_;
  bool ended_ = false;
};

// Writes pixels into an RGBA buffer from the last row upwards, each row from
// column 0 on.
class BottomUpWriter {
public:
  BottomUpWriter(unsigned char* pixels, int width, int height)
      : pixels_(pixels), width_(width), row_(height - 1) {}
  // Writes one pixel read as blue, green, red (and alpha at depth 32);
  // returns true when the pixel completed row 0.
  bool Put(const unsigned char rgba[4]) {
    // In an image 4 wide and 3 high the first pixel goes to row 2, column 0, which is byte 32.
    std::copy(rgba, rgba + 4, pixels_ + (static_cast<size_t>(row_) * width_ + column_) * 4);
    if (++column_ < width_) return false;
    column_ = 0;
    // Finishing row 0 leaves row_ at -1, the mark for a full image: no Put may follow, and
    // FillRest then does nothing.
    return row_-- == 0;
  }
  // Sets every byte of the pixels not yet written to 255.
  void FillRest() {
    if (row_ < 0) return;
    const size_t rowStart = static_cast<size_t>(row_) * width_;
    // First the rest of the current row, then all rows above it, which come earlier in the buffer.
    std::fill(pixels_ + (rowStart + column_) * 4, pixels_ + (rowStart + width_) * 4, 255);
    std::fill(pixels_, pixels_ + rowStart * 4, 255);
    row_ = -1;
  }

private:
  unsigned char* pixels_;
  int width_;
  int row_;
  int column_ = 0;
};

void ReadPixel(ByteReader& in, int depth, unsigned char rgba[4]) {
  rgba[2] = static_cast<unsigned char>(in.Byte());
  rgba[1] = static_cast<unsigned char>(in.Byte());
  rgba[0] = static_cast<unsigned char>(in.Byte());
  rgba[3] = static_cast<unsigned char>(depth == 32 ? in.Byte() : 255);
}

// Past the end of the file every byte reads as 255, and so every pixel that
// follows is 255 in all four bytes: the decoders fill them at once.

void ReadUncompressed(ByteReader& in, int depth, BottomUpWriter& out, size_t pixels) {
  unsigned char rgba[4];
  for (size_t i = 0; i < pixels && !in.Ended(); ++i) {
    ReadPixel(in, depth, rgba);
    out.Put(rgba);
  }
  // Does nothing when all pixels were read; after an early end it supplies the missing ones.
  out.FillRest();
}

// Packets run across row ends; decoding ends with the last pixel of row 0.
void ReadRunLength(ByteReader& in, int depth, BottomUpWriter& out) {
  unsigned char rgba[4];
  for (;;) {
    if (in.Ended()) {
      out.FillRest();
      return;
    }
    const int packet = in.Byte();
    // The low seven bits hold the count less one: 0x82 is one pixel repeated 3 times, 0x02 is 3
    // separate pixels.
    const int count = (packet & 0x7F) + 1;
    const bool run = (packet & 0x80) != 0;
    if (run) ReadPixel(in, depth, rgba);
    for (int i = 0; i < count; ++i) {
      if (!run) ReadPixel(in, depth, rgba);
      // Stops even inside a packet, so a count that is too long can't write past the image.
      if (out.Put(rgba)) return;
    }
  }
}

}  // namespace

// Returns 0, or -3 when the file can't be opened, -1 for an image type other than 2 or 10, -2 for
// a colour map or a depth other than 24 or 32, and -4 for too large a side. On success the caller
// owns *buffer and frees it with delete[]; on failure no output is touched. The size and depth
// pointers may be null, buffer may not.
int LoadTGA(std::string path, unsigned char** buffer, int* width, int* height, int* depth) {
  const std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (file == nullptr) return -3;
  ByteReader in(file.get());
  const int idLength = in.Byte();
  const int colourMapType = in.Byte();
  const int imageType = in.Byte();
  in.Word();  // colour-map first index
  in.Word();  // colour-map length
  in.Byte();  // colour-map entry size
  in.Word();  // x origin
  in.Word();  // y origin
  const int w = in.Word();
  const int h = in.Word();
  const int pixelDepth = in.Byte();
  in.Byte();  // image descriptor: the origin bit is not looked at
  if (imageType != 2 && imageType != 10) return -1;
  if (colourMapType != 0 || (pixelDepth != 24 && pixelDepth != 32)) return -2;
  // Tested before the allocation, since a header can claim sides of up to 65535.
  if (w > kMaxTexSide || h > kMaxTexSide) return -4;

  if (depth != nullptr) *depth = pixelDepth;
  if (width != nullptr) *width = w;
  if (height != nullptr) *height = h;
  const size_t pixels = static_cast<size_t>(w) * h;
  auto image = std::make_unique_for_overwrite<unsigned char[]>(pixels * 4);
  // The id field lies between the 18-byte header and the pixels; with no colour map, nothing else
  // does.
  in.Skip(idLength);
  BottomUpWriter out(image.get(), w, h);
  // ReadRunLength stores at least one pixel before it can stop, so an image without pixels must
  // not reach it. ReadUncompressed copes with a count of 0.
  if (imageType == 2)
    ReadUncompressed(in, pixelDepth, out, pixels);
  else if (pixels != 0)
    ReadRunLength(in, pixelDepth, out);
  *buffer = image.release();
  return 0;
}
