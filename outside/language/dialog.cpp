// The language dialog: a list of the languages with OK and Cancel, built
// from an in-memory template so the DLL needs no resource script.
#include <windows.h>

#include <vector>

#include "outside/language/library.h"

namespace language {
namespace {

// These ids arrive in WM_COMMAND next to IDOK (1) and IDCANCEL (2), so they must stay clear of
// those values.
enum : int { kListId = 100, kPromptId = 101 };
constexpr int kWidth = 300, kHeight = 260;

// Lives on the stack of RunLanguageDialog, which blocks until the dialog ends, so the borrowed
// pointers hold for the dialog's life. `texts` may be null; `chosen` stays empty unless Accept
// finds a selected row.
struct DialogState {
    const std::vector<DialogChoice>* choices;
    std::wstring current;
    const LanguageFile* texts;
    std::wstring chosen;
};

HWND AddControl(HWND dialog, const wchar_t* cls, const std::wstring& text, DWORD exStyle, DWORD style, int x, int y,
                int w, int h, int id) {
    // For a child window the menu argument carries the control id, which GetDlgItem and WM_COMMAND
    // use later.
    HWND c = CreateWindowExW(exStyle, cls, text.c_str(), WS_CHILD | WS_VISIBLE | style, x, y, w, h, dialog,
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), LibraryInstance(), nullptr);
    SendMessageW(c, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
    return c;
}

void Build(HWND dialog, DialogState* st) {
    const LanguageFile* t = st->texts;
    SetWindowTextW(dialog, t ? t->title.c_str() : L"Language");

    RECT frame = {0, 0, kWidth, kHeight};
    // Grows the 300 by 260 client area by the caption and borders; the result replaces the size
    // from the template, which is in dialog units.
    AdjustWindowRectEx(&frame, DWORD(GetWindowLongPtrW(dialog, GWL_STYLE)), FALSE,
                       DWORD(GetWindowLongPtrW(dialog, GWL_EXSTYLE)));
    int fw = frame.right - frame.left, fh = frame.bottom - frame.top;
    // Centred over the owner, or over the screen without one.
    RECT over;
    HWND owner = GetWindow(dialog, GW_OWNER);
    if (!owner || !GetWindowRect(owner, &over)) SystemParametersInfoW(SPI_GETWORKAREA, 0, &over, 0);
    SetWindowPos(dialog, nullptr, over.left + (over.right - over.left - fw) / 2,
                 over.top + (over.bottom - over.top - fh) / 2, fw, fh, SWP_NOZORDER);

    AddControl(dialog, L"STATIC", t ? t->prompt : L"Choose the language of the programs:", 0, SS_LEFT, 12, 12,
               kWidth - 24, 20, kPromptId);
    HWND list = AddControl(dialog, L"LISTBOX", L"", WS_EX_CLIENTEDGE, LBS_NOTIFY | WS_VSCROLL | WS_TABSTOP, 12, 36,
                           kWidth - 24, kHeight - 90, kListId);
    AddControl(dialog, L"BUTTON", t ? t->ok : L"OK", 0, BS_DEFPUSHBUTTON | WS_TABSTOP, kWidth - 192, kHeight - 42,
               84, 28, IDOK);
    AddControl(dialog, L"BUTTON", t ? t->cancel : L"Cancel", 0, BS_PUSHBUTTON | WS_TABSTOP, kWidth - 96,
               kHeight - 42, 84, 28, IDCANCEL);

    for (size_t i = 0; i < st->choices->size(); ++i) {
        const DialogChoice& c = (*st->choices)[i];
        LRESULT item = SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(c.name.c_str()));
        if (item < 0) continue;
        // The row carries its index in `choices`, so Accept does not depend on row numbers
        // matching the vector when an add failed and was skipped.
        SendMessageW(list, LB_SETITEMDATA, WPARAM(item), LPARAM(i));
        if (_wcsicmp(c.stem.c_str(), st->current.c_str()) == 0) SendMessageW(list, LB_SETCURSEL, WPARAM(item), 0);
    }
    SetFocus(list);
}

// Closes with IDOK even when no row is selected; `chosen` is then still empty, which the caller
// cannot tell from a cancel.
void Accept(HWND dialog, DialogState* st) {
    HWND list = GetDlgItem(dialog, kListId);
    LRESULT item = SendMessageW(list, LB_GETCURSEL, 0, 0);
    if (item != LB_ERR) {
        LRESULT index = SendMessageW(list, LB_GETITEMDATA, WPARAM(item), 0);
        if (index >= 0 && size_t(index) < st->choices->size()) st->chosen = (*st->choices)[size_t(index)].stem;
    }
    EndDialog(dialog, IDOK);
}

INT_PTR CALLBACK DialogProc(HWND dialog, UINT msg, WPARAM wp, LPARAM lp) {
    auto* st = reinterpret_cast<DialogState*>(GetWindowLongPtrW(dialog, DWLP_USER));
    switch (msg) {
        case WM_INITDIALOG:
            st = reinterpret_cast<DialogState*>(lp);
            // Stored before Build so that later messages find the state; until then DWLP_USER is
            // zero and `st` above is null.
            SetWindowLongPtrW(dialog, DWLP_USER, lp);
            Build(dialog, st);
            return FALSE;  // the focus was set to the list
        case WM_COMMAND:
            // Double-click notices come only because the list has LBS_NOTIFY.
            if (LOWORD(wp) == IDOK || (LOWORD(wp) == kListId && HIWORD(wp) == LBN_DBLCLK)) {
                Accept(dialog, st);
                return TRUE;
            }
            // Esc and the caption's close button arrive here as IDCANCEL too.
            if (LOWORD(wp) == IDCANCEL) {
                EndDialog(dialog, IDCANCEL);
                return TRUE;
            }
            break;
    }
    return FALSE;
}

}  // namespace

std::wstring RunLanguageDialog(HWND owner, const std::vector<DialogChoice>& choices, const std::wstring& current,
                               const LanguageFile* texts) {
    // DLGTEMPLATE, then empty menu, class and title arrays; no controls (they
    // are created at WM_INITDIALOG). The template must be DWORD-aligned.
    std::vector<DWORD> buffer((sizeof(DLGTEMPLATE) + 3 * sizeof(WORD)) / sizeof(DWORD) + 1, 0);
    // With an 18-byte DLGTEMPLATE and three WORDs the buffer is 24 / 4 + 1 = 7 DWORDs. Its zero
    // fill supplies the three empty arrays and a control count of 0.
    auto* tpl = reinterpret_cast<DLGTEMPLATE*>(buffer.data());
    tpl->style = DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU;
    tpl->cx = 200;
    tpl->cy = 160;

    DialogState st{&choices, current, texts, std::wstring()};
    INT_PTR r = DialogBoxIndirectParamW(LibraryInstance(), tpl, owner, DialogProc, reinterpret_cast<LPARAM>(&st));
    // A dialog that could not be created returns 0 or -1 and so reads as a cancel.
    return r == IDOK ? st.chosen : std::wstring();
}

}  // namespace language
