// The camera tour seen from the main window: the tour button, the set-up
// menu item, start, step, stop, the two tour timers, and the suspension by
// alarm-linked recording.
#include <string>
#include <vector>

#include "client/Circlemonitorset.h"
#include "client/Glyphs.h"
#include "client/Lightbtn.h"
#include "client/Livesession.h"
#include "client/Main.h"
#include "client/Wall.h"
#include "client/Mapview.h"
#include "client/Remoteplay.h"
#include "client/Setcirclemonitorpwd.h"
#include "recorder/hostbook/tourplan.h"
#include "ui/dialogs.h"

namespace {

const TColor kTourFace = RGBColor(52, 84, 140);

// Module values: the last parameters read and the walk of the running tour.
TTourParams g_params;
TTourWalk g_walk;
// The tour's connect under way, whose result its step waits for.
struct TourWait {
  int window = -1;
  uint32_t attempt = 0;
};
TourWait g_wait;
// The host book as the step under way walks it.
std::vector<TTourHost> g_hosts;
// A tour handler is running (a step's boxes, the password dialog): timers
// and alarms that come meanwhile do not enter it again.
bool g_busy = false;

class BusyScope {
 public:
  BusyScope() : was_(g_busy) { g_busy = true; }
  ~BusyScope() { g_busy = was_; }
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;

 private:
  bool was_;
};

std::vector<TTourHost> BookHosts() {
  std::vector<TTourHost> hosts;
  const TBookNode root = MainForm->XMLDocument->DocumentElement();
  if (!root) return hosts;
  for (int h = 0; h < root.ChildCount(); ++h) {
    const TBookNode host = root.Child(h);
    TTourHost t{host.Attribute("Name"), host.Attribute("IP"), TourParamInt(host.Attribute("num"), 0), {}};
    for (int c = 0; c < host.ChildCount(); ++c)
      t.Channels.push_back({host.Child(c).Attribute("Name"), host.Child(c).Attribute("CirclePlay")});
    hosts.push_back(std::move(t));
  }
  return hosts;
}

void TourGlyph(bool touring) {
  glyphs::SetButtonImages(MainForm->CircleMonitorBtn, 40, 36, touring ? "Stop" : "Tour", kTourFace);
  MainForm->CircleMonitorBtn->SetHint(ui::LoadTextOr(touring ? "ID_MAIN_CIRCLEMONITOR_BH1" : "ID_MAIN_CIRCLEMONITOR_BH",
                                                     touring ? "Stop tour" : "Tour"));
}

void NothingToShow() { ui::ShowBoxById(ui::BoxKind::Warning, "IDM_M83"); }

// The windows the last step claimed are released, and its connects still
// under way are given up.
void ReleaseClaims() {
  for (int w = 0; w < kWindowSlots; ++w) Wall().At(w).tourClaimed = false;
  g_wait = TourWait{};
  Wall().GiveUpAll(TWallCaller::Tour);
}

int TourFreeWindow() {
  for (int w = 0; w < g_params.Pictures && w < kWindowSlots; ++w)
    if (Wall().Free(w) && !Wall().At(w).tourClaimed) return w;
  return -1;
}

// A channel's connect starts into the first free window; its result comes
// to TourConnectEnded.
int TourOpen(const TTourOpen& o) {
  const TTourHost& host = g_hosts[static_cast<size_t>(o.HostIndex)];
  int port = 0, channel = 0;
  std::string bookPassword;
  if (!MainForm->HostBook->FindHostChannel(host.IP, host.Channels[static_cast<size_t>(o.ChannelIndex)].Name, &port,
                                           &channel, &bookPassword))
    return 1;
  const int w = TourFreeWindow();
  if (w < 0) return 1;
  SetFocusWindow(w);
  const int result = ConnectWindow(w, TWallCaller::Tour, host.IP, port, *o.Password, channel, false);
  if (result != 0) return result;
  Wall().At(w).tourClaimed = true;
  g_wait = TourWait{w, Wall().Attempt(w)};
  return kTourOpenUnderWay;
}

// A step has ended, or waits for its connect.
void TourStepEnded(TTourStepEnd end) {
  MainForm->TourIndex = g_walk.Index;
  if (end == TTourStepEnd::Waiting) return;
  if (end == TTourStepEnd::NothingYet || end == TTourStepEnd::ConnectFailed) {
    MainForm->StopTour();
    NothingToShow();
    return;
  }
  if (MainForm->Touring) MainForm->CircleHostTime->SetEnabled(true);
}

// An open e-map view is closed and opened again, so it starts afresh from
// its top map with the markers of the windows as they are now.
void ReopenMapView() {
  if (!MainForm->MapViewOpen || !MapView) return;
  MapView->Close();
  MainForm->MapConnectBtnClick(nullptr);
}

}  // namespace

void TMainForm::BindTourHandlers() {
  CircleMonitorBtn->OnClick = [this](TObject* s) { CircleMonitorBtnClick(s); };
  CirclePlayTime->OnClick = [this](TObject* s) { CirclePlayTimeClick(s); };
  CircleTotalTime->OnTimer = [this](TObject* s) { CircleTotalTimeTimer(s); };
  CircleHostTime->OnTimer = [this](TObject* s) { CircleHostTimeTimer(s); };
}

void TMainForm::CirclePlayTimeClick(TObject*) {
  auto* form = new TFmCircleMonitorSet(this);
  if (form->Loaded) form->ShowModal();
  Free(form);
}

void TMainForm::CircleMonitorBtnClick(TObject*) {
  if (g_busy) return;
  BusyScope busy;
  if (TourSuspended) {
    TourSuspended = false;
    TourGlyph(false);
    return;
  }
  if (Touring) {
    StopTour();
    return;
  }
  TourIndex = 0;
  int used = -1;
  for (int w = 0; w < WindowCount && w < kWindowSlots; ++w) {
    Application->ProcessMessages();
    if (!Unopened(Wall().StateOf(w))) {
      used = w;
      break;
    }
  }
  if (used >= 0) {
    if (ui::ShowBoxById(ui::BoxKind::Question, "IDM_M18", MB_YESNO) != IDYES) return;
    for (int w = used; w < WindowCount && w < kWindowSlots; ++w) {
      const TWallState state = Wall().StateOf(w);
      if (state == TWallState::Live) {
        DisconnectWindow(w);
      } else if (!Unopened(state)) {
        StopPlayback(w);
      }
    }
    return;
  }
  TourTicks = 0;
  StartTour(0);
}

bool TMainForm::ReadTourParams() {
  const std::string path = TFmCircleMonitorSet::ParamFileName();
  if (!ui::FileExists(path)) return true;
  TBookDocument doc;
  if (!doc.LoadFromFile(path) || !doc.DocumentElement()) {
    ui::ShowBox(ui::BoxKind::Error, path + "\n" + doc.LastError());
    return false;
  }
  const TBookNode root = doc.DocumentElement();
  g_params = TourParamsFromTexts(root.Attribute("Totaltime"), root.Attribute("staytime"), root.Attribute("num"));
  return true;
}

bool TMainForm::BuildTourList() {
  std::vector<std::string> hosts = TourHostNames(BookHosts());
  std::vector<std::string> passwords(hosts.size());
  if (!FmSetCircleMonitorPwd) FmSetCircleMonitorPwd = new TFmSetCircleMonitorPwd(Application, hosts, &passwords);
  const bool ok = FmSetCircleMonitorPwd->ShowModal() == mrOk;
  Free(FmSetCircleMonitorPwd);
  FmSetCircleMonitorPwd = nullptr;
  if (ok) g_walk.Begin(TourIndex, g_params.Pictures, hosts, passwords);
  return ok;
}

void TMainForm::StartTour(int first) {
  BusyScope busy;
  const TBookNode root = XMLDocument->DocumentElement();
  if (!root || root.ChildCount() == 0) {
    ui::ShowBoxById(ui::BoxKind::Error, "IDM_M80");
    return;
  }
  if (!ReadTourParams()) return;
  if (WindowCount < g_params.Pictures) {
    ui::ShowBox(ui::BoxKind::Error, std::to_string(g_params.Pictures) + ui::LoadText("IDM_M127"));
    return;
  }
  TourIndex = first;
  if (!BuildTourList()) return;
  const int total = TourTotalIntervalMs(g_params.TotalMinutes, TourTicks);
  TourTicks = 0;
  // A resumed tour whose time is used up ends here.
  if (total <= 0) return;
  CircleTotalTime->SetInterval(static_cast<unsigned>(total));
  CircleHostTime->SetInterval(static_cast<unsigned>(TourStayIntervalMs(g_params.StaySeconds)));
  CircleTotalTime->SetEnabled(true);
  TourSavedSplit = SplitMode;
  if (g_params.Pictures == 1) {
    SelectWindow(0);
    ChannelBtnClick(ChannelBtn[0]);
    SetLayoutOne();
    SingleBtn->SetDown(true);
  } else if (g_params.Pictures == 4) {
    SetLayoutFour();
    Split4Btn->SetDown(true);
  } else {
    SetLayoutNine();
    Split9Btn->SetDown(true);
  }
  for (TfcImageBtn* b : {SingleBtn, Split4Btn, Split6Btn, Split9Btn}) b->SetEnabled(b->Down());
  for (int w = 0; w < WindowCount && w < kWindowSlots; ++w) ChannelBtn[w]->SetEnabled(false);
  Touring = true;
  TourGlyph(true);
  TourStep(TourIndex);
  ReopenMapView();
}

void TMainForm::TourStep(int index) {
  if (!Touring) return;
  BusyScope busy;
  g_walk.Index = index;
  g_hosts = BookHosts();
  TourStepEnded(g_walk.Step(g_hosts, TourFreeWindow, TourOpen));
}

void TMainForm::TourConnectEnded(int w, uint32_t attempt, int result) {
  if (!Touring || g_wait.window != w || g_wait.attempt != attempt) return;
  g_wait = TourWait{};
  // A window that shows nothing is free for the step's next channel.
  if (result != 0) Wall().At(w).tourClaimed = false;
  BusyScope busy;
  TourStepEnded(g_walk.Resume(result, g_hosts, TourFreeWindow, TourOpen));
}

void TMainForm::CircleHostTimeTimer(TObject*) {
  if (g_busy || !Touring) return;
  CircleHostTime->SetEnabled(false);
  HostBook->CloseHostWindows(TourIndex, g_walk.Hosts);
  // What the tour opened and the book did not count (a login still on its
  // way) closes too, so the next screenful finds its windows free.
  for (int w = 0; w < kWindowSlots; ++w) {
    if (Wall().At(w).tourClaimed && Wall().StateOf(w) == TWallState::Live) DisconnectWindow(w);
  }
  ReleaseClaims();
  g_walk.StayOver();
  TourStep(g_walk.Index);
}

void TMainForm::CircleTotalTimeTimer(TObject*) {
  if (g_busy) return;
  StopTour();
}

void TMainForm::StopTour() {
  CircleHostTime->SetEnabled(false);
  CircleTotalTime->SetEnabled(false);
  Touring = false;
  ReleaseClaims();
  for (int w = 0; w < kWindowSlots; ++w) {
    if (!LightBtn[w]) continue;
    const TWallState state = Wall().StateOf(w);
    if (state == TWallState::Live) LightBtn[w]->SetLampColor(kLampLive);
    if (Unopened(state)) LightBtn[w]->SetLampColor(clNone);
  }
  TourGlyph(false);
  ReopenMapView();
  for (TfcImageBtn* b : {SingleBtn, Split4Btn, Split6Btn, Split9Btn}) b->SetEnabled(true);
  switch (TourSavedSplit) {
    case 1:
      SetLayoutFour();
      Split4Btn->SetDown(true);
      break;
    case 2:
      SetLayoutSix();
      Split6Btn->SetDown(true);
      break;
    case 3:
      SetLayoutNine();
      Split9Btn->SetDown(true);
      break;
    default:
      SetLayoutOne();
      SingleBtn->SetDown(true);
      break;
  }
  for (int w = 0; w < WindowCount && w < kWindowSlots; ++w) ChannelBtn[w]->SetEnabled(true);
  g_walk.Stopped();
}

void TMainForm::SuspendTour() {
  if (!Touring) return;
  CircleHostTime->SetEnabled(false);
  HostBook->CloseHostWindows(TourIndex, g_walk.Hosts);
  StopTour();
  TourSuspended = true;
  TourGlyph(true);
}

void TMainForm::ResumeTour() {
  if (!TourSuspended || g_busy) return;
  for (int w = 0; w < kWindowSlots; ++w) {
    const TWallWindow& x = Wall().At(w);
    if (x.record.alarmState != kAlarmNone || x.alarmConnectPending || x.alarmHeld != kAlarmNone) return;
  }
  TourSuspended = false;
  StartTour(TourIndex);
  // Its passwords cancelled, or its time used up: no tour runs.
  if (!Touring) TourGlyph(false);
  CircleMonitorBtn->SetEnabled(true);
}
