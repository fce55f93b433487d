// Tree view: nodes with texts and data, selection, expansion.
#pragma once
#include <functional>
#include <vector>

#include "ui/control.h"

class TTreeView;
class TTreeNodes;

class TTreeNode : public TObject {
 public:
  ~TTreeNode() override;
  std::string Text() const { return text_; }
  void SetText(const std::string& t);
  void* Data = nullptr;
  TTreeNode* Parent() const { return parent_; }
  int Count() const { return static_cast<int>(children_.size()); }
  TTreeNode* Item(int i) const { return children_.at(static_cast<size_t>(i)); }
  bool HasChildren() const { return !children_.empty(); }
  TTreeNode* GetFirstChild() const { return children_.empty() ? nullptr : children_.front(); }
  TTreeNode* GetNextSibling() const;
  TTreeNode* GetPrevSibling() const;
  int Index() const;        // among its siblings
  int Level() const;        // 0 for a root node
  bool Expanded() const;
  void Expand(bool recurse = false);
  void Collapse(bool recurse = false);
  bool Selected() const;
  void SetSelected(bool s);
  void Delete();            // removes and frees the node and its sub-tree
  void DeleteChildren();
  HTREEITEM ItemId() const { return item_; }
  TTreeView* TreeView() const { return tv_; }
  // The picture of the view's image list shown with the node, normal and
  // selected alike; -1 none.
  int ImageIndex() const { return image_; }
  void SetImageIndex(int i);

 private:
  friend class TTreeNodes;
  friend class TTreeView;
  explicit TTreeNode(TTreeView* tv) : tv_(tv) {}
  std::vector<TTreeNode*>& Siblings() const;
  TTreeView* tv_;
  TTreeNode* parent_ = nullptr;
  std::vector<TTreeNode*> children_;
  std::string text_;
  HTREEITEM item_ = nullptr;
  bool expanded_ = false;
  bool dying_ = false;   // a root ClearLater let go
  int image_ = -1;
};

class TTreeNodes {
 public:
  explicit TTreeNodes(TTreeView* tv) : tv_(tv) {}
  ~TTreeNodes();
  // A node after the last sibling of `sibling` (a root node when it is null).
  TTreeNode* Add(TTreeNode* sibling, const std::string& text);
  TTreeNode* AddObject(TTreeNode* sibling, const std::string& text, void* data);
  // A node after the last child of `parent` (a root node when it is null).
  TTreeNode* AddChild(TTreeNode* parent, const std::string& text);
  TTreeNode* AddChildObject(TTreeNode* parent, const std::string& text, void* data);
  // The same with its image: one message to the control instead of two, each
  // of which it pays for with a look through all its items.
  TTreeNode* AddChildObject(TTreeNode* parent, const std::string& text, void* data, int image);
  // A node before `sibling`.
  TTreeNode* Insert(TTreeNode* sibling, const std::string& text);
  void Delete(TTreeNode* node);
  void Clear();
  // Empties the list as Clear does, but leaves the control's items to
  // DeleteSome: the control lets go of its items one by one, under wine with
  // a look through all the others for each, and a tree of tens of thousands
  // would hold the thread for seconds. Until then the nodes let go stay in
  // the control, shut, below what is added after, and cannot be chosen or
  // opened.
  void ClearLater();
  bool Emptying() const { return !dying_.empty(); }
  // Removes from the control items of the nodes ClearLater let go, a child at
  // a time from the first, at least one and then while `more` answers true;
  // true once none is left.
  bool DeleteSome(const std::function<bool()>& more);
  // Every node, depth first.
  int Count() const;
  TTreeNode* Item(int i) const;
  TTreeNode* GetFirstNode() const { return roots_.empty() ? nullptr : roots_.front(); }
  int RootCount() const { return static_cast<int>(roots_.size()); }
  TTreeNode* Root(int i) const { return roots_.at(static_cast<size_t>(i)); }
  void BeginUpdate();
  void EndUpdate();

 private:
  friend class TTreeNode;
  friend class TTreeView;
  TTreeNode* InsertAt(TTreeNode* parent, int index, const std::string& text, int image = -1);
  void MarkDying();   // the control's insert mark and drop target on the first node let go
  struct Dying {
    TTreeNode* node;
    size_t next;   // its first child still in the control
  };
  TTreeView* tv_;
  std::vector<TTreeNode*> roots_;
  std::vector<Dying> dying_;
  int updating_ = 0;
};

class TTreeView : public TControl {
 public:
  explicit TTreeView(TComponent* AOwner);
  ~TTreeView() override;
  TTreeNodes* const Items;
  TTreeNode* Selected() const;
  void SetSelected(TTreeNode* node);
  bool ReadOnly = true;
  bool ShowLines = true, ShowRoot = true, ShowButtons = true, HideSelection = false;
  void FullExpand();
  void FullCollapse();
  TTreeNode* GetNodeAt(int x, int y) const;
  // The pictures of the nodes; the view does not own the list.
  void SetImages(HIMAGELIST images);

  // The selection changed (by the user or from code).
  std::function<void(TObject* Sender, TTreeNode* Node)> OnChange;
  std::function<void(TObject* Sender, TTreeNode* Node, bool& AllowChange)> OnChanging;

 protected:
  void GetCreateParams(CreateParams& p) override;
  void HandleCreated() override;
  void HandleDestroying() override;
  bool NotifyNotify(NMHDR* hdr, LRESULT& result) override;

 private:
  friend class TTreeNode;
  friend class TTreeNodes;
  void PushNode(TTreeNode* n, HTREEITEM after);
  void SyncSelection();
  static bool LetGo(const TTreeNode* n);   // under a root ClearLater let go
  TTreeNode* selected_ = nullptr;
  bool destroying_ = false;
  HIMAGELIST images_ = nullptr;
  WNDPROC ownProc_ = nullptr;   // the control's class procedure, below every subclass
};
