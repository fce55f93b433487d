/*
 * Loads Korvex.xml into a fresh TBookDocument for each read or write, so no parsed copy outlives a
 * call. Reading turns the root's children into ClockHost entries with the Admin text unscrambled;
 * writing loads, changes attributes and saves. Load and Save put the reason of a failure in why,
 * which the forms hand to ShowHostBookError.
 */
#include "clocksetter/Hostbook.h"

#include "clocksetter/clockcore.h"
#include "recorder/hostbook/bookdoc.h"
#include "ui/ui.h"

namespace horiq {

namespace {

bool Load(TBookDocument& doc, std::string* why = nullptr) {
  // A book without a root element counts as not loaded, so the callers use DocumentElement without
  // a test of their own.
  if (doc.LoadFromFile(HostBookPath()) && doc.DocumentElement()) return true;
  if (why) *why = doc.LastError();
  return false;
}

bool Save(TBookDocument& doc, std::string* why) {
  if (doc.SaveToFile()) return true;
  *why = doc.Rescued() ? hostbook::RescueText(doc.Rescue()) : doc.LastError();
  return false;
}

}  // namespace

std::string HostBookPath() { return ui::ProgramFolder() + "Korvex.xml"; }

bool ReadHosts(std::vector<ClockHost>* hosts, std::string* why) {
  TBookDocument doc;
  if (!Load(doc, why)) return false;
  TellRescue(doc);
  // Cleared only after a successful load: on failure the caller's table keeps its former entries.
  hosts->clear();
  for (const TBookNode& h : doc.DocumentElement().Children()) {
    hosts->push_back({h.Attribute("IP"), h.Attribute("Name"), h.Attribute("Port"),
                      UnscramblePassword(h.Attribute("Admin"))});
  }
  return true;
}

int ReadIntervalCode() {
  TBookDocument doc;
  if (!Load(doc)) return 0;
  return IntervalCode(doc.DocumentElement().Attribute("TimeSetInterval"));
}

bool WriteIntervalCode(int code, std::string* why) {
  TBookDocument doc;
  if (!Load(doc, why)) return false;
  doc.DocumentElement().SetAttribute("TimeSetInterval", code);
  return Save(doc, why);
}

bool WritePasswords(const std::vector<ClockHost>& listed, std::string* why) {
  TBookDocument doc;
  if (!Load(doc, why)) return false;
  std::vector<TBookNode> children = doc.DocumentElement().Children();
  // Entries may share IP, Port and Name. With two such twins listed, the first takes the first
  // child and the second the next; without these marks both would write to the first.
  std::vector<bool> taken(children.size(), false);
  for (const ClockHost& h : listed) {
    for (size_t i = 0; i < children.size(); ++i) {
      if (taken[i] || children[i].Attribute("IP") != h.ip || children[i].Attribute("Port") != h.port ||
          children[i].Attribute("Name") != h.name) {
        continue;
      }
      children[i].SetAttribute("Admin", ScramblePassword(h.password));
      taken[i] = true;
      break;
    }
  }
  return Save(doc, why);
}

void TellRescue(const TBookDocument& doc) {
  if (!hostbook::FirstTellOfRescue(doc)) return;
  // The text first: it opens the program's texts, which the forms may not have loaded yet.
  const std::string text = hostbook::RescueText(doc.Rescue());
  ui::ShowBox(ui::BoxKind::Warning, text);
}

void ShowHostBookError(const std::string& why, const std::string& consequenceId) {
    ui::ShowBox(ui::BoxKind::Error,
                ui::LoadText("IDM_HOSTBOOK_FAILED") + "\r\n" + why + "\r\n\r\n" + ui::LoadText(consequenceId));
}

}  // namespace horiq
