// The administrator recorder's status reports as the status panel shows them:
// the listener thread assembles each report and posts it here, in order.
#include <ws2tcpip.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <memory>

#include "client/F_admin_connect.h"
#include "client/Main.h"
#include "client/Mainids.h"
#include "recorder/net/netwait.h"
#include "recorder/proto/alarm_report.h"
#include "recorder/proto/commands.h"
#include "recorder/proto/notify_listener.h"

namespace {

std::string IdText(const char* id) { return id && *id ? ui::LoadText(id) : std::string(); }

bool SameName(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

void TMainForm::CreateStatusLists() {
  auto oneColumn = [this](int id, int top, int height) {
    TListView* lv = ui::Make<TListView>(this, {StatusPanel, 2, top, 174, height, "", nullptr, id});
    lv->ShowColumnHeaders = false;
    TListColumn* column = lv->Columns->Add();
    column->SetWidth(300);
    return lv;
  };
  // Four lists share the panel below the disk bar.
  ChannelStatusLV->SetBounds(2, 80, 174, 70);
  RemoteAlarmLV = oneColumn(mainids::kRemoteAlarmLV, 152, 36);
  UserMessageLV->SetBounds(2, 190, 174, 60);
  RemoteLogLV = oneColumn(mainids::kRemoteLogLV, 252, 44);
  auto label = [this](int id, int x) {
    ui::Place p{StatusPanel, x, 40};
    p.id = id;
    p.fontColor = clWhite;
    return ui::Make<TLabel>(this, p);
  };
  DiskUsedLabel = label(mainids::kDiskUsedPercent, 90);
  DiskContainLabel = label(mainids::kDiskContainLabel, 126);
  SetMessageHandler(WM_STATUS_REPORT, [this](TMessage& m) {
    std::unique_ptr<proto::NotifyReport> report(reinterpret_cast<proto::NotifyReport*>(m.LParam));
    if (report) ApplyStatusReport(*report, static_cast<uint16_t>(m.WParam));
    m.Result = 0;
    return true;
  });
}

void TMainForm::ResetStatusLists() {
  RemoteAlarmLV->Items->Clear();
  RemoteLogLV->Items->Clear();
  AlarmRowCount = 0;
  LogRowCount = 0;
  ChannelListBuilt = false;
}

void TMainForm::StartStatusListener() {
  if (!UdpServer) return;
  TStatusAdmin admin;
  admin.connected = true;
  // Resolved once per login: the listener compares senders with it.
  const std::string dotted = ResolveHost(AdminConnect->HostIP);
  in_addr a{};
  if (inet_pton(AF_INET, dotted.c_str(), &a) == 1) admin.address = ntohl(a.s_addr);
  admin.hostName = AdminHostName;
  admin.channelCount = AdminChannelCount;
  admin.risingText = ui::LoadText("IDS_UDP_S18");
  admin.fallingText = ui::LoadText("IDS_UDP_S19");
  UdpServer->SetAdmin(admin);
}

void TMainForm::ApplyStatusReport(const proto::NotifyReport& r, uint16_t previousMask) {
  switch (r.type) {
    case proto::kCmdReportChannels: {
      if (Touring) return;
      auto texts = [](const proto::NOTIFY_CHANNEL& c, TListItem* row) {
        row->SubItems->Clear();
        row->SubItems->Add(IdText(proto::NotifyStateTextId(c.state)));
        row->SubItems->Add(IdText(proto::NotifyEventTextId(c.state, c.event)));
        row->SubItems->Add(IdText(proto::NotifySignalTextId(c.signal)));
      };
      auto name = [this](const proto::NOTIFY_CHANNEL& c) {
        int time = 0, mask = 0, port = 0;
        std::string password;
        const int channel = c.channel > 15 ? -1 : static_cast<int>(c.channel);
        return HostBook ? HostBook->GetChannelSettings(AdminHostName, channel, &time, &mask, &port, &password)
                        : std::string();
      };
      const int shown = std::min<int>(AdminChannelCount, static_cast<int>(r.channels.size()));
      if (!ChannelListBuilt) {
        ChannelStatusLV->Items->Clear();
        for (int i = 0; i < shown; ++i) {
          TListItem* row = ChannelStatusLV->Items->Add();
          row->SetCaption(name(r.channels[static_cast<size_t>(i)]));
          texts(r.channels[static_cast<size_t>(i)], row);
        }
        ChannelListBuilt = true;
        return;
      }
      for (int i = 0; i < shown; ++i) {
        const std::string n = name(r.channels[static_cast<size_t>(i)]);
        for (int k = 0; k < ChannelStatusLV->Items->Count(); ++k) {
          TListItem* row = ChannelStatusLV->Items->Item(k);
          if (!SameName(row->Caption(), n)) continue;
          texts(r.channels[static_cast<size_t>(i)], row);
          break;
        }
      }
      return;
    }
    case proto::kCmdReportAlarms: {
      proto::ALARM_INPUTS now;
      now.count = static_cast<uint8_t>(std::clamp(AdminChannelCount, 0, 16));
      now.mask = r.mask;
      for (const auto& c : proto::ChangedAlarmInputs(now, previousMask)) {
        char head[32];
        std::snprintf(head, sizeof head, "%d: %d ", ++AlarmRowCount, c.input);
        RemoteAlarmLV->Items->Insert(0)->SetCaption(head + ui::LoadText(c.active ? "IDS_UDP_S18" : "IDS_UDP_S19"));
      }
      return;
    }
    case proto::kCmdReportRunLog:
      RemoteLogLV->Items->Insert(0)->SetCaption(proto::NotifyRunLogRow(++LogRowCount, r.runlog));
      return;
    case proto::kCmdReportUsers: {
      if (Touring) return;
      UserMessageLV->Items->BeginUpdate();
      UserMessageLV->Items->Clear();
      for (const auto& u : r.users) {
        const char* privilege = proto::NotifyPrivilegeTextId(u.privilege);
        const char* type = proto::NotifyUserTypeTextId(u.user_type);
        if (!privilege || !type) continue;
        TListItem* row = UserMessageLV->Items->Add();
        row->SetCaption(proto::NotifyUserAddress(u));
        row->SubItems->Add(IdText(type));
        row->SubItems->Add(IdText(privilege));
        row->SubItems->Add(proto::SecondsSince2000Text(u.login_time));
      }
      UserMessageLV->Items->EndUpdate();
      return;
    }
    case proto::kCmdReportDisk:
      DiskUsedLabel->SetCaption(proto::NotifyDiskUsedText(r.disk));
      DiskUsedBar->SetPosition(static_cast<int>(std::min<uint32_t>(r.disk.used_percent, 100)));
      DiskContainLabel->SetCaption(proto::NotifyDiskCapacityText(r.disk));
      return;
    default:
      return;
  }
}
