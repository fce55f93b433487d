// Forms and controls in this process: modal results, close handling,
// ownership, the items controls keep before their windows exist.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/wait.h"
#include "ui/ui.h"

namespace {

// Windows of these tests keep away from the demo program's corner of the screen.
constexpr int kLeft = 880, kTop = 640;

class TTestDialog : public TForm {
 public:
  explicit TTestDialog(TComponent* owner) : TForm(owner, "TTestDialog") {
    SetBorderStyle(bsDialog);
    SetBounds(kLeft, kTop, 240, 120);
    SetCaption("Test dialog");
    Ok = new TButton(this);
    Ok->SetParent(this);
    Ok->SetBounds(10, 50, 75, 25);
    Ok->SetCaption("OK");
    Ok->ModalResult = mrOk;
    Cancel = new TButton(this);
    Cancel->SetParent(this);
    Cancel->SetBounds(100, 50, 75, 25);
    Cancel->SetCaption("Cancel");
    Cancel->ModalResult = mrCancel;
  }
  TButton* Ok;
  TButton* Cancel;
};

// Runs `act` from a timer once the modal loop runs.
void Later(TTimer& t, std::function<void()> act) {
  t.SetInterval(30);
  t.OnTimer = [&t, act](TObject*) {
    t.SetEnabled(false);
    act();
  };
}

TEST(FormTest, ShowModalReturnsTheButtonsResult) {
  struct Case {
    const char* what;
    std::function<void(TTestDialog&)> act;
    TModalResult want;
  } cases[] = {
      {"ok button", [](TTestDialog& d) { SendMessageA(d.Ok->Handle(), BM_CLICK, 0, 0); }, mrOk},
      {"cancel button", [](TTestDialog& d) { SendMessageA(d.Cancel->Handle(), BM_CLICK, 0, 0); }, mrCancel},
      {"close", [](TTestDialog& d) { d.Close(); }, mrCancel},
      {"window closed", [](TTestDialog& d) { SendMessageA(d.Handle(), WM_CLOSE, 0, 0); }, mrCancel},
      {"result set", [](TTestDialog& d) { d.SetModalResult(mrYes); }, mrYes},
  };
  for (const Case& c : cases) {
    TTestDialog dlg(nullptr);
    std::vector<std::string> events;
    dlg.OnShow = [&](TObject*) { events.push_back("show"); };
    dlg.OnClose = [&](TObject*, TCloseAction& a) {
      events.push_back("close");
      EXPECT_EQ(a, caHide);
    };
    dlg.OnHide = [&](TObject*) { events.push_back("hide"); };
    TTimer t(nullptr);
    Later(t, [&] { c.act(dlg); });
    EXPECT_EQ(dlg.ShowModal(), c.want) << c.what;
    EXPECT_FALSE(dlg.Showing()) << c.what;
    EXPECT_EQ(events, (std::vector<std::string>{"show", "close", "hide"})) << c.what;
  }
}

TEST(FormTest, ModalLoopGoesOnWhileCloseIsRefused) {
  TTestDialog dlg(nullptr);
  int asked = 0;
  dlg.OnCloseQuery = [&](TObject*, bool& can) { can = ++asked >= 2; };
  int clicks = 0;
  // The validation pattern: a handler puts the result back to none.
  dlg.Ok->OnClick = [&](TObject*) {
    if (++clicks == 1) dlg.SetModalResult(mrNone);
  };
  TTimer t(nullptr);
  t.SetInterval(30);
  int step = 0;
  t.OnTimer = [&](TObject*) {
    ++step;
    if (step <= 3) SendMessageA(dlg.Ok->Handle(), BM_CLICK, 0, 0);
  };
  EXPECT_EQ(dlg.ShowModal(), mrOk);
  EXPECT_EQ(clicks, 3);
  EXPECT_EQ(asked, 2);
}

TEST(FormTest, ModalFormDisablesTheOthersUntilItEnds) {
  TForm main(nullptr);
  main.SetBounds(kLeft, kTop, 200, 100);
  main.Show();
  TTestDialog dlg(nullptr);
  bool mainEnabledInside = true;
  TTimer t(nullptr);
  Later(t, [&] {
    mainEnabledInside = IsWindowEnabled(main.Handle()) != FALSE;
    dlg.Ok->Click();
  });
  EXPECT_EQ(dlg.ShowModal(), mrOk);
  EXPECT_FALSE(mainEnabledInside);
  EXPECT_TRUE(IsWindowEnabled(main.Handle()));
  EXPECT_THROW({
    dlg.Show();
    dlg.ShowModal();
  }, std::logic_error);
  dlg.Hide();
}

// A form is activated when it becomes the application's active form: once
// when shown, again only after another of its forms was active. Coming back
// from a window that is not one of its forms (another program, a message box)
// is no activation, so what a dialog clears on activation is not cleared
// under the operator's typing.
TEST(FormTest, ActivationComesWhenAnotherFormWasActiveNotFromOtherWindows) {
  TForm a(nullptr), b(nullptr);
  a.SetBounds(kLeft, kTop, 200, 100);
  b.SetBounds(kLeft + 220, kTop, 200, 100);
  std::vector<std::string> events;
  a.OnActivate = [&](TObject*) { events.push_back("a+"); };
  a.OnDeactivate = [&](TObject*) { events.push_back("a-"); };
  b.OnActivate = [&](TObject*) { events.push_back("b+"); };
  b.OnDeactivate = [&](TObject*) { events.push_back("b-"); };
  // Stands for another program's window or a message box.
  HWND other = CreateWindowExA(0, "STATIC", "other", WS_POPUP | WS_VISIBLE | WS_CAPTION, kLeft, kTop + 120, 200, 60,
                               nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  ASSERT_NE(other, nullptr);
  struct Step {
    const char* what;
    std::function<void()> act;
    std::vector<std::string> want;
  } steps[] = {
      {"a shown", [&] { a.Show(); SetActiveWindow(a.Handle()); }, {"a+"}},
      {"to the other window", [&] { SetActiveWindow(other); }, {}},
      {"back from the other window", [&] { SetActiveWindow(a.Handle()); }, {}},
      {"b shown", [&] { b.Show(); SetActiveWindow(b.Handle()); }, {"a-", "b+"}},
      {"to the other window from b", [&] { SetActiveWindow(other); }, {}},
      {"a again after b", [&] { SetActiveWindow(a.Handle()); }, {"b-", "a+"}},
      {"b hidden while a is active", [&] { b.Hide(); }, {}},
      {"a hidden", [&] { a.Hide(); SetActiveWindow(other); }, {"a-"}},
      {"a shown again", [&] { a.Show(); SetActiveWindow(a.Handle()); }, {"a+"}},
  };
  for (const Step& s : steps) {
    events.clear();
    s.act();
    EXPECT_EQ(events, s.want) << s.what;
  }
  a.Hide();
  DestroyWindow(other);
}

TEST(FormTest, ExceptionsInHandlersReachOnException) {
  TTestDialog dlg(nullptr);
  std::string seen;
  Application->OnException = [&](const std::exception& e) { seen = e.what(); };
  dlg.Ok->OnClick = [](TObject*) { throw std::runtime_error("handler failed"); };
  SendMessageA(dlg.Ok->Handle(), BM_CLICK, 0, 0);
  Application->OnException = nullptr;
  EXPECT_EQ(seen, "handler failed");
}

TEST(FormTest, OwnersFreeAndParentsMayGoFirst) {
  auto* form = new TForm(nullptr);
  auto* panel = new TPanel(form);
  panel->SetParent(form);
  auto* button = new TButton(form);
  button->SetParent(panel);
  HWND bh = button->Handle();
  ASSERT_TRUE(IsWindow(bh));
  EXPECT_EQ(GetParent(bh), panel->Handle());
  EXPECT_EQ(form->ComponentCount(), 2);
  // The panel goes first: the button loses its window, not its object.
  delete panel;
  EXPECT_FALSE(IsWindow(bh));
  EXPECT_FALSE(button->HandleAllocated());
  EXPECT_EQ(button->Parent(), nullptr);
  EXPECT_EQ(form->ComponentCount(), 1);
  bool destroyed = false;
  form->OnDestroy = [&](TObject*) { destroyed = true; };
  FreeAndNil(form);
  EXPECT_TRUE(destroyed);
}

TEST(FormTest, ControlsKeepTheirItemsUntilTheyHaveAWindow) {
  TForm form(nullptr);
  form.SetBounds(kLeft, kTop, 300, 300);
  auto* combo = new TComboBox(&form);
  combo->Items->Add("one");
  combo->Items->AddObject("two", &form);
  combo->SetItemIndex(1);
  auto* list = new TListView(&form);
  list->Columns->Add()->SetCaption("Name");
  TListItem* row = list->Items->Add();
  row->SetCaption("r0");
  row->SubItems->Add("s0");
  row->SetSelected(true);
  auto* tree = new TTreeView(&form);
  TTreeNode* root = tree->Items->AddChild(nullptr, "root");
  TTreeNode* leaf = tree->Items->AddChild(root, "leaf");
  tree->SetSelected(leaf);
  EXPECT_FALSE(combo->HandleAllocated());

  combo->SetParent(&form);
  list->SetParent(&form);
  tree->SetParent(&form);
  ASSERT_TRUE(combo->HandleAllocated());
  EXPECT_EQ(SendMessageA(combo->Handle(), CB_GETCOUNT, 0, 0), 2);
  EXPECT_EQ(combo->ItemIndex(), 1);
  EXPECT_EQ(combo->Items->GetObject(1), &form);
  EXPECT_EQ(combo->Items->Get(0), "one");
  EXPECT_EQ(SendMessageA(list->Handle(), LVM_GETITEMCOUNT, 0, 0), 1);
  EXPECT_EQ(list->Selected(), row);
  row->SubItems->Put(0, "changed");
  // The sub-item has no column yet: the text shows once the column comes.
  list->Columns->Add()->SetCaption("Value");
  char buf[32] = {};
  LVITEMA it{};
  it.iSubItem = 1;
  it.pszText = buf;
  it.cchTextMax = sizeof buf;
  SendMessageA(list->Handle(), LVM_GETITEMTEXTA, 0, reinterpret_cast<LPARAM>(&it));
  EXPECT_STREQ(buf, "changed");
  EXPECT_EQ(tree->Selected(), leaf);
  EXPECT_EQ(leaf->Level(), 1);
  // Deleting the selected branch moves the selection to what the window selects.
  root->Delete();
  EXPECT_EQ(tree->Selected(), nullptr);
  EXPECT_EQ(tree->Items->Count(), 0);
}

// A tree emptied later: its nodes leave the list at once and the control a
// few at a time; until then they stay shut below what comes after and can be
// neither chosen nor opened, and the control ends with only the new nodes.
TEST(FormTest, TreeEmptiedLaterKeepsOnlyWhatCameAfter) {
  TForm form(nullptr);
  form.SetBounds(kLeft, kTop, 300, 300);
  auto* tree = new TTreeView(&form);
  tree->SetParent(&form);
  int changes = 0;
  tree->OnChange = [&](TObject*, TTreeNode*) { ++changes; };
  const HWND h = tree->Handle();
  TTreeNode* old = tree->Items->AddChild(nullptr, "old");
  for (int i = 0; i < 5; ++i) tree->Items->AddChild(old, "o" + std::to_string(i));
  old->Expand();
  tree->SetSelected(old->Item(2));
  changes = 0;

  tree->Items->ClearLater();
  EXPECT_TRUE(tree->Items->Emptying());
  EXPECT_EQ(tree->Items->Count(), 0);
  EXPECT_EQ(tree->Selected(), nullptr);
  EXPECT_EQ(changes, 0) << "letting the nodes go told a change";
  EXPECT_EQ(SendMessageA(h, TVM_GETCOUNT, 0, 0), 6);
  auto oldItem = reinterpret_cast<HTREEITEM>(SendMessageA(h, TVM_GETNEXTITEM, TVGN_ROOT, 0));
  EXPECT_EQ(SendMessageA(h, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(oldItem), TVIS_EXPANDED) & TVIS_EXPANDED, 0);

  TTreeNode* now = tree->Items->AddChild(nullptr, "new");
  tree->Items->AddChild(now, "n0");
  // The new root comes first; the old one can be neither chosen nor opened.
  EXPECT_EQ(reinterpret_cast<HTREEITEM>(SendMessageA(h, TVM_GETNEXTITEM, TVGN_ROOT, 0)), now->ItemId());
  SendMessageA(h, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(oldItem));
  EXPECT_EQ(SendMessageA(h, TVM_GETNEXTITEM, TVGN_CARET, 0), 0);
  // A press on its button, as the operator's.
  RECT text{};
  *reinterpret_cast<HTREEITEM*>(&text) = oldItem;
  ASSERT_TRUE(SendMessageA(h, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&text)));
  const int y = (text.top + text.bottom) / 2;
  int x = 0;
  for (; x < text.left; ++x) {
    TVHITTESTINFO hit{};
    hit.pt = POINT{x, y};
    SendMessageA(h, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit));
    if (hit.hItem == oldItem && (hit.flags & TVHT_ONITEMBUTTON)) break;
  }
  ASSERT_LT(x, text.left) << "the old root shows no button";
  SendMessageA(h, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
  SendMessageA(h, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
  EXPECT_EQ(SendMessageA(h, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(oldItem), TVIS_EXPANDED) & TVIS_EXPANDED, 0);
  // The focus the press gave may choose the first item: never an old one.
  EXPECT_TRUE(tree->Selected() == nullptr || tree->Selected() == now);
  changes = 0;

  // One item a call while the caller says no more.
  EXPECT_FALSE(tree->Items->DeleteSome([] { return false; }));
  EXPECT_EQ(SendMessageA(h, TVM_GETCOUNT, 0, 0), 7);
  EXPECT_TRUE(tree->Items->DeleteSome([] { return true; }));
  EXPECT_FALSE(tree->Items->Emptying());
  EXPECT_EQ(SendMessageA(h, TVM_GETCOUNT, 0, 0), 2);
  EXPECT_EQ(tree->Items->Count(), 2);
  EXPECT_EQ(reinterpret_cast<HTREEITEM>(SendMessageA(h, TVM_GETNEXTITEM, TVGN_ROOT, 0)), now->ItemId());
  EXPECT_EQ(SendMessageA(h, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(now->ItemId())), 0);
  EXPECT_EQ(changes, 0);
  // Nodes let go and never removed go with the view.
  tree->Items->ClearLater();
  EXPECT_TRUE(tree->Items->Emptying());
}

// Item texts of any length come back whole from a list that has a window.
TEST(FormTest, LongItemTextsComeBackWhole) {
  TForm form(nullptr);
  form.SetBounds(kLeft, kTop, 300, 300);
  auto* combo = new TComboBox(&form);
  auto* list = new TListBox(&form);
  combo->SetParent(&form);
  list->SetParent(&form);
  ASSERT_TRUE(combo->HandleAllocated());
  ASSERT_TRUE(list->HandleAllocated());
  for (size_t length : {size_t(1), size_t(511), size_t(512), size_t(4096), size_t(20000)}) {
    SCOPED_TRACE(length);
    std::string text(length, 'x');
    for (size_t i = 0; i < length; i += 7) text[i] = static_cast<char>('a' + i % 26);
    for (TStrings* items : {combo->Items, list->Items}) {
      items->Clear();
      items->Add("short");
      items->Add(text);
      EXPECT_EQ(items->Get(1), text);
      EXPECT_EQ(items->Get(0), "short");
    }
  }
}

TEST(FormTest, AlignedControlsFollowTheirParent) {
  TForm form(nullptr);
  form.SetBorderStyle(bsNone);
  form.SetBounds(kLeft, kTop, 200, 100);
  auto* top = new TPanel(&form);
  top->SetHeight(20);
  top->SetParent(&form);
  top->SetAlign(alTop);
  auto* rest = new TPanel(&form);
  rest->SetParent(&form);
  rest->SetAlign(alClient);
  EXPECT_EQ(top->BoundsRect().Width(), 200);
  EXPECT_EQ(rest->Top(), 20);
  EXPECT_EQ(rest->Height(), 80);
  form.SetBounds(kLeft, kTop, 300, 150);
  EXPECT_EQ(rest->Width(), 300);
  EXPECT_EQ(rest->Height(), 130);
}

TEST(FormTest, MenuCommandsReachTheirItems) {
  TForm form(nullptr);
  auto* menu = new TMainMenu(&form);
  TMenuItem* file = menu->Items->AddItem("&File");
  int opened = 0;
  TMenuItem* open = file->AddItem("&Open", [&](TObject*) { ++opened; });
  form.SetMenu(menu);
  ASSERT_NE(GetMenu(form.Handle()), nullptr);
  SendMessageA(form.Handle(), WM_COMMAND, MAKEWPARAM(open->Command(), 0), 0);
  EXPECT_EQ(opened, 1);
  open->SetEnabled(false);
  SendMessageA(form.Handle(), WM_COMMAND, MAKEWPARAM(open->Command(), 0), 0);
  EXPECT_EQ(opened, 1) << "a disabled item does nothing";
  delete menu;
  EXPECT_EQ(form.Menu(), nullptr);
}

}  // namespace

namespace {

TEST(FormTest, MessageHandlersComeBeforeTheControlsOwnHandling) {
  TForm form(nullptr);
  form.SetBounds(kLeft, kTop, 200, 100);
  auto* panel = new TPanel(&form);
  panel->SetParent(&form);
  const UINT kPlayEnd = 0x9000;
  std::vector<WPARAM> seen;
  panel->SetMessageHandler(kPlayEnd, [&](TMessage& m) {
    seen.push_back(m.WParam);
    m.Result = 7;
    return true;
  });
  EXPECT_EQ(SendMessageA(panel->Handle(), kPlayEnd, 3, 0), 7);
  EXPECT_EQ(seen, std::vector<WPARAM>{3});

  // A hook on every message may swallow one or hand it on to the default.
  int clicks = 0, hooked = 0;
  panel->OnClick = [&](TObject*) { ++clicks; };
  panel->WindowProc = [&](TMessage& m) {
    if (m.Msg != WM_LBUTTONDOWN) return false;
    ++hooked;
    if (m.WParam & MK_SHIFT) return true;   // swallowed: no press, no click
    panel->CallDefault(m);
    return true;
  };
  SendMessageA(panel->Handle(), WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT, MAKELPARAM(5, 5));
  SendMessageA(panel->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
  EXPECT_EQ(clicks, 0);
  SendMessageA(panel->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  SendMessageA(panel->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(hooked, 2);
  panel->SetMessageHandler(kPlayEnd, nullptr);
  EXPECT_EQ(SendMessageA(panel->Handle(), kPlayEnd, 4, 0), 0);
  EXPECT_EQ(seen.size(), 1u);
}

TEST(FormTest, KeyPreviewSeesKeysFirst) {
  TForm form(nullptr);
  form.SetBounds(kLeft, kTop, 200, 100);
  form.KeyPreview = true;
  std::string formSaw, editSaw;
  form.OnKeyPress = [&](TObject*, char& key) {
    formSaw += key;
    if (key == 'x') key = 0;   // swallowed for the edit
  };
  auto* edit = new TEdit(&form);
  edit->SetParent(&form);
  edit->OnKeyPress = [&](TObject*, char& key) { editSaw += key; };
  for (char c : std::string("axb")) SendMessageA(edit->Handle(), WM_CHAR, static_cast<unsigned char>(c), 1);
  EXPECT_EQ(formSaw, "axb");
  EXPECT_EQ(editSaw, "ab");
  EXPECT_EQ(edit->Text(), "ab");
}

// A thread routine is WINAPI (__stdcall on 32-bit x86): a plain lambda does
// not convert to one there.
DWORD WINAPI RunOnGuiThread(LPVOID p) {
  auto* out = static_cast<std::pair<DWORD*, DWORD*>*>(p);
  Application->Synchronize([out] { *out->first = GetCurrentThreadId(); });
  Application->Queue([out] { *out->second = GetCurrentThreadId(); });
  return 0;
}

TEST(FormTest, OtherThreadsRunCodeOnTheGuiThread) {
  Application->Initialize();
  DWORD gui = GetCurrentThreadId();
  DWORD ranOn = 0, queuedOn = 0;
  HANDLE t = CreateThread(nullptr, 0, RunOnGuiThread, new std::pair<DWORD*, DWORD*>(&ranOn, &queuedOn), 0,
                          nullptr);
  // Synchronize waits for this thread to look at its messages.
  testsupport::WaitUntil(
      [&] {
        Application->ProcessMessages();
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
        return ranOn && queuedOn;
      },
      5000);
  WaitForSingleObject(t, DWORD(testsupport::Stretched(testsupport::kHangBoundMs)));
  CloseHandle(t);
  EXPECT_EQ(ranOn, gui);
  EXPECT_EQ(queuedOn, gui);
}

TEST(FormTest, ShapedFormsAndOwnerDrawing) {
  TForm form(nullptr);
  form.SetBorderStyle(bsNone);
  form.SetBounds(kLeft, kTop, 90, 90);
  form.SetRegion(CreateEllipticRgn(0, 0, 90, 90));
  HRGN r = CreateRectRgn(0, 0, 0, 0);
  ASSERT_NE(GetWindowRgn(form.Handle(), r), ERROR);
  EXPECT_TRUE(PtInRegion(r, 45, 45));
  EXPECT_FALSE(PtInRegion(r, 1, 1));
  DeleteObject(r);

  int painted = 0;
  form.OnPaint = [&](TObject* sender) {
    ++painted;
    TCanvas* c = static_cast<TForm*>(sender)->Canvas();
    c->Brush()->SetColor(clRed);
    c->FillRect(Rect(0, 0, 90, 90));
  };
  form.Show();
  form.Update();
  EXPECT_GE(painted, 1);
  // The canvas draws outside painting too.
  form.Canvas()->SetPixel(45, 45, clBlue);
  EXPECT_EQ(form.Canvas()->Pixel(45, 45), clBlue);
}

TEST(FormTest, PickerAndStatusBarKeepTheirValues) {
  TForm form(nullptr);
  form.SetBounds(kLeft, kTop, 300, 120);
  auto* picker = new TDateTimePicker(&form);
  SYSTEMTIME t{};
  t.wYear = 2009;
  t.wMonth = 2;
  t.wDay = 28;
  picker->SetDateTime(t);
  picker->SetParent(&form);
  EXPECT_EQ(picker->DateTime().wYear, 2009);
  EXPECT_EQ(picker->DateTime().wDay, 28);
  auto* status = new TStatusBar(&form);
  status->SetParent(&form);
  status->SetPanels({100, -1});
  status->SetPanelText(1, "connected");
  char buf[64] = {};
  SendMessageA(status->Handle(), SB_GETTEXTA, 1, reinterpret_cast<LPARAM>(buf));
  EXPECT_STREQ(buf, "connected");
  EXPECT_EQ(status->Top() + status->Height(), form.ClientHeight());
}

}  // namespace

namespace {

TEST(FormTest, LaterControlsLieOverEarlierOnesAndTabFollowsCreation) {
  TForm form(nullptr);
  form.SetBorderStyle(bsNone);
  form.SetBounds(kLeft, kTop, 200, 120);
  auto* picture = new TImage(&form);
  picture->SetParent(&form);
  picture->SetBounds(0, 0, 200, 40);
  auto* clock = new TLabel(&form);
  clock->SetParent(&form);
  clock->SetBounds(10, 10, 60, 16);
  clock->SetCaption("12:00:00");
  EXPECT_EQ(ChildWindowFromPointEx(form.Handle(), POINT{15, 15}, CWP_SKIPINVISIBLE), clock->Handle());
  EXPECT_EQ(ChildWindowFromPointEx(form.Handle(), POINT{150, 15}, CWP_SKIPINVISIBLE), picture->Handle());

  std::vector<TEdit*> edits;
  for (int i = 0; i < 3; ++i) {
    auto* e = new TEdit(&form);
    e->SetParent(&form);
    e->SetBounds(10, 50 + i * 22, 100, 20);
    edits.push_back(e);
  }
  form.Show();
  edits[0]->SetFocus();
  ASSERT_TRUE(edits[0]->Focused());
  auto tab = [&](bool shift) {
    BYTE keys[256];
    GetKeyboardState(keys);
    keys[VK_SHIFT] = shift ? 0x80 : 0;
    SetKeyboardState(keys);
    PostMessageA(GetFocus(), WM_KEYDOWN, VK_TAB, 0x000F0001);
    Application->ProcessMessages();
    keys[VK_SHIFT] = 0;
    SetKeyboardState(keys);
  };
  tab(false);
  EXPECT_TRUE(edits[1]->Focused());
  tab(false);
  EXPECT_TRUE(edits[2]->Focused());
  tab(false);
  EXPECT_TRUE(edits[0]->Focused()) << "round to the first";
  tab(true);
  EXPECT_TRUE(edits[2]->Focused());
}

}  // namespace

namespace {

// The screen's pixel at x, y once it is `want`, or what it is after a
// bounded while of handling this thread's messages (painting included).
COLORREF ScreenPixelOnce(int x, int y, COLORREF want) {
  COLORREF got = CLR_INVALID;
  for (int i = 0; i < 100 && got != want; ++i) {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
    HDC dc = GetDC(nullptr);
    got = GetPixel(dc, x, y);
    ReleaseDC(nullptr, dc);
    if (got != want) Sleep(20);
  }
  return got;
}

bool Above(HWND w, HWND other) {
  for (HWND x = GetWindow(w, GW_HWNDPREV); x; x = GetWindow(x, GW_HWNDPREV))
    if (x == other) return false;
  return true;
}

// A form's own popup menu, opened with no control named, belongs to that
// form: the window active before (another form) is not brought over it.
TEST(FormTest, AFormsOwnPopupMenuDoesNotBringAnotherWindowOverIt) {
  TForm view(nullptr);
  view.SetBounds(kLeft, kTop, 240, 120);
  view.SetColor(clRed);
  auto* menu = new TPopupMenu(&view);
  menu->Items->AddItem("Full screen");
  TForm other(nullptr);
  other.SetBounds(kLeft - 60, kTop - 40, 240, 120);
  other.SetColor(clBlue);
  other.Show();
  view.Show();
  ASSERT_TRUE(Above(view.Handle(), other.Handle()));
  // The other form is made active without being raised, as a late
  // activation leaves it.
  SetWindowPos(view.Handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  SetActiveWindow(other.Handle());
  SetWindowPos(view.Handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  ASSERT_EQ(GetActiveWindow(), other.Handle());
  ASSERT_TRUE(Above(view.Handle(), other.Handle()));
  // Under wine the menu of a test's own thread ends at once; what matters is
  // the window brought forward for it.
  menu->Popup(kLeft + 20, kTop + 20);
  EXPECT_TRUE(Above(view.Handle(), other.Handle())) << "the other form was brought over the menu's form";
  EXPECT_EQ(GetForegroundWindow(), view.Handle());
  // Where the two overlap, the screen shows the menu's form.
  POINT p{20, 20};
  ClientToScreen(view.Handle(), &p);
  EXPECT_EQ(ScreenPixelOnce(p.x, p.y, RGB(255, 0, 0)), RGB(255, 0, 0)) << "the screen shows the other form there";
}

}  // namespace

namespace {

// A page control whose pages are made when first shown: the other pages have
// no windows until then, their controls keep what is set on them, and a page
// shown shows it.
TEST(FormTest, PagesMadeWhenShownKeepTheirControlsValuesUntilShown) {
  TForm form(nullptr, "TTestPages");
  form.SetBounds(kLeft, kTop, 300, 200);
  auto* pages = new TPageControl(&form);
  pages->PagesMadeWhenShown = true;
  pages->SetBounds(4, 4, 280, 160);
  pages->SetParent(&form);
  TTabSheet* sheet[2];
  TEdit* edit[2];
  TComboBox* choice[2];
  for (int i = 0; i < 2; ++i) {
    sheet[i] = new TTabSheet(&form);
    sheet[i]->SetCaption("Page " + std::to_string(i + 1));
    sheet[i]->SetPageControl(pages);
    edit[i] = new TEdit(&form);
    edit[i]->SetBounds(8, 8, 100, 21);
    edit[i]->SetParent(sheet[i]);
    choice[i] = new TComboBox(&form);
    choice[i]->SetStyle(csDropDownList);
    choice[i]->SetBounds(8, 40, 100, 200);
    choice[i]->SetParent(sheet[i]);
    for (const char* item : {"one", "two", "three"}) choice[i]->Items->Add(item);
    edit[i]->SetText("text " + std::to_string(i + 1));
    choice[i]->SetItemIndex(i + 1);
  }
  form.Show();
  EXPECT_TRUE(edit[0]->HandleAllocated());
  EXPECT_FALSE(sheet[1]->HandleAllocated());
  EXPECT_FALSE(edit[1]->HandleAllocated());
  EXPECT_EQ(edit[1]->Text(), "text 2");
  EXPECT_EQ(choice[1]->ItemIndex(), 2);
  edit[1]->SetText("changed");

  pages->SetActivePage(sheet[1]);
  ASSERT_TRUE(edit[1]->HandleAllocated());
  EXPECT_TRUE(IsWindowVisible(edit[1]->Handle()));
  EXPECT_FALSE(IsWindowVisible(sheet[0]->Handle()));
  char text[32] = {};
  GetWindowTextA(edit[1]->Handle(), text, sizeof text);
  EXPECT_STREQ(text, "changed");
  EXPECT_EQ(SendMessageA(choice[1]->Handle(), CB_GETCURSEL, 0, 0), 2);
  EXPECT_EQ(SendMessageA(choice[1]->Handle(), CB_GETCOUNT, 0, 0), 3);
  EXPECT_EQ(GetParent(edit[1]->Handle()), sheet[1]->Handle());
  form.Hide();
}

}  // namespace
