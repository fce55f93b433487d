// A ui string grid answers its registered message: counts, a cell's text
// (through its window text), the edited cell and a cell's centre.
#include "tests/driver/guidriver.h"
#include "ui/stringgrid.h"

namespace guidriver {

namespace {

LRESULT AskGrid(HWND grid, WPARAM question, int col = 0, int row = 0, bool* answered = nullptr) {
  DWORD_PTR r = 0;
  const bool ok = SendMessageTimeoutA(grid, ui::StringGridMessage(), question, MAKELPARAM(col, row),
                                      SMTO_NORMAL | SMTO_ABORTIFHUNG, 5000, &r) != 0;
  if (answered) *answered = ok;
  return ok ? static_cast<LRESULT>(r) : -1;
}

}  // namespace

int GridRowCount(HWND grid) { return static_cast<int>(AskGrid(grid, 0)); }

std::string GridCell(HWND grid, int col, int row) {
  bool answered = false;
  AskGrid(grid, 2, col, row, &answered);
  return answered ? GetText(grid) : std::string();
}

std::pair<int, int> GridEditedCell(HWND grid) {
  const LRESULT r = AskGrid(grid, 3);
  if (r == -1) return {-1, -1};
  return {LOWORD(r), HIWORD(r)};
}

bool ClickGridCell(HWND grid, int col, int row) {
  const LRESULT r = AskGrid(grid, 4, col, row);
  if (r == -1) return false;
  MouseClick(grid, LOWORD(r), HIWORD(r));
  // The click is posted: a sent sync would come back before the grid opened
  // its editor, and keys typed then would go nowhere.
  return WaitForPostedTaken(GetAncestor(grid, GA_ROOT));
}

HWND GridEditor(HWND grid) {
  ChildQuery q;
  q.cls = "Edit";
  return FindChild(grid, q);
}

}  // namespace guidriver
