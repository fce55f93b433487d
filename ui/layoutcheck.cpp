#include "ui/layoutcheck.h"

#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace ui {

namespace {

std::string ClassName(HWND w) {
  char name[64] = {};
  GetClassNameA(w, name, sizeof name);
  return name;
}

std::string TextOf(HWND w) {
  const int n = GetWindowTextLengthA(w);
  std::string s(static_cast<size_t>(n) + 1, '\0');
  s.resize(static_cast<size_t>(GetWindowTextA(w, &s[0], n + 1)));
  return s;
}

bool Is(const std::string& cls, const char* name) { return lstrcmpiA(cls.c_str(), name) == 0; }

// The extent of `text` in `font` (wrapped at `wrapWidth` when it is > 0), as
// DrawText lays it out.
SIZE Extent(HDC dc, HFONT font, const std::string& text, int wrapWidth, UINT flags) {
  HGDIOBJ old = SelectObject(dc, font ? static_cast<HGDIOBJ>(font) : GetStockObject(SYSTEM_FONT));
  RECT r{0, 0, wrapWidth > 0 ? wrapWidth : 0x7FFF, 0};
  UINT f = DT_CALCRECT | flags;
  if (wrapWidth > 0) f |= DT_WORDBREAK;
  else f |= DT_SINGLELINE;
  std::string t = text.empty() ? " " : text;
  DrawTextA(dc, t.c_str(), static_cast<int>(t.size()), &r, f);
  SelectObject(dc, old);
  return SIZE{r.right - r.left, r.bottom - r.top};
}

HFONT FontOf(HWND w) { return reinterpret_cast<HFONT>(SendMessageA(w, WM_GETFONT, 0, 0)); }

std::string Quote(const std::string& s) {
  std::string q = "\"";
  q += s.size() > 60 ? s.substr(0, 57) + "..." : s;
  q += '"';
  return q;
}

std::string Name(HWND w) {
  std::string text = TextOf(w);
  char id[48];
  std::snprintf(id, sizeof id, "%s#%d", ClassName(w).c_str(), GetDlgCtrlID(w));
  return text.empty() ? std::string(id) : std::string(id) + " " + Quote(text);
}

std::string Rect(const RECT& r) {
  char s[64];
  std::snprintf(s, sizeof s, "[%ld,%ld %ldx%ld]", static_cast<long>(r.left), static_cast<long>(r.top),
                static_cast<long>(r.right - r.left), static_cast<long>(r.bottom - r.top));
  return s;
}

struct Walk {
  HDC dc;
  std::vector<std::string> faults;

  void TooSmall(HWND w, const char* what, SIZE need, int roomW, int roomH) {
    char s[96];
    std::snprintf(s, sizeof s, ": %s needs %ldx%ld px, has %dx%d", what, static_cast<long>(need.cx),
                  static_cast<long>(need.cy), roomW, roomH);
    faults.push_back(Name(w) + s);
  }

  // Whether the text of w, measured as w paints it, fits the room w has.
  void Text(HWND w, const std::string& cls) {
    const LONG style = GetWindowLongA(w, GWL_STYLE);
    RECT c{};
    GetClientRect(w, &c);
    const int width = c.right - c.left, height = c.bottom - c.top;
    const std::string text = TextOf(w);
    if (Is(cls, "Static")) {
      const LONG type = style & SS_TYPEMASK;
      if (text.empty() || (type != SS_LEFT && type != SS_CENTER && type != SS_RIGHT && type != SS_SIMPLE &&
                           type != SS_LEFTNOWORDWRAP))
        return;
      const UINT prefix = (style & SS_NOPREFIX) ? DT_NOPREFIX : 0;
      const bool wraps = type == SS_LEFT || type == SS_CENTER || type == SS_RIGHT;
      SIZE need = Extent(dc, FontOf(w), text, wraps ? width : 0, prefix | DT_EXPANDTABS);
      if (need.cx > width || need.cy > height) TooSmall(w, "text", need, width, height);
      return;
    }
    if (Is(cls, "Button")) {
      const LONG type = style & BS_TYPEMASK;
      if (text.empty() || type == BS_OWNERDRAW || type == BS_USERBUTTON) return;
      const bool multi = (style & BS_MULTILINE) != 0;
      int roomW = width, roomH = height;
      const bool check = type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE ||
                         type == BS_AUTO3STATE || type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON;
      if (type == BS_GROUPBOX) {
        roomW = width - 16;  // the frame's corner on either side of the caption
        roomH = height;
      } else if (check && !(style & BS_PUSHLIKE)) {
        roomW = width - 13 - 5;  // the box and the gap before the text
      } else {
        roomW = width - 6;  // the edge and the focus rectangle
        roomH = height - 4;
      }
      SIZE need = Extent(dc, FontOf(w), text, multi ? roomW : 0, 0);
      if (need.cx > roomW || need.cy > roomH) TooSmall(w, "text", need, roomW, roomH);
      return;
    }
    if (Is(cls, "ComboBox")) {
      Items(w, style);
      return;
    }
    if (Is(cls, WC_TABCONTROLA)) {
      Tabs(w, style, width);
      return;
    }
    if (Is(cls, WC_LISTVIEWA)) {
      if ((style & LVS_TYPEMASK) != LVS_REPORT) return;
      if (!(style & LVS_NOCOLUMNHEADER)) Headers(w);
      // A list shows at least one whole row below its header.
      if (SendMessageA(w, LVM_GETITEMCOUNT, 0, 0) == 0) return;
      RECT row{};
      row.left = LVIR_BOUNDS;
      if (!SendMessageA(w, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&row))) return;
      const int top = static_cast<int>(SendMessageA(w, LVM_GETTOPINDEX, 0, 0));
      if (top != 0) return;
      if (row.bottom > height) {
        char s[96];
        std::snprintf(s, sizeof s, ": its first row needs %ld px down to %ld, has %d", static_cast<long>(row.bottom - row.top),
                      static_cast<long>(row.bottom), height);
        faults.push_back(Name(w) + s);
      }
      return;
    }
    if (Is(cls, STATUSCLASSNAMEA)) {
      const int parts = static_cast<int>(SendMessageA(w, SB_GETPARTS, 0, 0));
      for (int i = 0; i < std::max(parts, 1); ++i) {
        const LRESULT info = SendMessageA(w, SB_GETTEXTLENGTHA, static_cast<WPARAM>(i), 0);
        if (HIWORD(info) & SBT_OWNERDRAW) continue;
        std::string t(LOWORD(info) + 1u, '\0');
        SendMessageA(w, SB_GETTEXTA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&t[0]));
        t.resize(LOWORD(info));
        if (t.empty()) continue;
        RECT part{};
        SendMessageA(w, SB_GETRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&part));
        const int roomW = part.right - part.left - 6, roomH = part.bottom - part.top;
        SIZE need = Extent(dc, FontOf(w), t, 0, DT_NOPREFIX | DT_EXPANDTABS);
        if (need.cx > roomW || need.cy > roomH) {
          char s[128];
          std::snprintf(s, sizeof s, ": pane %d %s needs %ldx%ld px, has %dx%d", i, Quote(t).c_str(),
                        static_cast<long>(need.cx), static_cast<long>(need.cy), roomW, roomH);
          faults.push_back(Name(w) + s);
        }
      }
    }
  }

  // Every column's header shows its whole text: the header paints it inside
  // a margin of three edges on either side and cuts what is longer with an
  // ellipsis. A column of no width is one the program hides on purpose.
  void Headers(HWND lv) {
    HWND header = reinterpret_cast<HWND>(SendMessageA(lv, LVM_GETHEADER, 0, 0));
    if (!header) return;
    const int margin = 3 * GetSystemMetrics(SM_CXEDGE);
    const int count = static_cast<int>(SendMessageA(header, HDM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
      char text[260] = {};
      HDITEMA item{};
      item.mask = HDI_TEXT | HDI_WIDTH | HDI_FORMAT;
      item.pszText = text;
      item.cchTextMax = sizeof text;
      if (!SendMessageA(header, HDM_GETITEMA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item))) continue;
      if (item.cxy <= 0 || !text[0] || (item.fmt & HDF_OWNERDRAW)) continue;
      const SIZE need = Extent(dc, FontOf(header), text, 0, DT_NOPREFIX);
      const int room = item.cxy - 2 * margin;
      if (need.cx > room) {
        char s[160];
        std::snprintf(s, sizeof s, ": column %d %s needs %ld px, its header shows %d", i, Quote(text).c_str(),
                      static_cast<long>(need.cx), room);
        faults.push_back(Name(lv) + s);
      }
    }
  }

  // A tab strip shows every tab in its width: a strip that needs its scroll
  // arrows hides tabs, and cuts the one at its end.
  void Tabs(HWND tab, LONG style, int width) {
    if (style & (TCS_MULTILINE | TCS_VERTICAL)) return;
    const int count = static_cast<int>(SendMessageA(tab, TCM_GETITEMCOUNT, 0, 0));
    if (count <= 0) return;
    // The arrows move the tabs: the sum of their widths is what the strip
    // must hold.
    int need = 0;
    for (int i = 0; i < count; ++i) {
      RECT r{};
      if (SendMessageA(tab, TCM_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&r)))
        need += r.right - r.left;
    }
    need += 2;  // the selected tab stands out by a pixel on either side
    bool arrows = false;
    for (HWND c = GetWindow(tab, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
      arrows = arrows || (Is(ClassName(c), UPDOWN_CLASSA) && IsWindowVisible(c));
    if (arrows || need > width) {
      char s[128];
      std::snprintf(s, sizeof s, ": its %d tabs need %d px, the strip has %d%s", count, need, width,
                    arrows ? " and shows scroll arrows" : "");
      faults.push_back(Name(tab) + s);
    }
  }

  // A drop-down list paints the chosen item in the area beside its button:
  // every item it offers is measured against that area, as any of them may
  // be the one shown.
  void Items(HWND w, LONG style) {
    if ((style & 3) != CBS_DROPDOWNLIST || (style & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE))) return;
    COMBOBOXINFO info{};
    info.cbSize = sizeof info;
    if (!GetComboBoxInfo(w, &info)) return;
    // The text starts two pixels into the area and is clipped one pixel
    // before its end, where the focus rectangle runs.
    const int room = static_cast<int>(info.rcItem.right - info.rcItem.left) - 3;
    const int count = static_cast<int>(SendMessageA(w, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
      const LRESULT n = SendMessageA(w, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0);
      if (n <= 0) continue;
      std::string item(static_cast<size_t>(n) + 1, '\0');
      item.resize(static_cast<size_t>(std::max<LRESULT>(
          0, SendMessageA(w, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item[0])))));
      if (item.empty()) continue;
      const SIZE need = Extent(dc, FontOf(w), item, 0, DT_NOPREFIX);
      if (need.cx > room) {
        char s[160];
        std::snprintf(s, sizeof s, ": item %d %s needs %ld px, its list shows %d", i, Quote(item).c_str(),
                      static_cast<long>(need.cx), room);
        faults.push_back(Name(w) + s);
      }
    }
  }

  // A window whose children are parts of itself, not controls of a form.
  static bool Compound(const std::string& cls) {
    static const char* const kinds[] = {"ComboBox",       "Edit",           "ListBox",
                                        WC_IPADDRESSA,    WC_LISTVIEWA,     WC_TREEVIEWA,
                                        DATETIMEPICK_CLASSA, STATUSCLASSNAMEA, TOOLBARCLASSNAMEA,
                                        UPDOWN_CLASSA,    TRACKBAR_CLASSA,  "msctls_progress32",
                                        "ScrollBar",      "SysHeader32",    "ReBarWindow32"};
    for (const char* k : kinds) {
      if (Is(cls, k)) return true;
    }
    return false;
  }

  // What may lie under or over other controls: frames, pictures, containers.
  static bool Background(HWND w, const std::string& cls) {
    const LONG style = GetWindowLongA(w, GWL_STYLE);
    if (Is(cls, "Button") && (style & BS_TYPEMASK) == BS_GROUPBOX) return true;
    if (Is(cls, "Static")) {
      const LONG type = style & SS_TYPEMASK;
      if (type != SS_LEFT && type != SS_CENTER && type != SS_RIGHT && type != SS_SIMPLE && type != SS_LEFTNOWORDWRAP)
        return true;
    }
    if (Is(cls, WC_TABCONTROLA) || Is(cls, "TTabSheet")) return true;
    // A control that holds controls of its own is a container.
    return !Compound(cls) && GetWindow(w, GW_CHILD) != nullptr;
  }

  struct Shown {
    HWND w;
    RECT r;
    bool background;
  };

  // A left-aligned label's text keeps a gap before the control that follows
  // it on its line: a text that reaches the list beside it reads as part of
  // it, though the rectangles only touch.
  void RunsInto(HWND w, const RECT& r, const std::vector<Shown>& shown) {
    if (!Is(ClassName(w), "Static")) return;
    const LONG style = GetWindowLongA(w, GWL_STYLE);
    const LONG type = style & SS_TYPEMASK;
    if (type != SS_LEFT && type != SS_LEFTNOWORDWRAP && type != SS_SIMPLE) return;
    const std::string text = TextOf(w);
    if (text.empty() || text.find('\n') != std::string::npos) return;
    const SIZE need = Extent(dc, FontOf(w), text, 0, ((style & SS_NOPREFIX) ? DT_NOPREFIX : 0) | DT_EXPANDTABS);
    const int end = r.left + need.cx;
    for (const Shown& o : shown) {
      if (o.w == w || o.background || o.r.top >= r.bottom || r.top >= o.r.bottom) continue;
      if (o.r.left <= r.left || o.r.left >= end + kTextGap) continue;
      char s[128];
      std::snprintf(s, sizeof s, ": its text ends at %d, %ld px before ", end, static_cast<long>(o.r.left - end));
      faults.push_back(Name(w) + s + Name(o.w) + " " + Rect(o.r));
    }
  }
  static constexpr int kTextGap = 4;

  void Children(HWND parent) {
    std::vector<Shown> shown;
    for (HWND w = GetWindow(parent, GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) {
      if (!(GetWindowLongA(w, GWL_STYLE) & WS_VISIBLE)) continue;
      const std::string cls = ClassName(w);
      Text(w, cls);
      RECT r{};
      GetWindowRect(w, &r);
      MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
      shown.push_back({w, r, Background(w, cls)});
      if (!Compound(cls)) Children(w);
    }
    for (const Shown& label : shown) RunsInto(label.w, label.r, shown);
    for (size_t i = 0; i < shown.size(); ++i) {
      for (size_t j = i + 1; j < shown.size(); ++j) {
        if (shown[i].background || shown[j].background) continue;
        RECT both{};
        if (!IntersectRect(&both, &shown[i].r, &shown[j].r)) continue;
        faults.push_back(Name(shown[i].w) + " " + Rect(shown[i].r) + " overlaps " + Name(shown[j].w) + " " +
                         Rect(shown[j].r));
      }
    }
  }

  void Caption(HWND form) {
    const LONG style = GetWindowLongA(form, GWL_STYLE);
    const LONG ex = GetWindowLongA(form, GWL_EXSTYLE);
    if ((style & WS_CAPTION) != WS_CAPTION) return;
    const std::string text = TextOf(form);
    if (text.empty()) return;
    NONCLIENTMETRICSA m{};
    m.cbSize = sizeof m;
    if (!SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof m, &m, 0)) return;
    const bool tool = (ex & WS_EX_TOOLWINDOW) != 0;
    HFONT font = CreateFontIndirectA(tool ? &m.lfSmCaptionFont : &m.lfCaptionFont);
    const SIZE need = Extent(dc, font, text, 0, DT_NOPREFIX);
    DeleteObject(font);
    RECT wr{};
    GetWindowRect(form, &wr);
    RECT client{};
    GetClientRect(form, &client);
    MapWindowPoints(form, nullptr, reinterpret_cast<POINT*>(&client), 2);
    // The title bar spans the window less its frame; the buttons at its end
    // and the system menu's icon at its start take their part of it.
    const int frame = client.left - wr.left;
    int room = (wr.right - wr.left) - 2 * frame;
    const int button = tool ? m.iSmCaptionWidth : m.iCaptionWidth;
    if (style & WS_SYSMENU) {
      room -= button;  // close
      if (style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX)) room -= 2 * button;
      if (!tool && !(ex & WS_EX_DLGMODALFRAME)) room -= GetSystemMetrics(SM_CXSMICON) + 2;
    }
    room -= 4;  // the gap before the buttons
    if (need.cx > room) {
      char s[96];
      std::snprintf(s, sizeof s, ": caption needs %ld px, the title bar has %d", static_cast<long>(need.cx), room);
      faults.push_back("form " + Quote(text) + s);
    }
  }
};

}  // namespace

std::vector<std::string> LayoutFaults(HWND form) {
  Walk walk{GetDC(form), {}};
  if (!walk.dc) return {};
  walk.Caption(form);
  walk.Children(form);
  ReleaseDC(form, walk.dc);
  return walk.faults;
}

}  // namespace ui
