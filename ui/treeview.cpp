#include "ui/treeview.h"

#include <algorithm>

// ---- nodes

TTreeNode::~TTreeNode() {
  for (TTreeNode* c : children_) delete c;
}

std::vector<TTreeNode*>& TTreeNode::Siblings() const {
  return parent_ ? parent_->children_ : tv_->Items->roots_;
}

void TTreeNode::SetImageIndex(int i) {
  image_ = i;
  if (item_ && tv_->HandleAllocated()) {
    TVITEMA it{};
    it.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    it.hItem = item_;
    it.iImage = it.iSelectedImage = i;
    SendMessageA(tv_->Handle(), TVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&it));
  }
}

void TTreeView::SetImages(HIMAGELIST images) {
  images_ = images;
  if (hwnd_) SendMessageA(hwnd_, TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(images_));
}

void TTreeNode::SetText(const std::string& t) {
  text_ = t;
  if (item_ && tv_->HandleAllocated()) {
    TVITEMA it{};
    it.mask = TVIF_TEXT;
    it.hItem = item_;
    it.pszText = const_cast<char*>(text_.c_str());
    SendMessageA(tv_->Handle(), TVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&it));
  }
}

int TTreeNode::Index() const {
  auto& s = Siblings();
  return static_cast<int>(std::find(s.begin(), s.end(), this) - s.begin());
}

TTreeNode* TTreeNode::GetNextSibling() const {
  auto& s = Siblings();
  int i = Index();
  return i + 1 < static_cast<int>(s.size()) ? s[static_cast<size_t>(i) + 1] : nullptr;
}

TTreeNode* TTreeNode::GetPrevSibling() const {
  int i = Index();
  return i > 0 ? Siblings()[static_cast<size_t>(i) - 1] : nullptr;
}

int TTreeNode::Level() const {
  int l = 0;
  for (TTreeNode* p = parent_; p; p = p->parent_) ++l;
  return l;
}

bool TTreeNode::Expanded() const {
  if (item_ && tv_->HandleAllocated())
    return (SendMessageA(tv_->Handle(), TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(item_), TVIS_EXPANDED) &
            TVIS_EXPANDED) != 0;
  return expanded_;
}

void TTreeNode::Expand(bool recurse) {
  expanded_ = true;
  if (item_ && tv_->HandleAllocated())
    SendMessageA(tv_->Handle(), TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(item_));
  if (recurse)
    for (TTreeNode* c : children_) c->Expand(true);
}

void TTreeNode::Collapse(bool recurse) {
  expanded_ = false;
  if (item_ && tv_->HandleAllocated())
    SendMessageA(tv_->Handle(), TVM_EXPAND, TVE_COLLAPSE, reinterpret_cast<LPARAM>(item_));
  if (recurse)
    for (TTreeNode* c : children_) c->Collapse(true);
}

bool TTreeNode::Selected() const { return tv_->Selected() == this; }

void TTreeNode::SetSelected(bool s) {
  if (s) tv_->SetSelected(this);
  else if (Selected()) tv_->SetSelected(nullptr);
}

void TTreeNode::Delete() { tv_->Items->Delete(this); }

void TTreeNode::DeleteChildren() {
  while (!children_.empty()) tv_->Items->Delete(children_.back());
}

// ---- node list

TTreeNodes::~TTreeNodes() {
  for (TTreeNode* n : roots_) delete n;
  for (const Dying& d : dying_) delete d.node;
}

TTreeNode* TTreeNodes::InsertAt(TTreeNode* parent, int index, const std::string& text, int image) {
  auto* n = new TTreeNode(tv_);
  n->parent_ = parent;
  n->text_ = text;
  n->image_ = image;
  auto& list = parent ? parent->children_ : roots_;
  index = std::max(0, std::min(index, static_cast<int>(list.size())));
  list.insert(list.begin() + index, n);
  if (tv_->HandleAllocated() && (!parent || parent->item_)) {
    // An append names no sibling: the control then finds the place at once,
    // where a named sibling is looked for among all its items.
    HTREEITEM after = index == 0 ? TVI_FIRST
                      : static_cast<size_t>(index) + 1 == list.size() ? TVI_LAST
                                                                      : list[static_cast<size_t>(index) - 1]->item_;
    tv_->PushNode(n, after);
  }
  return n;
}

TTreeNode* TTreeNodes::Add(TTreeNode* sibling, const std::string& text) {
  TTreeNode* parent = sibling ? sibling->parent_ : nullptr;
  return InsertAt(parent, parent ? parent->Count() : RootCount(), text);
}

TTreeNode* TTreeNodes::AddObject(TTreeNode* sibling, const std::string& text, void* data) {
  TTreeNode* n = Add(sibling, text);
  n->Data = data;
  return n;
}

TTreeNode* TTreeNodes::AddChild(TTreeNode* parent, const std::string& text) {
  return InsertAt(parent, parent ? parent->Count() : RootCount(), text);
}

TTreeNode* TTreeNodes::AddChildObject(TTreeNode* parent, const std::string& text, void* data) {
  TTreeNode* n = AddChild(parent, text);
  n->Data = data;
  return n;
}

TTreeNode* TTreeNodes::AddChildObject(TTreeNode* parent, const std::string& text, void* data, int image) {
  TTreeNode* n = InsertAt(parent, parent ? parent->Count() : RootCount(), text, image);
  n->Data = data;
  return n;
}

TTreeNode* TTreeNodes::Insert(TTreeNode* sibling, const std::string& text) {
  if (!sibling) return InsertAt(nullptr, RootCount(), text);
  return InsertAt(sibling->parent_, sibling->Index(), text);
}

void TTreeNodes::Delete(TTreeNode* node) {
  if (!node) return;
  auto& s = node->Siblings();
  auto it = std::find(s.begin(), s.end(), node);
  if (it == s.end()) return;
  // Forget the selection first: the window reports the change while deleting.
  for (TTreeNode* p = tv_->selected_; p; p = p->parent_)
    if (p == node) {
      tv_->selected_ = nullptr;
      break;
    }
  if (node->item_ && tv_->HandleAllocated()) {
    tv_->destroying_ = true;
    SendMessageA(tv_->Handle(), TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(node->item_));
    tv_->destroying_ = false;
  }
  s.erase(std::find(s.begin(), s.end(), node));
  delete node;
  tv_->SyncSelection();
}

void TTreeNodes::Clear() {
  tv_->selected_ = nullptr;
  if (tv_->HandleAllocated()) {
    tv_->destroying_ = true;
    SendMessageA(tv_->Handle(), TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
    tv_->destroying_ = false;
  }
  for (TTreeNode* n : roots_) delete n;
  roots_.clear();
}

void TTreeNodes::ClearLater() {
  if (!tv_->HandleAllocated()) return Clear();
  tv_->destroying_ = true;
  if (tv_->selected_) SendMessageA(tv_->Handle(), TVM_SELECTITEM, TVGN_CARET, 0);
  tv_->selected_ = nullptr;
  const bool first = dying_.empty();
  for (TTreeNode* n : roots_) {
    n->dying_ = true;
    if (n->item_) SendMessageA(tv_->Handle(), TVM_EXPAND, TVE_COLLAPSE, reinterpret_cast<LPARAM>(n->item_));
    dying_.push_back(Dying{n, 0});
  }
  tv_->destroying_ = false;
  roots_.clear();
  if (first) MarkDying();
}

// After each removal wine's control checks that its insert mark and its drop
// target are still among its items, a look through all of them each while
// they are none. Both stand on the node going first, among the control's
// first items, where they are found at once: with them removing a child
// costs about what it costs within a whole tree's removal, six times less.
// The mark's line is drawn in the background's colour.
void TTreeNodes::MarkDying() {
  if (!tv_->HandleAllocated()) return;
  const HWND h = tv_->Handle();
  HTREEITEM item = dying_.empty() ? nullptr : dying_.front().node->item_;
  if (item) SendMessageA(h, TVM_SETINSERTMARKCOLOR, 0, static_cast<LPARAM>(GetSysColor(COLOR_WINDOW)));
  else SendMessageA(h, TVM_SETINSERTMARKCOLOR, 0, static_cast<LPARAM>(CLR_DEFAULT));
  SendMessageA(h, TVM_SETINSERTMARK, FALSE, reinterpret_cast<LPARAM>(item));
  const bool destroying = tv_->destroying_;
  tv_->destroying_ = true;
  SendMessageA(h, TVM_SELECTITEM, TVGN_DROPHILITE, reinterpret_cast<LPARAM>(item));
  tv_->destroying_ = destroying;
}

namespace {
// The procedure of the control's parent, while DeleteSome lets the control's
// note of each removal go by it.
thread_local WNDPROC parentProc = nullptr;
thread_local HWND quietTree = nullptr;

LRESULT CALLBACK DropRemovalNotes(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_NOTIFY) {
    const auto* hdr = reinterpret_cast<const NMHDR*>(lp);
    if (hdr && hdr->hwndFrom == quietTree && (hdr->code == TVN_DELETEITEMA || hdr->code == TVN_DELETEITEMW)) return 0;
  }
  return CallWindowProcA(parentProc, w, msg, wp, lp);
}
}  // namespace

bool TTreeNodes::DeleteSome(const std::function<bool()>& more) {
  // Straight to the control's own procedure, as an insert goes.
  HWND h = tv_->HandleAllocated() ? tv_->Handle() : nullptr;
  // The control tells its parent of every item it removes. Through the
  // form's handling each note costs two look-ups of a window's properties,
  // under wine a round trip to its server each: more than the removal
  // itself. Nothing here wants them, so the parent's procedure is passed by
  // for the slice; every other message goes on to it.
  const HWND parent = h ? GetParent(h) : nullptr;
  WNDPROC before = nullptr;
  if (parent && !quietTree) {
    quietTree = h;
    before = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(parent, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&DropRemovalNotes)));
    if (before) parentProc = before;
    else quietTree = nullptr;
  }
  auto remove = [&](TTreeNode* n) {
    if (!h || !n->item_) return;
    const auto lp = reinterpret_cast<LPARAM>(n->item_);
    if (tv_->ownProc_) CallWindowProcA(tv_->ownProc_, h, TVM_DELETEITEM, 0, lp);
    else SendMessageA(h, TVM_DELETEITEM, 0, lp);
    n->item_ = nullptr;
  };
  tv_->destroying_ = true;
  bool done = true;
  while (!dying_.empty()) {
    Dying& d = dying_.front();
    // The first child of a shut node is the cheapest to find and to unlink.
    if (d.next < d.node->children_.size()) {
      remove(d.node->children_[d.next++]);
    } else {
      remove(d.node);
      delete d.node;
      dying_.erase(dying_.begin());
      MarkDying();
    }
    if (!dying_.empty() && !more()) {
      done = false;
      break;
    }
  }
  tv_->destroying_ = false;
  if (before) {
    SetWindowLongPtrA(parent, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(before));
    quietTree = nullptr;
    parentProc = nullptr;
  }
  return done;
}

static void Flatten(const std::vector<TTreeNode*>& list, std::vector<TTreeNode*>& out) {
  for (TTreeNode* n : list) {
    out.push_back(n);
    std::vector<TTreeNode*> kids;
    for (int i = 0; i < n->Count(); ++i) kids.push_back(n->Item(i));
    Flatten(kids, out);
  }
}

int TTreeNodes::Count() const {
  std::vector<TTreeNode*> all;
  Flatten(roots_, all);
  return static_cast<int>(all.size());
}

TTreeNode* TTreeNodes::Item(int i) const {
  std::vector<TTreeNode*> all;
  Flatten(roots_, all);
  return i >= 0 && i < static_cast<int>(all.size()) ? all[static_cast<size_t>(i)] : nullptr;
}

void TTreeNodes::BeginUpdate() {
  if (updating_++ == 0 && tv_->HandleAllocated()) SendMessageA(tv_->Handle(), WM_SETREDRAW, FALSE, 0);
}

void TTreeNodes::EndUpdate() {
  if (updating_ > 0 && --updating_ == 0 && tv_->HandleAllocated()) {
    SendMessageA(tv_->Handle(), WM_SETREDRAW, TRUE, 0);
    tv_->Invalidate();
  }
}

// ---- view

TTreeView::TTreeView(TComponent* AOwner) : TControl(AOwner), Items(new TTreeNodes(this)) {
  width_ = 121;
  height_ = 97;
  color_ = clWindow;
  tabStop_ = true;
  clicksByNotify_ = true;
}

TTreeView::~TTreeView() {
  selected_ = nullptr;
  if (hwnd_) {
    destroying_ = true;
    SendMessageA(hwnd_, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
  }
  delete Items;
}

void TTreeView::GetCreateParams(CreateParams& p) {
  p.className = WC_TREEVIEWA;
  p.style = (ShowLines ? TVS_HASLINES : 0) | (ShowRoot ? TVS_LINESATROOT : 0) | (ShowButtons ? TVS_HASBUTTONS : 0) |
            (HideSelection ? 0 : TVS_SHOWSELALWAYS) | (ReadOnly ? 0 : TVS_EDITLABELS);
  p.exStyle = WS_EX_CLIENTEDGE;
}

void TTreeView::PushNode(TTreeNode* n, HTREEITEM after) {
  TVINSERTSTRUCTA ins{};
  ins.hParent = n->parent_ ? n->parent_->item_ : TVI_ROOT;
  ins.hInsertAfter = after ? after : TVI_LAST;
  ins.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
  ins.item.iImage = ins.item.iSelectedImage = n->image_;
  ins.item.pszText = const_cast<char*>(n->text_.c_str());
  ins.item.lParam = reinterpret_cast<LPARAM>(n);
  // Straight to the control's own procedure: nothing in the subclass chain
  // wants an insert, and under wine each subclass on the way looks its data
  // up in the window's properties, a round trip to the server per message.
  const auto lp = reinterpret_cast<LPARAM>(&ins);
  n->item_ = reinterpret_cast<HTREEITEM>(ownProc_ ? CallWindowProcA(ownProc_, hwnd_, TVM_INSERTITEMA, 0, lp)
                                                  : SendMessageA(hwnd_, TVM_INSERTITEMA, 0, lp));
  for (TTreeNode* c : n->children_) PushNode(c, TVI_LAST);
  if (n->expanded_) SendMessageA(hwnd_, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(n->item_));
}

void TTreeView::HandleCreated() {
  ownProc_ = reinterpret_cast<WNDPROC>(GetClassLongPtrA(hwnd_, GCLP_WNDPROC));
  if (images_) SendMessageA(hwnd_, TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(images_));
  for (TTreeNode* n : Items->roots_) PushNode(n, TVI_LAST);
  if (selected_ && selected_->item_)
    SendMessageA(hwnd_, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(selected_->item_));
}

void TTreeView::HandleDestroying() {
  std::vector<TTreeNode*> all;
  Flatten(Items->roots_, all);
  for (TTreeNode* n : all) {
    // Only a node with children has a state worth keeping; the control looks
    // for each item it is asked about among all of them.
    if (n->Count() > 0) n->expanded_ = n->Expanded();
    n->item_ = nullptr;
  }
  // The items let go go with the window.
  for (const TTreeNodes::Dying& d : Items->dying_) delete d.node;
  Items->dying_.clear();
}

bool TTreeView::LetGo(const TTreeNode* n) {
  while (n && n->Parent()) n = n->Parent();
  return n && n->dying_;
}

TTreeNode* TTreeView::Selected() const { return selected_; }

void TTreeView::SyncSelection() {
  if (!hwnd_) return;
  auto item = reinterpret_cast<HTREEITEM>(SendMessageA(hwnd_, TVM_GETNEXTITEM, TVGN_CARET, 0));
  TTreeNode* now = nullptr;
  if (item) {
    TVITEMA it{};
    it.mask = TVIF_PARAM;
    it.hItem = item;
    SendMessageA(hwnd_, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&it));
    now = reinterpret_cast<TTreeNode*>(it.lParam);
  }
  if (now != selected_) {
    selected_ = now;
    if (OnChange) OnChange(this, now);
  }
}

void TTreeView::SetSelected(TTreeNode* node) {
  if (hwnd_) {
    SendMessageA(hwnd_, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(node ? node->item_ : nullptr));
    if (!node && selected_) {
      selected_ = nullptr;
      if (OnChange) OnChange(this, nullptr);
    }
  } else if (node != selected_) {
    selected_ = node;
    if (OnChange) OnChange(this, node);
  }
}

void TTreeView::FullExpand() {
  for (TTreeNode* n : Items->roots_) n->Expand(true);
}

void TTreeView::FullCollapse() {
  for (TTreeNode* n : Items->roots_) n->Collapse(true);
}

TTreeNode* TTreeView::GetNodeAt(int x, int y) const {
  if (!hwnd_) return nullptr;
  TVHITTESTINFO hit{};
  hit.pt = POINT{x, y};
  auto item = reinterpret_cast<HTREEITEM>(SendMessageA(hwnd_, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
  if (!item || !(hit.flags & TVHT_ONITEM)) return nullptr;
  TVITEMA it{};
  it.mask = TVIF_PARAM;
  it.hItem = item;
  SendMessageA(hwnd_, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&it));
  return reinterpret_cast<TTreeNode*>(it.lParam);
}

bool TTreeView::NotifyNotify(NMHDR* hdr, LRESULT& result) {
  result = 0;
  switch (hdr->code) {
    case TVN_SELCHANGINGA:
    case TVN_SELCHANGINGW: {
      if (destroying_) return true;
      auto* nm = reinterpret_cast<NMTREEVIEWA*>(hdr);
      if (LetGo(reinterpret_cast<TTreeNode*>(nm->itemNew.lParam))) {
        result = TRUE;
        return true;
      }
      bool allow = true;
      if (OnChanging) OnChanging(this, reinterpret_cast<TTreeNode*>(nm->itemNew.lParam), allow);
      result = allow ? FALSE : TRUE;
      return true;
    }
    case TVN_SELCHANGEDA:
    case TVN_SELCHANGEDW: {
      if (destroying_) return true;
      auto* nm = reinterpret_cast<NMTREEVIEWA*>(hdr);
      selected_ = reinterpret_cast<TTreeNode*>(nm->itemNew.lParam);
      if (OnChange) OnChange(this, selected_);
      return true;
    }
    case TVN_ITEMEXPANDINGA:
    case TVN_ITEMEXPANDINGW: {
      // A node let go stays shut: opened, each of its items would cost its
      // removal a new layout of all of them.
      auto* nm = reinterpret_cast<NMTREEVIEWA*>(hdr);
      if (destroying_ || !LetGo(reinterpret_cast<TTreeNode*>(nm->itemNew.lParam))) return false;
      result = (nm->action & TVE_EXPAND) != 0 ? TRUE : FALSE;
      return true;
    }
    default:
      return TControl::NotifyNotify(hdr, result);
  }
}
