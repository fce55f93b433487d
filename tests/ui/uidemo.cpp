// A form with one control of each kind, for the GUI tests: every event writes
// what it saw into a label that the tests read back.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/ui/demo_ids.h"
#include "ui/ui.h"

namespace {

// Draws a filled circle on a fuchsia square. The bitmap is not handed to the component passed in,
// so the caller owns it and must delete it.
TBitmap* Disc(TComponent*, TColor fill, int size) {
  auto* b = new TBitmap(size, size);
  TCanvas* c = b->Canvas();
  c->Brush()->SetColor(clFuchsia);
  c->FillRect(Rect(0, 0, size, size));
  // FillRect used the fuchsia brush, so the colour can change only after it. The pen takes the
  // same colour, or the circle would have an outline of its own.
  c->Brush()->SetColor(fill);
  c->Pen()->SetColor(fill);
  c->Ellipse(1, 1, size - 1, size - 1);
  return b;
}

// A modal dialog with one edit and two buttons. The buttons have no OnClick and only carry
// ModalResult values; the form that opens the dialog shows ShowModal's result together with the
// text. Edit is public for that reason and is valid as long as the dialog is.
class TDemoDialog : public TForm {
 public:
  explicit TDemoDialog(TComponent* owner) : TForm(owner, "TDemoDialog") {
    SetBorderStyle(bsDialog);
    SetCaption(demo::kModalTitle);
    SetPosition(poMainFormCenter);
    SetClientSize(260, 90);
    // The constructor argument names the owner and SetParent the window that contains the control.
    // They are separate settings, and the radio buttons and sheet button of the main form have a
    // parent that is not their owner.
    Edit = new TEdit(this);
    Edit->SetCtlId(demo::kDialogEdit);
    Edit->SetParent(this);
    Edit->SetBounds(10, 10, 240, 21);
    auto* ok = new TButton(this);
    ok->SetCtlId(demo::kDialogOk);
    ok->SetParent(this);
    ok->SetBounds(90, 55, 75, 25);
    ok->SetCaption("OK");
    ok->ModalResult = mrOk;
    ok->SetDefault(true);
    auto* cancel = new TButton(this);
    cancel->SetCtlId(demo::kDialogCancel);
    cancel->SetParent(this);
    cancel->SetBounds(175, 55, 75, 25);
    cancel->SetCaption("Cancel");
    cancel->ModalResult = mrCancel;
    cancel->SetCancel(true);
  }
  TEdit* Edit;
};

// Builds its controls in the constructor and keeps no other setup step. A control that is tested
// gets an id from the demo constants, and its handler writes to a label with an id of its own, so
// a test in another process can find both. Handlers capture plain pointers to controls that the
// form owns, which is sound because the handlers belong to the form's own controls too.
class TDemoForm : public TForm {
 public:
  explicit TDemoForm(TComponent* owner) : TForm(owner, "TDemoForm") {
    SetBorderStyle(bsSingle);
    SetCaption(demo::kTitle);
    SetBounds(10, 10, 100, 100);
    SetClientSize(760, 520);

    // Top edge of the current row, moved down by each block before it places its controls. The
    // left column runs 8, 42, 72, 96, 152, 182, 222 and 330, so a changed step shifts what stands
    // below it.
    int y = 8;
    // Takes its own yy, since most labels sit a few pixels below the row's top to line up with the
    // control beside them. The control's id must differ from the label's, as tests look both up by
    // number.
    auto label = [&](int id, int x, int yy, const std::string& text) {
      auto* l = new TLabel(this);
      l->SetCtlId(id);
      l->SetParent(this);
      l->SetBounds(x, yy, 100, 16);
      l->SetCaption(text);
      return l;
    };

    auto* click = new TButton(this);
    click->SetCtlId(demo::kClickBtn);
    click->SetParent(this);
    click->SetBounds(8, y, 90, 25);
    click->SetCaption("Click me");
    click->SetHint("Counts the clicks");
    click->SetShowHint(true);
    auto* clicks = label(demo::kClicksLabel, 110, y + 5, "clicks: 0");
    // The counter is raised before the text is made, so the first click reads "clicks: 1". It
    // lives in the form and not in the closure because the Reset menu item clears it as well.
    click->OnClick = [this, clicks](TObject*) { clicks->SetCaption("clicks: " + std::to_string(++clicks_)); };

    y += 34;
    auto* edit = new TEdit(this);
    edit->SetCtlId(demo::kEdit);
    edit->SetParent(this);
    edit->SetBounds(8, y, 120, 21);
    edit->SetMaxLength(8);
    auto* pwd = new TEdit(this);
    pwd->SetCtlId(demo::kPasswordEdit);
    pwd->SetParent(this);
    pwd->SetBounds(136, y, 80, 21);
    pwd->SetPasswordChar('*');
    pwd->SetMaxLength(6);
    auto* digits = new TEdit(this);
    digits->SetCtlId(demo::kDigitsEdit);
    digits->SetParent(this);
    digits->SetBounds(224, y, 60, 21);
    // The key comes by reference, and setting it to 0 drops it. Code 8 is backspace, let through
    // so that typed digits can be erased: '7' and backspace pass, 'a' becomes 0.
    digits->OnKeyPress = [](TObject*, char& key) {
      if ((key < '0' || key > '9') && key != 8) key = 0;
    };
    auto* editLabel = label(demo::kEditLabel, 292, y + 3, "edit: ");
    edit->OnChange = [edit, editLabel](TObject*) { editLabel->SetCaption("edit: " + edit->Text()); };

    y += 30;
    auto* check = new TCheckBox(this);
    check->SetCtlId(demo::kCheck);
    check->SetParent(this);
    check->SetBounds(8, y, 100, 17);
    check->SetCaption("Record");
    auto* checkLabel = label(demo::kCheckLabel, 110, y, "check: 0");
    check->OnClick = [check, checkLabel](TObject*) {
      checkLabel->SetCaption(std::string("check: ") + (check->Checked() ? "1" : "0"));
    };

    y += 24;
    auto* group = new TGroupBox(this);
    group->SetCtlId(demo::kGroup);
    group->SetParent(this);
    group->SetBounds(8, y, 200, 48);
    group->SetCaption("Standard");
    auto* radioLabel = label(demo::kRadioLabel, 216, y + 20, "radio: -");
    auto* a = new TRadioButton(this);
    a->SetCtlId(demo::kRadioA);
    // The group box is the parent, so the bounds count from its corner and not from the form's,
    // and the two buttons exclude each other within it.
    a->SetParent(group);
    a->SetBounds(10, 20, 80, 17);
    a->SetCaption("PAL");
    auto* b = new TRadioButton(this);
    b->SetCtlId(demo::kRadioB);
    b->SetParent(group);
    b->SetBounds(100, 20, 80, 17);
    b->SetCaption("NTSC");
    a->OnClick = [radioLabel](TObject*) { radioLabel->SetCaption("radio: PAL"); };
    b->OnClick = [radioLabel](TObject*) { radioLabel->SetCaption("radio: NTSC"); };

    y += 56;
    auto* combo = new TComboBox(this);
    combo->SetCtlId(demo::kCombo);
    combo->SetParent(this);
    combo->SetStyle(csDropDownList);
    combo->SetBounds(8, y, 120, 21);
    combo->Items->Add("alpha");
    combo->Items->Add("beta");
    combo->Items->Add("gamma");
    auto* comboLabel = label(demo::kComboLabel, 136, y + 3, "combo: -");
    combo->OnChange = [combo, comboLabel](TObject*) {
      comboLabel->SetCaption("combo: " + combo->Items->Get(combo->ItemIndex()));
    };

    y += 30;
    auto* track = new TTrackBar(this);
    track->SetCtlId(demo::kTrack);
    track->SetParent(this);
    track->SetBounds(8, y, 160, 30);
    // The same maximum of 20 as the progress bar below, so the handler can pass the position on
    // without scaling it.
    track->SetRange(0, 20);
    auto* progress = new TProgressBar(this);
    progress->SetCtlId(demo::kProgress);
    progress->SetParent(this);
    progress->SetBounds(176, y + 6, 100, 16);
    progress->SetMax(20);
    auto* trackLabel = label(demo::kTrackLabel, 284, y + 6, "track: 0");
    track->OnChange = [track, progress, trackLabel](TObject*) {
      progress->SetPosition(track->Position());
      trackLabel->SetCaption("track: " + std::to_string(track->Position()));
    };

    y += 40;
    auto* list = new TListView(this);
    list->SetCtlId(demo::kList);
    list->SetParent(this);
    list->SetBounds(8, y, 300, 100);
    const char* heads[] = {"Host", "Address", "Channels"};
    for (const char* h : heads) {
      TListColumn* c = list->Columns->Add();
      c->SetCaption(h);
      // Three columns of 95 take 285 of the list's 300 pixels, which leaves a little for the
      // border.
      c->SetWidth(95);
    }
    // The first text of a row becomes the item's caption and the other two its subitems, in the
    // order of the column heads.
    const char* rows[][3] = {{"dvr1", "192.168.1.10", "4"}, {"dvr2", "192.168.1.11", "8"}, {"dvr3", "10.0.0.5", "16"}};
    for (auto& r : rows) {
      TListItem* it = list->Items->Add();
      it->SetCaption(r[0]);
      it->SubItems->Add(r[1]);
      it->SubItems->Add(r[2]);
    }
    auto* listLabel = label(demo::kListLabel, 316, y, "row: -");
    // The event also reports rows that lose the selection. These are ignored, so moving from dvr1
    // to dvr2 ends with "row: dvr2" whichever of the two reports comes first.
    list->OnSelectItem = [listLabel](TObject*, TListItem* item, bool selected) {
      if (selected) listLabel->SetCaption("row: " + item->Caption());
    };
    // A double click can land where no row is selected; the null item is then shown as "-".
    list->OnDblClick = [list, listLabel](TObject*) {
      TListItem* s = list->Selected();
      listLabel->SetCaption("double: " + (s ? s->Caption() : std::string("-")));
    };

    y += 108;
    auto* tree = new TTreeView(this);
    tree->SetCtlId(demo::kTree);
    tree->SetParent(this);
    tree->SetBounds(8, y, 200, 110);
    // A null parent puts the node at the top. The nodes go three deep, Hosts, dvr1 and ch1, so the
    // level written after "@" can be told apart.
    TTreeNode* root = tree->Items->AddChild(nullptr, "Hosts");
    TTreeNode* d1 = tree->Items->AddChild(root, "dvr1");
    tree->Items->AddChild(d1, "ch1");
    tree->Items->AddChild(d1, "ch2");
    tree->Items->AddChild(root, "dvr2");
    // Called once the nodes exist, so that the children are in view for a test to click without
    // opening anything first.
    tree->FullExpand();
    auto* treeLabel = label(demo::kTreeLabel, 216, y, "node: -");
    // The node may be null, which is shown as "-"; otherwise the label gives its text and level.
    tree->OnChange = [treeLabel](TObject*, TTreeNode* n) {
      treeLabel->SetCaption("node: " + (n ? n->Text() + "@" + std::to_string(n->Level()) : std::string("-")));
    };

    // Right-hand column.
    int x = 440;
    // Starts again at the top. The widest part of the left column is the list's label, which ends
    // at 316 + 100 = 416, so this column at 440 stays clear of it; the pages end at 740 of the
    // form's 760.
    y = 8;
    auto* pages = new TPageControl(this);
    pages->SetCtlId(demo::kPages);
    pages->SetParent(this);
    pages->SetBounds(x, y, 300, 90);
    auto* first = new TTabSheet(this);
    first->SetCaption("First");
    // The sheets are attached in order, so First is page 0, which agrees with the label's opening
    // text, and Second is page 1.
    first->SetPageControl(pages);
    auto* second = new TTabSheet(this);
    second->SetCaption("Second");
    second->SetPageControl(pages);
    auto* inner = new TButton(this);
    inner->SetCtlId(demo::kSheetButton);
    // Lies on the second sheet, so it has to be brought forward before the button can be clicked.
    // Its handler writes to the page label and overwrites the page number there.
    inner->SetParent(second);
    inner->SetBounds(10, 10, 100, 25);
    inner->SetCaption("On sheet two");
    auto* pageLabel = label(demo::kPageLabel, x, y + 94, "page: 0");
    pages->OnChange = [pages, pageLabel](TObject*) {
      pageLabel->SetCaption("page: " + std::to_string(pages->ActivePageIndex()));
    };
    inner->OnClick = [pageLabel](TObject*) { pageLabel->SetCaption("sheet button"); };

    y += 116;
    panel_ = new TPanel(this);
    panel_->SetCtlId(demo::kPanel);
    panel_->SetParent(this);
    panel_->SetBounds(x, y, 120, 60);
    panel_->SetColor(clRed);
    panel_->SetBevelOuter(bvNone);
    auto* menuLabel = label(demo::kMenuLabel, x + 130, y, "menu: -");
    auto* popup = new TPopupMenu(this);
    const std::pair<const char*, TColor> colours[] = {{"Red", clRed}, {"Green", clLime}, {"-", clNone}, {"Blue", clBlue}};
    for (auto& c : colours) {
      // Colour and name are copied into locals and captured by value, because the array ends with
      // the constructor while the menu items are chosen long after.
      TColor colour = c.second;
      std::string name = c.first;
      popup->Items->AddItem(name, [this, colour, name, menuLabel](TObject*) {
        panel_->SetColor(colour);
        menuLabel->SetCaption("menu: " + name);
      });
    }
    panel_->SetPopupMenu(popup);

    y += 70;
    auto* imageLabel = label(demo::kImageLabel, x + 70, y + 4, "image: -");
    auto* holdLabel = label(demo::kHoldLabel, x + 70, y + 22, "hold: up");
    TBitmap* up = Disc(this, clGreen, 24);
    TBitmap* down = Disc(this, clYellow, 24);
    // A step of 30 leaves 6 pixels between the 24-pixel pictures. Both buttons share GroupIndex 1,
    // so the tests can see how pressing one affects the other.
    for (int i = 0; i < 2; ++i) {
      auto* btn = new TfcImageBtn(this);
      btn->SetCtlId(i == 0 ? demo::kImageBtn1 : demo::kImageBtn2);
      btn->SetParent(this);
      btn->SetLeft(x + i * 30);
      btn->SetTop(y);
      btn->SetImage(up);
      btn->SetImageDown(down);
      btn->GroupIndex = 1;
      // btn and i are captured by value since both change or end with the loop. The label gives
      // the button's number from 1 and its state at the click, such as "image: 2 down".
      btn->OnClick = [btn, imageLabel, i](TObject*) {
        imageLabel->SetCaption("image: " + std::to_string(i + 1) + (btn->Down() ? " down" : " up"));
      };
      // The two buttons write to the same hold label, which therefore tells of the latest press or
      // release on either.
      btn->OnMouseDown = [holdLabel](TObject*, TMouseButton, TShiftState, int, int) { holdLabel->SetCaption("hold: down"); };
      btn->OnMouseUp = [holdLabel](TObject*, TMouseButton, TShiftState, int, int) { holdLabel->SetCaption("hold: up"); };
    }
    // Deleted after the loop and not inside it, as both buttons are given the same two bitmaps.
    delete up;
    delete down;

    y += 50;
    auto* image = new TImage(this);
    image->SetCtlId(demo::kImage);
    image->SetParent(this);
    image->SetBounds(x, y, 32, 32);
    TBitmap* pic = Disc(this, clBlue, 32);
    image->SetPicture(pic);
    delete pic;

    y += 44;
    auto* modal = new TButton(this);
    modal->SetCtlId(demo::kModalBtn);
    modal->SetParent(this);
    modal->SetBounds(x, y, 90, 25);
    modal->SetCaption("Dialog...");
    auto* modalLabel = label(demo::kModalLabel, x + 100, y + 5, "modal: -");
    modal->OnClick = [this, modalLabel](TObject*) {
      // A local with no owner, so it is destroyed when the handler returns. The edit's text must
      // be read before that, and it is shown whichever button closed the dialog.
      TDemoDialog dlg(nullptr);
      int r = dlg.ShowModal();
      modalLabel->SetCaption("modal: " + std::to_string(r) + " " + dlg.Edit->Text());
    };

    y += 32;
    auto* box = new TButton(this);
    box->SetCtlId(demo::kBoxBtn);
    box->SetParent(this);
    box->SetBounds(x, y, 90, 25);
    box->SetCaption("Ask...");
    auto* boxLabel = label(demo::kBoxLabel, x + 100, y + 5, "box: -");
    box->OnClick = [boxLabel](TObject*) {
      static const ui::BoxKind kinds[] = {ui::BoxKind::Question, ui::BoxKind::Error, ui::BoxKind::Warning,
                                          ui::BoxKind::Information};
      // Static, so the kind moves on with each press: question, error, warning, information, then
      // question again. A test that expects a certain kind must count the presses since the
      // program started.
      static int next = 0;
      // The text is passed as an id and is looked up through the source that WinMain sets.
      const int r = ui::ShowBoxById(kinds[next++ % 4], demo::kBoxTextId, MB_YESNO);
      boxLabel->SetCaption("box: " + std::to_string(r));
    };

    y += 32;
    auto* interval = new TComboBox(this);
    interval->SetCtlId(demo::kIntervalCombo);
    interval->SetParent(this);
    interval->SetStyle(csDropDownList);
    interval->SetBounds(x, y, 80, 21);
    for (const char* v : {"0", "50", "1000"}) interval->Items->Add(v);
    auto* ticks = label(demo::kTicksLabel, x + 90, y + 3, "ticks: 0");
    timer_ = new TTimer(this);
    // Interval 0 keeps the timer silent until a choice is made in the combo.
    timer_->SetInterval(0);
    timer_->OnTimer = [this, ticks](TObject*) { ticks->SetCaption("ticks: " + std::to_string(++ticks_)); };
    interval->OnChange = [this, interval, ticks](TObject*) {
      // Count and label go back to 0 before the new interval is set, so ticks of the old one are
      // not mixed in. The item "50" is parsed to 50 ms, and "0" stops the ticking.
      ticks_ = 0;
      ticks->SetCaption("ticks: 0");
      timer_->SetInterval(static_cast<unsigned>(std::atoi(interval->Items->Get(interval->ItemIndex()).c_str())));
    };

    auto* menu = new TMainMenu(this);
    TMenuItem* file = menu->Items->AddItem("&File");
    // Clears the counter along with the label; with the label alone, the next click would carry on
    // from the old count.
    file->AddItem("&Reset", [this, clicks](TObject*) {
      clicks_ = 0;
      clicks->SetCaption("clicks: 0");
    });
    file->AddItem("E&xit", [this](TObject*) { Close(); });
    SetMenu(menu);
  }

  // Kept as members because handlers reach them through this; the other controls are captured by
  // pointer. The form owns both objects, so nothing here deletes them.
  TPanel* panel_;
  TTimer* timer_;
  int clicks_ = 0;
  int ticks_ = 0;
};

}  // namespace

// The text source is in place before the form exists, the command line is applied to the finished
// form, and only then does the message loop run. The scope object comes first and so outlives
// everything else in the function.
int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  ui::ApplicationScope forms;
  ui::SetTextSection("Demo");
  // Answers for the "Demo" section alone: first the id of the box text, then the titles of the box
  // kinds. An unknown id gives an empty string.
  ui::SetTextSource([](const std::string& section, const std::string& id) -> std::string {
    if (section != "Demo") return "";
    if (id == demo::kBoxTextId) return demo::kBoxText;
    for (const demo::BoxKindCase& k : demo::kBoxKinds)
      if (id == k.titleId) return k.title;
    return "";
  });
  Application->Initialize();
  Application->Title = "UiDemo";
  TDemoForm* form = nullptr;
  Application->CreateForm(form);
  // Placement from the command line: "--at X,Y" and "--topmost".
  for (int i = 1; i < __argc; ++i) {
    std::string a = __argv[i];
    // An "--at" with nothing after it is ignored. Otherwise ++i uses up the value, so it is not
    // read as an option itself.
    if (a == "--at" && i + 1 < __argc) {
      int x = 0, y = 0;
      // Both numbers must parse: "50,60" moves the form there with its size kept, while "50"
      // leaves it where the constructor put it.
      if (std::sscanf(__argv[++i], "%d,%d", &x, &y) == 2) form->SetBounds(x, y, form->Width(), form->Height());
    } else if (a == "--topmost") {
      form->SetFormStyle(fsStayOnTop);
    }
  }
  Application->Run();
  return 0;
}
