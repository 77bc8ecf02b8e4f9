// kitra-word-samples <drive_c folder>: writes the sample Word templates of the products under
// Program Files\KZM, built through the Word object model so that they hold what the practice aids
// act on. The same content always gives the same files (the checked-in samples are compared with a
// fresh run by a test).
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "com/dispatch.h"
#include "office/document_file.h"
#include "office/word/objects.h"
#include "vb/error.h"

namespace {

using office::word::Content;
using office::word::DocContext;
namespace word = office::word;

// A 12 by 12 check box, empty and ticked (PNG).
const std::string kUnchecked(
    "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x0c\x00\x00\x00\x0c\x08\x03\x00\x00"
    "\x00\x61\xab\xac\xd5\x00\x00\x00\x06\x50\x4c\x54\x45\x00\x00\x00\xff\xff\xff\xa5\xd9\x9f\xdd\x00\x00\x00\x12\x49"
    "\x44\x41\x54\x78\xda\x63\x60\x40\x01\x8c\x70\x30\x50\x1c\x24\x00\x00\x1f\x14\x00\x65\xa0\x9a\x0b\x26\x00\x00\x00"
    "\x00\x49\x45\x4e\x44\xae\x42\x60\x82",
    93);
const std::string kChecked(
    "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x0c\x00\x00\x00\x0c\x08\x03\x00\x00"
    "\x00\x61\xab\xac\xd5\x00\x00\x00\x06\x50\x4c\x54\x45\x00\x00\x00\xff\xff\xff\xa5\xd9\x9f\xdd\x00\x00\x00\x26\x49"
    "\x44\x41\x54\x78\xda\x63\x60\x40\x01\x8c\x70\x40\x3a\x87\x01\xcc\x61\x80\xb2\x21\x32\x0c\x8c\x50\xcc\x00\x61\x31"
    "\x20\xe9\x61\xc0\x6a\x1a\x12\x00\x00\x1d\x40\x00\x5d\x24\xf2\x1c\x44\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60"
    "\x82",
    113);

constexpr int kParagraph = 1;
constexpr int kCharacter = 2;
constexpr std::int32_t kShading = 14277081;  // light grey

// A style's font: what is set.
struct Font {
  bool hidden = false, bold = false, italic = false;
  double size = 0;
  std::int32_t color = -1;
};

// Builds one document at its end, through the object model.
class Builder {
 public:
  Builder() {
    word::AddDocumentMembers(*host_, ctx_);
    ctx_->document = host_;
    window_ = word::NewWindow(ctx_);
    doc_ = com::Object(host_);
    sel_ = window_->Selection();
  }
  Content& content() { return *ctx_->content; }
  com::Object doc() { return doc_; }

  void AddStyle(const std::string& name, int type, const std::string& base, Font f = {}) {
    com::Object s = doc_.Get("Styles").ToObject().Call("Add", name, type).ToObject();
    s.Let("BaseStyle", base);
    com::Object font = s.Get("Font").ToObject();
    if (f.hidden) font.Let("Hidden", true);
    if (f.bold) font.Let("Bold", true);
    if (f.italic) font.Let("Italic", true);
    if (f.size > 0) font.Let("Size", f.size);
    if (f.color >= 0) font.Let("Color", f.color);
  }

  // A paragraph of a style; its text may hold runs written by the callbacks.
  void Para(const std::string& style, const std::string& text = {}) {
    End();
    sel_.Let("Style", style);
    if (!text.empty()) sel_.Call("TypeText", text);
    sel_.Call("TypeParagraph");
  }
  // The paragraph style of the paragraph being written.
  void Style(const std::string& style) {
    End();
    sel_.Let("Style", style);
  }
  // Text at the end of the current paragraph, before its mark.
  void Text(const std::string& text) {
    End();
    sel_.Call("TypeText", text);
  }
  void Break() {
    End();
    sel_.Call("TypeParagraph");
  }
  long End() {
    sel_.Call("EndKey", 6);
    return sel_.Get("Start").ToLong();
  }
  // A field at the end; code as Word shows it between the braces.
  void Field(const std::string& code) {
    long at = End();
    doc_.Get("Fields").ToObject().Call("Add", doc_.Call("Range", at, at), -1, code);
  }
  // An endnote at the end of the paragraph written last (before its mark).
  void Endnote(const std::string& text) {
    long at = End() - 1;
    doc_.Get("Endnotes").ToObject().Call("Add", doc_.Call("Range", at, at), com::Variant(), text);
  }
  // An inline picture in a character style, put in at a position of text already written.
  void Picture(long at, const std::string& bytes, const std::string& source, const std::string& style) {
    Content& c = content();
    Content::Edit edit(c);
    c.Touch();
    std::uint32_t id = c.NewId();
    c.state().pictures[id] = word::Picture{source, bytes, 9, 9};
    word::Element e = c.story(word::kMainStory).text[static_cast<std::size_t>(at)];
    e.c = word::kPicture;
    e.obj = id;
    e.table = 0;
    c.InsertElements(word::kMainStory, at, {e});
    doc_.Call("Range", at, at + 1).ToObject().Let("Style", style);
  }
  // A character style over [start, end) of text already written.
  void Styled(long start, long end, const std::string& style) { doc_.Call("Range", start, end).ToObject().Let("Style", style); }
  void Bookmark(const std::string& name, long start, long end) {
    doc_.Get("Bookmarks").ToObject().Call("Add", name, doc_.Call("Range", start, end));
  }
  com::Object Table(int rows, int cols) {
    long at = End();
    return doc_.Get("Tables").ToObject().Call("Add", doc_.Call("Range", at, at), rows, cols).ToObject();
  }
  static com::Object CellRange(const com::Object& table, int r, int c) {
    return table.Call("Cell", r, c).ToObject().Get("Range").ToObject();
  }
  static void Cell(const com::Object& table, int r, int c, const std::string& style, const std::string& text = {}) {
    com::Object range = CellRange(table, r, c);
    if (!text.empty()) range.Let("Text", text);
    CellRange(table, r, c).Let("Style", style);
  }
  void Variable(const std::string& name, const std::string& value) {
    doc_.Get("Variables").ToObject().Call("Add", name, value);
  }

 private:
  std::shared_ptr<DocContext> ctx_ = std::make_shared<DocContext>();
  std::shared_ptr<com::DispatchBase> host_ = std::make_shared<com::DispatchBase>("Document");
  std::shared_ptr<word::WindowObject> window_;
  com::Object doc_, sel_;
};

struct Template {
  std::string path;   // under drive_c
  std::string title;  // built-in Title
  std::vector<std::pair<std::string, std::string>> properties;  // custom, text
  std::vector<std::string> macros;                               // declared stand-in macros
  std::function<void(Builder&)> build;
};

std::string Write(const Template& t) {
  Builder b;
  t.build(b);
  auto file = office::DocumentFile::New(office::DocumentKind::Text);
  file->SetKind(office::DocumentKind::TextTemplate);
  office::Metadata& meta = file->meta();
  meta.SetBuiltIn(office::builtin::TimeCreated, com::Variant());
  meta.SetBuiltIn(office::builtin::Title, t.title);
  meta.SetBuiltIn(office::builtin::Author, "KZM");
  meta.SetBuiltIn(office::builtin::Company, "Brismoor");
  for (const auto& [name, value] : t.properties) meta.AddCustom(name, office::PropertyType::String, value);
  word::WriteDocument(b.content(), *file);
  if (!t.macros.empty()) {
    xmlNsPtr kz = file->Ns(office::ns::kKitra);
    xmlNodePtr macros = xmlNewDocNode(file->Doc(), kz, BAD_CAST "macros", nullptr);
    xmlSetProp(macros, BAD_CAST "title", BAD_CAST std::filesystem::path(t.path).stem().c_str());
    for (const std::string& m : t.macros) {
      xmlNodePtr e = xmlNewDocNode(file->Doc(), kz, BAD_CAST "macro", nullptr);
      xmlSetProp(e, BAD_CAST "name", BAD_CAST m.c_str());
      xmlAddChild(macros, e);
    }
    xmlAddChild(file->Root(), macros);
  }
  return file->Serialize();
}

// --- the practice aids' styles -----------------------------------------------------------------
void SignOffStyles(Builder& b) {
  b.AddStyle("Signoff", kParagraph, "Normal", {.size = 9});
  b.AddStyle("AP_StepSignoff", kParagraph, "Signoff");
  b.AddStyle("AP_StepSignoffShaded", kParagraph, "Signoff");
  b.AddStyle("AP_StepItem", kParagraph, "Normal");
  b.AddStyle("AP_Signoffs", kParagraph, "Normal", {.bold = true, .size = 9});
  b.AddStyle("PA_Conclusion", kParagraph, "Normal", {.italic = true});
  b.AddStyle("AP_WPRef", kCharacter, "Default Paragraph Font", {.color = 16711680});
  b.AddStyle("kzm_ref_cash", kCharacter, "Default Paragraph Font", {.color = 16711680});
  b.AddStyle("PA_CheckboxUnchecked", kCharacter, "Default Paragraph Font");
  b.AddStyle("PA_CheckboxChecked", kCharacter, "Default Paragraph Font");
}

void PracticalStyles(Builder& b, const std::string& prefix) {
  b.AddStyle(prefix + "_PracticalsTitle", kParagraph, "Normal", {.hidden = true, .bold = true, .color = 128});
  b.AddStyle(prefix + "_PracticalPara", kParagraph, "Normal", {.hidden = true, .color = 128});
  b.AddStyle(prefix + "_Practical", kParagraph, "Normal", {.hidden = true, .color = 128});
  if (prefix == "AP") b.AddStyle("AP_PracticalBulleted", kParagraph, "AP_Practical", {.hidden = true, .color = 128});
  else b.AddStyle("CL_PracticalLink", kCharacter, "Default Paragraph Font", {.hidden = true, .color = 255});
}

void CheckOffStyles(Builder& b) {
  b.AddStyle("Checkoff", kParagraph, "Normal", {.size = 12});
  b.AddStyle("CX_StepCheckoff", kParagraph, "Checkoff");
  b.AddStyle("CX_StepCheckoffLine", kParagraph, "Checkoff");
  b.AddStyle("$1_CX_StepCheckoffLine", kParagraph, "CX_StepCheckoffLine");
  b.AddStyle("CX_StepSignoff", kParagraph, "Signoff");
  b.AddStyle("CX_StepSignoffOrNa", kParagraph, "Signoff");
  b.AddStyle("CX_Signoffs", kParagraph, "Normal", {.bold = true, .size = 9});
  b.AddStyle("CX_Checkoffs", kParagraph, "Normal", {.bold = true, .size = 9});
}

void Heading(Builder& b, const std::string& title, const std::string& product) {
  b.Para("Heading 1", title);
  b.Style("Normal");
  b.Text("Client: ");
  b.Field("MACROBUTTON KZM_GetClientName [Client Name]");
  b.Break();
  b.Text("Engagement date: ");
  b.Field("MACROBUTTON KZM_GetBalanceSheetDate [Balance Sheet Date]");
  b.Break();
  b.Para("Normal", product);
}

// The cash audit program: steps with work-paper references and two sign-off columns.
void AuditProgram(Builder& b, const std::string& year) {
  SignOffStyles(b);
  PracticalStyles(b, "AP");
  b.AddStyle("AP_Comment", kParagraph, "Normal", {.color = 13421619});
  Heading(b, "Cash Audit Program", "KZM's Audit Workpapers " + year);
  b.Para("AP_PracticalsTitle", "Practical Considerations");
  b.Para("AP_PracticalPara", "Confirm balances with every bank the client used during the year, including accounts closed.");
  b.Para("AP_Practical", "Consider the cut-off of receipts and disbursements around the balance-sheet date.");
  b.Para("Normal", "Perform the steps below. Sign off each step when it is done.");
  const char* steps[] = {"Obtain the bank reconciliations at year end and agree them to the general ledger.",
                         "Send bank confirmations and agree the confirmed balances to the reconciliations.",
                         "Review the subsequent bank statements for the clearing of outstanding items.",
                         "Test interbank transfers for the last and first five days around year end."};
  com::Object t = b.Table(7, 4);
  Builder::Cell(t, 1, 1, "AP_Signoffs", "No.");
  Builder::Cell(t, 1, 2, "AP_Signoffs", "Audit step");
  Builder::Cell(t, 1, 3, "AP_Signoffs", "Performed by");
  Builder::Cell(t, 1, 4, "AP_Signoffs", "Reviewed by");
  for (int i = 0; i < 4; ++i) {
    Builder::Cell(t, i + 2, 1, "AP_StepItem", std::to_string(i + 1) + ".");
    Builder::Cell(t, i + 2, 2, "AP_StepItem", steps[i]);
    Builder::Cell(t, i + 2, 3, "AP_StepSignoffShaded");
    Builder::Cell(t, i + 2, 4, "AP_StepSignoffShaded");
  }
  // a practical consideration row and the conclusion row
  Builder::Cell(t, 6, 1, "AP_Practical");
  Builder::Cell(t, 6, 2, "AP_PracticalBulleted", "Outstanding checks older than six months may need to be reclassified.");
  Builder::Cell(t, 6, 3, "AP_Practical");
  Builder::Cell(t, 6, 4, "AP_Practical");
  Builder::Cell(t, 7, 1, "PA_Conclusion");
  Builder::Cell(t, 7, 2, "PA_Conclusion", "Conclusion: cash is fairly stated.");
  Builder::Cell(t, 7, 3, "AP_StepSignoffShaded");
  Builder::Cell(t, 7, 4, "AP_StepSignoffShaded");
  for (int r = 2; r <= 7; ++r) {
    t.Call("Cell", r, 3).ToObject().Get("Shading").ToObject().Let("BackgroundPatternColor", kShading);
    t.Call("Cell", r, 4).ToObject().Get("Shading").ToObject().Let("BackgroundPatternColor", kShading);
  }
  b.Para("Normal", "Work-paper references:");
  long at = b.End();
  b.Para("Normal", "Bank reconciliation C-1");
  b.Styled(at + 20, at + 23, "AP_WPRef");
  at = b.End();
  b.Para("Normal", "Confirmations C-2");
  b.Styled(at + 14, at + 17, "kzm_ref_cash");
  at = b.End();
  b.Para("Normal", " Permanent file updated");
  b.Picture(at, kUnchecked, "Checkbox.Unchecked.jpg", "PA_CheckboxUnchecked");
  at = b.End();
  b.Para("Normal", " Bank confirmations sent");
  b.Picture(at, kChecked, "Checkbox.Checked.jpg", "PA_CheckboxChecked");
  b.Endnote("Bank confirmations are sent by the auditor, not by the client.");
  b.Para("Normal", "Prepared with the practice aid.");
}

// A checklist: questions answered yes, no or N/A, practical considerations with their links.
void Checklist(Builder& b, const std::string& title, const std::string& product) {
  SignOffStyles(b);
  PracticalStyles(b, "CL");
  Heading(b, title, product);
  b.Para("CL_PracticalsTitle", "Practical Considerations");
  b.Para("CL_PracticalPara", "Answer every question; explain each No answer in the comments column.");
  b.Para("CL_Practical", "Questions marked N/A need a short reason.");
  const char* questions[] = {"Has the engagement letter been signed by the client?",
                             "Have independence confirmations been obtained from the team?",
                             "Has the planning meeting been held and documented?"};
  com::Object t = b.Table(4, 4);
  Builder::Cell(t, 1, 1, "AP_Signoffs", "No.");
  Builder::Cell(t, 1, 2, "AP_Signoffs", "Question");
  Builder::Cell(t, 1, 3, "AP_Signoffs", "Yes/No/N/A");
  Builder::Cell(t, 1, 4, "AP_Signoffs", "Initials");
  for (int i = 0; i < 3; ++i) {
    Builder::Cell(t, i + 2, 1, "AP_StepItem", std::to_string(i + 1) + ".");
    Builder::Cell(t, i + 2, 2, "AP_StepItem", questions[i]);
    Builder::Cell(t, i + 2, 3, "AP_StepItem");
    Builder::Cell(t, i + 2, 4, "AP_StepSignoffShaded");
  }
  long at = b.End();
  b.Para("Normal", "See the practical considerations [PC 1].");
  b.Styled(at + 33, at + 39, "CL_PracticalLink");
  b.Endnote("Independence rules apply to every member of the engagement team.");
}

// A program with check-off columns: one mark per line in the line columns.
void CheckoffProgram(Builder& b) {
  SignOffStyles(b);
  CheckOffStyles(b);
  PracticalStyles(b, "AP");
  Heading(b, "Compilation Checklist", "KZM's Compilation and Review Workpapers 2007");
  const char* steps[] = {"Read the financial statements for obvious material errors.",
                         "Agree the trial balance to the general ledger.",
                         "Obtain the management representation letter."};
  com::Object t = b.Table(4, 6);
  const char* heads[] = {"No.", "Procedure", "Yes", "No", "N/A", "Done by"};
  for (int c = 0; c < 6; ++c) Builder::Cell(t, 1, c + 1, c >= 2 && c <= 4 ? "CX_Checkoffs" : "CX_Signoffs", heads[c]);
  for (int i = 0; i < 3; ++i) {
    Builder::Cell(t, i + 2, 1, "AP_StepItem", std::to_string(i + 1) + ".");
    Builder::Cell(t, i + 2, 2, "AP_StepItem", steps[i]);
    for (int c = 3; c <= 5; ++c) Builder::Cell(t, i + 2, c, "$1_CX_StepCheckoffLine");
    Builder::Cell(t, i + 2, 6, "CX_StepSignoff");
  }
  b.Para("Normal", "Reviewer's check-offs:");
  com::Object review = b.Table(2, 2);
  Builder::Cell(review, 1, 1, "AP_StepItem", "Working papers reviewed");
  Builder::Cell(review, 1, 2, "CX_StepCheckoff");
  Builder::Cell(review, 2, 1, "AP_StepItem", "Report reviewed");
  Builder::Cell(review, 2, 2, "CX_StepCheckoff");
  b.Para("Normal", "The accountant's report states the level of service.");
  b.Endnote("A compilation gives no assurance on the financial statements.");
}

// The engagement-letter variables, each placeholder the letter starts with.
const char* const kLetterVariables[] = {
    "firm", "clientname", "address", "city2", "contact2", "title2", "consult2", "deposit2", "sal", "closng",
    "aupmax2", "aupmin2", "expenses2", "specpartyname", "address2", "city4", "contact4", "title4", "exammin2",
    "exammax2", "auditmin2", "auditmax2", "taxmin2", "taxmax2", "peer", "govunitname", "pysumrevdate", "cogname",
    "maxfee2", "lawfirm", "retainer", "hrly", "planname", "infomin2", "estate", "donor", "ratemin", "ratemax",
    "partner", "coname", "fiduciary", "ciraname", "infomax2", "valco", "valdate", "staffrate", "ptnrrate",
    "expertrate", "NPOName", "orgname", "progname"};
const char* const kLetterDates[] = {"deadline", "pedate", "startdate", "ltrdate"};

void Letter(Builder& b, const std::string& kind, bool withVariables) {
  b.AddStyle("Letterhead", kParagraph, "Normal", {.bold = true, .size = 14});
  b.AddStyle("PA_CheckboxUnchecked", kCharacter, "Default Paragraph Font");
  if (withVariables) {
    for (const char* v : kLetterVariables) b.Variable(v, "  ");
    for (const char* v : kLetterDates) b.Variable(v, "January 1, 1900");
  }
  auto var = [&](const char* name) {
    if (withVariables) b.Field(std::string("DOCVARIABLE ") + name);
    else b.Text(std::string("[") + name + "]");
  };
  long head = b.End();
  b.Style("Letterhead");
  var("firm");
  b.Break();
  b.Bookmark("ltrhd", head, b.End() - 1);
  b.Style("Normal");
  var("ltrdate");
  b.Break();
  var("clientname");
  b.Break();
  var("address");
  b.Break();
  var("city2");
  b.Break();
  b.Text("Dear ");
  var("sal");
  b.Text(":");
  b.Break();
  b.Text("This letter confirms our understanding of the terms of our " + kind + " of the financial statements of ");
  var("coname");
  b.Text(" for the period ended ");
  var("pedate");
  b.Text(". We expect to begin on ");
  var("startdate");
  b.Text(" and to finish by ");
  var("deadline");
  b.Text(".");
  b.Break();
  b.Endnote("Fees are billed as the work progresses.");
  b.Text("Our fees will range from ");
  var("auditmin2");
  b.Text(" to ");
  var("auditmax2");
  b.Text(", plus expenses of ");
  var("expenses2");
  b.Text(", at hourly rates of ");
  var("ptnrrate");
  b.Text(" for partners and ");
  var("staffrate");
  b.Text(" for staff.");
  b.Break();
  long pcs = b.End();
  b.Text("Please sign and return the enclosed copy of this letter.");
  b.Bookmark("pcs", pcs, b.End());
  b.Break();
  b.Text("Very truly yours,");
  b.Break();
  var("partner");
  b.Break();
  b.Text("Acknowledged: ");
  var("contact2");
  b.Text(", ");
  var("title2");
  b.Break();
}

void WorkPaper(Builder& b, const std::string& year) {
  b.AddStyle("AP_WPRef", kCharacter, "Default Paragraph Font", {.color = 16711680});
  b.Para("Heading 1", "Audit Planning Memo");
  b.Para("Normal", "KZM's Audit Workpapers " + year);
  b.Para("Heading 2", "Overall audit strategy");
  b.Para("Normal", "Describe the scope, timing and direction of the audit.");
  b.Para("Heading 2", "Materiality");
  long at = b.End();
  const std::string materiality = "Planning materiality is set in the Materiality Worksheet AP110.";
  b.Para("Normal", materiality);
  const long ref = at + static_cast<long>(materiality.find("AP110"));
  b.Styled(ref, ref + 5, "AP_WPRef");
  com::Object t = b.Table(3, 2);
  Builder::Cell(t, 1, 1, "Normal", "Prepared by");
  Builder::Cell(t, 2, 1, "Normal", "Reviewed by");
  Builder::Cell(t, 3, 1, "Normal", "Date");
}

std::vector<std::pair<std::string, std::string>> Practice(const std::string& menuType, const std::string& year,
                                                          const std::string& acronym, const std::string& book,
                                                          const std::string& id, const std::string& title,
                                                          const std::string& file, const std::string& company) {
  std::vector<std::pair<std::string, std::string>> p = {
      {"KZM_Product_Code", "VRAX"},        {"KZM_Template_Version", year},   {"KZM_Template_Menu_Type", menuType},
      {"KZM_Book_Acronym", acronym},       {"KZM_Book_Name", book},          {"KZM_Template_ID", id},
      {"KZM_Template_Title", title},       {"KZM_Template_File", file},      {"KZM_Company_Acronym", company},
      {"KZM_Template_PrintPC", "False"},   {"KZM_Template_Data_Share", "0"},
  };
  if (menuType == "AP") {
    p.emplace_back("KZM_Template_Type", "AP");
    p.emplace_back("KZM_Template_Accepted", "false");
  }
  return p;
}

std::vector<Template> Templates() {
  std::vector<Template> out;
  const std::string kzm = "Program Files/KZM/";
  for (std::string year : {"2006", "2007"}) {
    out.push_back({kzm + "YarbelAudit/" + year + "/AP200.dot", "Cash Audit Program",
                   Practice("AP", year, "YRBA", "KZM's Audit Workpapers", "ap200-" + year, "Cash Audit Program", "AP200.dot", "KZM"),
                   {},
                   [year](Builder& b) { AuditProgram(b, year); }});
    out.push_back({kzm + "YarbelAudit/" + year + "/AP100.dot", "Audit Planning Memo",
                   {{"KZM_Product_Code", "YRB"}, {"KZM_Template_Version", year}, {"KZM_Company_Acronym", "KZM"}},
                   {},
                   [year](Builder& b) { WorkPaper(b, year); }});
    for (const auto& [file, kind, name] : {std::tuple<std::string, std::string, std::string>{"EL100.dot", "audit", "Audit Engagement Letter"},
                                           {"EL200.dot", "review", "Review Engagement Letter"}}) {
      out.push_back({kzm + "VelmoraEngage/" + year + "/" + file, name,
                     {{"KZM_Product_Code", "TOVN"}, {"KZM_Template_Version", year}, {"KZM_Template_File", file},
                      {"KZM_Template_ID", std::string(file, 0, 5) + "-" + year}, {"KZM_Template_Title", name},
                      {"KZM_Book_Name", "KZM's Engagement Letters"}, {"KZM_Company_Acronym", "KZM"}},
                     {"callinput", "Clearbutton", "finalize", "KZMTOVSaveDoc", "TOVN_LaunchHelp"},
                     [kind](Builder& b) { Letter(b, kind, true); }});
    }
  }
  out.push_back({kzm + "YarbelCompile/2007/CR100.dot", "Compilation Checklist",
                 Practice("CX", "2007", "YRBC", "KZM's Compilation and Review Workpapers", "cr100-2007", "Compilation Checklist",
                          "CR100.dot", "KZM"),
                 {},
                 [](Builder& b) { CheckoffProgram(b); }});
  out.push_back({kzm + "ZMRPlanning/2007/ZP100.dot", "Planning Checklist",
                 Practice("CL", "2007", "ZMRP", "ZMR Planning Aids", "zp100-2007", "Planning Checklist", "ZP100.dot", "ZMR"),
                 {},
                 [](Builder& b) { Checklist(b, "Planning Checklist", "ZMR Planning Aids 2007"); }});
  // an engagement letter of the 2003 form: no document variables, typed placeholders
  out.push_back({kzm + "YarbelTax/2007/TX100.dot", "Tax Organizer Letter",
                 {{"KZM_Product_Code", "TOVN"}, {"KZM_Template_Version", "2003"}, {"KZM_Template_File", "TX100.dot"},
                  {"KZM_Company_Acronym", "KZM"}},
                 {"callinput", "finalize"},
                 [](Builder& b) { Letter(b, "tax return preparation", false); }});
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: kitra-word-samples <drive_c folder>\n";
    return 2;
  }
  try {
    for (const Template& t : Templates()) {
      std::filesystem::path path = std::filesystem::path(argv[1]) / t.path;
      std::filesystem::create_directories(path.parent_path());
      std::ofstream(path, std::ios::binary) << Write(t);
    }
  } catch (const vb::Error& e) {
    std::cerr << "kitra-word-samples: " << e.number() << " " << e.description() << "\n";
    return 1;
  }
  return 0;
}
