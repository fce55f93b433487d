// Basic types of the form layer: colours, geometry, event signatures, results.
#pragma once
#include "ui/win.h"

#include <cstdint>
#include <functional>
#include <string>

class TObject;

using TColor = int32_t;   // 0x00BBGGRR; values with the top bit set name system colours

constexpr TColor clBlack = 0x000000, clMaroon = 0x000080, clGreen = 0x008000, clOlive = 0x008080,
                 clNavy = 0x800000, clPurple = 0x800080, clTeal = 0x808000, clGray = 0x808080,
                 clSilver = 0xC0C0C0, clRed = 0x0000FF, clLime = 0x00FF00, clYellow = 0x00FFFF,
                 clBlue = 0xFF0000, clFuchsia = 0xFF00FF, clAqua = 0xFFFF00, clWhite = 0xFFFFFF,
                 clSkyBlue = 0xF0CAA6;
constexpr TColor clSystemColor = static_cast<TColor>(0x80000000u);
constexpr TColor clBtnFace = clSystemColor | COLOR_BTNFACE, clWindow = clSystemColor | COLOR_WINDOW,
                 clWindowText = clSystemColor | COLOR_WINDOWTEXT,
                 clBtnText = clSystemColor | COLOR_BTNTEXT,
                 clBtnShadow = clSystemColor | COLOR_BTNSHADOW,
                 clBtnHighlight = clSystemColor | COLOR_BTNHIGHLIGHT,
                 clHighlight = clSystemColor | COLOR_HIGHLIGHT,
                 clHighlightText = clSystemColor | COLOR_HIGHLIGHTTEXT,
                 clGrayText = clSystemColor | COLOR_GRAYTEXT, clInfoBk = clSystemColor | COLOR_INFOBK;
// "No colour": transparent where a control supports it.
constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor clDefault = 0x20000000;

// The RGB value of a colour, system colours resolved.
COLORREF ColorToRGB(TColor c);
inline TColor RGBColor(int r, int g, int b) { return static_cast<TColor>(RGB(r, g, b)); }

struct TPoint {
  int X = 0, Y = 0;
  TPoint() = default;
  TPoint(int x, int y) : X(x), Y(y) {}
};

struct TRect {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
  TRect() = default;
  TRect(int l, int t, int r, int b) : Left(l), Top(t), Right(r), Bottom(b) {}
  explicit TRect(const RECT& r) : Left(r.left), Top(r.top), Right(r.right), Bottom(r.bottom) {}
  int Width() const { return Right - Left; }
  int Height() const { return Bottom - Top; }
  RECT ToRECT() const { return RECT{Left, Top, Right, Bottom}; }
  bool Contains(int x, int y) const { return x >= Left && x < Right && y >= Top && y < Bottom; }
};
inline TRect Rect(int l, int t, int r, int b) { return TRect(l, t, r, b); }
inline TRect Bounds(int l, int t, int w, int h) { return TRect(l, t, l + w, t + h); }

// Modal results.
using TModalResult = int;
constexpr TModalResult mrNone = 0, mrOk = IDOK, mrCancel = IDCANCEL, mrAbort = IDABORT,
                       mrRetry = IDRETRY, mrIgnore = IDIGNORE, mrYes = IDYES, mrNo = IDNO,
                       mrClose = 8, mrAll = 12;

enum TMouseButton { mbLeft, mbRight, mbMiddle };
enum TShiftFlag : unsigned {
  ssShift = 1, ssAlt = 2, ssCtrl = 4, ssLeft = 8, ssRight = 16, ssMiddle = 32, ssDouble = 64
};
using TShiftState = unsigned;
enum TCloseAction { caNone, caHide, caFree, caMinimize };
enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };

// Event signatures; Sender is the component that raised the event.
using TNotifyEvent = std::function<void(TObject* Sender)>;
using TMouseEvent =
    std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TMouseMoveEvent = std::function<void(TObject* Sender, TShiftState Shift, int X, int Y)>;
using TKeyEvent = std::function<void(TObject* Sender, WORD& Key, TShiftState Shift)>;
using TKeyPressEvent = std::function<void(TObject* Sender, char& Key)>;
using TCloseEvent = std::function<void(TObject* Sender, TCloseAction& Action)>;
using TCloseQueryEvent = std::function<void(TObject* Sender, bool& CanClose)>;

// A window message as a handler sees it; Result is what the window procedure returns.
struct TMessage {
  UINT Msg;
  WPARAM WParam;
  LPARAM LParam;
  LRESULT Result;
};
// Returns true when the message was handled (Result is then returned), false to pass it on.
using TMessageHandler = std::function<bool(TMessage& Message)>;
