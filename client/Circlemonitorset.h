// The camera tour's set-up: which channels take part (CirclePlay in the host
// book), the total and stay times and the pictures per screenful
// ("CircleMonitorParam.xml").
#pragma once
#include <string>

#include "recorder/hostbook/bookdoc.h"
#include "ui/ui.h"

class TFmCircleMonitorSet : public TForm {
 public:
  explicit TFmCircleMonitorSet(TComponent* AOwner);

  TTreeView* TvDisabledDVR;
  TTreeView* TvEnabledDVR;
  TLabel *Label1, *Label2, *Label3, *Label4, *Label5, *Label6, *Label7;
  TButton *SpeedButton1, *SpeedButton2, *SpeedButton3, *SpeedButton4;
  TEdit* Edttotal;
  TEdit* EdtStayTime;
  TComboBox* CbxNum;
  TButton* Button1;
  TButton* Button2;
  TBookDocument* pDoc;
  // False when the parameter file could neither be found nor made: the
  // dialog is not shown.
  bool Loaded = false;

  void FormActivate(TObject* Sender);
  void EdtStayTimeKeyPress(TObject* Sender, char& Key);
  void EdtStayTimeExit(TObject* Sender);
  void EdttotalExit(TObject* Sender);
  void Button1Click(TObject* Sender);
  void Button2Click(TObject* Sender);

  static std::string ParamFileName();
  static bool WriteDefaultTourParams(const std::string& path);

 private:
  void FillTourTree(TTreeView* tree, int value);
  static TTreeNode* FindHostNode(TTreeView* tree, const std::string& name);
  void MoveSelected(TTreeView* from, TTreeView* to);
  void MoveAll(TTreeView* from, TTreeView* to);
  void ApplyTourTrees();
  bool SetCirclePlay(const std::string& hostName, const std::string& channelName, bool value);
  bool LoadTourParams();
  bool SaveTourParams();
  TBookNode root_;
};
