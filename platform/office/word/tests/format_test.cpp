// Paragraph alignment, underlines, and the first-page and even-pages headers and footers: through
// the object model, in the saved file (ours and one written the way LibreOffice writes it), and on
// the printed pages.
#include "office/document_file.h"
#include "word_fixture.h"

namespace office::word::testing {
namespace {

com::Object Paragraph(WordDoc& d, long i) { return d.doc.Get("Paragraphs").ToObject().Call("Item", i).ToObject(); }
long AlignmentOf(WordDoc& d, long i) { return Paragraph(d, i).Get("Alignment").ToLong(); }

com::Object HeaderFooter(WordDoc& d, long section, bool header, long index) {
  return d.doc.Get("Sections").ToObject().Call("Item", section).ToObject().Get(header ? "Headers" : "Footers")
      .ToObject().Call("Item", index).ToObject();
}

TEST(WordFormats, ParagraphAlignmentIsTheParagraphsOwnOrItsStyles) {
  WordDoc d;
  d.Type("one\rtwo\rthree");
  com::Object quote = d.doc.Get("Styles").ToObject().Call("Add", "Quote", 1).ToObject();
  com::Object based = d.doc.Get("Styles").ToObject().Call("Add", "Quote Inner", 1).ToObject();
  based.Let("BaseStyle", "Quote");
  quote.Get("ParagraphFormat").ToObject().Let("Alignment", wdAlignParagraphRight);
  Paragraph(d, 3).Let("Style", "Quote Inner");
  EXPECT_EQ(wdAlignParagraphRight, AlignmentOf(d, 3));  // from its style's base
  EXPECT_EQ(wdAlignParagraphRight, based.Get("ParagraphFormat").ToObject().Get("Alignment").ToLong());
  Paragraph(d, 1).Let("Alignment", wdAlignParagraphCenter);
  EXPECT_EQ(wdAlignParagraphCenter, AlignmentOf(d, 1));
  EXPECT_EQ(wdAlignParagraphLeft, AlignmentOf(d, 2));
  // a range over paragraphs that differ reads wdUndefined; setting it sets each
  com::Object all = d.doc.Get("Content").ToObject();
  EXPECT_EQ(kUndefined, all.Get("ParagraphFormat").ToObject().Get("Alignment").ToLong());
  d.Range(0, 5).Get("ParagraphFormat").ToObject().Let("Alignment", wdAlignParagraphJustify);
  EXPECT_EQ(wdAlignParagraphJustify, AlignmentOf(d, 1));
  EXPECT_EQ(wdAlignParagraphJustify, AlignmentOf(d, 2));
  // the selection's paragraph, and a new paragraph typed from it keeps it
  d.sel.Call("HomeKey", 6);
  EXPECT_EQ(wdAlignParagraphJustify, d.sel.Get("ParagraphFormat").ToObject().Get("Alignment").ToLong());
  d.sel.Call("EndKey", 5);
  d.sel.Call("TypeParagraph");
  EXPECT_EQ(wdAlignParagraphJustify, AlignmentOf(d, 2));
  // a paragraph style applied takes the place of the paragraph's own alignment
  Paragraph(d, 1).Let("Style", "Quote");
  EXPECT_EQ(wdAlignParagraphRight, AlignmentOf(d, 1));
  EXPECT_EQ(ErrorOf([&] { Paragraph(d, 1).Let("Alignment", 6); }), err::BadParameter);
  EXPECT_EQ(ErrorOf([&] { quote.Get("ParagraphFormat").ToObject().Let("Alignment", 12); }), err::BadParameter);
  d.doc.Call("Undo", 1);
  EXPECT_EQ(wdAlignParagraphJustify, AlignmentOf(d, 1));
}

TEST(WordFormats, UnderlineOfARangeAndOfAStyle) {
  WordDoc d;
  d.Type("plain under");
  com::Object font = d.Range(6, 11).Get("Font").ToObject();
  EXPECT_EQ(wdUnderlineNone, font.Get("Underline").ToLong());
  font.Let("Underline", true);  // True is a single underline
  EXPECT_EQ(wdUnderlineSingle, font.Get("Underline").ToLong());
  font.Let("Underline", wdUnderlineWavy);
  EXPECT_EQ(wdUnderlineWavy, font.Get("Underline").ToLong());
  EXPECT_EQ(kUndefined, d.Range(0, 11).Get("Font").ToObject().Get("Underline").ToLong());
  EXPECT_EQ(ErrorOf([&] { font.Let("Underline", 5); }), err::BadParameter);
  com::Object style = d.doc.Get("Styles").ToObject().Call("Add", "Link", 2).ToObject();
  style.Get("Font").ToObject().Let("Underline", wdUnderlineDouble);
  d.Range(0, 5).Let("Style", "Link");
  EXPECT_EQ(wdUnderlineDouble, d.Range(0, 5).Get("Font").ToObject().Get("Underline").ToLong());
}

// A flat text file of another program: its automatic styles `autos` and its text `body`.
std::string TextStylesFile(const std::string& autos, const std::string& body) {
  return R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" office:version="1.3"
 office:mimetype="application/vnd.oasis.opendocument.text">
 <office:automatic-styles>
  )" + autos +
         R"(
 </office:automatic-styles>
 <office:body><office:text>)" +
         body + R"(</office:text></office:body>
</office:document>)";
}

// Small capitals set on a range and on a style, read back from the file; another program's text
// style with small capitals keeps what else it gives when they are turned off.
TEST(WordFormats, SmallCapitalsOfARangeAndAStyleSurviveTheFile) {
  WordDoc d;
  d.Type("plain small styled");
  com::Object font = d.Range(6, 11).Get("Font").ToObject();
  EXPECT_EQ(0, font.Get("SmallCaps").ToLong());
  font.Let("SmallCaps", true);
  EXPECT_EQ(-1, font.Get("SmallCaps").ToLong());
  EXPECT_EQ(kUndefined, d.Range(0, 11).Get("Font").ToObject().Get("SmallCaps").ToLong());
  com::Object style = d.doc.Get("Styles").ToObject().Call("Add", "Caps", 2).ToObject();
  style.Get("Font").ToObject().Let("SmallCaps", true);
  d.Range(12, 18).Let("Style", "Caps");
  EXPECT_EQ(-1, d.Range(12, 18).Get("Font").ToObject().Get("SmallCaps").ToLong());
  const std::string saved = SaveFlatOdf(d.content());
  EXPECT_NE(std::string::npos, saved.find("fo:font-variant=\"small-caps\"")) << saved;
  WordDoc r;
  r.content().state() = LoadFlatOdf(saved)->state();
  const struct { long start, end, want; } cases[] = {{0, 5, 0}, {6, 11, -1}, {12, 18, -1}, {0, 18, kUndefined}};
  for (const auto& c : cases)
    EXPECT_EQ(c.want, r.Range(c.start, c.end).Get("Font").ToObject().Get("SmallCaps").ToLong())
        << c.start << "-" << c.end;
  EXPECT_EQ(
      -1,
      r.doc.Get("Styles").ToObject().Call("Item", "Caps").ToObject().Get("Font").ToObject().Get("SmallCaps").ToLong());

  const std::string xml = TextStylesFile(
      R"(<style:style style:name="T1" style:family="text"><style:text-properties fo:font-variant="small-caps" fo:letter-spacing="0.02in"/></style:style>)",
      R"(<text:p>Audit of <text:span text:style-name="T1">Müller Søn</text:span></text:p>)");
  auto file = office::DocumentFile::Parse(xml, office::Host::Word, "caps");
  WordDoc o;
  ReadDocument(o.content(), *file);
  com::Object spanned = o.Range(9, 19).Get("Font").ToObject();
  EXPECT_EQ(-1, spanned.Get("SmallCaps").ToLong());
  EXPECT_EQ(0, o.Range(0, 5).Get("Font").ToObject().Get("SmallCaps").ToLong());
  spanned.Let("SmallCaps", false);
  WriteDocument(o.content(), *file);
  const std::string plain = file->Serialize();
  // the span's style: the file's letter spacing, no small capitals
  const std::string span = "<text:span text:style-name=\"";
  const std::size_t at = plain.find(span) + span.size();
  ASSERT_NE(std::string::npos, plain.find(span)) << plain;
  const std::string name = plain.substr(at, plain.find('"', at) - at);
  const std::size_t def = plain.find("style:name=\"" + name + "\"");
  ASSERT_NE(std::string::npos, def) << plain;
  const std::string element = plain.substr(def, plain.find("</style:style>", def) - def);
  EXPECT_EQ(std::string::npos, element.find("small-caps")) << element;
  EXPECT_NE(std::string::npos, element.find("fo:letter-spacing=\"0.02in\"")) << element;
  WordDoc back;
  back.content().state() = LoadFlatOdf(plain)->state();
  EXPECT_EQ(0, back.Range(9, 19).Get("Font").ToObject().Get("SmallCaps").ToLong());
}

// The room between letters (Font.Spacing, points) set on a range and on a style, read back from the
// file; a file's own spacing stays as the file wrote it while unchanged, and is written anew once
// changed; out of range is refused.
TEST(WordFormats, LetterSpacingOfARangeAndAStyleSurvivesTheFile) {
  WordDoc d;
  d.Type("plain spaced closer styled");
  com::Object font = d.Range(6, 12).Get("Font").ToObject();
  EXPECT_EQ(0, font.Get("Spacing").ToDouble());
  font.Let("Spacing", 1.5);
  d.Range(13, 19).Get("Font").ToObject().Let("Spacing", -0.75);
  EXPECT_DOUBLE_EQ(1.5, font.Get("Spacing").ToDouble());
  EXPECT_EQ(kUndefined, d.Range(0, 12).Get("Font").ToObject().Get("Spacing").ToLong());
  for (double bad : {1584.5, -1600.0}) EXPECT_EQ(err::BadParameter, ErrorOf([&] { font.Let("Spacing", bad); })) << bad;
  com::Object style = d.doc.Get("Styles").ToObject().Call("Add", "Wide", 2).ToObject();
  style.Get("Font").ToObject().Let("Spacing", 3);
  d.Range(20, 26).Let("Style", "Wide");
  const std::string saved = SaveFlatOdf(d.content());
  EXPECT_NE(std::string::npos, saved.find("fo:letter-spacing=\"1.5pt\"")) << saved;
  WordDoc r;
  r.content().state() = LoadFlatOdf(saved)->state();
  const struct {
    long start, end;
    double want;
  } cases[] = {{0, 5, 0}, {6, 12, 1.5}, {13, 19, -0.75}, {20, 26, 3}, {0, 12, kUndefined}};
  for (const auto& c : cases)
    EXPECT_DOUBLE_EQ(c.want, r.Range(c.start, c.end).Get("Font").ToObject().Get("Spacing").ToDouble())
        << c.start << "-" << c.end;
  EXPECT_DOUBLE_EQ(
      3,
      r.doc.Get("Styles").ToObject().Call("Item", "Wide").ToObject().Get("Font").ToObject().Get("Spacing").ToDouble());

  // a file's spacing in inches, "normal" as none
  const std::string xml = TextStylesFile(
      R"(<style:style style:name="T1" style:family="text"><style:text-properties fo:letter-spacing="0.02in" fo:font-style="italic"/></style:style>
  <style:style style:name="T2" style:family="text"><style:text-properties fo:letter-spacing="normal"/></style:style>)",
      R"(<text:p><text:span text:style-name="T1">wide</text:span> <text:span text:style-name="T2">none</text:span></text:p>)");
  auto file = office::DocumentFile::Parse(xml, office::Host::Word, "spacing");
  WordDoc o;
  ReadDocument(o.content(), *file);
  EXPECT_NEAR(1.44, o.Range(0, 4).Get("Font").ToObject().Get("Spacing").ToDouble(), 1e-6);
  EXPECT_EQ(0, o.Range(5, 9).Get("Font").ToObject().Get("Spacing").ToDouble());
  // the span's italic turned off: its style keeps the file's spacing as written
  o.Range(0, 4).Get("Font").ToObject().Let("Italic", false);
  WriteDocument(o.content(), *file);
  std::string written = file->Serialize();
  EXPECT_NE(std::string::npos, written.find("fo:letter-spacing=\"0.02in\"")) << written;
  EXPECT_EQ(std::string::npos, written.find("fo:letter-spacing=\"1.44pt\"")) << written;
  // its spacing changed: written anew
  o.Range(0, 4).Get("Font").ToObject().Let("Spacing", 2);
  WriteDocument(o.content(), *file);
  written = file->Serialize();
  EXPECT_NE(std::string::npos, written.find("fo:letter-spacing=\"2pt\"")) << written;
  WordDoc back;
  back.content().state() = LoadFlatOdf(written)->state();
  EXPECT_DOUBLE_EQ(2, back.Range(0, 4).Get("Font").ToObject().Get("Spacing").ToDouble());
  EXPECT_EQ(0, back.Range(0, 4).Get("Font").ToObject().Get("Italic").ToLong());
}

// Every alignment and underline kind reads back from the file as it was written.
TEST(WordFormats, AlignmentsAndUnderlinesSurviveTheFile) {
  WordDoc d;
  const int alignments[] = {wdAlignParagraphLeft,       wdAlignParagraphCenter,     wdAlignParagraphRight,
                            wdAlignParagraphJustify,    wdAlignParagraphDistribute, wdAlignParagraphJustifyMed,
                            wdAlignParagraphJustifyHi,  wdAlignParagraphJustifyLow, wdAlignParagraphThaiJustify};
  const int underlines[] = {wdUnderlineSingle,    wdUnderlineWords,           wdUnderlineDouble,     wdUnderlineDotted,
                            wdUnderlineThick,     wdUnderlineDash,            wdUnderlineDotDash,    wdUnderlineDotDotDash,
                            wdUnderlineWavy,      wdUnderlineDottedHeavy,     wdUnderlineDashHeavy,  wdUnderlineDotDashHeavy,
                            wdUnderlineDotDotDashHeavy, wdUnderlineWavyHeavy, wdUnderlineDashLong,   wdUnderlineWavyDouble,
                            wdUnderlineDashLongHeavy};
  std::string text;
  for (std::size_t i = 0; i < std::size(underlines); ++i) text += "u" + std::to_string(i) + "\r";
  d.Type(text);
  for (std::size_t i = 0; i < std::size(underlines); ++i) {
    com::Object p = Paragraph(d, static_cast<long>(i) + 1);
    if (i < std::size(alignments)) p.Let("Alignment", alignments[i]);
    p.Get("Range").ToObject().Get("Font").ToObject().Let("Underline", underlines[i]);
  }
  com::Object heading = d.doc.Get("Styles").ToObject().Call("Item", "Heading 1").ToObject();
  heading.Get("ParagraphFormat").ToObject().Let("Alignment", wdAlignParagraphCenter);
  heading.Get("Font").ToObject().Let("Underline", wdUnderlineThick);

  WordDoc r;
  r.content().state() = LoadFlatOdf(SaveFlatOdf(d.content()))->state();
  for (std::size_t i = 0; i < std::size(underlines); ++i) {
    SCOPED_TRACE(i);
    com::Object p = Paragraph(r, static_cast<long>(i) + 1);
    EXPECT_EQ(i < std::size(alignments) ? alignments[i] : 0, p.Get("Alignment").ToLong());
    EXPECT_EQ(underlines[i], r.Range(p.Get("Range").ToObject().Get("Start").ToLong(),
                                     p.Get("Range").ToObject().Get("Start").ToLong() + 2)
                                 .Get("Font").ToObject().Get("Underline").ToLong());
  }
  com::Object h = r.doc.Get("Styles").ToObject().Call("Item", "Heading 1").ToObject();
  EXPECT_EQ(wdAlignParagraphCenter, h.Get("ParagraphFormat").ToObject().Get("Alignment").ToLong());
  EXPECT_EQ(wdUnderlineThick, h.Get("Font").ToObject().Get("Underline").ToLong());
}

// A document as LibreOffice writes one: direct alignment in automatic paragraph styles, underlines
// by style, width and type, the first-page and left-page headers on the master page.
TEST(WordFormats, ADocumentWrittenByLibreOfficeReadsItsAlignmentUnderlinesAndHeaders) {
  const std::string xml = R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" office:version="1.3"
 office:mimetype="application/vnd.oasis.opendocument.text">
 <office:styles>
  <style:style style:name="Standard" style:family="paragraph"/>
  <style:style style:name="Title" style:family="paragraph" style:parent-style-name="Standard">
   <style:paragraph-properties fo:text-align="center"/>
  </style:style>
 </office:styles>
 <office:automatic-styles>
  <style:style style:name="P1" style:family="paragraph" style:parent-style-name="Standard">
   <style:paragraph-properties fo:text-align="end" style:justify-single-word="false"/>
  </style:style>
  <style:style style:name="P2" style:family="paragraph" style:parent-style-name="Standard">
   <style:paragraph-properties fo:text-align="justify" fo:text-align-last="justify"/>
  </style:style>
  <style:style style:name="T1" style:family="text">
   <style:text-properties style:text-underline-style="solid" style:text-underline-width="auto" style:text-underline-color="font-color"/>
  </style:style>
  <style:style style:name="T2" style:family="text">
   <style:text-properties style:text-underline-style="solid" style:text-underline-type="double" style:text-underline-width="auto" style:text-underline-color="font-color"/>
  </style:style>
  <style:style style:name="T3" style:family="text">
   <style:text-properties style:text-underline-style="wave" style:text-underline-width="bold" style:text-underline-color="font-color"/>
  </style:style>
  <style:page-layout style:name="pm1"/>
 </office:automatic-styles>
 <office:master-styles>
  <style:master-page style:name="Standard" style:page-layout-name="pm1">
   <style:header><text:p>Every page</text:p></style:header>
   <style:header-left><text:p>Left page</text:p></style:header-left>
   <style:header-first><text:p>First page</text:p></style:header-first>
   <style:footer-left style:display="false"/>
  </style:master-page>
 </office:master-styles>
 <office:body><office:text>
  <text:p text:style-name="Title">Centred title</text:p>
  <text:p text:style-name="P1">Right <text:span text:style-name="T1">single</text:span></text:p>
  <text:p text:style-name="P2"><text:span text:style-name="T2">double</text:span> <text:span text:style-name="T3">wavy</text:span></text:p>
 </office:text></office:body>
</office:document>)";
  WordDoc d;
  d.content().state() = LoadFlatOdf(xml)->state();
  EXPECT_EQ(wdAlignParagraphCenter, AlignmentOf(d, 1));
  EXPECT_EQ(wdAlignParagraphRight, AlignmentOf(d, 2));
  EXPECT_EQ(wdAlignParagraphDistribute, AlignmentOf(d, 3));
  auto underlineAt = [&](const std::string& word) {
    const long at = static_cast<long>(d.Text().find(word));
    return d.Range(at, at + 2).Get("Font").ToObject().Get("Underline").ToLong();
  };
  EXPECT_EQ(wdUnderlineSingle, underlineAt("single"));
  EXPECT_EQ(wdUnderlineDouble, underlineAt("double"));
  EXPECT_EQ(wdUnderlineWavyHeavy, underlineAt("wavy"));
  EXPECT_EQ(wdUnderlineNone, underlineAt("Right"));
  com::Object setup = d.doc.Get("Sections").ToObject().Call("Item", 1).ToObject().Get("PageSetup").ToObject();
  EXPECT_EQ(-1, setup.Get("DifferentFirstPageHeaderFooter").ToLong());
  EXPECT_EQ(-1, setup.Get("OddAndEvenPagesHeaderFooter").ToLong());
  EXPECT_EQ("First page", HeaderFooter(d, 1, true, wdHeaderFooterFirstPage).Get("Range").ToObject().Get("Text").ToString());
  EXPECT_EQ("Left page", HeaderFooter(d, 1, true, wdHeaderFooterEvenPages).Get("Range").ToObject().Get("Text").ToString());
}

TEST(WordHeaders, FirstPageAndEvenPagesHeadersAreUsedAsThePageSetupSays) {
  WordDoc d;
  d.doc.Get("Variables").ToObject().Call("Add", "Client", "Acme");
  d.Type("page one");
  d.sel.Call("InsertBreak", wdPageBreak);
  d.Type("page two");
  d.sel.Call("InsertBreak", wdPageBreak);
  d.Type("page three");
  com::Object setup = d.doc.Get("PageSetup").ToObject();
  com::Object first = HeaderFooter(d, 1, true, wdHeaderFooterFirstPage);
  com::Object even = HeaderFooter(d, 1, true, wdHeaderFooterEvenPages);
  HeaderFooter(d, 1, true, wdHeaderFooterPrimary).Get("Range").ToObject().Let("Text", "Primary page ");
  first.Get("Range").ToObject().Let("Text", "Cover for ");
  even.Get("Range").ToObject().Let("Text", "Even page ");
  HeaderFooter(d, 1, false, wdHeaderFooterEvenPages).Get("Range").ToObject().Let("Text", "even foot");
  // fields in a header: a variable's result and the page number
  auto fieldAtEnd = [&](com::Object hf, int type, const char* text) {
    com::Object at = hf.Get("Range").ToObject();
    at.Call("Collapse", 0);
    d.doc.Get("Fields").ToObject().Call("Add", at, type, text, false);
  };
  fieldAtEnd(first, wdFieldDocVariable, "Client");
  fieldAtEnd(HeaderFooter(d, 1, true, wdHeaderFooterPrimary), wdFieldEmpty, "PAGE");
  fieldAtEnd(even, wdFieldEmpty, "PAGE");
  // the page's header: what comes before its first paragraph end
  auto headerOf = [](const std::string& page) { return page.substr(0, page.find('\r')); };

  // not used yet: every page takes the primary header, with its own number
  EXPECT_FALSE(first.Get("Exists").ToBool());
  EXPECT_EQ(0, setup.Get("DifferentFirstPageHeaderFooter").ToLong());
  std::vector<std::string> pages = d.content().PrintedPages(false);
  ASSERT_EQ(3u, pages.size());
  EXPECT_EQ("Primary page 1", headerOf(pages[0]));
  EXPECT_EQ("Primary page 2", headerOf(pages[1]));
  EXPECT_EQ(std::string::npos, pages[1].find("even foot"));
  EXPECT_EQ(ErrorOf([&] { d.window->View().Let("SeekView", wdSeekFirstPageHeader); }), 4605);

  setup.Let("DifferentFirstPageHeaderFooter", true);
  HeaderFooter(d, 1, true, wdHeaderFooterEvenPages).Let("Exists", true);
  EXPECT_TRUE(first.Get("Exists").ToBool());
  EXPECT_EQ(-1, d.doc.Get("Sections").ToObject().Call("Item", 1).ToObject().Get("PageSetup").ToObject()
                    .Get("OddAndEvenPagesHeaderFooter").ToLong());
  pages = d.content().PrintedPages(false);
  ASSERT_EQ(3u, pages.size());
  EXPECT_EQ("Cover for Acme", headerOf(pages[0]));
  EXPECT_EQ("Even page 2", headerOf(pages[1]));
  EXPECT_NE(std::string::npos, pages[1].find("page two"));
  EXPECT_EQ(pages[1].size() - 10, pages[1].find("even foot\r"));
  EXPECT_EQ("Primary page 3", headerOf(pages[2]));
  d.window->View().Let("SeekView", wdSeekFirstPageHeader);
  EXPECT_EQ(kFirstPageHeader, d.sel.Get("StoryType").ToLong());
  d.window->View().Let("SeekView", wdSeekMainDocument);

  // the settings and the stories go through the file; one not in use keeps its text
  setup.Let("OddAndEvenPagesHeaderFooter", false);
  WordDoc r;
  r.content().state() = LoadFlatOdf(SaveFlatOdf(d.content()))->state();
  com::Object back = r.doc.Get("PageSetup").ToObject();
  EXPECT_EQ(-1, back.Get("DifferentFirstPageHeaderFooter").ToLong());
  EXPECT_EQ(0, back.Get("OddAndEvenPagesHeaderFooter").ToLong());
  EXPECT_EQ(0u, HeaderFooter(r, 1, true, wdHeaderFooterEvenPages).Get("Range").ToObject().Get("Text").ToString().rfind("Even page ", 0));
  pages = r.content().PrintedPages(false);
  ASSERT_EQ(3u, pages.size());
  EXPECT_EQ("Cover for Acme", headerOf(pages[0]));
  EXPECT_EQ("Primary page 2", headerOf(pages[1]));
  // undo takes a setting back
  d.doc.Call("Undo", 1);
  EXPECT_EQ(-1, d.doc.Get("PageSetup").ToObject().Get("OddAndEvenPagesHeaderFooter").ToLong());
}


// A section's PageSetup: sizes and margins in points, a turned page, where it starts; the whole
// document's reads wdUndefined where sections differ and sets them all. Out of range raises.
TEST(WordPageSetup, SectionsKeepTheirOwnSetupThroughTheFile) {
  WordDoc d;
  d.Type("portrait");
  d.sel.Call("InsertBreak", wdSectionBreakOddPage);
  d.Type("landscape");
  auto setupOf = [](WordDoc& w, long i) {
    return w.doc.Get("Sections").ToObject().Call("Item", i).ToObject().Get("PageSetup").ToObject();
  };
  com::Object second = setupOf(d, 2);
  EXPECT_EQ(wdSectionOddPage, second.Get("SectionStart").ToLong());
  EXPECT_EQ(wdSectionNewPage, setupOf(d, 1).Get("SectionStart").ToLong());
  second.Let("Orientation", wdOrientLandscape);
  second.Let("LeftMargin", 54.5);
  second.Let("HeaderDistance", 18);
  EXPECT_DOUBLE_EQ(792, second.Get("PageWidth").ToDouble());
  EXPECT_DOUBLE_EQ(612, second.Get("PageHeight").ToDouble());
  com::Object whole = d.doc.Get("PageSetup").ToObject();
  EXPECT_EQ(kUndefined, whole.Get("Orientation").ToLong());
  EXPECT_EQ(kUndefined, whole.Get("LeftMargin").ToLong());
  EXPECT_DOUBLE_EQ(72, whole.Get("TopMargin").ToDouble());
  for (const char* member : {"PageWidth", "TopMargin", "FooterDistance"})
    for (double bad : {-1.0, 5000.0}) EXPECT_EQ(err::BadParameter, ErrorOf([&] { whole.Let(member, bad); })) << member << bad;
  EXPECT_EQ(err::BadParameter, ErrorOf([&] { second.Let("Orientation", 2); }));
  EXPECT_EQ(err::BadParameter, ErrorOf([&] { second.Let("SectionStart", 5); }));
  EXPECT_EQ(err::BadParameter, ErrorOf([&] { second.Let("PageWidth", 0); }));

  WordDoc r;
  r.content().state() = LoadFlatOdf(SaveFlatOdf(d.content()))->state();
  com::Object back = setupOf(r, 2);
  EXPECT_EQ(wdOrientLandscape, back.Get("Orientation").ToLong());
  EXPECT_DOUBLE_EQ(792, back.Get("PageWidth").ToDouble());
  EXPECT_DOUBLE_EQ(54.5, back.Get("LeftMargin").ToDouble());
  EXPECT_DOUBLE_EQ(18, back.Get("HeaderDistance").ToDouble());
  EXPECT_EQ(wdSectionOddPage, back.Get("SectionStart").ToLong());
  EXPECT_EQ(wdOrientPortrait, setupOf(r, 1).Get("Orientation").ToLong());

  // setting the whole document's sets each section, as one undo record
  whole.Let("Orientation", wdOrientPortrait);
  EXPECT_DOUBLE_EQ(612, second.Get("PageWidth").ToDouble());
  whole.Let("TopMargin", 90);
  EXPECT_DOUBLE_EQ(90, second.Get("TopMargin").ToDouble());
  d.doc.Call("Undo", 1);
  EXPECT_DOUBLE_EQ(72, second.Get("TopMargin").ToDouble());
  EXPECT_DOUBLE_EQ(612, second.Get("PageWidth").ToDouble());
}

// LinkToPrevious: a linked header shows and edits the one it leads back to; unlinked, the section
// keeps a copy to change on its own. The link goes through the file.
TEST(WordHeaders, ALinkedHeaderIsThePreviousSectionsUntilUnlinked) {
  WordDoc d;
  d.Type("one");
  d.sel.Call("InsertBreak", wdSectionBreakNextPage);
  d.Type("two");
  d.sel.Call("InsertBreak", wdSectionBreakNextPage);
  d.Type("three");
  HeaderFooter(d, 1, true, wdHeaderFooterPrimary).Get("Range").ToObject().Let("Text", "Firm ");
  com::Object at = HeaderFooter(d, 1, true, wdHeaderFooterPrimary).Get("Range").ToObject();
  at.Call("Collapse", 0);
  d.doc.Get("Fields").ToObject().Call("Add", at, wdFieldEmpty, "PAGE", false);
  EXPECT_TRUE(HeaderFooter(d, 2, true, wdHeaderFooterPrimary).Get("LinkToPrevious").ToBool());  // a new section's is
  HeaderFooter(d, 1, true, wdHeaderFooterPrimary).Let("LinkToPrevious", true);  // the first section has none before it
  EXPECT_FALSE(HeaderFooter(d, 1, true, wdHeaderFooterPrimary).Get("LinkToPrevious").ToBool());
  HeaderFooter(d, 2, true, wdHeaderFooterPrimary).Let("LinkToPrevious", true);
  HeaderFooter(d, 3, true, wdHeaderFooterPrimary).Let("LinkToPrevious", true);
  auto headers = [](WordDoc& w) {
    std::vector<std::string> out;
    for (const std::string& p : w.content().PrintedPages(false)) out.push_back(p.substr(0, p.find('\r')));
    return out;
  };
  EXPECT_EQ(headers(d), (std::vector<std::string>{"Firm 1", "Firm 2", "Firm 3"}));
  // an edit through the third section's header is the first's
  com::Object third = HeaderFooter(d, 3, true, wdHeaderFooterPrimary).Get("Range").ToObject();
  third.Call("InsertBefore", "The ");
  EXPECT_EQ(headers(d), (std::vector<std::string>{"The Firm 1", "The Firm 2", "The Firm 3"}));

  WordDoc r;
  r.content().state() = LoadFlatOdf(SaveFlatOdf(d.content()))->state();
  EXPECT_TRUE(HeaderFooter(r, 3, true, wdHeaderFooterPrimary).Get("LinkToPrevious").ToBool());
  EXPECT_EQ(headers(r), headers(d));

  HeaderFooter(d, 2, true, wdHeaderFooterPrimary).Let("LinkToPrevious", false);
  HeaderFooter(d, 2, true, wdHeaderFooterPrimary).Get("Range").ToObject().Call("InsertAfter", "Two ");
  EXPECT_EQ(headers(d), (std::vector<std::string>{"The Firm 1", "The Firm 2Two ", "The Firm 3Two "}));
  d.doc.Call("Undo", 2);
  EXPECT_EQ(headers(d), (std::vector<std::string>{"The Firm 1", "The Firm 2", "The Firm 3"}));
}

}  // namespace
}  // namespace office::word::testing
