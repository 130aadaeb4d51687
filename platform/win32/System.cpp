// Error codes and texts, and the performance counter.

#include "win32/Windows.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <utility>

namespace {

// One value per thread, so a failure on one thread does not overwrite the code another is about to
// read.
thread_local DWORD lastError = ERROR_SUCCESS;

std::function<int64_t()>& CounterClock() {
  static std::function<int64_t()> clock;
  return clock;
}

int64_t MonotonicNanoseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  // Widening tv_sec first keeps the product in 64 bits; 3 s and 5 ns give 3000000005.
  return int64_t{now.tv_sec} * 1000000000 + now.tv_nsec;
}

const char* MessageText(DWORD code) {
  switch (code) {
    case ERROR_SUCCESS: return "The operation completed successfully.\r\n";
    case ERROR_INVALID_HANDLE: return "The handle is invalid.\r\n";
    case ERROR_NOT_ENOUGH_MEMORY: return "Not enough memory is available.\r\n";
    case ERROR_INVALID_PARAMETER: return "The parameter is incorrect.\r\n";
    case ERROR_INVALID_WINDOW_HANDLE: return "Invalid window handle.\r\n";
    case ERROR_DC_NOT_FOUND: return "Invalid device context (DC) handle.\r\n";
    case ERROR_INVALID_PIXEL_FORMAT: return "The pixel format is invalid.\r\n";
    default: return nullptr;
  }
}

}  // namespace

DWORD GetLastError() { return lastError; }

void SetLastError(DWORD code) { lastError = code; }

DWORD FormatMessageA(DWORD flags, const void*, DWORD messageId, DWORD, LPSTR buffer, DWORD size,
                     void*) {
  const char* text = (flags & FORMAT_MESSAGE_FROM_SYSTEM) ? MessageText(messageId) : nullptr;
  if (text == nullptr || buffer == nullptr || size == 0) return 0;
  // size includes the terminator: with 5, "The handle is invalid." is cut to "The " plus a NUL,
  // and 4 is returned.
  const DWORD length = std::min<DWORD>(static_cast<DWORD>(std::strlen(text)), size - 1);
  std::memcpy(buffer, text, length);
  buffer[length] = '\0';
  return length;
}

BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency) {
  // Fixed at a billion ticks per second, so a clock installed through SetCounterClock has to count
  // nanoseconds too.
  frequency->QuadPart = 1000000000;
  return TRUE;
}

BOOL QueryPerformanceCounter(LARGE_INTEGER* counter) {
  // The first pair of parentheses fetches the stored function, the second runs it.
  counter->QuadPart = CounterClock() ? CounterClock()() : MonotonicNanoseconds();
  return TRUE;
}

void win32::SetCounterClock(std::function<int64_t()> clock) { CounterClock() = std::move(clock); }
