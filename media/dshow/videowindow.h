// What a player does with the video window of its graph: pictures rendered
// through the GDI video renderer, whose window a host owns as a child (with
// the host as its message drain), placed in the host's window and given back;
// and the engines' window helpers, which answer 1 when done, 0 when there is
// no window or it refused.
#pragma once
#include <windows.h>
#include <dshow.h>

namespace dshow {

// Adds the GDI video renderer to the graph (the graph builder picks its
// default renderer when that one cannot be made) and renders pin.
HRESULT RenderPictures(IGraphBuilder* graph, IPin* pin);
// A child window; owned by owner (and draining to it) when owner is non-zero.
// True when it is owned.
bool AttachVideoWindow(IVideoWindow* window, HWND owner);
// Hides the window and, when owned, gives it back.
void DetachVideoWindow(IVideoWindow* window, bool owned);
// Hidden, placed at rect (left, top, width, height), shown: 1; 0 and hidden
// when it cannot be placed (or there is no window or rectangle).
int PlaceVideoWindow(IVideoWindow* window, const RECT* rect);
int SetVideoFullScreen(IVideoWindow* window, int on);
int HideVideoWindow(IVideoWindow* window, int hide);

}  // namespace dshow
