// Frame time of the 3D view for a large textured model, and JPEG decoding
// against libjpeg-turbo's djpeg. Run it on an X server (xvfb-run).

#include "bench/FastestRun.h"
#include "model/Uni3D.h"
#include "rtl/Files.h"
#include "rtl/Streams.h"
#include "vcl/Application.h"
#include "support/ImageMagick.h"
#include "view/OpenGL.h"
#include "view/TOpenGLQXPanel.h"

#include <QApplication>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// A 2048 x 2048 JPEG of smooth shades and fine detail, made by ImageMagick.
std::string MakeJpeg(const std::string& directory) {
  // At 2048 pixels, x / 8 and y / 8 run from 0 to 255, one full range of a byte across the image.
  const int side = 2048;
  std::string rgba;
  rgba.reserve(static_cast<size_t>(side) * side * 4);
  unsigned noise = 12345;
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      // Unsigned arithmetic wraps without error, and the fixed seed gives the same pixels on every
      // run.
      noise = noise * 1103515245 + 12345;
      rgba += static_cast<char>(x / 8);
      rgba += static_cast<char>(y / 8);
      // Squares of 64 pixels alternate between 200 and 40: at (64, 0) the bit is set, at (64, 64)
      // it is not. The top four bits of noise add 0 to 15, so the sum is at most 215 and fits a
      // byte.
      rgba += static_cast<char>(((x ^ y) & 0x40 ? 200 : 40) + (noise >> 28));
      rgba += '\xFF';
    }
  const std::string jpeg = directory + "bench_view.jpg";
  // An empty path tells main that the image could not be written.
  return WriteImage(jpeg, side, side, rgba, false, {"-quality", "90"}) ? jpeg : std::string();
}

// A grid of 250 x 200 squares, two faces each: 100,000 faces.
void MakeGrid(C3DModel& model) {
  const int columns = 250, rows = 200;
  model.materials.Add(new CMaterial);
  auto* mesh = new CMesh("grid");
  // Runs to rows and columns inclusive, as 250 squares need 251 corners. Neighbouring squares
  // share corners: 251 * 201 = 50,451 vertices.
  for (int y = 0; y <= rows; ++y)
    for (int x = 0; x <= columns; ++x) {
      const float u = static_cast<float>(x) / columns, v = static_cast<float>(y) / rows;
      mesh->vertices.Add(new CVertex{u * 6 - 3, v * 4 - 2, 0, u, v, 0, 0, 1});
    }
  for (int y = 0; y < rows; ++y)
    for (int x = 0; x < columns; ++x) {
      // The corners of one square, in the row-by-row order of the vertices above. The first square
      // has a = 0, b = 1, c = 251, d = 252, and splits along a-d into (0, 1, 252) and (0, 252,
      // 251), which turn the same way.
      const int a = y * (columns + 1) + x, b = a + 1, c = a + columns + 1, d = c + 1;
      for (const auto& corners : {std::array<int, 3>{a, b, d}, std::array<int, 3>{a, d, c}}) {
        auto* face = new CFace;
        std::copy(corners.begin(), corners.end(), face->vertex);
        // Index of the one material added at the top.
        face->material = 0;
        mesh->faces.Add(face);
      }
    }
  model.meshes.Add(mesh);
}

std::shared_ptr<TMemoryStream> FileStream(const std::string& path) {
  auto stream = std::make_shared<TMemoryStream>();
  stream->LoadFromFile(path);
  return stream;
}

}  // namespace

int main() {
  // Comes before the QWidget below, because Qt does not allow a widget without an application
  // object.
  Application->Initialize();
  const std::string directory = ExtractFilePath(ExecutablePath());
  const std::string jpeg = MakeJpeg(directory);
  if (jpeg.empty()) {
    std::fprintf(stderr, "ImageMagick could not write the JPEG\n");
    return 1;
  }

  COpenGL renderer;
  renderer.tempFile = directory + "bench_tempOGL.tmp";
  // Read before the timing, so DecodeImage works from memory, while djpeg's time includes reading
  // its file.
  auto stream = FileStream(jpeg);
  int width = 0, height = 0;
  const double decode = FastestSeconds(7, [&] { renderer.DecodeImage(stream, &width, &height, kTextureJPEG); });
  const std::string djpegCommand = "djpeg -outfile /dev/null '" + jpeg + "'";
  const double djpeg = FastestSeconds(7, [&] {
    if (std::system(djpegCommand.c_str()) != 0) std::fprintf(stderr, "djpeg failed\n");
  });
  // djpeg runs as a process: its start-up, measured on an empty command, is taken off.
  const double start = FastestSeconds(7, [] {
    // Only a shell that could not be started is reported; the exit code of djpeg does not matter
    // here.
    if (std::system("djpeg -version 2>/dev/null") < 0) std::fprintf(stderr, "no shell\n");
  });
  // With 30 ms for DecodeImage, 25 ms for djpeg and 5 ms of start-up, the ratios are 1.20 and 30 /
  // 20 = 1.50.
  std::printf("JPEG %dx%d: DecodeImage %.1f ms, djpeg %.1f ms (%.1f ms of it process start), "
              "ratio %.2f (%.2f without the start; goal 1.5 or less)\n",
              width, height, decode * 1000, djpeg * 1000, start * 1000, decode / djpeg,
              decode / (djpeg - start));

  QWidget window;
  window.resize(800, 600);
  TOpenGLQXPanel panel(&window);
  panel.SetBounds(0, 0, 800, 600);
  panel.OnInit = [&](TObject*) { renderer.InitGL(&panel); };
  panel.OnResize = [&](TObject*) { renderer.Resize(&panel); };
  // The handlers are set before the window appears, so they are in place when the panel first
  // needs them. The loop then handles events until the panel has its handle.
  window.show();
  while (!panel.HandleAllocated()) QApplication::processEvents();
  if (panel.hRC == nullptr) {
    std::fprintf(stderr, "no rendering context: %s\n", panel.errorText.c_str());
    return 1;
  }
  // Needs the rendering context checked above, so it cannot move up to the decoding part.
  renderer.LoadTexture(stream, kTextureJPEG, 0, 0);
  C3DModel model;
  MakeGrid(model);
  const float red[4] = {1, 0, 0, 1};
  std::vector<double> frames;
  for (int i = 0; i < 30; ++i) {
    const auto start = Clock::now();
    renderer.SetupView(false);
    renderer.DrawModel(&model, 0, red, nullptr, nullptr, true);
    // OpenGL may return from drawing calls before the work is done. Without this wait the time
    // could cover little more than queueing the commands.
    glFinish();
    frames.push_back(Seconds(start));
  }
  // After sorting, the front is the fastest frame, and frames[15], the upper of the two middle
  // ones of 30, serves as the median.
  std::sort(frames.begin(), frames.end());
  std::printf("Frame (SetupView + DrawModel, 100000 textured faces, 800x600): median %.1f ms, best %.1f ms\n",
              frames[frames.size() / 2] * 1000, frames.front() * 1000);
  DeleteFile(jpeg);
  return 0;
}
