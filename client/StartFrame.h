// The frame view's start dialog: a recorder of the host book, the channels to
// show (up to 16) and the password. OK logs in and asks for the stream; the
// dialog closes with 1 when the view may start, 2 when the connection failed.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "recorder/hostbook/bookdoc.h"
#include "ui/ui.h"

class TStartFrameForm : public TForm {
 public:
  explicit TStartFrameForm(TComponent* AOwner);

  TGroupBox* GroupBox1;
  TCheckBox* CB[16];  // CB_1 .. CB_16
  TComboBox* CB_host;
  TEdit* EdtPwd;
  TStaticText* StaticText1;  // password label
  TStaticText* StaticText2;  // host label
  TButton* OK;
  TButton* Cancel;

  void FormActivate(TObject* Sender);
  void CB_hostSelect(TObject* Sender);
  void OKClick(TObject* Sender);

  // OK's login and stream open (the main window's); false when the view
  // cannot start.
  std::function<bool(const std::string& ip, int port, const std::string& password, uint32_t mask)> Connect;

 private:
  void LoadHostChannels(const std::string& name);
  TBookNode root_;
  std::string ip_;
  int port_ = 0;
  std::string password_;
};
