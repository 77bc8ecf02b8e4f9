// The library's string resource 1: the default configuration, one line without white space between
// elements.
#include <map>
#include <string>

#include "modSharedCode.h"

namespace modSharedCode {

// The text is built once, on the first call, and returned by value from then on. It holds default
// settings, the AlignOnEmptyCell option set to Left, and tickmark elements numbered 1 to 29.
std::string DefaultConfiguration() {
  static const std::string text = [] {
    const std::map<int, std::string> captions = {
        {1, "Agreed to Trial Balance"}, {2, "Agreed to General Ledger"}, {3, "Agreed to Prior Year Workpapers"},
        {4, "Footed"},                  {5, "Crossfooted"},              {6, "Recomputed"},
        {28, "Sum of"},                 {29, "Prepared by Client"},
    };
    std::string s = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><KZMTickmarks XMLVersion=\"2\">";
    s += "<Settings HasRunOnce=\"False\" Left=\"100\" Position=\"msoBarFloating\" Top=\"100\" Visible=\"False\" "
         "Width=\"177\" />";
    s += "<Options AlignOnEmptyCell=\"Left\" />";
    // Each id gets a picture file and a button file named from its number. Id 4, for example,
    // gives Tickmark4.gif, Button4.bmp and the caption "Footed". Ids missing from the map get an
    // empty caption, which the legend dialog shows as "Undefined".
    for (int id = 1; id <= 29; ++id) {
      auto it = captions.find(id);
      std::string n = std::to_string(id);
      s += "<KZMTickmark ID=\"" + n + "\"><Tick><![CDATA[Tickmark" + n + ".gif]]></Tick><Btn><![CDATA[Button" + n +
           ".bmp]]></Btn><Caption><![CDATA[" + (it == captions.end() ? std::string() : it->second) +
           "]]></Caption></KZMTickmark>";
    }
    return s + "</KZMTickmarks>";
  }();
  return text;
}

}  // namespace modSharedCode
