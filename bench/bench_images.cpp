// Peak memory and time of decoding images whose headers announce far more
// than their files hold: a 14-byte TEX, an 18-byte TGA and small JPEG files,
// each announcing 16,384 x 16,384 pixels (a 1 GiB RGBA image). Every decoding
// runs in a process of its own; its peak is given above that of a process
// that decodes nothing.
//
// Then the time of decoding 4096 x 4096 TGA files (DecodeImage, its temporary
// file included) against ImageMagick's convert to raw RGBA, process start
// included.

#include "bench/FastestRun.h"
#include "rtl/Files.h"
#include "rtl/Streams.h"
#include "support/ImageMagick.h"
#include "support/MemoryStream.h"
#include "support/TempDir.h"
#include "support/TexFixture.h"
#include "support/TgaFixture.h"
#include "vcl/Dialogs.h"
#include "view/OpenGL.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int kSide = 16384;

struct Figure {
  double seconds = 0;
  // ru_maxrss, which Linux gives in kilobytes.
  long peakKilobytes = 0;
  bool done = false;  // the work reported success
};

// Forks, so the work finds the parent's objects ready without building them again. wait4 reports
// the usage of this one child, where getrusage would give the largest of all children so far. The
// time includes the fork and the exit.
Figure InChild(const std::function<bool()>& work) {
  std::fflush(stdout);
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = fork();
  // _exit runs no destructors or exit handlers, so objects such as the TempDir stay the parent's
  // to clean up. The result of the work travels back as the exit code.
  if (child == 0) _exit(work() ? 0 : 1);
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  // A child ended by a signal, for example when memory runs out, counts as not done.
  return {std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), usage.ru_maxrss,
          WIFEXITED(status) && WEXITSTATUS(status) == 0};
}

constexpr int kTgaSide = 4096;
constexpr int kTgaRuns = 5;

void BenchTgaDecoding(COpenGL& renderer, TempDir& dir) {
  // Both files are encoded from the same pixels, so their times differ by the encoding alone.
  const std::string rgba = NoisyPatternRGBA(kTgaSide, kTgaSide);
  const struct {
    const char* name;
    std::string bytes;
  } images[] = {
      {"TGA 24-bit uncompressed", TgaImage(kTgaSide, kTgaSide, rgba)},
      {"TGA 32-bit run-length", TgaRunLengthImage(kTgaSide, kTgaSide, rgba)},
  };
  std::printf("\n%d x %d TGA to RGBA, fastest of %d runs:\n", kTgaSide, kTgaSide, kTgaRuns);
  for (const auto& image : images) {
    const std::string file = dir.File("bench.tga");
    WriteWholeFile(file, image.bytes);
    auto stream = MemoryStreamOf(image.bytes);
    int width = 0, height = 0;
    // A failed decoding is still timed; only the message on stderr shows that the figure means
    // nothing.
    const double ours = FastestSeconds(kTgaRuns, [&] {
      if (renderer.DecodeImage(stream, &width, &height, kTextureTGA) == nullptr) std::fprintf(stderr, "not decoded\n");
    });
    // Writing to /dev/null keeps the disk out of the time, and -depth 8 asks for one byte per
    // channel, as in an RGBA image of 4 bytes per pixel.
    const std::string command = "/usr/bin/convert '" + file + "' -depth 8 rgba:/dev/null";
    const double convert = FastestSeconds(kTgaRuns, [&] {
      if (std::system(command.c_str()) != 0) std::fprintf(stderr, "convert failed\n");
    });
    // 60 ms against 100 ms gives 0.60 and meets the goal; 90 ms against 100 ms does not.
    const double ratio = ours / convert;
    std::printf("%-24s DecodeImage %7.1f ms | convert %7.1f ms | ratio %.2f (goal: at most 0.8): %s\n", image.name,
                ours * 1000, convert * 1000, ratio, ratio <= 0.8 ? "met" : "NOT MET");
  }
}

}  // namespace

int main() {
  // Answers each dialog with OK, so that a message shown during a decoding does not wait for a
  // user. Set before the first fork, so the children inherit it.
  SetDialogHandler([](const DialogRecord&) { return static_cast<int>(mrOk); });
  TempDir dir;
  COpenGL renderer;
  // The children share this path. They cannot disturb one another, because InChild waits for each
  // before the next starts.
  renderer.tempFile = dir.File("tempOGL.tmp");
  TgaHeader tga;
  tga.width = tga.height = kSide;
  TgaHeader tgaRunLength = tga;
  // Type 10 is run-length coded true colour in the TGA format.
  tgaRunLength.imageType = 10;

  // Filled before the idle process is measured, so that every child inherits the same images and
  // the subtraction below cancels them. Both JPEG files can use one path, since their bytes are
  // kept here.
  const struct {
    const char* name;
    std::string bytes;
    int format;
  } images[] = {
      {"TEX, 3-byte pixels, header only", TexFile(kSide, kSide, kTexRGB, ""), kTextureTEX},
      {"TEX, palette, header only", TexFile(kSide, kSide, kTexPalette, ""), kTextureTEX},
      {"TGA uncompressed, header only", TgaHeaderBytes(tga), kTextureTGA},
      {"TGA run-length, header only", TgaHeaderBytes(tgaRunLength), kTextureTGA},
      {"JPEG baseline", JpegAnnouncing(dir.File("small.jpg"), {}, kSide, kSide), kTextureJPEG},
      {"JPEG progressive", JpegAnnouncing(dir.File("small.jpg"), {"-interlace", "JPEG"}, kSide, kSide), kTextureJPEG},
  };

  const Figure idle = InChild([] { return true; });
  // 4 * 16384 * 16384 = 1,073,741,824 bytes, printed as 1074 MB of a million bytes; the peaks
  // below use MB of 1024 KB.
  std::printf("Each image announces %d x %d pixels; its RGBA image is %.0f MB.\n", kSide, kSide,
              4.0 * kSide * kSide / 1e6);
  for (const auto& image : images) {
    if (image.bytes.empty()) {
      std::fprintf(stderr, "%s: ImageMagick could not write the file\n", image.name);
      return 1;
    }
    const Figure figure = InChild([&] {
      auto stream = MemoryStreamOf(image.bytes);
      int width = 0, height = 0;
      return renderer.DecodeImage(stream, &width, &height, image.format) != nullptr;
    });
    std::printf("%-32s %5zu bytes: %-8s peak %7.1f MB above an idle process, %6.2f s\n", image.name,
                image.bytes.size(), figure.done ? "decoded," : "refused,",
                static_cast<double>(figure.peakKilobytes - idle.peakKilobytes) / 1024, figure.seconds);
  }
  // Decodes in this process, after the last InChild, so the memory it takes cannot show in the
  // children's peaks.
  BenchTgaDecoding(renderer, dir);
  return 0;
}
