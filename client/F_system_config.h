// The recorder's system configuration dialog: the system record (and, once
// its pages were visited, the record configuration) page by page, written
// back on Apply together with the recorder's clock.
#pragma once
#include <string>
#include <vector>

#include "recorder/config/sysconfig.h"
#include "ui/ui.h"

// Controls whose change the operator is told about after Apply: the recorder
// takes them only after a restart.
constexpr intptr_t kRestartNoticeTag = 999999;
// The same for the address Korvex reaches the recorder at: the operator must
// connect again with the new one.
constexpr intptr_t kAddressNoticeTag = 999998;

class TSystemConfig : public TForm {
 public:
  explicit TSystemConfig(TComponent* AOwner);
  // The recorder's clock as read with the system record (halves as on the
  // wire); without it the pages show the local time.
  void SetRecorderClock(uint32_t dateHalf, uint32_t timeHalf);

  // ---- frame
  TPageControl* PageControl1;
  TTabSheet *TabSheet1, *TabSheet2, *TabSheet3, *TabSheet4, *TabSheet6, *TabSheet7, *TabSheet8, *TabSheet9;
  TTabSheet *TSExtend, *TSPTZSettings;
  TPanel* TabSheet5;  // the PTZ page has no tab: it is never shown
  TButton* Apply;
  TButton* Return;

  // ---- System
  TEdit *SystemId, *AutoLockTime, *SwitchTime, *MskIFrameInter, *MskPlaybackFilterParam;
  TDateTimePicker *dBegin, *tBegin;
  TComboBox *VideoOverlay, *AutoRecord, *VideoFormat, *AlarmBeep, *AlarmOutputType, *ManualRecordQuality,
      *VGAResolution, *VideoSwitch, *Language, *Rate_changable, *CbxScreenShowType, *CbxDistinctAlerm,
      *CbxFrameRateSystem, *CbxClarmInType;
  TLabel* Label14;

  // ---- Camera
  TComboBox *CbxVideoChannel, *CbxVideoConnectOrnot, *CbxVideoCoveringActive, *CbxVideoReduceNoise,
      *CbxYunProtocol;
  TEdit *EdtVideoChannelName, *MskVideoDaysOFReserveRecord;
  TButton *BtnVideoCoveringSettings, *Button1;

  // ---- Audio and the hidden PTZ page
  struct AudioRow {
    TLabel* label;
    TComboBox* choice;
  };
  AudioRow AudioTable[korvex::kConfigChannels];
  TCheckBox* PtzBoxes[korvex::kConfigChannels];  // CbxYunChannel1 .. 16

  // ---- Net
  TEdit *hostIPAddress, *hostNetMask, *hostGateway, *hostServerPort, *MskNetAlermCenterIP,
      *MskNetAlermCenterPort;
  TComboBox *CbxNetProtocol, *CbxNetAdapterSpeed;
  TCheckBox* ChkNetCloseAlermCenter;

  // ---- Password
  TEdit *Viewer, *Operator, *Administrator, *ViewerConfirm, *OperatorConfirm, *AdministratorConfirm;

  // ---- Adjust
  TComboBox* SelectChannel_CB;
  TEdit *Saturation, *Luminance, *Chroma, *MskSaturation, *MaskEdit4, *MaskEdit5;
  TLabel *Label41, *Label50, *Label51;

  // ---- User Right
  TComboBox *CbxRightChannel, *CbxRightMonitorOperator, *CbxRightPlayBackOperator, *CbxRightMonitorBrowser,
      *CbxRightPlayBackBrowser;
  TButton* BtnApplyAllChannel;

  // ---- Serial port
  TComboBox* CbxBaudRate;
  TEdit *Edit1, *Edit2, *Edit3;

  // ---- Extend
  TEdit *EdtUserCounts, *EdtMaskSensibility;
  TComboBox *CBXAlarmOutput, *CbxMask, *CbxDiskError;

  // ---- PTZ settings
  TComboBox *CbxPTZChannel, *CbxYunEnable, *CbxPtzBautRate, *CbxParityBit, *CbxPTZProtocol, *CbxPTZSpeed,
      *CbxVReverse, *CbxHReverse, *CbxContinue;
  TEdit* EdtAddr;
  TButton* BtnApplyAll2;

  // ---- handlers
  void FormCreate();
  void FormActivate(TObject* Sender);
  void OnEditChange(TObject* Sender);
  void SystemDateChange(TObject* Sender);
  void PageControl1Change(TObject* Sender);
  void ApplyClick(TObject* Sender);

  void hostIPAddressExit(TObject* Sender);
  void hostGatewayExit(TObject* Sender);
  void hostServerPortExit(TObject* Sender);
  void AutoLockTimeExit(TObject* Sender);
  void SwitchTimeExit(TObject* Sender);
  void MskPlaybackFilterParamExit(TObject* Sender);
  void ViewerExit(TObject* Sender);
  void OperatorExit(TObject* Sender);
  void AdministratorExit(TObject* Sender);
  void CbxRightChannelChange(TObject* Sender);
  void BtnApplyAllChannelClick(TObject* Sender);

  void CbxVideoChannelChange(TObject* Sender);
  void SetButtonClick(TObject* Sender);
  void Button1Click(TObject* Sender);
  void MskVideoDaysOFReserveRecordKeyUp(TObject* Sender);
  void SelectChannel_CBSelect(TObject* Sender);
  void AdjustEditChange(TEdit* edit, int value, const char* defaultText);
  void MskSaturationExit(TObject* Sender);
  void EdtMaskSensibilityChange(TObject* Sender);
  void CbxPTZChannelChange(TObject* Sender);
  void BtnApplyAll2Click(TObject* Sender);

 private:
  // Dialog state.
  bool configChanged_ = false;
  bool timeChanged_ = false;
  korvex::COVERAREA maskCopy_;  // the camera page's channel
  int adjust_[korvex::kConfigChannels][4] = {};  // contrast, brightness, colour, saturation
  int rightsChannel_ = 0;
  int cameraChannel_ = 0;
  bool restartNotice_ = false;
  bool addressNotice_ = false;
  int ptzChannel_ = 0;
  bool recConfigLoaded_ = false;
  bool clockRead_ = false;
  uint32_t clockHalves_[2] = {0, 0};
  bool loaded_ = false;
  // Set while the pages are being filled: a box shown meanwhile (a failed
  // clock read) activates the dialog again, which must not fill them anew.
  bool loading_ = false;
  bool showingAdjust_ = false;  // the adjust edits are being filled, not edited

  // Building.
  TLabel* AddLabel(TControl* page, int x, int y, const std::string& design, const char* id = nullptr);
  TEdit* AddEdit(TControl* page, int x, int y, int w, int maxLength, int ctlId = 0);
  TComboBox* AddChoice(TControl* page, int x, int y, int w, const std::vector<std::string>& items,
                       int ctlId = 0);
  TButton* AddButton(TControl* page, int x, int y, int w, const std::string& design, const char* id, int ctlId = 0);
  void Bind(TEdit* edit);
  void Bind(TComboBox* choice);
  void Bind(TCheckBox* box);
  void BuildSystemPage();
  void BuildCameraPage();
  void BuildAudioPages();
  void BuildNetPage();
  void BuildPasswordPage();
  void BuildAdjustPage();
  void BuildRightsPage();
  void BuildSerialPage();
  void BuildExtendPage();
  void BuildPtzSettingsPage();
  void ApplyChannelCount();
  void LoadPtzProtocols();

  // Loading and storing; a store returns false when it refused its input.
  void LoadAll();
  bool StoreAll();
  void LoadSystem();
  bool StoreSystem();
  void LoadClock();
  void ApplyVideoSwitchRule();
  void LoadCamera();
  bool StoreCamera(bool applyAll);
  void LoadAudio();
  bool StoreAudio();
  void LoadNet();
  bool StoreNet();
  void LoadPtzBoxes();
  bool StorePtzBoxes();
  void LoadPasswords();
  bool StorePasswords();
  void LoadAdjust();
  void ShowAdjustChannel();
  bool StoreAdjust();
  void LoadRights();
  bool StoreRights();
  void LoadSerial();
  bool StoreSerial();
  void LoadExtend();
  bool StoreExtend();
  void LoadPtzEntry(int channel);
  bool StorePtzEntry(int channel);
  bool FetchRecordConfig();
  bool SetClock();

  // Helpers of the pages.
  void MarkChanged();
  bool RefuseAddress(TEdit* box, const char* messageId);
  bool CheckPassword(TEdit* box);
  int Channels() const;
};
