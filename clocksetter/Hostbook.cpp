#include "clocksetter/Hostbook.h"

#include "clocksetter/clockcore.h"
#include "ui/ui.h"

namespace horiq {

namespace {

bool Load(TXMLDocument& doc) { return doc.LoadFromFile(HostBookPath()) && doc.DocumentElement(); }

}  // namespace

std::string HostBookPath() { return ui::ProgramFolder() + "Korvex.xml"; }

bool ReadHosts(std::vector<ClockHost>* hosts) {
  TXMLDocument doc;
  if (!Load(doc)) return false;
  hosts->clear();
  for (const TXMLNode& h : doc.DocumentElement().Children()) {
    hosts->push_back({h.Attribute("IP"), h.Attribute("Name"), h.Attribute("Port"),
                      UnscramblePassword(h.Attribute("Admin"))});
  }
  return true;
}

int ReadIntervalCode() {
  TXMLDocument doc;
  if (!Load(doc)) return 0;
  return IntervalCode(doc.DocumentElement().Attribute("TimeSetInterval"));
}

bool WriteIntervalCode(int code) {
  TXMLDocument doc;
  if (!Load(doc)) return false;
  doc.DocumentElement().SetAttribute("TimeSetInterval", code);
  return doc.SaveToFile();
}

bool WritePasswords(const std::vector<ClockHost>& listed) {
  TXMLDocument doc;
  if (!Load(doc)) return false;
  std::vector<TXMLNode> children = doc.DocumentElement().Children();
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
  return doc.SaveToFile();
}

}  // namespace horiq
