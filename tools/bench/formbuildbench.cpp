// How long the form layer takes to build a form of a dialog's size on the
// calling thread, the thread that then answers nothing else: a form laid out
// as the network-backup dialog is (two group boxes, 13 labels, a combo box of
// 17 channels, four date pickers, a list view of six columns, a check box, an
// edit, two progress bars and six buttons), shown, then every caption given
// the language's text, as an activation does; the same texts once more (the
// next activation); and the messages the build left, handled. Prints one line
// per round; the first round also loads the controls' classes.
// Usage: formbuildbench [ROUNDS] (default 6).
#include <winsock2.h>
#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/bench/winprobe.h"
#include "ui/button.h"
#include "ui/checkbox.h"
#include "ui/combobox.h"
#include "ui/datetimepicker.h"
#include "ui/edit.h"
#include "ui/form.h"
#include "ui/groupbox.h"
#include "ui/label.h"
#include "ui/listview.h"
#include "ui/make.h"
#include "ui/progressbar.h"

using namespace ui;
using benchmark::Now;

namespace {

struct Figures {
    double form = 0, build = 0, labels = 0, combo = 0, pickers = 0, list = 0, show = 0, texts = 0, again = 0,
           pending = 0;
};

Figures Round() {
    Figures r;
    double t = Now();
    auto lap = [&t](double& into) {
        const double n = Now();
        into += n - t;
        t = n;
    };
    auto* f = new TForm(nullptr, "TFormBuildBench");
    f->SetBorderStyle(bsSingle);
    f->SetClientSize(640, 500);
    lap(r.form);
    const double built = t;
    std::vector<TControl*> captioned;
    auto* condition = Make<TGroupBox>(f, {f, 8, 4, 624, 104, "Search conditions"});
    captioned.push_back(condition);
    for (int i = 0; i < 3; ++i) captioned.push_back(Make<TLabel>(f, {condition, 12 + i * 100, 24, 80, 17, "Channel"}));
    lap(r.labels);
    auto* channels = Make<TComboBox>(f, {condition, 96, 20, 120, 200, ""}, [](TComboBox* c) { c->SetStyle(csDropDownList); });
    for (int k = 0; k <= 16; ++k) channels->Items->Add("Channel" + std::to_string(k));
    channels->SetItemIndex(0);
    lap(r.combo);
    for (int i = 0; i < 4; ++i) Make<TDateTimePicker>(f, {condition, 304 + (i % 2) * 116, 20 + (i / 2) * 28, 110, 22, ""});
    lap(r.pickers);
    captioned.push_back(Make<TCheckBox>(f, {condition, 12, 76, 100, 20, "Card number:"}));
    Make<TEdit>(f, {condition, 116, 76, 180, 21, ""});
    captioned.push_back(Make<TButton>(f, {condition, 528, 20, 80, 25, "Search"}));
    auto* list = Make<TListView>(f, {f, 8, 114, 624, 196, ""});
    for (int i = 0; i < 6; ++i) {
        TListColumn* c = list->Columns->Add();
        c->SetCaption("Column");
        c->SetWidth(90);
    }
    lap(r.list);
    captioned.push_back(Make<TLabel>(f, {f, 8, 316, 300, 17, ""}));
    auto* progress = Make<TGroupBox>(f, {f, 8, 336, 624, 116, "Download progress"});
    captioned.push_back(progress);
    for (int i = 0; i < 9; ++i)
        captioned.push_back(
            Make<TLabel>(f, {progress, 12 + (i % 2) * 158, 22 + (i / 2) * 22, 150, 17, "Overall progress"}));
    lap(r.labels);
    Make<TProgressBar>(f, {progress, 170, 20, 440, 18, ""});
    Make<TProgressBar>(f, {progress, 170, 44, 440, 18, ""});
    for (int i = 0; i < 5; ++i) captioned.push_back(Make<TButton>(f, {f, 8 + i * 124, 464, 110, 25, "Choose folder"}));
    double rest = 0;
    lap(rest);
    r.build = t - built;
    f->Show();
    lap(r.show);
    auto texts = [&] {
        for (TControl* c : captioned) c->SetCaption("Text of the language");
        for (int i = 0; i < 6; ++i) list->Columns->Items(i)->SetCaption("Column of the language");
    };
    texts();
    lap(r.texts);
    texts();
    lap(r.again);
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
    lap(r.pending);
    delete f;
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    InitCommonControls();
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 6;
    for (int i = 0; i < rounds; ++i) {
        const Figures r = Round();
        std::printf(
            "round %d: form %.1f ms; controls %.1f ms (labels %.1f, combo box %.1f, date pickers %.1f, list and small"
            " ones %.1f); shown %.1f ms; texts %.1f ms, the same again %.1f ms; messages left %.1f ms; on the thread"
            " %.1f ms in all\n",
            i + 1, r.form, r.build, r.labels, r.combo, r.pickers, r.list, r.show, r.texts, r.again, r.pending,
            r.form + r.build + r.show + r.texts + r.again + r.pending);
        std::fflush(stdout);
    }
    return 0;
}
