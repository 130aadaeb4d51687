#include "win32/Windows.h"

#include <QGuiApplication>

// The keys' state as of the input event being handled.
SHORT GetKeyState(int virtualKey) {
  Qt::KeyboardModifier modifier;
  switch (virtualKey) {
    case VK_SHIFT: modifier = Qt::ShiftModifier; break;
    case VK_CONTROL: modifier = Qt::ControlModifier; break;
    // Qt reports Alt Gr apart from Alt, so Alt here is the left one.
    case VK_LMENU: modifier = Qt::AltModifier; break;
    default: return 0;
  }
  const bool down = QGuiApplication::instance() != nullptr && (QGuiApplication::keyboardModifiers() & modifier);
  return down ? static_cast<SHORT>(0x8000) : 0;
}
