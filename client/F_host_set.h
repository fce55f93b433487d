// The host book editor: the system name, the recorders and their channels
// of Korvex.xml, each confirmed change saved at once. The panels act on the
// tree node shown, found by its position in the book.
#pragma once
#include <string>

#include "recorder/hostbook/bookdoc.h"
#include "recorder/hostbook/hostrules.h"
#include "ui/ui.h"

class THostSetForm : public TForm {
 public:
  explicit THostSetForm(TComponent* AOwner);
  ~THostSetForm() override;

  TTreeView* HostTreeView;
  TGroupBox *GroupBox1, *GroupBox2, *GroupBox3;
  TEdit* SysName;
  TButton *B_edit3, *B_cancel3;
  TEdit *HostIP, *HostName, *HostPort, *HostPassword, *Admin;
  TRadioButton* RB[5];   // RB_1 to RB_5
  TButton *B_insert, *B_edit1, *B_delete, *B_cancel1;
  TEdit *ChannelName, *RecordTime;
  TRadioButton *RB_C1, *RB_C2;
  TButton *B_AlarmSet, *B_edit2, *B_cancel2;
  TButton* Button1;

  void FormActivate(TObject* Sender);
  void HostTreeViewChange(TObject* Sender, TTreeNode* Node);
  void B_insertClick(TObject* Sender);
  void B_edit1Click(TObject* Sender);
  void B_edit2Click(TObject* Sender);
  void B_edit3Click(TObject* Sender);
  void B_deleteClick(TObject* Sender);
  void B_cancel1Click(TObject* Sender);
  void B_cancel2Click(TObject* Sender);
  void B_cancel3Click(TObject* Sender);
  void B_AlarmSetClick(TObject* Sender);

  void BuildHostTree();
  void UpdateEditButtons();
  void SetHostFieldsEnabled(bool on);
  void SetChannelFieldsEnabled(bool on);

 private:
  enum class THostPanel { Idle, Adding, Modifying };

  TBookNode Root() const;
  TBookNode HostAt(int index) const;
  TBookNode ChannelAt(int host, int channel) const;
  void ShowHost(int index);
  void ShowChannel(int host, int channel);
  void ClearFields();
  void ApplyStateTexts();
  void SetRoles(TButton* def, TButton* cancel);
  bool Refused(const TFieldCheck& check, TEdit* field);
  bool AdminGuard();
  bool HostNameTaken(int exceptIndex, const std::string& exceptName);
  bool ChannelNameTaken(int host, int exceptIndex, const std::string& exceptName);
  bool Save();

  THostPanel hostState_ = THostPanel::Idle;
  bool channelEditing_ = false;
  bool systemEditing_ = false;
  bool built_ = false;
  bool building_ = false;
  // What the panels show: positions in the book and the texts as shown.
  int shownHost_ = -1;
  int shownChannel_ = -1;
  std::string shownName_, shownIP_, shownPort_;
  std::string OldChannelName, OldSystemName;
  HIMAGELIST images_ = nullptr;
};
