// A form's texts by id: loaded together from the program's section, kept as
// designed when the section cannot be opened, reloaded on the language notice;
// and the control ids the layer hands out.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "ui/ui.h"

namespace {

// Tests how a form's texts follow their ids. A scope object installs a text source and a section
// opener that both read one global section, so a test changes what the form sees by editing that
// section. The sample form builds its controls with design texts and ties them to ids; loading, or
// the language notice, opens the section and then replaces the texts. Tests take a snapshot of the
// shown texts and compare it with an expected one. The scope must be created before the form and
// outlive it.
constexpr int kFixedId = 1001;

// The program's section as the tests set it; the opener fails when `open` is false.
struct Section {
  std::map<std::string, std::string> texts;
  bool open = true;
  // Counts attempts, failed ones included, so tests compare it before and after a step.
  int opened = 0;
};
Section g_section;

// Starts each test from a fresh section, so texts, the open flag and the count never carry over
// from an earlier test. The destructor takes the hooks out even when an ASSERT leaves the test
// early.
class SectionScope {
 public:
  SectionScope() {
    g_section = Section{};
    ui::SetTextSection("Demo");
    // An unknown id gives an empty string, not an error. The source ignores `open`: only the
    // opener's answer tells the form that the section is unavailable.
    ui::SetTextSource([](const std::string& section, const std::string& id) {
      auto it = g_section.texts.find(id);
      return section == "Demo" && it != g_section.texts.end() ? it->second : std::string();
    });
    ui::SetSectionOpener([](const std::string& section) {
      ++g_section.opened;
      return section == "Demo" && g_section.open;
    });
  }
  ~SectionScope() {
    ui::SetTextSource(nullptr);
    ui::SetSectionOpener(nullptr);
    ui::SetTextSection("");
  }
};

class TTextsForm : public TForm {
 public:
  explicit TTextsForm(TComponent* owner) : TForm(owner, "TTextsForm") {
    SetBounds(880, 640, 300, 200);
    SetCaption("Design caption");
    Texts.Caption(this, "ID_C");
    Label = ui::Make<TLabel>(this, {this, 8, 8, 120, 16, "Design label", "ID_LABEL", kFixedId});
    // The 0 fills the place of the fixed control id, so that the hint and its id can follow.
    Button = ui::Make<TButton>(this, {this, 8, 30, 75, 25, "Design button", "ID_BUTTON", 0, "Design hint", "ID_HINT"});
    Plain = ui::Make<TEdit>(this, {this, 8, 60, 75, 21});
    Choice = ui::Make<TComboBox>(this, {this, 100, 60, 100, 21}, [](TComboBox* c) { c->SetStyle(csDropDownList); });
    Choice->Items->Add("Design one");
    Choice->Items->Add("Design two");
    // The second item is chosen so that a load which refills the items and loses the selection
    // would show up as a changed index.
    Choice->SetItemIndex(1);
    Texts.Items(Choice, {"ID_ONE", "ID_TWO"});
    List = ui::Make<TListView>(this, {this, 8, 90, 200, 60});
    Column = List->Columns->Add();
    Column->SetCaption("Design column");
    // The function shapes the loaded text only: "Column" shows as "[Column]" and an empty text as
    // "[]", while the design caption stays without brackets.
    Texts.Caption(Column, "ID_COLUMN", [](const std::string& s) { return "[" + s + "]"; });
    Menu = new TPopupMenu(this);
    Item = ui::MakeItem(this, Menu->Items, "Design item", "ID_ITEM");
    Texts.AfterLoad = [this] { ++afterLoads; };
  }
  TLabel* Label;
  TButton* Button;
  TEdit* Plain;
  TComboBox* Choice;
  TListView* List;
  TListColumn* Column;
  TPopupMenu* Menu;
  TMenuItem* Item;
  int afterLoads = 0;
};

struct Shown {
  std::string caption, label, button, hint, one, two, column, item;
  int selected;
};

// The values are listed in the member order of Shown; a member moved there must be moved here and
// in each expected list too.
Shown ShownBy(TTextsForm& f) {
  return {f.Caption(),         f.Label->Caption(),      f.Button->Caption(),
          f.Button->Hint(),    f.Choice->Items->Get(0), f.Choice->Items->Get(1),
          f.Column->Caption(), f.Item->Caption(),       f.Choice->ItemIndex()};
}

void ExpectShown(const Shown& got, const Shown& want, const char* what) {
  SCOPED_TRACE(what);
  EXPECT_EQ(got.caption, want.caption);
  EXPECT_EQ(got.label, want.label);
  EXPECT_EQ(got.button, want.button);
  EXPECT_EQ(got.hint, want.hint);
  EXPECT_EQ(got.one, want.one);
  EXPECT_EQ(got.two, want.two);
  EXPECT_EQ(got.column, want.column);
  EXPECT_EQ(got.item, want.item);
  EXPECT_EQ(got.selected, want.selected);
}

const Shown kDesign{"Design caption", "Design label", "Design button",
                    "Design hint",    "Design one",   "Design two",
                    "Design column",  "Design item",  1};

// Replaces the whole map, dropping ids a test added, but leaves `open` and the count alone.
void FillEnglish() {
  g_section.texts = {{"ID_C", "Caption"}, {"ID_LABEL", "Label"}, {"ID_BUTTON", "Button"}, {"ID_HINT", "Hint"},
                     {"ID_ONE", "One"},   {"ID_TWO", "Two"},     {"ID_COLUMN", "Column"}, {"ID_ITEM", "Item"}};
}

TEST(FormTextsTest, MakePlacesTheControlAndKeepsItsDesignTexts) {
  SectionScope scope;
  TTextsForm f(nullptr);
  ExpectShown(ShownBy(f), kDesign, "as built");
  EXPECT_EQ(f.Label->Parent(), &f);
  EXPECT_EQ(f.Label->Left(), 8);
  EXPECT_EQ(f.Label->Top(), 8);
  EXPECT_EQ(f.Plain->BoundsRect().Width(), 75);
  EXPECT_EQ(f.Plain->BoundsRect().Height(), 21);
  EXPECT_EQ(GetDlgCtrlID(f.Label->Handle()), kFixedId);
  EXPECT_TRUE(f.Button->ShowHint());
  EXPECT_FALSE(f.Plain->ShowHint());
  // CBS_DROPDOWNLIST is 3, the bits of CBS_SIMPLE (1) and CBS_DROPDOWN (2) together, so the masked
  // value is compared whole: a plain drop-down would give 2, which is nonzero too.
  EXPECT_EQ(GetWindowLongA(f.Choice->Handle(), GWL_STYLE) & CBS_DROPDOWNLIST, CBS_DROPDOWNLIST);
  EXPECT_EQ(f.afterLoads, 0);
}

TEST(FormTextsTest, LoadSetsEveryTextOrNoneWhenTheSectionDoesNotOpen) {
  SectionScope scope;
  FillEnglish();
  const Shown english{"Caption", "Label", "Button", "Hint", "One", "Two", "[Column]", "Item", 1};
  const struct {
    const char* what;
    bool open;
    bool keepDesign;
    std::map<std::string, std::string> texts;  // empty: the English set
    bool loaded;
    Shown want;
  } cases[] = {
      {"section opens", true, false, {}, true, english},
      {"section missing", false, false, {}, false, kDesign},
      {"unknown ids become empty",
       true,
       false,
       {{"ID_C", "Caption"}},
       true,
       {"Caption", "", "", "", "", "", "[]", "", 1}},
      {"unknown ids keep the design",
       true,
       true,
       {{"ID_C", "Caption"}},
       true,
       {"Caption", "Design label", "Design button", "Design hint", "", "", "Design column", "Design item", 1}},
  };
  for (const auto& c : cases) {
    FillEnglish();
    if (!c.texts.empty()) g_section.texts = c.texts;
    g_section.open = c.open;
    // A new form for each case brings back the design texts and a zero afterLoads.
    TTextsForm f(nullptr);
    // Must be set before Load. It keeps captions and hints whose ids are unknown, but the combo
    // box items still become empty, as the last case expects.
    f.Texts.KeepDesignText = c.keepDesign;
    EXPECT_EQ(f.Texts.Load(), c.loaded) << c.what;
    ExpectShown(ShownBy(f), c.want, c.what);
    EXPECT_EQ(f.afterLoads, c.loaded ? 1 : 0) << c.what;
  }
}

TEST(FormTextsTest, TheLanguageNoticeReloadsTheTexts) {
  SectionScope scope;
  FillEnglish();
  TTextsForm f(nullptr);
  ASSERT_TRUE(f.Texts.Load());
  // Moves away from the design's index 1, so the 0 expected after the notice proves that the
  // reload keeps the current choice.
  f.Choice->SetItemIndex(0);
  g_section.texts["ID_LABEL"] = "Etikett";
  g_section.texts["ID_HINT"] = "Hinweis";
  g_section.texts["ID_ONE"] = "Eins";
  g_section.texts["ID_COLUMN"] = "Spalte";
  const int opened = g_section.opened;
  SendMessageA(f.Handle(), WM_LANGUAGE_CHANGED, 0, 0);
  // One opening serves all the texts of the form.
  EXPECT_EQ(g_section.opened, opened + 1);
  ExpectShown(ShownBy(f), {"Caption", "Etikett", "Button", "Hinweis", "Eins", "Two", "[Spalte]", "Item", 0},
              "after the notice");
  // One call from Load and one from the notice; the refused reload below adds none.
  EXPECT_EQ(f.afterLoads, 2);

  // A section that no longer opens leaves the texts as they are.
  g_section.open = false;
  // The text differs from the one shown, so a reload that ignored the failed opening would be
  // seen.
  g_section.texts["ID_LABEL"] = "Label again";
  SendMessageA(f.Handle(), WM_LANGUAGE_CHANGED, 0, 0);
  EXPECT_EQ(f.Label->Caption(), "Etikett");
  EXPECT_EQ(f.afterLoads, 2);
}

// A form with no text table follows the notice too: the headers of its list
// views given by id, however deep they lie, are read again; a header set as
// a plain text stays.
TEST(FormTextsTest, FormsWithoutTextsReloadTheirHeadersById) {
  SectionScope scope;
  g_section.texts = {{"ID_TIME", "Zeit"}, {"ID_ALARM", "Externer Alarm"}};
  TForm f(nullptr);
  TPanel* panel = ui::Make<TPanel>(&f, {&f, 0, 0, 250, 100});
  // The list view's parent is the panel, so the notice has to reach below the form's direct
  // children.
  TListView* view = ui::Make<TListView>(&f, {panel, 4, 4, 240, 80});
  ASSERT_TRUE(ui::OpenTextSection());
  view->Columns->Add()->SetCaptionId("ID_TIME");
  view->Columns->Add()->SetCaptionId("ID_ALARM");
  view->Columns->Add()->SetCaption("Fixed");
  // Asks the window itself for the header texts, so the checks cover what the control shows and
  // not just what the column objects hold.
  auto headers = [&] {
    std::vector<std::string> out;
    char text[64];
    for (int i = 0; i < 3; ++i) {
      LVCOLUMNA col{};
      col.mask = LVCF_TEXT;
      col.pszText = text;
      col.cchTextMax = sizeof text;
      // Cleared for each column, so a message that fails yields an empty string instead of the
      // previous header.
      text[0] = '\0';
      SendMessageA(view->Handle(), LVM_GETCOLUMNA, i, reinterpret_cast<LPARAM>(&col));
      out.push_back(text);
    }
    return out;
  };
  ASSERT_EQ(headers(), (std::vector<std::string>{"Zeit", "Externer Alarm", "Fixed"}));

  g_section.texts = {{"ID_TIME", "Time"}, {"ID_ALARM", "External alarm"}};
  const int opened = g_section.opened;
  SendMessageA(f.Handle(), WM_LANGUAGE_CHANGED, 0, 0);
  EXPECT_EQ(g_section.opened, opened + 1);
  EXPECT_EQ(headers(), (std::vector<std::string>{"Time", "External alarm", "Fixed"}));

  // A section that no longer opens leaves them as they are.
  g_section.open = false;
  // ID_ALARM is gone as well: a wrong reload would show "Again" and an empty second header.
  g_section.texts = {{"ID_TIME", "Again"}};
  SendMessageA(f.Handle(), WM_LANGUAGE_CHANGED, 0, 0);
  EXPECT_EQ(headers(), (std::vector<std::string>{"Time", "External alarm", "Fixed"}));
}

// Both ends of the automatic range are allowed. The loop checks the range only, not that the ids
// differ from each other.
TEST(FormTextsTest, AutomaticIdsStayInTheirRangeAndFixedIdsStay) {
  TForm f(nullptr);
  for (int i = 0; i < 40; ++i) {
    TButton* b = ui::Make<TButton>(&f, {&f, 0, 0, 10, 10});
    const int id = GetDlgCtrlID(b->Handle());
    EXPECT_GE(id, ui::kFirstAutoCtlId);
    EXPECT_LE(id, ui::kLastAutoCtlId);
  }
  TButton* fixed = ui::Make<TButton>(&f, {&f, 0, 0, 10, 10, "", nullptr, kFixedId});
  EXPECT_EQ(GetDlgCtrlID(fixed->Handle()), kFixedId);
}

}  // namespace
