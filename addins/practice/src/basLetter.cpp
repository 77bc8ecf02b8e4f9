#include "practice/basLetter.h"

#include "office/word_constants.h"
#include "practice/basVLMR.h"
#include "vb/error.h"

using namespace office::word;

namespace basLetter {

const std::vector<std::pair<std::string, std::string>>& LetterVariables() {
  static const std::vector<std::pair<std::string, std::string>> variables = [] {
    std::vector<std::pair<std::string, std::string>> v;
    for (const char* name :
         {"firm",       "clientname",   "address",   "city2",      "contact2",  "title2",    "consult2",
          "deposit2",   "sal",          "closng",    "aupmax2",    "aupmin2",   "expenses2", "specpartyname",
          "address2",   "city4",        "contact4",  "title4",     "exammin2",  "exammax2",  "auditmin2",
          "auditmax2",  "taxmin2",      "taxmax2",   "peer",       "govunitname", "pysumrevdate", "cogname",
          "maxfee2",    "lawfirm",      "retainer",  "hrly",       "planname",  "infomin2",  "estate",
          "donor",      "ratemin",      "ratemax",   "partner",    "coname",    "fiduciary", "ciraname",
          "infomax2",   "valco",        "valdate",   "staffrate",  "ptnrrate",  "expertrate", "Peer",
          "peer",       "NPOName",      "orgname",   "progname"})
      v.emplace_back(name, "  ");
    for (const char* name : {"deadline", "pedate", "startdate", "ltrdate"}) v.emplace_back(name, "January 1, 1900");
    return v;
  }();
  return variables;
}

void SetUpEngagementLetter(const com::Object& doc, const com::Object& app) {
  app.Let("ScreenUpdating", false);
  try {
    com::Object variables = doc.Get("Variables").ToObject();
    for (const auto& [name, value] : LetterVariables()) variables.Call("Item", name).ToObject().Let("Value", value);
    UpdateLetterFields(app);
  } catch (const vb::Error&) {
    basVLMR::Try([&] { app.Let("ScreenUpdating", true); });
    throw;
  }
  app.Let("ScreenUpdating", true);
}

void UpdateLetterFields(const com::Object& app) {
  if (basVLMR::ProtectionType(app.Get("ActiveDocument").ToObject()) != wdNoProtection) return;
  com::Object selection = app.Get("Selection").ToObject();
  selection.Call("EscapeKey");
  selection.Call("HomeKey", wdStory);
  app.Let("DisplayAlerts", wdAlertsNone);
  selection.Call("WholeStory");
  selection.Get("Fields").ToObject().Call("Update");
  selection.Call("EscapeKey");
  app.Let("DisplayAlerts", wdAlertsAll);
}

}  // namespace basLetter
