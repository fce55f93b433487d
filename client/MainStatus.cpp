// The administrator recorder's status reports as the status panel shows them:
// the listener thread assembles each report and posts it here, in order.
#include <ws2tcpip.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "client/F_admin_connect.h"
#include "client/Main.h"
#include "client/Mainids.h"
#include "recorder/net/netwait.h"
#include "recorder/proto/alarm_report.h"
#include "recorder/proto/commands.h"
#include "recorder/proto/notify_listener.h"

namespace {

// Shows the administered recorder's status as list rows, labels and a disk bar. CreateStatusLists
// makes the controls and sets the message handler, so it has to run before the other methods fill
// or clear them. StartStatusListener gives the listener the administrator's address, name and
// channel count. Each WM_STATUS_REPORT then takes the gathered backlog and hands it to
// ApplyStatusReports, which handles each kind of report on its own. Row numbers and the built
// state of the channel list last between messages until ResetStatusLists.
std::string IdText(const char* id) { return id && *id ? ui::LoadText(id) : std::string(); }

// Compares without regard to case. Sizes are checked first so that std::equal can't run past b,
// and the casts are there because tolower is undefined for negative char values.
bool SameName(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// Rows come oldest first; the newest go on top, and the list keeps the
// newest kStatusRowsKept.
void InsertNewestRows(TListView* lv, const std::vector<std::string>& rows) {
  if (rows.empty()) return;
  const size_t kept = std::min(rows.size(), kStatusRowsKept);
  lv->Items->BeginUpdate();
  // Each row goes in at index 0, so the last one ends on top. If 100 rows are kept and 130 arrive,
  // i starts at 30 and the 30 oldest never enter the list.
  for (size_t i = rows.size() - kept; i < rows.size(); ++i) lv->Items->Insert(0)->SetCaption(rows[i]);
  while (lv->Items->Count() > static_cast<int>(kStatusRowsKept)) lv->Items->Delete(lv->Items->Count() - 1);
  lv->Items->EndUpdate();
}

}  // namespace

void TMainForm::CreateStatusLists() {
  auto oneColumn = [this](int id, int top, int height) {
    // Without a header, which would leave the short lists no room for a
    // whole row: the style is the window's from its creation.
    TListView* lv = ui::Make<TListView>(this, {StatusPanel, 2, top, 174, height, "", nullptr, id},
                                        [](TListView* v) { v->ShowColumnHeaders = false; });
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
  // The reports are taken and applied in the window's message handler, so the controls are touched
  // there and not on the listener's thread.
  SetMessageHandler(WM_STATUS_REPORT, [this](TMessage& m) {
    if (UdpServer) ApplyStatusReports(UdpServer->TakeReports());
    m.Result = 0;
    return true;
  });
}

// The channel rows stay visible for now: clearing ChannelListBuilt makes the next channel report
// empty the list and build it anew. Alarm and log numbering starts again at 1.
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

// Consumes one backlog. During a tour the channel and user parts are passed over and not kept for
// later, while alarms, logs and disk figures are still shown.
void TMainForm::ApplyStatusReports(proto::NotifyBacklog&& b) {
  if (b.hasChannels && !Touring) {
    auto texts = [](const proto::NOTIFY_CHANNEL& c, TListItem* row) {
      row->SubItems->Clear();
      row->SubItems->Add(IdText(proto::NotifyStateTextId(c.state)));
      row->SubItems->Add(IdText(proto::NotifyEventTextId(c.state, c.event)));
      row->SubItems->Add(IdText(proto::NotifySignalTextId(c.signal)));
    };
    auto name = [this](const proto::NOTIFY_CHANNEL& c) {
      int time = 0, mask = 0, port = 0;
      std::string password;
      // Channels count from 0, so 15 is the highest looked up as itself; larger numbers are looked
      // up as -1.
      const int channel = c.channel > 15 ? -1 : static_cast<int>(c.channel);
      return HostBook ? HostBook->GetChannelSettings(AdminHostName, channel, &time, &mask, &port, &password)
                      : std::string();
    };
    // Rows are found by their caption, not by position. The first match is updated, and a name
    // with no row changes nothing.
    auto update = [&](const proto::NOTIFY_CHANNEL& c) {
      const std::string n = name(c);
      for (int k = 0; k < ChannelStatusLV->Items->Count(); ++k) {
        TListItem* row = ChannelStatusLV->Items->Item(k);
        if (!SameName(row->Caption(), n)) continue;
        texts(c, row);
        break;
      }
    };
    const std::vector<proto::NOTIFY_CHANNEL>& first = b.firstChannels.channels;
    // Bounded by both counts: 8 administered channels and 16 records give 8 rows.
    const int shown = std::min<int>(AdminChannelCount, static_cast<int>(first.size()));
    // The first report after a reset fixes the rows and their captions; later ones change only the
    // state, event and signal texts.
    if (!ChannelListBuilt) {
      ChannelStatusLV->Items->Clear();
      for (int i = 0; i < shown; ++i) {
        TListItem* row = ChannelStatusLV->Items->Add();
        row->SetCaption(name(first[static_cast<size_t>(i)]));
        texts(first[static_cast<size_t>(i)], row);
      }
      ChannelListBuilt = true;
    } else {
      for (int i = 0; i < shown; ++i) update(first[static_cast<size_t>(i)]);
    }
    for (const auto& later : b.laterChannels)
      if (static_cast<int>(later.place) < AdminChannelCount) update(later.record);
  }

  if (!b.alarms.empty()) {
    proto::ALARM_INPUTS now;
    // Clamped before the narrowing cast, which also keeps k within 0 to 15 in the loop below.
    now.count = static_cast<uint8_t>(std::clamp(AdminChannelCount, 0, 16));
    // Dropped changes still use up numbers, so a gap shows that rows are missing: after row 10
    // with 3 dropped, the next row is 14.
    for (int k = 0; k < now.count; ++k) AlarmRowCount += static_cast<int>(b.droppedAlarmChanges[k]);
    const std::string rising = ui::LoadText("IDS_UDP_S18"), falling = ui::LoadText("IDS_UDP_S19");
    std::vector<std::string> rows;
    for (const auto& a : b.alarms) {
      // Each report is compared with the previous mask it carries, so one backlog can yield
      // several rows for the same input.
      now.mask = a.mask;
      for (const auto& c : proto::ChangedAlarmInputs(now, a.previous)) {
        // Room enough: two ints of at most 11 characters, the three separators and the terminator
        // need 26 bytes.
        char head[32];
        std::snprintf(head, sizeof head, "%d: %d ", ++AlarmRowCount, c.input);
        rows.push_back(head + (c.active ? rising : falling));
      }
    }
    InsertNewestRows(RemoteAlarmLV, rows);
  }

  if (!b.runLogs.empty()) {
    // As with alarms, dropped logs are counted before the kept ones are numbered.
    LogRowCount += static_cast<int>(b.droppedRunLogs);
    std::vector<std::string> rows;
    rows.reserve(b.runLogs.size());
    for (const auto& r : b.runLogs) rows.push_back(proto::NotifyRunLogRow(++LogRowCount, r));
    InsertNewestRows(RemoteLogLV, rows);
  }

  // Each user report replaces the whole list, so users who are gone vanish without being looked
  // for.
  if (b.hasUsers && !Touring) {
    UserMessageLV->Items->BeginUpdate();
    UserMessageLV->Items->Clear();
    for (const auto& u : b.users) {
      const char* privilege = proto::NotifyPrivilegeTextId(u.privilege);
      const char* type = proto::NotifyUserTypeTextId(u.user_type);
      // A user whose privilege or type has no text id gets no row.
      if (!privilege || !type) continue;
      TListItem* row = UserMessageLV->Items->Add();
      row->SetCaption(proto::NotifyUserAddress(u));
      row->SubItems->Add(IdText(type));
      row->SubItems->Add(IdText(privilege));
      row->SubItems->Add(proto::SecondsSince2000Text(u.login_time));
    }
    UserMessageLV->Items->EndUpdate();
  }

  if (b.hasDisk) {
    DiskUsedLabel->SetCaption(proto::NotifyDiskUsedText(b.disk));
    // Capped while still unsigned, so a huge value can't turn negative in the cast; 250 shows as a
    // full bar.
    DiskUsedBar->SetPosition(static_cast<int>(std::min<uint32_t>(b.disk.used_percent, 100)));
    DiskContainLabel->SetCaption(proto::NotifyDiskCapacityText(b.disk));
  }
}
