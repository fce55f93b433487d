/*
 * Scrolls child windows under two standard scroll bars, with index 0 horizontal and 1 vertical
 * throughout. SetRange, window creation and WM_SIZE lead to UpdateBars, which fits the bars to the
 * client area; scroll messages are turned into a bounded position. Both paths move the children
 * through ScrollTo, which keeps pos_, the bar and the children in step.
 */
#include "ui/scrollbox.h"

#include <algorithm>

TScrollBox::TScrollBox(TComponent* AOwner) : TCustomControl(AOwner, "TScrollBox") {}

void TScrollBox::GetCreateParams(CreateParams& p) {
  TCustomControl::GetCreateParams(p);
  p.style |= WS_HSCROLL | WS_VSCROLL;
}

void TScrollBox::HandleCreated() {
  TCustomControl::HandleCreated();
  UpdateBars();
}

void TScrollBox::SetRange(int width, int height) {
  range_[0] = std::max(0, width);
  range_[1] = std::max(0, height);
  UpdateBars();
}

void TScrollBox::UpdateBars() {
  // A range set before the window exists is just stored; HandleCreated applies it.
  if (!HandleAllocated()) return;
  RECT rc;
  GetClientRect(Handle(), &rc);
  const int page[2] = {rc.right, rc.bottom};
  for (int bar = 0; bar < 2; ++bar) {
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    si.nMin = 0;
    // nMax is inclusive: a range of 500 gives 499, and with a page of 200 the last position is
    // 300.
    si.nMax = range_[bar] > 0 ? range_[bar] - 1 : 0;
    si.nPage = static_cast<UINT>(std::max(0, page[bar]));
    si.nPos = pos_[bar];
    SetScrollInfo(Handle(), bar == 0 ? SB_HORZ : SB_VERT, &si, TRUE);
    // The page may have grown past the end: keep the children where the bar is.
    si.fMask = SIF_POS;
    GetScrollInfo(Handle(), bar == 0 ? SB_HORZ : SB_VERT, &si);
    // If that page grows to 350 at position 300, the system pulls the bar back to 150, and the
    // children must follow by 150 pixels.
    if (si.nPos != pos_[bar]) ScrollTo(bar, si.nPos);
  }
}

void TScrollBox::ScrollTo(int bar, int pos) {
  // Old minus new, since content moves against the bar: going from 0 to 16 shifts the children by
  // -16.
  const int delta = pos_[bar] - pos;
  if (delta == 0) return;
  pos_[bar] = pos;
  SetScrollPos(Handle(), bar == 0 ? SB_HORZ : SB_VERT, pos, TRUE);
  ScrollWindowEx(Handle(), bar == 0 ? delta : 0, bar == 1 ? delta : 0, nullptr, nullptr, nullptr, nullptr,
                 SW_SCROLLCHILDREN | SW_INVALIDATE | SW_ERASE);
}

void TScrollBox::WndProc(TMessage& m) {
  if (m.Msg == WM_HSCROLL || m.Msg == WM_VSCROLL) {
    const int bar = m.Msg == WM_HSCROLL ? 0 : 1;
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_ALL;
    GetScrollInfo(Handle(), bar == 0 ? SB_HORZ : SB_VERT, &si);
    int pos = si.nPos;
    switch (LOWORD(m.WParam)) {
      case SB_LINEUP: pos -= 16; break;
      case SB_LINEDOWN: pos += 16; break;
      case SB_PAGEUP: pos -= static_cast<int>(si.nPage); break;
      case SB_PAGEDOWN: pos += static_cast<int>(si.nPage); break;
      case SB_THUMBTRACK:
      // nTrackPos carries the full 32-bit position; the message itself has only 16 bits for it.
      case SB_THUMBPOSITION: pos = si.nTrackPos; break;
      case SB_TOP: pos = 0; break;
      case SB_BOTTOM: pos = si.nMax; break;
      default: break;
    }
    const int last = std::max(0, si.nMax - static_cast<int>(si.nPage) + 1);
    ScrollTo(bar, std::max(0, std::min(pos, last)));
    m.Result = 0;
    return;
  }
  TCustomControl::WndProc(m);
  if (m.Msg == WM_SIZE) UpdateBars();
}
