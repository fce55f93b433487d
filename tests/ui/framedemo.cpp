// A frame as the file browsers of the suite build one: a menu and a tool bar
// sharing fixed commands, a tree beside a list with a splitter between them,
// and a status bar. Each command writes what ran into the status bar.
#include <string>

#include "tests/ui/frame_ids.h"
#include "ui/ui.h"

namespace {

// Draws count pictures of 16 by 16 side by side; picture 2, for example, covers x from 32 up to
// but not including 48. The caller owns the bitmap and must delete it.
HBITMAP Strip(int count) {
  // One plain square a picture, in a colour of its own.
  static const COLORREF colours[] = {RGB(200, 0, 0), RGB(0, 160, 0), RGB(0, 0, 200), RGB(200, 160, 0)};
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  // The bitmap is made to match the screen DC, because a new memory DC holds a monochrome bitmap
  // and would yield another one without colours.
  HBITMAP bmp = CreateCompatibleBitmap(screen, 16 * count, 16);
  HGDIOBJ old = SelectObject(dc, bmp);
  for (int i = 0; i < count; ++i) {
    HBRUSH b = CreateSolidBrush(colours[i % 4]);
    RECT r{16 * i, 0, 16 * i + 16, 16};
    FillRect(dc, &r, b);
    DeleteObject(b);
  }
  // The bitmap has to leave the DC before it is handed out, since a bitmap can be selected into
  // only one DC at a time.
  SelectObject(dc, old);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  return bmp;
}

// The tool bar buttons carry no handlers of their own. A button and a menu item share a command
// number, and the handler given to the menu item serves both.
class TFrameDemo : public TForm {
 public:
  explicit TFrameDemo(TComponent* owner) : TForm(owner, "TFrameDemo") {
    SetCaption(framedemo::kTitle);
    SetBounds(10, 10, 640, 420);

    auto* menu = new TMainMenu(this);
    TMenuItem* file = menu->Items->AddItem("&File");
    open_ = file->AddItem("&Open", [this](TObject*) { Ran(framedemo::kOpen); });
    open_->SetCommand(framedemo::kOpen);
    close_ = file->AddItem("&Close", [this](TObject*) { Ran(framedemo::kClose); });
    close_->SetCommand(framedemo::kClose);
    clear_ = file->AddItem("C&lear", [this](TObject*) { Ran(framedemo::kClear); });
    clear_->SetCommand(framedemo::kClear);
    TMenuItem* help = menu->Items->AddItem("&Help");
    help->AddItem("&About", [this](TObject*) { Ran(framedemo::kAbout); })->SetCommand(framedemo::kAbout);
    SetMenu(menu);

    images_ = new TImageList(this);
    HBITMAP strip = Strip(4);
    // None of the four squares uses this mask colour, so they stay opaque.
    images_->AddMasked(strip, RGB(255, 0, 255));
    DeleteObject(strip);
    bar_ = new TToolBar(this);
    bar_->SetCtlId(framedemo::kToolBar);
    bar_->SetImages(images_);
    bar_->AddButton(framedemo::kOpen, 0);
    bar_->AddButton(framedemo::kClose, 1);
    bar_->AddButton(framedemo::kClear, 2);
    bar_->AddSeparator();
    bar_->AddButton(framedemo::kAbout, 3);
    bar_->SetParent(this);

    status_ = new TStatusBar(this);
    status_->SetCtlId(framedemo::kStatus);
    status_->SetPanels({200, 80, 80, 80, -1});
    status_->SetParent(this);

    auto* tree = new TTreeView(this);
    tree->SetCtlId(framedemo::kTree);
    tree->SetAlign(alLeft);
    tree->SetWidth(framedemo::kTreeWidth);
    tree->SetParent(this);
    tree->Items->AddChild(nullptr, "Disk");

    auto* splitter = new TSplitter(this);
    splitter->SetCtlId(framedemo::kSplitter);
    splitter->MinSize = framedemo::kMinSize;
    splitter->SetParent(this);
    // This shares panel 0 with Ran, so a finished drag replaces the last command's text, for
    // example with "tree 260".
    splitter->OnMoved = [this, tree](TObject*) { status_->SetPanelText(0, "tree " + std::to_string(tree->Width())); };

    auto* list = new TListView(this);
    list->SetCtlId(framedemo::kList);
    list->SetAlign(alClient);
    list->SetParent(this);
    list->Columns->Add()->SetCaption("Name");

    // This comes last because SetOpen uses the menu items and the tool bar, whose pointers hold
    // nothing until the lines above have set them.
    SetOpen(false);
  }

 private:
  // The run number tells two runs of one command apart: About twice in a row gives "57664 #5" and
  // then "57664 #6", where the bare command would leave the text unchanged. About also leaves the
  // open state as it was.
  void Ran(int command) {
    ++runs_;
    status_->SetPanelText(0, std::to_string(command) + " #" + std::to_string(runs_));
    if (command == framedemo::kOpen) SetOpen(true);
    if (command == framedemo::kClose || command == framedemo::kClear) SetOpen(false);
  }
  // The one place that sets what a frame offers for its state.
  void SetOpen(bool open) {
    // Items and buttons are switched one by one, so a new command that depends on the state needs
    // a line for each of its two forms.
    open_->SetEnabled(!open);
    bar_->SetButtonEnabled(framedemo::kOpen, !open);
    for (int c : {framedemo::kClose, framedemo::kClear}) bar_->SetButtonEnabled(c, open);
    close_->SetEnabled(open);
    clear_->SetEnabled(open);
  }

  TMenuItem* open_;
  TMenuItem* close_;
  TMenuItem* clear_;
  TImageList* images_;
  TToolBar* bar_;
  TStatusBar* status_;
  int runs_ = 0;
};

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  ui::ApplicationScope forms;
  Application->Initialize();
  // The tests find the window by the form's caption, kTitle, and not by this title.
  Application->Title = "FrameDemo";
  TFrameDemo* form = nullptr;
  Application->CreateForm(form);
  Application->Run();
  return 0;
}
