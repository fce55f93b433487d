/*
 * Shows either the top map with its recorders or one recorder's channels, and keeps the selection
 * in step with the main window. Level, HostIndex and ShownHost say which map is meant; LoadMap
 * checks them against the book, prepares the picture and its scale, and has CreateMarkers replace
 * the markers. That frees the marker controls, so it must not run inside a marker's own message: a
 * change of level started there waits for Timer1, and a change of size is posted. Clicks are
 * reported to the main window, while WM_MAP_HIGHLIGHT and UpdateChannelState alter single markers.
 */
#include "client/Mapview.h"

#include <vector>

#include "client/Shell.h"
#include "client/Mapids.h"
#include "client/Mapmonitorpassword.h"
#include "client/Mappicture.h"
#include "recorder/hostbook/hostbook.h"
#include "recorder/hostbook/mapmath.h"
#include "suite/messages.h"

TFormMapView* MapView = nullptr;

TFormMapView::TFormMapView(TComponent* AOwner) : TForm(AOwner, "TFormMapView") {
  SetBorderStyle(bsSingle);
  SetFormStyle(fsStayOnTop);
  SetCaption("Map operation");
  Texts.Caption(this, "ID_MAPVIEW_C");
  SetClientSize(418, 254);
  OnActivate = [this](TObject*) { Texts.Load(); };
  // A new language reaches the heading too, which no text id of the form holds.
  SetMessageHandler(WM_LANGUAGE_CHANGED, [this](TMessage& m) {
    Texts.Load();
    // Before the first LoadMap there is no element whose name the heading could show.
    if (CurNode) ShowHeading();
    m.Result = 0;
    return true;
  });

  PopupMenu2 = new TPopupMenu(this);
  ChannelConnect = ui::MakeItem(this, PopupMenu2->Items, "&Connect", "ID_MAPVIEW_MC2");
  ChannelDisconnect = ui::MakeItem(this, PopupMenu2->Items, "&Disconnect", "ID_MAPVIEW_MC3");
  PopupMenu2->OnPopup = [this](TObject* s) { PopupMenu2Popup(s); };
  ChannelConnect->OnClick = [this](TObject* s) { ChannelConnectClick(s); };
  ChannelDisconnect->OnClick = [this](TObject* s) { ChannelDisconnectClick(s); };
  PopupMenu1 = new TPopupMenu(this);
  mnuExpand = ui::MakeItem(this, PopupMenu1->Items, "&Expand", "ID_MAPVIEW_MC1");
  mnuExpand->OnClick = [this](TObject* s) { mnuExpandClick(s); };

  ToolBar1 = ui::Make<TPanel>(this, {this, 0, 0, 418, 36});
  ToolBar1->SetBevelOuter(bvNone);
  ToolBar1->SetAlign(alTop);
  Panel1 = ui::Make<TPanel>(this, {ToolBar1, 0, 0, 185, 36});
  Panel1->SetBevelOuter(bvNone);
  Panel1->SetAlign(alLeft);
  Label1 = ui::Make<TLabel>(this, {Panel1, 16, 10, 0, 0, "", nullptr, mapids::kViewHeading, {}, nullptr, clNone, 13});
  ButtonReturn = ui::Make<TButton>(this, {ToolBar1, 0, 0, 64, 36, "Return", "IDCANCEL2", mapids::kViewReturn});
  ButtonReturn->SetAlign(alLeft);
  ButtonReturn->SetVisible(false);
  ButtonClose = ui::Make<TButton>(this, {ToolBar1, 0, 0, 64, 36, "Close", "IDCLOSE", mapids::kViewClose});
  ButtonClose->SetAlign(alLeft);
  ButtonReturn->OnClick = [this](TObject* s) { ButtonReturnClick(s); };
  ButtonClose->OnClick = [this](TObject*) { Close(); };

  ScrollBox1 = ui::Make<TScrollBox>(this, {this, 0, 36, 418, 218, "", nullptr, mapids::kViewScroll});
  ScrollBox1->SetAlign(alClient);
  Panel2 = ui::Make<TPanel>(this, {ScrollBox1, 8, 8, 400, 200, "", nullptr, mapids::kViewMap});
  Panel2->SetBevelOuter(bvNone);
  Panel2->DoubleBuffered = true;
  Image1 = ui::Make<TImage>(this, {Panel2, 0, 0, 400, 200, "", nullptr, mapids::kViewPicture});

  Timer1 = new TTimer(this);
  Timer1->SetEnabled(false);
  // The timer is no clock: its one tick lets the message that started it end before the map is
  // rebuilt.
  Timer1->SetInterval(1);
  Timer1->OnTimer = [this](TObject* s) { Timer1Timer(s); };

  HostBmp = MarkerBitmap(TMarkerBitmap::Host);
  Channel1Bmp = MarkerBitmap(TMarkerBitmap::ChannelLive);
  Channel2Bmp = MarkerBitmap(TMarkerBitmap::ChannelIdle);
  Channel3Bmp = MarkerBitmap(TMarkerBitmap::ChannelUnused);

  // Bottom right of the screen, above the task bar.
  SetBounds(GetSystemMetrics(SM_CXSCREEN) - Width(), GetSystemMetrics(SM_CYSCREEN) - Height() - 60, Width(),
            Height());

  OnShow = [](TObject*) {
    if (MainWindowForm()) SendMessageA(MainWindowHandle(), WM_MAP_OPENED, 0, 0);
  };
  OnClose = [this](TObject*, TCloseAction& action) {
    // LoadMap takes a missing HostBmp as the sign that the window is closing, so a late WM_SIZE
    // builds no new markers.
    HostBmp.reset();
    Channel1Bmp.reset();
    Channel2Bmp.reset();
    Channel3Bmp.reset();
    FreeMarkers();
    action = caFree;
    if (MainWindowForm()) {
      // Cleared before the message goes out, so the main window no longer finds this form through
      // MapView while it handles the closing. A pointer to another map window is left as it is.
      if (MapView == this) MapView = nullptr;
      SendMessageA(MainWindowHandle(), WM_MAP_CLOSED, 0, 0);
    }
  };
  SetMessageHandler(WM_SIZE, [this](TMessage& m) {
    if (m.WParam == SIZE_RESTORED || m.WParam == SIZE_MAXIMIZED) {
      WndProc(m);   // the toolbar and the scroll box follow first
      // LoadMap frees the markers, so the selection is carried over as an index, and CreateMarkers
      // selects the new marker at that place. With nothing selected it is -1, which matches no
      // marker.
      SelectIndex = IndexOf(SelMarker);
      LoadMap();
      return true;
    }
    return false;
  });
  SetMessageHandler(WM_MAP_HIGHLIGHT, [this](TMessage& m) {
    HighlightMarker(static_cast<int>(m.WParam), static_cast<int>(m.LParam));
    m.Result = 0;
    return true;
  });
}

TFormMapView::~TFormMapView() { FreeMarkers(); }

void TFormMapView::SendToMain(UINT msg, int wParam, int lParam) {
  if (MainWindowForm()) SendMessageA(MainWindowHandle(), msg, static_cast<WPARAM>(wParam), static_cast<LPARAM>(lParam));
}

// The controls are freed along with the structs, because the map can be rebuilt many times while
// the form lives. SelMarker points into the list and has to be cleared with it.
void TFormMapView::FreeMarkers() {
  while (Markers) {
    TImageStruct* next = Markers->Next;
    Free(Markers->Image);
    delete Markers;
    Markers = next;
  }
  SelMarker = nullptr;
}

// A marker's place in the list is also its child's index in CurNode and its control's Tag. No
// marker, or one that is not in the list, gives -1.
int TFormMapView::IndexOf(const TImageStruct* m) const {
  if (!m) return -1;
  int i = 0;
  for (TImageStruct* p = Markers; p; p = p->Next, ++i)
    if (p == m) return i;
  return -1;
}

// The reverse of IndexOf: a negative index or one past the end gives null, so callers can pass on
// indexes that came in with a message.
TImageStruct* TFormMapView::MarkerAt(int index) const {
  if (index < 0) return nullptr;
  TImageStruct* p = Markers;
  for (int i = 0; p && i < index; ++i) p = p->Next;
  return p;
}

// A recorder has one picture whatever its state; a channel's two states choose among three.
void TFormMapView::Draw(TImageStruct* m) {
  const TBitmap* b = HostBmp.get();
  if (Level == 1) {
    switch (MarkerBitmapFor(true, m->ChanState, m->MonState)) {
      case TMarkerBitmap::ChannelLive: b = Channel1Bmp.get(); break;
      case TMarkerBitmap::ChannelIdle: b = Channel2Bmp.get(); break;
      default: b = Channel3Bmp.get(); break;
    }
  }
  DrawMarker(m, b, m->Selected);
}

// The heading names the map shown, in the operator's language of the moment.
void TFormMapView::ShowHeading() {
  if (Level == 0)
    Label1->SetCaption(ui::LoadTextOr("IDS_MAPSET_1", "Top map"));
  else
    Label1->SetCaption(CurNode.Attribute("Name") + " " + ui::LoadTextOr("IDS_MAPVIEW_1", "(channels)"));
  Panel1->SetWidth(Label1->Left() + Label1->Width() + 16);
}

void TFormMapView::LoadMap() {
  if (!HostBmp) return;
  TBookNode root = MainBookDocument()->DocumentElement();
  if (!root) return;
  // The book may have changed under a channel map: the recorder shown keeps
  // its map wherever it now stands, and a recorder gone shows the top map.
  if (Level == 1 && ShownHost) HostIndex = ShownHost.ParentNode() == root ? ShownHost.ElementsBefore() : -1;
  if (Level == 1 && (HostIndex < 0 || HostIndex >= root.ChildCount())) {
    Level = 0;
    HostIndex = -1;
    SelectIndex = -1;
    ButtonReturn->SetVisible(false);
  }
  if (Level == 0) {
    CurNode = root;
    // With ShownHost empty, the next step into a recorder goes by the HostIndex that
    // MarkerDblClick sets, not by a recorder shown earlier.
    ShownHost = TBookNode();
  } else {
    CurNode = root.Child(HostIndex);
    ShownHost = CurNode;
  }
  ShowHeading();

  const std::wstring path = MapPathShown(CurNode.AttributeW("map"));
  TBitmap* picture = Image1->Picture();
  // A map's file is read once while it is shown; a new size only scales
  // what was read, when the picture is painted.
  if (path.empty() || path != pictureFile_) {
    // Cleared before the attempt, so a failed load leaves it empty. That selects the blank sheet
    // below and makes the next LoadMap try the file again.
    pictureFile_.clear();
    if (LoadMapPicture(path, *picture)) pictureFile_ = path;
  }
  double s = 1.0;
  if (pictureFile_.empty()) {
    // A map without a picture gets its size from the coordinates of its markers, which are then
    // used unscaled.
    std::vector<TMapPoint> points;
    for (int i = 0; i < CurNode.ChildCount(); ++i) {
      TBookNode c = CurNode.Child(i);
      points.push_back({c.AttributeIntDef("CoordinateX", 0), c.AttributeIntDef("CoordinateY", 0)});
    }
    TMapSize size = BlankMapSize(points);
    picture->SetSize(size.Width, size.Height);
    TCanvas* c = picture->Canvas();
    c->Pen()->SetColor(clWhite);
    c->Brush()->SetColor(clWhite);
    c->Brush()->SetStyle(bsSolid);
    c->Rectangle(0, 0, size.Width, size.Height);
    // A blank map is never enlarged, nor made smaller.
    s = 1.0;
  } else {
    // Besides the picture's size the scale depends on whether the window is maximized, which is
    // why WM_SIZE runs LoadMap again.
    s = MapScale(picture->Width(), picture->Height(), WindowState() != wsMaximized);
  }
  // The picture and the marker positions share one scale, so a marker stays over the same spot. At
  // 0.5 a picture 1600 wide is shown 800 wide, and a marker at 300 stands at 150. The marker's own
  // picture is not scaled.
  const int w = Scaled(picture->Width(), s), h = Scaled(picture->Height(), s);
  Image1->SetStretch(true);
  Panel2->SetBounds(Panel2->Left(), Panel2->Top(), w, h);
  Image1->SetBounds(0, 0, w, h);
  Image1->Invalidate();
  ScrollBox1->SetRange(w + 16, h + 16);
  CreateMarkers(s);
}

// Replaces the whole list with one marker for each child of CurNode, in the same order. CurNode,
// Level and SelectIndex must be set before the call.
void TFormMapView::CreateMarkers(double s) {
  FreeMarkers();
  TImageStruct** tail = &Markers;
  const bool channelMap = Level == 1;
  for (int i = 0; i < CurNode.ChildCount(); ++i) {
    TBookNode child = CurNode.Child(i);
    auto* m = new TImageStruct;
    m->Title = child.Attribute("Name");
    if (channelMap) {
      // Both states are read for channels only; a recorder's stay 0.
      m->ChanState = child.AttributeIntDef("ChannelState", 0);
      m->MonState = child.AttributeIntDef("MonitorState", 0);
    }
    m->Image = ui::Make<TMarkerImage>(this, {Image1, Scaled(child.AttributeIntDef("CoordinateX", 0), s),
                                             Scaled(child.AttributeIntDef("CoordinateY", 0), s), 1, 1, "", nullptr,
                                             mapids::kMarker + i});
    TMarkerImage* image = m->Image;
    image->Tag = i;
    image->OnClick = [this](TObject* sender) { SelectMarker(sender); };
    // The right button selects as well, because the popup menus' commands work on SelMarker and
    // not on the marker they were opened from.
    image->OnMouseUp = [this](TObject* sender, TMouseButton b, TShiftState, int, int) {
      if (b == mbRight) SelectMarker(sender);
    };
    if (!channelMap) {
      image->CursorName = IDC_HAND;
      image->SetPopupMenu(PopupMenu1);
      image->OnDblClick = [this](TObject* sender) { MarkerDblClick(sender); };
    } else if (m->ChanState != 0) {
      image->CursorName = IDC_HAND;
      // A channel whose state is 0 gets neither the hand nor a menu. The tour is looked at only
      // here, so its start or end shows in the menus once the markers are built again.
      if (!TourRunning() && !TourHeld()) image->SetPopupMenu(PopupMenu2);
    }
    *tail = m;
    tail = &m->Next;
    // Selected is set before Draw, so the marker is drawn just once, in its right colours.
    if (i == SelectIndex) {
      m->Selected = true;
      SelMarker = m;
    }
    Draw(m);
  }
}

// Keeps at most one marker selected: the old one is redrawn plain before the new one is marked.
// Null just ends the selection. Nothing is sent to the main window from here.
void TFormMapView::Select(TImageStruct* m) {
  if (SelMarker && SelMarker != m) {
    SelMarker->Selected = false;
    Draw(SelMarker);
  }
  SelMarker = m;
  if (m) {
    m->Selected = true;
    Draw(m);
  }
}

void TFormMapView::SelectMarker(TObject* Sender) {
  auto* image = dynamic_cast<TMarkerImage*>(Sender);
  if (!image) return;
  TImageStruct* found = MarkerAt(static_cast<int>(image->Tag));
  // The Tag only gives a place in the list. Comparing the control as well turns away one that is
  // not the marker now at that place.
  if (!found || found->Image != image) return;
  Select(found);
  const int i = IndexOf(found);
  // The two numbers are the recorder and the channel, with -1 for a recorder chosen on the top
  // map. Recorder 2 sends 2 and -1; its channel 5 sends 2 and 5.
  if (Level == 0)
    SendToMain(WM_MAP_REDRAW, i, -1);
  else
    SendToMain(WM_MAP_REDRAW, HostIndex, i);
}

// Notes which recorder to open and leaves the rest to the timer. It goes by SelMarker and not by
// the sender, so the Expand menu item can use it too. The index has to be taken now, while the top
// map's markers still exist.
void TFormMapView::MarkerDblClick(TObject*) {
  if (!SelMarker) return;
  SelectIndex = -1;
  HostIndex = IndexOf(SelMarker);
  Level = 1;
  Timer1->SetEnabled(true);
}

void TFormMapView::Timer1Timer(TObject*) {
  // Switched off first, so that one request gives one rebuild.
  Timer1->SetEnabled(false);
  LoadMap();
  // LoadMap falls back to the top map when the recorder is gone, so the button goes by the level
  // it left behind.
  ButtonReturn->SetVisible(Level == 1);
  SelMarker = nullptr;
  SendToMain(WM_MAP_REDRAW, -1, 0);
}

// The menu runs inside the marker's own message: the level, which frees the
// markers, is built at the timer's tick as after a double-click.
void TFormMapView::mnuExpandClick(TObject* Sender) { MarkerDblClick(Sender); }

// The click comes from the toolbar and not from a marker, so the map can be rebuilt at once
// without the timer.
void TFormMapView::ButtonReturnClick(TObject*) {
  SelectIndex = -1;
  SelMarker = nullptr;
  Level = 0;
  HostIndex = -1;
  LoadMap();
  ButtonReturn->SetVisible(false);
  SendToMain(WM_MAP_REDRAW, -1, 0);
}

void TFormMapView::PopupMenu2Popup(TObject*) {
  const int i = IndexOf(SelMarker);
  // The channel's state is read from the book as the menu opens, not from the marker, which may be
  // behind. The index checks cover a book that has shrunk since the markers were built.
  TBookNode root = MainBookDocument()->DocumentElement();
  TBookNode ch;
  if (i >= 0 && root && HostIndex >= 0 && HostIndex < root.ChildCount()) {
    TBookNode host = root.Child(HostIndex);
    if (i < host.ChildCount()) ch = host.Child(i);
  }
  // A marker whose channel went from the book offers neither.
  const bool live = ch && ch.AttributeIntDef("MonitorState", 0) != 0;
  ChannelConnect->SetEnabled(ch && !live);
  ChannelDisconnect->SetEnabled(ch && live);
}

void TFormMapView::RestoreSize() {
  // Posted: a menu item of a marker asks, and the new size frees the markers.
  if (WindowState() == wsMaximized) PostMessageA(Handle(), WM_SYSCOMMAND, SC_RESTORE, 0);
}

void TFormMapView::ChannelConnectClick(TObject*) {
  TImageStruct* m = SelMarker;
  const int i = IndexOf(m);
  TBookNode root = MainBookDocument()->DocumentElement();
  if (i < 0 || !root || HostIndex < 0 || HostIndex >= root.ChildCount() || !CurNode || i >= CurNode.ChildCount())
    return;
  // Both texts are copied before the prompt opens, because the map can be rebuilt while it waits
  // for an answer.
  const std::string ip = root.Child(HostIndex).Attribute("IP");
  const std::string channel = CurNode.Child(i).Attribute("Name");
  auto* prompt = new TMapMonitorForm(this);
  // The connection is tried only after OK. A cancelled prompt or a failed connection leaves the
  // marker and the window's size as they were.
  if (prompt->ShowModal() == mrOk && MainHostBook()->MapConnectChannel(ip, channel, prompt->EnteredPassword)) {
    // The level may have been built anew meanwhile: the marker is found again.
    if (TImageStruct* now = MarkerAt(i)) {
      now->MonState = 1;
      Draw(now);
    }
    RestoreSize();
  }
  Free(prompt);
}

void TFormMapView::ChannelDisconnectClick(TObject*) {
  const int i = IndexOf(SelMarker);
  TBookNode root = MainBookDocument()->DocumentElement();
  if (i < 0 || !root || HostIndex < 0 || HostIndex >= root.ChildCount() || !CurNode || i >= CurNode.ChildCount())
    return;
  // The recorder is passed by its name here, whereas connecting passes its IP.
  const std::string host = root.Child(HostIndex).Attribute("Name");
  const std::string channel = CurNode.Child(i).Attribute("Name");
  if (MainHostBook()->MapDisconnectChannel(host, channel)) {
    // The marker is looked up again by its index, since the call may have led to a rebuild that
    // freed the old one.
    if (TImageStruct* now = MarkerAt(i)) {
      now->MonState = 0;
      Draw(now);
    }
    RestoreSize();
  }
}

// wParam is the recorder and lParam the channel; a wParam of -1 clears the selection. On the top
// map the channel is ignored, and on a channel map a message for another recorder changes nothing.
// Going through Select and not SelectMarker sends no message back.
void TFormMapView::HighlightMarker(int wParam, int lParam) {
  if (wParam == -1) {
    if (SelMarker) {
      SelMarker->Selected = false;
      Draw(SelMarker);
      SelMarker = nullptr;
    }
    return;
  }
  if (Level == 0) {
    if (TImageStruct* m = MarkerAt(wParam)) Select(m);
  } else if (wParam == HostIndex) {
    if (TImageStruct* m = MarkerAt(lParam)) Select(m);
  }
}

// Does nothing unless the channel map of that recorder is on show. The new state is read from the
// book, so the book has to be changed before the call.
void TFormMapView::UpdateChannelState(int hostIndex, int channelIndex) {
  if (Level != 1 || HostIndex == -1 || HostIndex != hostIndex || !CurNode) return;
  TImageStruct* m = MarkerAt(channelIndex);
  // A marker without a child in the book any more keeps its last picture until the next rebuild.
  if (!m || channelIndex >= CurNode.ChildCount()) return;
  m->MonState = CurNode.Child(channelIndex).AttributeIntDef("MonitorState", 0);
  Draw(m);
}
