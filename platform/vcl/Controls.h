#pragma once
// Base object, events and window-creation records of the class library's controls.

#include "win32/Windows.h"

#include <cstdint>
#include <functional>

class TObject {
public:
  virtual ~TObject() = default;
};

using TNotifyEvent = std::function<void(TObject* Sender)>;

enum TMouseButton { mbLeft, mbRight, mbMiddle };

// A set of keys and buttons, as bits.
enum TShiftStateElement : unsigned {
  ssShift = 1,
  ssAlt = 2,
  ssCtrl = 4,
  ssLeft = 8,
  ssRight = 16,
  ssMiddle = 32,
  ssDouble = 64,
};
using TShiftState = unsigned;

using TMouseEvent =
    std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TMouseMoveEvent = std::function<void(TObject* Sender, TShiftState Shift, int X, int Y)>;

enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };

// The styles a control's window is created with.
struct TCreateParams {
  LONG Style = 0;
  LONG ExStyle = 0;
  struct {
    UINT style = 0;
  } WindowClass;
};

// A window message as the control's dispatch sees it.
struct TMessage {
  UINT Msg = 0;
  uintptr_t WParam = 0;
  intptr_t LParam = 0;
  intptr_t Result = 0;
};
