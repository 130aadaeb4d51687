#pragma once
// The renderer of the 3D view: camera values, one light, four banks of
// texture names, texture decoding and upload, and the drawing of a model in
// immediate mode. Every call needs the view's rendering context current.

#include <GL/gl.h>

#include <array>
#include <functional>
#include <memory>
#include <string>

class C3DModel;
class TBitmap;
class TJPEGImage;
class TMemoryStream;
class TOpenGLQXPanel;

// Texture file formats.
constexpr int kTextureTGA = 1;
constexpr int kTextureJPEG = 2;
constexpr int kTextureTEX = 3;

constexpr int kTextureBanks = 4;
constexpr int kTexturesPerBank = 500;

class COpenGL {
public:
  COpenGL();
  ~COpenGL();
  COpenGL(const COpenGL&) = delete;
  COpenGL& operator=(const COpenGL&) = delete;

  void InitGL(TOpenGLQXPanel* panel);
  void SetLight(bool dim);
  void Resize(TOpenGLQXPanel* panel);
  void ResetView();
  void SetupView(bool axes);
  void DrawAxes(float x, float y, float z);
  // visible and useColour hold one byte per mesh; either may be null.
  void DrawModel(C3DModel* model, int bank, const float colour[4], const unsigned char* visible,
                 const unsigned char* useColour, bool textured);
  void DrawMesh(C3DModel* model, int mesh, int bank, const float colour[4],
                const unsigned char* useColour, bool textured);

  // Decodes the stream and uploads it into the slot of the bank; nothing
  // raised while doing so leaves this call. When no image results (an empty
  // pointer too) the slot is emptied, so its faces are drawn untextured.
  // True when an image was uploaded.
  bool LoadTexture(std::shared_ptr<TMemoryStream>& stream, int format, int index, int bank);
  // RGBA pixels, rows from buffer row 0 on; null when there is no image.
  std::unique_ptr<unsigned char[]> DecodeImage(std::shared_ptr<TMemoryStream>& stream, int* width,
                                               int* height, int format);
  // Writes the stream into a new file of its own at tempFile followed by six
  // characters (CreateUniqueFile), decodes that file by its path and removes
  // it again, also when writing or decoding raises. Raises EFCreateError when
  // no file can be created.
  using FileDecoder = std::function<std::unique_ptr<unsigned char[]>(const std::string& path)>;
  std::unique_ptr<unsigned char[]> DecodeThroughFile(TMemoryStream& stream, const FileDecoder& decode);

  std::array<std::unique_ptr<GLuint[]>, kTextureBanks> textureBank;
  // Where TGA and TEX decodings put their files: each decoding adds six
  // characters of its own to this path. The folder for temporary files when
  // the renderer is made, followed by "tempOGL.".
  std::string tempFile;
  float rotX, rotY, rotZ;
  float scale;
  float trX, trY, trZ;
  float offX, offY, offZ;

private:
  // The name in a slot of a bank; null outside the banks.
  const GLuint* TextureName(int bank, int slot) const;
  std::unique_ptr<unsigned char[]> DecodeJPEG(TMemoryStream& stream, int* width, int* height);

  std::unique_ptr<TJPEGImage> jpegImage;
  std::unique_ptr<TBitmap> jpegBitmap;
};

// Reads an uncompressed (type 2) or run-length (type 10) true-colour TGA of
// 24 or 32 bits into new RGBA pixels (delete[] them), the file's first row in
// the last buffer row. Bytes missing from a short file read as 255. Result 0,
// or -1 another image type, -2 a colour map or another depth, -3 the file
// cannot be opened, -4 wider or taller than any texture may be.
int LoadTGA(std::string path, unsigned char** buffer, int* width, int* height, int* depth);
