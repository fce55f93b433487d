#include "media/dshow/videowindow.h"

#include "com/comptr.h"

namespace dshow {

HRESULT RenderPictures(IGraphBuilder* graph, IPin* pin) {
    com::ComPtr<IBaseFilter> renderer;
    if (SUCCEEDED(CoCreateInstance(CLSID_VideoRenderer, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                   renderer.PutVoid())))
        graph->AddFilter(renderer.Get(), L"Video Renderer");
    return graph->Render(pin);
}

bool AttachVideoWindow(IVideoWindow* window, HWND owner) {
    if (!window) return false;
    window->put_WindowStyle(WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN);
    if (!owner) return false;
    window->put_Owner(OAHWND(owner));
    window->put_MessageDrain(OAHWND(owner));
    return true;
}

void DetachVideoWindow(IVideoWindow* window, bool owned) {
    if (!window) return;
    window->put_Visible(OAFALSE);
    if (owned) {
        window->put_Owner(0);
        window->put_MessageDrain(0);
    }
}

int PlaceVideoWindow(IVideoWindow* window, const RECT* rect) {
    if (!window || !rect) return 0;
    window->put_Visible(OAFALSE);
    if (FAILED(window->SetWindowPosition(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top)))
        return 0;
    window->put_Visible(OATRUE);
    return 1;
}

int SetVideoFullScreen(IVideoWindow* window, int on) {
    if (!window) return 0;
    // Asked again for the mode it is in (a double click on a full-screen
    // picture), the renderer would hide its window, take the full-screen
    // style as the one to restore and show the window again.
    LONG now = OAFALSE;
    if (window->get_FullScreenMode(&now) == S_OK && (now != OAFALSE) == (on != 0)) return 1;
    return window->put_FullScreenMode(on ? OATRUE : OAFALSE) == S_OK ? 1 : 0;
}

int HideVideoWindow(IVideoWindow* window, int hide) {
    if (!window) return 0;
    return window->put_Visible(hide ? OAFALSE : OATRUE) == S_OK ? 1 : 0;
}

}  // namespace dshow
