// Net page of the system configuration dialog: the recorder's addresses, its
// server port and transport, and the alarm centre it reports to.
#include "client/F_system_config.h"
#include "client/F_system_config_fields.h"
#include "client/Adminsession.h"
#include "client/Sysconfigids.h"
#include "recorder/config/address_text.h"
#include "ui/dialogs.h"

namespace {

// Runs the Net page, which shows the addresses, ports, transport and link speed of g_sysconfig as
// text and choices. Checking happens at two moments: the exit handlers react when the user leaves
// a box, showing a message and taking the focus back, and StoreNet parses the addresses again when
// the page is stored. StoreNet is the one that can refuse the page, through RefuseAddress, and it
// does so before it has changed the record.
constexpr const char* kNoAddress = "000.000.000.000";
constexpr const char* kBroadcast = "255.255.255.255";

}  // namespace

void TSystemConfig::BuildNetPage() {
  TTabSheet* p = TabSheet4;
  const char* design[] = {"IP address", "Net mask", "Gateway", "Server port", "Transport",
                          "Alarm centre IP", "Alarm centre port", "Link speed"};
  const char* ids[] = {"ID_SCT4_LC1", "ID_SCT4_LC2", "ID_SCT4_LC3", "ID_SCT4_LC4",
                       "ID_SCT4_LC5", "ID_SCT4_LC6", "ID_SCT4_LC7", "ID_SCT4_LC8"};
  // Rows are 32 apart from y 16, and each control below repeats its row's position as a number:
  // the last label, row 7, is at 16 + 224 = 240, like the link speed choice.
  for (int i = 0; i < 8; ++i) AddLabel(p, 16, 16 + 32 * i, design[i], ids[i]);  // Label35..38, Label89..92
  hostIPAddress = AddEdit(p, 150, 16, 130, 15, sysconfigids::kHostIP);
  hostNetMask = AddEdit(p, 150, 48, 130, 15, sysconfigids::kNetMask);
  hostGateway = AddEdit(p, 150, 80, 130, 15, sysconfigids::kGateway);
  hostServerPort = AddEdit(p, 150, 112, 60, 4, sysconfigids::kServerPort);
  CbxNetProtocol = AddChoice(p, 150, 144, 130, {"TCP", "UDP", "MCast"}, sysconfigids::kNetProtocol);
  MskNetAlermCenterIP = AddEdit(p, 150, 176, 130, 15, sysconfigids::kAlarmCentreIP);
  MskNetAlermCenterPort = AddEdit(p, 150, 208, 60, 4, sysconfigids::kAlarmCentrePort);
  CbxNetAdapterSpeed = AddChoice(p, 150, 240, 200,
                                 {"Auto", "10M half duplex", "10M full duplex", "100M half duplex",
                                  "100M full duplex"},
                                 sysconfigids::kLinkSpeed);
  Texts.Items(CbxNetAdapterSpeed, {"ID_SCT1_LI15", "ID_SCT1_LI16", "ID_SCT1_LI17", "ID_SCT1_LI18", "ID_SCT1_LI19"});
  // Sits to the right of the alarm centre address on the same row, with its own caption, so it has
  // no entry in the label arrays.
  ChkNetCloseAlermCenter = ui::Make<TCheckBox>(
      this, {p, 300, 176, 230, 21, "Report to the alarm centre", "ID_SCT4_LC9", sysconfigids::kAlarmCentreOff});

  for (TEdit* e : {hostIPAddress, hostNetMask, hostGateway, hostServerPort, MskNetAlermCenterIP,
                   MskNetAlermCenterPort})
    Bind(e);
  Bind(CbxNetProtocol);
  Bind(CbxNetAdapterSpeed);
  Bind(ChkNetCloseAlermCenter);
  // The list type is spelled out because edits and a choice are mixed, and a plain braced list of
  // different pointer types has no common type to deduce.
  for (TControl* c : std::initializer_list<TControl*>{hostNetMask, hostGateway, MskNetAlermCenterIP,
                                                      MskNetAlermCenterPort, CbxNetAdapterSpeed})
    c->Tag = kRestartNoticeTag;
  // These two decide where the recorder is reached, so they carry a different tag from the fields
  // above.
  hostIPAddress->Tag = kAddressNoticeTag;
  hostServerPort->Tag = kAddressNoticeTag;
  hostIPAddress->OnExit = [this](TObject* s) { hostIPAddressExit(s); };
  hostGateway->OnExit = [this](TObject* s) { hostGatewayExit(s); };
  MskNetAlermCenterIP->OnExit = [this](TObject* s) { hostGatewayExit(s); };
  hostServerPort->OnExit = [this](TObject* s) { hostServerPortExit(s); };
  MskNetAlermCenterPort->OnExit = [this](TObject* s) { hostServerPortExit(s); };
}

void TSystemConfig::LoadNet() {
  const korvex::DVRSYSCONFIG& r = g_sysconfig;
  hostIPAddress->SetText(korvex::FormatAddress(r.ip));
  hostNetMask->SetText(korvex::FormatAddress(r.netmask));
  hostGateway->SetText(korvex::FormatAddress(r.gateway));
  ShowNumber(hostServerPort, r.server_port);
  ShowChoice(CbxNetProtocol, r.transport);
  MskNetAlermCenterIP->SetText(korvex::FormatAddress(r.alarm_centre_ip));
  // The tick is the inverse of the stored byte: 0 shows as checked, anything else as unchecked.
  // StoreNet turns it back the same way, writing 0 or 1.
  ChkNetCloseAlermCenter->SetChecked(r.alarm_centre_reporting == 0);
  ShowNumber(MskNetAlermCenterPort, r.alarm_centre_port);
  ShowChoice(CbxNetAdapterSpeed, r.link_speed);
}

// An address that is not four numbers of 0 to 255 is refused whole: a part
// above 255 would otherwise reach the recorder cut to its low byte.
bool TSystemConfig::RefuseAddress(TEdit* box, const char* messageId) {
  ui::ShowBoxById(ui::BoxKind::Error, messageId);
  PageControl1->SetActivePage(TabSheet4);
  box->SetFocus();
  // The constant false lets StoreNet show the message and give up in a single return statement.
  return false;
}

bool TSystemConfig::StoreNet() {
  korvex::DVRSYSCONFIG& r = g_sysconfig;
  // All four addresses are parsed into these locals first. If the gateway is bad, the IP address
  // and mask that were already read are dropped and the record keeps its old set, not a mixture.
  uint8_t ip[4], mask[4], gateway[4], centre[4];
  if (!korvex::ParseAddress(hostIPAddress->Text(), ip)) return RefuseAddress(hostIPAddress, "IDM_M39");
  if (!korvex::ParseAddress(hostNetMask->Text(), mask)) return RefuseAddress(hostNetMask, "IDM_M39");
  if (!korvex::ParseAddress(hostGateway->Text(), gateway)) return RefuseAddress(hostGateway, "IDM_M41");
  if (!korvex::ParseAddress(MskNetAlermCenterIP->Text(), centre))
    return RefuseAddress(MskNetAlermCenterIP, "IDM_M41");
  for (int i = 0; i < 4; ++i) {
    r.ip[i] = ip[i];
    r.netmask[i] = mask[i];
    r.gateway[i] = gateway[i];
    r.alarm_centre_ip[i] = centre[i];
  }
  // A port that is no number becomes 2000 here, the same value hostServerPortExit falls back to;
  // the alarm centre's port becomes 3000.
  r.server_port = static_cast<uint16_t>(korvex::TextToIntDef(hostServerPort->Text(), 2000));
  TakeChoice(CbxNetProtocol, r.transport);
  r.alarm_centre_reporting = ChkNetCloseAlermCenter->Checked() ? 0 : 1;
  r.alarm_centre_port = static_cast<uint16_t>(korvex::TextToIntDef(MskNetAlermCenterPort->Text(), 3000));
  TakeChoice(CbxNetAdapterSpeed, r.link_speed);
  return true;
}

void TSystemConfig::hostIPAddressExit(TObject*) {
  // The broadcast address consists of four numbers within 0 to 255, so the range rule in StoreNet
  // has nothing against it. It is caught here by comparing the exact text.
  if (hostIPAddress->Text() != kBroadcast) return;
  ui::ShowBoxById(ui::BoxKind::Error, "IDM_M39");
  hostIPAddress->SetText(kNoAddress);
  hostIPAddress->SetFocus();
}

void TSystemConfig::hostGatewayExit(TObject*) {
  // The same treatment as for the IP address, but with the message StoreNet uses for a bad
  // gateway.
  if (hostGateway->Text() != kBroadcast) return;
  ui::ShowBoxById(ui::BoxKind::Error, "IDM_M41");
  hostGateway->SetText(kNoAddress);
  hostGateway->SetFocus();
}

void TSystemConfig::hostServerPortExit(TObject*) {
  // Four zeros are replaced by 2000, which then passes the second test, so the user sees one
  // message and not two.
  if (hostServerPort->Text() == "0000") {
    ui::ShowBoxById(ui::BoxKind::Error, "IDM_M40");
    hostServerPort->SetText("2000");
    hostServerPort->SetFocus();
  }
  // Ports up to 1024 are turned down: 1024 brings the message, 1025 passes. The text is left as
  // typed for the user to correct.
  if (korvex::TextToIntDef(hostServerPort->Text(), 2000) <= 1024) {
    ui::ShowBoxById(ui::BoxKind::Error, "IDM_M130");
    hostServerPort->SetFocus();
  }
}
